/*
 * Gathers timed spans into a tree of parts for each frame and prints a frame as one line of text.
 * Opening a span finds or adds its part under the innermost open one, closing it adds the elapsed
 * time there, and endFrame moves the record to the list and begins an empty one. All of this is
 * one shared state without a lock, so labels and spans from a thread other than the one that
 * called start are ignored, and the remaining calls must be made on that thread.
 */
#include "framework/system/KFrameTrace.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace {

// What the calling thread has used so far: its CPU time and the pages it faulted in (two
// syscalls, unlike the wall clock: read at the frame's top level only).
struct ThreadUse {
    double cpuMs = 0.0;
    long faults = 0;
};

// A reading that fails leaves its field at zero. The values are running totals, so only the
// difference between two calls has a meaning.
ThreadUse threadUse() {
    ThreadUse result;
    // The thread's CPU clock is exact; the usage record's times advance by scheduler ticks.
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        result.cpuMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    rusage use{};
    if (getrusage(RUSAGE_THREAD, &use) == 0) result.faults = use.ru_minflt + use.ru_majflt;
    return result;
}

struct TraceState {
    std::thread::id owner;
    std::vector<KFrameTrace::Frame> frames;
    KFrameTrace::Frame current;
    int open = -1;  // the innermost open span's part in `current`
    double frameStart = 0.0;
    ThreadUse frameUseStart;
};

TraceState &traceState() {
    static TraceState state;
    return state;
}

// The steady clock does not jump when the system time is set, so a difference cannot turn
// negative.
double traceNowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Writes the parts directly under parent and calls itself for what ran inside each, giving text
// such as "update 5.00 x2 (cpu 4.00) [picture 3.00]". Parts refer to their parent by index, so
// their order in the list must not change.
void describeParts(const KFrameTrace::Frame &frame, int parent, std::string &out) {
    bool first = true;
    for (size_t i = 0; i < frame.parts.size(); i++) {
        const KFrameTrace::Part &part = frame.parts[i];
        if (part.parent != parent || part.count == 0) continue;
        char number[48];
        std::snprintf(number, sizeof number, " %.2f", part.ms);
        out += first ? "" : ", ";
        out += part.name ? part.name : "?";
        out += number;
        if (part.count > 1) {
            std::snprintf(number, sizeof number, " x%d", part.count);
            out += number;
        }
        if (parent < 0) {
            if (part.faults > 0) std::snprintf(number, sizeof number, " (cpu %.2f, faults %ld)", part.cpuMs, part.faults);
            else std::snprintf(number, sizeof number, " (cpu %.2f)", part.cpuMs);
            out += number;
        }
        first = false;
        const size_t before = out.size();
        out += " [";
        describeParts(frame, int(i), out);
        // Nothing was written after the 2 characters of " [", so the bracket is taken back.
        if (out.size() == before + 2) out.resize(before);
        else out += "]";
    }
}

}  // namespace

std::atomic<bool> KFrameTrace::s_on{false};

// The flag goes up last, when the owner and the first readings are in place. Calling this during a
// trace discards its frames.
void KFrameTrace::start() {
    TraceState &state = traceState();
    s_on.store(false);
    state = TraceState{};
    state.owner = std::this_thread::get_id();
    state.frameStart = traceNowMs();
    state.frameUseStart = threadUse();
    s_on.store(true);
}

// The gathered frames stay, so write and frames still work after this.
void KFrameTrace::stop() { s_on.store(false); }

void KFrameTrace::label(const char *text) {
    if (isOn() && std::this_thread::get_id() == traceState().owner) traceState().current.label = text ? text : "";
}

// The same two readings end this frame and begin the next, so no time is lost between them.
void KFrameTrace::endFrame() {
    if (!isOn()) return;
    TraceState &state = traceState();
    const double now = traceNowMs();
    const ThreadUse use = threadUse();
    state.current.ms = now - state.frameStart;
    state.current.cpuMs = use.cpuMs - state.frameUseStart.cpuMs;
    state.current.faults = use.faults - state.frameUseStart.faults;
    state.frames.push_back(std::move(state.current));
    state.current = Frame{};
    // A span still open here no longer matches, and the next one to open becomes a top-level part
    // of the new frame.
    state.open = -1;
    state.frameStart = now;
    state.frameUseStart = use;
}

const std::vector<KFrameTrace::Frame> &KFrameTrace::frames() { return traceState().frames; }

std::string KFrameTrace::describe(const Frame &frame) {
    std::string out = frame.label + "|";
    describeParts(frame, -1, out);
    // The time no span of the frame took.
    double spanned = 0.0;
    bool listed = false;
    // Only top-level parts are added up, since their time already includes the inner ones. In a
    // frame of 16 ms, an update of 10 that holds a picture of 4 leaves 6 as other.
    for (const Part &part : frame.parts)
        if (part.parent < 0 && part.count > 0) {
            spanned += part.ms;
            listed = true;
        }
    char rest[96];
    std::snprintf(rest, sizeof rest, "%sother %.2f, cpu %.2f", listed ? ", " : "", frame.ms - spanned, frame.cpuMs);
    out += rest;
    if (frame.faults > 0) {
        std::snprintf(rest, sizeof rest, ", faults %ld", frame.faults);
        out += rest;
    }
    return out;
}

bool KFrameTrace::write(const char *path) {
    FILE *file = path ? std::fopen(path, "w") : nullptr;
    if (!file) return false;
    const std::vector<Frame> &all = traceState().frames;
    for (size_t i = 0; i < all.size(); i++) std::fprintf(file, "%zu %.2f %s\n", i, all[i].ms, describe(all[i]).c_str());
    // Buffered text may fail to reach the disk only at this point, so the result of closing
    // decides.
    return std::fclose(file) == 0;
}

void KFrameTrace::Span::open(const char *name) {
    TraceState &state = traceState();
    if (std::this_thread::get_id() != state.owner) return;
    std::vector<Part> &parts = state.current.parts;
    int found = -1;
    for (size_t i = 0; i < parts.size() && found < 0; i++)
        if (parts[i].name == name && parts[i].parent == state.open) found = int(i);
    if (found < 0) {
        parts.push_back(Part{name, state.open, 0.0, 0});
        found = int(parts.size()) - 1;
    }
    m_outer = state.open;
    // An index is kept, as a pointer would dangle once the list of parts grows.
    m_part = found;
    state.open = found;
    // For an inner span m_cpuStart stays at -1, which tells close to skip the thread's readings
    // too.
    if (m_outer < 0) {
        const ThreadUse use = threadUse();
        m_cpuStart = use.cpuMs;
        m_faultsStart = use.faults;
    }
    // Read last, so that the search and the system calls above are not counted in this span.
    m_start = traceNowMs();
}

// Runs for a span that was opened even if the trace was stopped meanwhile, because the destructor
// tests m_part and not the flag.
void KFrameTrace::Span::close() {
    TraceState &state = traceState();
    const double now = traceNowMs();
    // A span still open when its frame ended is dropped: its part belongs to the frame gone.
    std::vector<Part> &parts = state.current.parts;
    if (state.open == m_part && m_part < int(parts.size())) {
        parts[size_t(m_part)].ms += now - m_start;
        parts[size_t(m_part)].count++;
        if (m_cpuStart >= 0.0) {
            const ThreadUse use = threadUse();
            parts[size_t(m_part)].cpuMs += use.cpuMs - m_cpuStart;
            parts[size_t(m_part)].faults += use.faults - m_faultsStart;
        }
        state.open = m_outer;
    }
}
