#pragma once
// What runs when a scene element's frame animation or fade completes (each closure replacing an
// earlier one), and its timeline events: a record of the element's parts (VyElementParts), made
// on first use. The element runs the closures and raises the events (ZSceneElement).
//
// Ownership: the record owns its closures; the events' signals belong to script contexts of the
// content and are observed.
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>
#include <memory>
#include <vector>

struct VyScriptClosure;
class VyScriptSignal;

struct ZSceneElementCompletions {
    // A timeline event (the built-in event): it raises its signal whenever the rounded frame
    // position, taken modulo the loop length for positions of 0 or more, equals its time.
    struct TimelineEvent {
        VyScriptSignal *signal = nullptr;  // of a script context of the content
        int32_t time = 0;                  // ticks
    };

    std::unique_ptr<VyScriptClosure> animationDone;
    std::unique_ptr<VyScriptClosure> animationAfter;  // when the free-running loop wraps
    std::unique_ptr<VyScriptClosure> fadeDone;
    std::vector<TimelineEvent> timelineEvents;
};
