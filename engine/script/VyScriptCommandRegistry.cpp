/*
 * Keeps an ordered list of built-in tables and resolves a command word to its record by scanning
 * them front to back. When two tables hold the same word, the earlier table wins, so the position
 * given at registration decides.
 */
#include "engine/script/VyScriptCommandRegistry.h"

VyScriptCommandRegistry::VyScriptCommandRegistry() { m_tables.setGrowStep(10); }

// The caller must already hold m_lock; std::mutex cannot be locked again by the same thread.
bool VyScriptCommandRegistry::containsLocked(const VyScriptCommandDescription *table) const {
    return m_tables.indexOf(table) >= 0;
}

void VyScriptCommandRegistry::insertFirst(const VyScriptCommandDescription *table) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!table || containsLocked(table) || !m_tables.insertAt(0)) return;
    m_tables[0] = table;
}

void VyScriptCommandRegistry::append(const VyScriptCommandDescription *table) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!table || containsLocked(table)) return;
    m_tables.append(table);
}

const VyScriptCommandDescription *VyScriptCommandRegistry::find(const char *internedName) const {
    if (!internedName) return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const VyScriptCommandDescription *table : m_tables) {
        for (const VyScriptCommandDescription *record = table; !record->isEnd(); record++) {
            // Compares pointers, not characters, so a text that is not interned finds nothing even
            // when spelled the same.
            if (record->name == internedName) return record;
        }
    }
    return nullptr;
}

int VyScriptCommandRegistry::tableCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tables.count();
}
