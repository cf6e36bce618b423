/*
 * Builds the table of script commands and hands out arrays and variables from shared pools. The
 * constructor copies the catalogue into a table of its own, which setHandler and setLinkHook then
 * change record by record. The two pools share one lock.
 */
#include "engine/script/VyScriptRuntime.h"

#include "engine/script/VyScriptBuiltins.h"
#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/core/base/ZStringTable.h"

VyScriptRuntime::VyScriptRuntime() : m_mainTable(new VyScriptCommandDescription[kMainScriptCommandCount + 1]) {
    // Table names compare as interned handles only once the predefined identifiers are in.
    ZStringTable::instance().registerPredefinedIdentifiers();
    const VyScriptCommandDescription *catalogue = mainScriptCommandCatalogue();
    // The bound is inclusive: the table has one entry more than the command count, and ownRecord
    // does not search that last one.
    for (int i = 0; i <= kMainScriptCommandCount; i++) m_mainTable[i] = catalogue[i];
    m_commands.insertFirst(m_mainTable.get());
    // Comes after the copy, which would overwrite any handler installed earlier.
    installLanguageBuiltins(*this);
}

VyScriptCommandDescription *VyScriptRuntime::ownRecord(const char *internedName) {
    if (!internedName) return nullptr;
    for (int i = 0; i < kMainScriptCommandCount; i++) {
        VyScriptCommandDescription &record = m_mainTable[i];
        // A record without a handler counts as not found, so handlers can be replaced but not
        // added to it.
        if (record.name == internedName) return record.handler ? &record : nullptr;
    }
    return nullptr;
}

// A null handler is refused, whereas setLinkHook accepts a null hook.
bool VyScriptRuntime::setHandler(const char *internedName, VyScriptHandler handler) {
    VyScriptCommandDescription *record = handler ? ownRecord(internedName) : nullptr;
    if (!record) return false;
    record->handler = handler;
    return true;
}

bool VyScriptRuntime::setLinkHook(const char *internedName, VyScriptLinkHook hook) {
    VyScriptCommandDescription *record = ownRecord(internedName);
    if (!record) return false;
    record->linkHook = hook;
    return true;
}

VyScriptRuntime::~VyScriptRuntime() {
    // Arrays hold pointers only; their blocks are freed by their destructors with the pool.
    m_arrays.clear();
    m_variables.clear();
}

ZScriptArray *VyScriptRuntime::allocateArray() {
    std::lock_guard<std::mutex> lock(m_poolLock);
    return m_arrays.allocate();
}

VyScriptVariable *VyScriptRuntime::allocateVariable() {
    std::lock_guard<std::mutex> lock(m_poolLock);
    return m_variables.allocate();
}
