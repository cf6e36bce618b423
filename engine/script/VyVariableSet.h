#pragma once
// A stand-alone list of script variables with its own value pool and an own value: the
// per-profile variables (#&name words). The content holds eleven; sets 1 to 10 are the profile
// slots, saved with the profile list. Variable records come from the runtime's shared pool, value
// cells from the set's own pool; nothing is freed before the set goes (the records stay in the
// runtime's pool).
//
// Threads: used by the thread that owns its content; the shared pool is locked by the runtime.

#include "engine/script/VyScriptNameList.h"
#include "engine/script/VyScriptRecords.h"

#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZValue.h"

class VyScriptArchive;
class VyScriptRuntime;

class VyVariableSet {
public:
    static constexpr char kVariableMarker = 'V';
    static constexpr char kEndMarker = 'X';

    explicit VyVariableSet(VyScriptRuntime &runtime);
    VyVariableSet(const VyVariableSet &) = delete;
    VyVariableSet &operator=(const VyVariableSet &) = delete;
    ~VyVariableSet();

    // Find-or-create by name (interned here). A new name_NN variable also becomes slot NN of the
    // array of "name" (made in this set); an existing one is returned unchanged.
    VyScriptVariable *variable(const char *name);

    // Every variable's value and the own value become none; the records stay.
    void reset();

    // Save or load (by the archive's direction); false when the archive failed.
    bool serialize(VyScriptArchive &archive);

    // The set's own value: the content binds it to the slot's "##profile_name_NN" cell.
    ZValue *ownValue = nullptr;
    VyScriptNameList<VyScriptVariable *> variables;

private:
    VyScriptVariable *create(const char *interned);

    VyScriptRuntime &m_runtime;
    ZProducer<ZValue> m_values;
};
