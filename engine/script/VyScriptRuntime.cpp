#include "engine/script/VyScriptRuntime.h"

#include "engine/script/VyScriptBuiltins.h"
#include "engine/script/VyScriptLanguageBuiltins.h"

#include "engine/core/base/ZStringTable.h"

VyScriptRuntime::VyScriptRuntime() : m_mainTable(new VyScriptCommandDescription[kMainScriptCommandCount + 1]) {
    // Table names compare as interned handles only once the predefined identifiers are in.
    ZStringTable::instance().registerPredefinedIdentifiers();
    const VyScriptCommandDescription *catalogue = mainScriptCommandCatalogue();
    for (int i = 0; i <= kMainScriptCommandCount; i++) m_mainTable[i] = catalogue[i];
    m_commands.insertFirst(m_mainTable.get());
    installLanguageBuiltins(*this);
}

bool VyScriptRuntime::setHandler(const char *internedName, VyScriptHandler handler) {
    if (!internedName || !handler) return false;
    for (int i = 0; i < kMainScriptCommandCount; i++) {
        VyScriptCommandDescription &record = m_mainTable[i];
        if (record.name != internedName) continue;
        if (!record.handler) return false;
        record.handler = handler;
        return true;
    }
    return false;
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
