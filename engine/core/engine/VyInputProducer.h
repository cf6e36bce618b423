#pragma once
// The engine's one input producer. The window hands it every event as it reports it (take): keys
// and buttons going down and up, the pointer's moves, the wheel, touches, typed characters. It
// keeps what is held, what went down since the last reading and where the pointer is. Once a
// frame it reads what the events left (readWindow); once a logic tick it hands the content that
// tick's VyInputSnapshot (takeTick) and rolls its state over. Presses and releases are found here
// and nowhere else: a press is seen by one tick, a tap (down and up again between two readings)
// is held for the one frame that read it, the wheel and the strokes start again from nothing after
// each tick.
//
// Owned by the engine (VyEngine::input); the splash screen keeps one of its own. Main thread only.

#include <cstdint>

#include "engine/core/engine/VyInputSnapshot.h"

class KWindow;
struct KEvent;
struct VyScreenLayout;

class VyInputProducer {
public:
    // One event of the window. Under the framework's touch emulation the touches are the primary
    // button and the pointer (the mouse records made from them, and the wheel, are passed over);
    // while the pointer is taken over, only keys and characters count.
    void take(const KEvent &event);
    // The frame's reading: what the events left since the last one, with what the window keeps
    // only as state (the lock keys' toggles, Shift, Control and Alt, whether the pointer is over
    // the window); window: the game's (null: none, the pointer counts as over it).
    void readWindow(KWindow *window);
    // One reading as readWindow makes it (tests make their own): a key or button down now that
    // the last tick did not see down is pressed, once, until it is seen up again; the wheel's
    // last step since the last reading.
    void record(const bool (&keys)[VyInputSnapshot::kKeyCount], const bool (&buttons)[VyInputSnapshot::kButtonCount],
                int16_t wheel);
    // A press the window did not report, for the next tick (a replay's or a test's): the button
    // went down and is still held, or went down and up again (held false).
    void press(int button, bool held);
    // The button came up (a replay's or a test's).
    void release(int button);
    // From now on the pointer and the buttons are the program's (a test's replay), no longer the
    // window's: placePointer puts the pointer, press and release move the buttons, the wheel
    // stays still. The keys and the typed text still come from the window.
    void takeOverPointer() { m_pointerTakenOver = true; }
    // The taken-over pointer, in the framework's game pixels (the layout's offsets not added), as
    // the window reports a pointer.
    void placePointer(int x, int y);

    // The input of the next logic tick, with the pointer where the window's events left it (game
    // coordinates with the layout's offsets added; with the mouse disabled, the framework's
    // arrow-key cursor, which moves a step each tick). Handing it out rolls the state over as the
    // tick ends: a press is seen by one tick, down follows held, the wheel and the strokes start
    // again from nothing.
    VyInputSnapshot takeTick(const VyScreenLayout &layout);
    // The same with the pointer at (x, y) in game coordinates.
    VyInputSnapshot takeTickAt(float x, float y);

    // What the next tick will be handed, as the readings so far make it (the pointer aside).
    const VyInputSnapshot &pending() const { return m_pending; }
    // Nothing held, pressed or typed.
    void clear();

private:
    // A key or button went down (again, for a repeat) or up, as an event says.
    static void noteKey(bool &live, bool &tapped, bool down);
    // Forgets every key held or tapped, and the buttons too when buttons is true.
    void releaseAll(bool buttons);
    void notePointer(int x, int y);
    // One UTF-16 unit of a typed character: a character outside the first plane comes as two
    // units, the first kept until its partner arrives (a unit without one is dropped).
    void noteTypedUnit(uint32_t unit);

    VyInputSnapshot m_pending;
    // Since the last reading, by the events: down now, went down (even if up again by now).
    bool m_keyLive[VyInputSnapshot::kKeyCount] = {};
    bool m_keyTapped[VyInputSnapshot::kKeyCount] = {};
    bool m_buttonLive[VyInputSnapshot::kButtonCount] = {};
    bool m_buttonTapped[VyInputSnapshot::kButtonCount] = {};
    int16_t m_wheel = 0;                 // the last wheel step since the last reading
    int m_pointerX = 0, m_pointerY = 0;  // the framework's game pixels, as the events report them
    bool m_pointerSeen = false;          // an event has placed the pointer
    uint32_t m_highSurrogate = 0;        // the first unit of a typed pair, until the second comes
    bool m_pointerTakenOver = false;
    int m_placedX = 0, m_placedY = 0;                       // the taken-over pointer
    bool m_placedHeld[VyInputSnapshot::kButtonCount] = {};  // the taken-over buttons
};
