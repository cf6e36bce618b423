#pragma once
// Where each frame's time goes on the game thread: a tool for finding the long frames of a play
// (the frame-pacing benchmark turns it on through the input replay). Off unless started; while
// off a span costs one test of a flag. While on, each span reads the clock twice and adds its time
// to the current frame's record, under its name and the span it opened in (so "update" holds the
// "picture" loads the update ran). A span of the frame's top level also reads the game thread's CPU
// time and page faults, so that time the thread spent waiting or pushed off its core (a busy
// machine) shows apart from the work it did, and memory touched for the first time shows as such. Everything gathered stays in memory until written, so the
// frames it watches do not carry the writing.
//
// A frame here runs from the end of one present to the end of the next: the interval a viewer
// sees, and the one the benchmark measures between presents (the pacing wait after a present
// belongs to the frame that follows it). Each frame may carry a label (what the game was doing:
// the splash, the content and its scene) set by whoever knows it; the last label set wins.
//
// Threads: started, labelled, ended and written on the game thread. Spans count only on the
// thread that started the trace; a span on another thread (the content loader, the resources'
// worker) does nothing, so loading code can carry spans wherever it runs.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class KFrameTrace {
public:
    // One named part of a frame: its time (all its spans that frame, inner spans included), how
    // many spans it had, and the part it ran in (-1: the frame itself). A part whose only span
    // was still open when the frame ended has no time and a count of 0, and is not described.
    struct Part {
        const char *name = nullptr;
        int parent = -1;
        double ms = 0.0;
        int count = 0;
        // The game thread's CPU time in it and the pages it faulted in meanwhile; top-level parts
        // only.
        double cpuMs = 0.0;
        long faults = 0;
    };
    struct Frame {
        double ms = 0.0;     // end of the previous present to the end of this one
        double cpuMs = 0.0;  // the game thread's CPU time over the same interval
        long faults = 0;     // and the pages it faulted in
        std::string label;
        std::vector<Part> parts;  // in the order they first opened
    };

    // Starts a trace on the calling thread (the game thread), dropping any gathered before.
    static void start();
    static void stop();
    static bool isOn() { return s_on.load(std::memory_order_relaxed); }
    // Names what the current frame is doing; text is copied. Nothing on another thread.
    static void label(const char *text);
    // Ends the current frame (right after its present) and opens the next.
    static void endFrame();
    // The frames ended so far.
    static const std::vector<Frame> &frames();
    // One line a frame: "INDEX MS " and its description. False when the file cannot be written.
    static bool write(const char *path);
    // "LABEL|" then the frame's parts as "NAME MS" (" xCOUNT" when more than one span; a top-level
    // part adds " (cpu MS)", the game thread's CPU time in it, or " (cpu MS, faults N)" when the
    // thread faulted pages in meanwhile), each part's inner parts in brackets after it, then
    // "other MS": the time outside every span, and last "cpu MS" (and ", faults N"): the same over
    // the whole frame.
    static std::string describe(const Frame &frame);

    // Adds the time from its making to its end to the part `name` (a text that outlives the
    // trace: a literal or a name the program keeps).
    class Span {
    public:
        explicit Span(const char *name) {
            if (isOn()) open(name);
        }
        ~Span() {
            if (m_part >= 0) close();
        }
        Span(const Span &) = delete;
        Span &operator=(const Span &) = delete;

    private:
        void open(const char *name);
        void close();
        int m_part = -1;
        int m_outer = -1;
        double m_start = 0.0;
        double m_cpuStart = -1.0;  // read for a top-level span only
        long m_faultsStart = 0;
    };

private:
    static std::atomic<bool> s_on;
};
