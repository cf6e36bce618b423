#pragma once
// The engine's one input producer. Once a frame it reads the window's input through the framework
// (buttons, keys, the wheel, whether the pointer is over the window); as the window reports them it
// takes the typed characters; once a logic tick it hands the content that tick's VyInputSnapshot
// (takeTick) and rolls its state over. Presses and releases are found here and nowhere else: a
// press is seen by one tick, a tap (down and up again between two readings) is held for the one
// frame that read it, the wheel and the text start again from nothing after each tick.
//
// Owned by the engine (VyEngine::input). Main thread only.

#include <cstdint>

#include "engine/core/engine/VyInputSnapshot.h"

class KWindow;
struct VyScreenLayout;

class VyInputProducer {
public:
    // Reads the framework's input for this frame; window: the game's (null: none, the pointer
    // counts as over it).
    void readWindow(KWindow *window);
    // One reading as readWindow makes it (tests make their own): a key or button down now that
    // the last tick did not see down is pressed, once, until it is seen up again; the wheel's
    // steps since the last reading.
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
    // One UTF-16 unit of a typed character, as the window reports it: a character outside the
    // first plane comes as two units, the first kept until its partner arrives (a unit without
    // one is dropped). Control characters (return, backspace, tab, escape) are keys, not text.
    void noteTypedUnit(uint32_t unit);

    // The input of the next logic tick, with the pointer where the framework has it now (game
    // coordinates with the layout's offsets added). Handing it out rolls the state over as the
    // tick ends: a press is seen by one tick, down follows held, the wheel and the text start
    // again from nothing.
    VyInputSnapshot takeTick(const VyScreenLayout &layout);
    // The same with the pointer at (x, y) in game coordinates.
    VyInputSnapshot takeTickAt(float x, float y);

    // What the next tick will be handed, as the readings so far make it (the pointer aside).
    const VyInputSnapshot &pending() const { return m_pending; }
    // Nothing held, pressed or typed.
    void clear();

private:
    VyInputSnapshot m_pending;
    uint32_t m_highSurrogate = 0;  // the first unit of a typed pair, until the second comes
    bool m_pointerTakenOver = false;
    int m_placedX = 0, m_placedY = 0;                       // the taken-over pointer
    bool m_placedHeld[VyInputSnapshot::kButtonCount] = {};  // the taken-over buttons
};
