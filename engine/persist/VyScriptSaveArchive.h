#pragma once
// The save archive as the script records and variable sets use it (VyScriptArchive), and the
// codec that stores references and arrays by name through the content's lookups:
//
//   element, group       scene name, member name
//   scene                scene name
//   inventory item       item name
//   sound                sound name
//   function/task/signal name of the scene whose script owns it, member name
//   array                slot count, then per slot a presence byte and the value
//
// A null reference is two (or one) null texts. Reading looks references up only while the
// archive is resolving; a missing scene or member leaves null, while a function, task or signal
// is found or created in its scene's script, so a save naming one the script no longer declares
// still loads.
//
// Observes the save archive and the content; both outlive it. Main thread.

#include "engine/core/save/VySaveArchive.h"
#include "engine/script/VyScriptArchive.h"

class VyScriptContent;

class VyScriptSaveArchive : public VyScriptArchive, public VySaveValueCodec {
public:
    VyScriptSaveArchive(VySaveArchive &archive, VyScriptContent &content);
    ~VyScriptSaveArchive() override;

    bool isLoading() const override { return m_archive.isReading(); }
    int version() const override { return m_archive.fileVersion(); }
    bool atEnd() const override { return m_archive.atEnd(); }
    bool serializeBytes(void *bytes, int length) override { return m_archive.serializeBytes(bytes, length); }
    bool serializeString(const char *&text) override { return m_archive.serializeString(text); }
    bool serializeValue(ZValue &value) override { return m_archive.serializeValue(value); }

    // VySaveValueCodec: the payload of a reference or an array.
    bool serializePayload(VySaveArchive &archive, ZValue &value) override;

private:
    bool serializeScoped(ZValue &value);
    bool serializeArray(ZValue &value);

    VySaveArchive &m_archive;
    VyScriptContent &m_content;
    VySaveValueCodec *m_previousCodec = nullptr;
};
