#pragma once
// What the scripts of a content report to the content's tick, and the one thing the tick tells
// them back: timed work still pending, tasks left completed, play that moved on and script errors
// are counted here while the passes run; the content's tick takes the counts and sets whether the
// game waits.
//
// Owned by value by its content (VyScriptContent::tickReport). Main thread only.

#include <utility>

class VyScriptTickReport {
public:
    // Timed work that keeps the game waiting (a non-fx timer, effect or animation still running)
    // counts itself once per tick; the content's tick takes the count.
    void countPending() { m_pendingCount++; }
    int pendingCount() const { return m_pendingCount; }
    int takePendingCount() { return std::exchange(m_pendingCount, 0); }
    // The game waits (timed work pending, a scene switch or a popup running): set by the content's
    // tick from its busy count, read by the passes, the elements and the content's parts.
    bool waiting() const { return m_waiting; }
    void setWaiting(bool on) { m_waiting = on; }
    // Tasks still completed (not yet finished) at their context's end of tick, counted since the
    // count was last taken; the content's tick is blocked while there are any.
    void countCompletedTask() { m_completedTasks++; }
    int takeCompletedTasks() { return std::exchange(m_completedTasks, 0); }
    // Play moved on since the flag was last taken: a task finished, a gameplay scene's task was
    // interacted with, or a goto switched scenes.
    void noteTaskChanged() { m_taskChanged = true; }
    bool takeTaskChanged() { return std::exchange(m_taskChanged, false); }
    // A script error was reported since the flag was last taken.
    void noteScriptError() { m_scriptError = true; }
    bool takeScriptError() { return std::exchange(m_scriptError, false); }

private:
    int m_pendingCount = 0;
    int m_completedTasks = 0;
    bool m_waiting = false;
    bool m_taskChanged = false;
    bool m_scriptError = false;
};
