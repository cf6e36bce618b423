#pragma once
// The script language's engine-wide part: the registry of built-in tables and the shared pools
// of variable records (for variable sets) and of script arrays (for the name_NN aliases and the
// built-ins that make arrays). One per engine; the contents and their script contexts refer to
// it and must not outlive it. Records and arrays stay until the runtime goes.
//
// Threads: the content loader thread compiles (and makes alias arrays) while the main thread
// runs scripts (and makes arrays and profile variables); every allocation from the shared pools
// takes the pool lock. What is allocated belongs to its caller's thread afterwards.

#include "engine/script/VyScriptCommandRegistry.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include "engine/core/base/ZProducer.h"

#include <cstdint>
#include <memory>
#include <mutex>

class VyScriptRuntime {
public:
    // Copies the main built-in table from the catalogue and registers it at position 0.
    VyScriptRuntime();
    VyScriptRuntime(const VyScriptRuntime &) = delete;
    VyScriptRuntime &operator=(const VyScriptRuntime &) = delete;
    ~VyScriptRuntime();

    VyScriptCommandRegistry &commands() { return m_commands; }
    // The runtime's main table (kMainScriptCommandCount records and the end record).
    const VyScriptCommandDescription *mainTable() const { return m_mainTable.get(); }

    // Installs the handler of a main-table command (by interned name); the modules that build
    // handlers call it at engine start, before any script compiles. False for an unknown name
    // or a record without a handler (include, init, fun, task, action).
    bool setHandler(const char *internedName, VyScriptHandler handler);
    // Installs the link hook of a main-table command, under the same rules; null removes it.
    bool setLinkHook(const char *internedName, VyScriptLinkHook hook);
    const VyScriptCommandRegistry &commands() const { return m_commands; }

    // Bounds that keep a faulty script from hanging the game or exhausting the stack; each is
    // reported as a script error naming the statement's file and line.
    struct Limits {
        int64_t loopIterations = 10000000;  // iterations of one `while` or `for`
        int64_t runRounds = 10000000;       // rounds of all the loops of one run together
        // The stack that blocks running inside one another (a recursive `call`) may use, within
        // what the thread's stack leaves; a level of a recursive function takes a few hundred
        // bytes for each block it runs in (more in a sanitizer build).
        size_t runStackBytes = size_t(12) << 20;
        int immediatePasses = 10000;  // timed passes of one `execute_immediately`
    };
    Limits limits;

    // An empty array from the shared pool; null when memory runs out.
    ZScriptArray *allocateArray();
    // A zeroed variable record from the shared pool; null when memory runs out.
    VyScriptVariable *allocateVariable();

private:
    // The main-table record of a command that has a handler, else null.
    VyScriptCommandDescription *ownRecord(const char *internedName);

    std::unique_ptr<VyScriptCommandDescription[]> m_mainTable;
    VyScriptCommandRegistry m_commands;
    std::mutex m_poolLock;  // guards m_arrays and m_variables
    ZProducer<ZScriptArray> m_arrays;
    ZProducer<VyScriptVariable> m_variables;
};
