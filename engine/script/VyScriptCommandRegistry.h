#pragma once
// The registered built-in tables, searched in order for a command word: the main table at
// position 0, further tables (the match-3 table) after it. The list only grows.
//
// Threads: tables may be appended on the content loader thread (a scene that brings its own
// table) while the main thread compiles; the list is guarded by its lock, and a lookup holds it
// for its scan. The tables themselves are constant.

#include "engine/script/VyScriptCommand.h"

#include "engine/core/base/ZArray.h"

#include <mutex>

class VyScriptCommandRegistry {
public:
    VyScriptCommandRegistry();
    VyScriptCommandRegistry(const VyScriptCommandRegistry &) = delete;
    VyScriptCommandRegistry &operator=(const VyScriptCommandRegistry &) = delete;

    // Puts a table at position 0; a table already registered is not added again.
    void insertFirst(const VyScriptCommandDescription *table);
    // Appends a table after the others; a table already registered is not added again.
    void append(const VyScriptCommandDescription *table);

    // The first record whose name pointer equals the interned name: tables in order, records in
    // table order up to the end record. Null for null or an unknown name.
    const VyScriptCommandDescription *find(const char *internedName) const;

    int tableCount() const;

private:
    bool containsLocked(const VyScriptCommandDescription *table) const;

    mutable std::mutex m_lock;  // guards m_tables
    ZArray<const VyScriptCommandDescription *, 0> m_tables;
};
