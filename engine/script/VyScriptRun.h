#pragma once
// The script run in progress on a content: how deeply blocks run inside one another, the loop
// rounds of the open run, and the stop a bound makes. A run is opened by the first statement or
// block that runs while none is (VyScriptRunScope) and lasts to its end; each block run nested in
// it counts in the depth while it lasts (VyScriptNestScope).
//
// Owned by value by its content (VyScriptContent::run); the scopes below live on the stack of the
// passes and block runs. Main thread only.

#include <cstddef>
#include <cstdint>

class VyScriptRun {
public:
    // How deeply script blocks run inside one another right now (bounded by the runtime).
    int depth() const { return m_depth; }
    // A bound stopped the run: every block of that run ends at once; the stop is cleared when the
    // run is over.
    bool aborted() const { return m_aborted; }
    void abort() { m_aborted = true; }
    // A run is open.
    bool open() const { return m_open; }
    // Counts one loop round of the open run (the rounds of all its loops together): false once
    // they pass limit.
    bool countRound(int64_t limit) { return ++m_rounds <= limit; }
    // The stack of the blocks running inside one another: the outermost notes where the stack
    // stood (top) and how far the blocks inside it may take it (room); each of them asks whether
    // it is still within that where it stands.
    void noteStack(uintptr_t top, size_t room) {
        m_stackTop = top;
        m_stackRoom = room;
    }
    bool stackAllows(uintptr_t here) const { return here >= m_stackTop || m_stackTop - here <= m_stackRoom; }

private:
    friend class VyScriptRunScope;
    friend class VyScriptNestScope;

    int m_depth = 0;
    bool m_aborted = false;
    bool m_open = false;
    int64_t m_rounds = 0;
    uintptr_t m_stackTop = 0;
    size_t m_stackRoom = 0;
};

// One script run as the passes and blocks start it: the outermost scope opens the run (its loop
// rounds start from 0) and, at its end, closes it and clears a stop a bound made.
class VyScriptRunScope {
public:
    explicit VyScriptRunScope(VyScriptRun &run) : m_run(run), m_outer(!run.m_open) {
        if (!m_outer) return;
        run.m_open = true;
        run.m_rounds = 0;
    }
    ~VyScriptRunScope() {
        if (!m_outer) return;
        m_run.m_open = false;
        m_run.m_aborted = false;
    }
    VyScriptRunScope(const VyScriptRunScope &) = delete;
    VyScriptRunScope &operator=(const VyScriptRunScope &) = delete;

private:
    VyScriptRun &m_run;
    const bool m_outer;
};

// One block run nested in the runs around it: counts in the run's depth while it lasts.
class VyScriptNestScope {
public:
    explicit VyScriptNestScope(VyScriptRun &run) : m_run(run) { run.m_depth++; }
    ~VyScriptNestScope() { m_run.m_depth--; }
    VyScriptNestScope(const VyScriptNestScope &) = delete;
    VyScriptNestScope &operator=(const VyScriptNestScope &) = delete;

private:
    VyScriptRun &m_run;
};
