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
// A null reference is two (or one) null texts. An array is read into the array the value held
// (each present slot into the cell it had), so a save loaded again takes nothing new from the
// pools; a value without one, or whose array this read filled already, gets a new one. Reading looks references up only while the
// archive is resolving; a missing scene or member leaves null, while a function, task or signal
// is found or created in its scene's script, so a save naming one the script no longer declares
// still loads.
//
// Observes the save archive and the content; both outlive it. Main thread.

#include "engine/core/save/VySaveArchive.h"
#include "engine/script/VyScriptArchive.h"
#include "engine/script/VyScriptValue.h"

#include <unordered_map>
#include <unordered_set>

class VyScene;
class VyScriptContent;
class VySound;
class ZSceneElement;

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

    // Fields of the engine's own records, without a type code: numbers as they are, references
    // by name as in a value (a reference that does not resolve reads as null).
    VySaveArchive &archive() const { return m_archive; }
    bool isResolving() const { return m_archive.isResolving(); }
    bool serializeInt(int32_t &value) { return m_archive.serializeInt(value); }
    bool serializeFloat(float &value) { return m_archive.serializeFloat(value); }
    bool serializeFlag(bool &flag);
    bool serializeElementRef(ZSceneElement *&element);
    bool serializeSceneRef(VyScene *&scene);
    bool serializeSoundRef(VySound *&sound);

    // For a reader that empties a value before it reads it again: the array the value holds now
    // is the one an array read into that value fills.
    void keepArray(const ZValue &value);

private:
    bool serializeReference(void *&object, ZValueType type);
    bool serializeScoped(ZValue &value);
    bool serializeArray(ZValue &value);

    VySaveArchive &m_archive;
    VyScriptContent &m_content;
    // Arrays this read has filled: one is never filled twice.
    std::unordered_set<const ZScriptArray *> m_readArrays;
    std::unordered_map<const ZValue *, ZScriptArray *> m_keptArrays;  // keepArray's, by value
};
