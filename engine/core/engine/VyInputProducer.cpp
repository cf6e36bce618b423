/*
 * Turns window events into per-tick input in three stages. Events set the live and tapped flags, a
 * reading merges those flags with polled key state into the pending snapshot, and a tick copies
 * that snapshot out and rolls it over. Strokes skip the middle stage: they join the pending
 * snapshot as their events arrive, so their order is kept. Events must therefore be followed by a
 * reading before a tick can see their keys and buttons, while press and release write to the
 * pending snapshot directly. Several readings may come before one tick, and several ticks may
 * follow one reading.
 */
#include "engine/core/engine/VyInputProducer.h"

#include "engine/core/engine/VyScreenLayout.h"
#include "framework/system/KTextEncoding.h"
#include "framework/window/KEvent.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

namespace {

// Key codes of the framework (KInput::translateKey) the window reports only as state.
constexpr int kKeyLeftShift = 5, kKeyRightShift = 6, kKeyRightControl = 8, kKeyLeftControl = 9, kKeyAlt = 77,
              kKeyF10 = 19;
// Keys whose state the window keeps but reports in no key event: Num Lock and Scroll Lock (their
// toggles), the sided Shift and Control (the events name only the unsided key), Alt and F10 (they
// go to the system's own key messages).
constexpr int kStateOnlyKeys[] = {VyInputSnapshot::kKeyNumLock,
                                  VyInputSnapshot::kKeyScrollLock,
                                  kKeyLeftShift,
                                  kKeyRightShift,
                                  kKeyRightControl,
                                  kKeyLeftControl,
                                  kKeyAlt,
                                  kKeyF10};

}  // namespace

// Only the change from up to down marks a tap, so a repeat from a key held since an earlier
// reading does not. Otherwise a key repeated and then released between readings would look held
// for one frame more.
void VyInputProducer::noteKey(bool &live, bool &tapped, bool down) {
    if (down && !live) tapped = true;
    live = down;
}

// Clears the event flags only. The pending snapshot still has the keys as held until the next
// reading, and its down flags remain for the tick to find the release.
void VyInputProducer::releaseAll(bool buttons) {
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) m_keyLive[i] = m_keyTapped[i] = false;
    if (!buttons) return;
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++) m_buttonLive[i] = m_buttonTapped[i] = false;
}

void VyInputProducer::notePointer(int x, int y) {
    m_pointerX = x;
    m_pointerY = y;
    m_pointerSeen = true;
}

void VyInputProducer::take(const KEvent &event) {
    using Stroke = VyInputSnapshot::Stroke;
    // The key tables are indexed directly by this code, so one outside 0 to 99 must not reach
    // them.
    const bool keyKnown = event.keyCode >= 0 && event.keyCode < VyInputSnapshot::kKeyCount;
    // Under touch emulation the mouse records are made from the touches after them; the touches
    // themselves are the input.
    const bool fromMouse = !m_pointerTakenOver && !KInput::touchEmulation;
    // Other buttons become -1: they still move the pointer but touch no button table.
    const int button = event.button == 1 ? 0 : event.button == 2 ? 1 : -1;
    switch (event.type) {
        case KEvent::kKeyDown:
            if (!keyKnown) break;
            noteKey(m_keyLive[event.keyCode], m_keyTapped[event.keyCode], true);
            // Pushed for repeats as well, so a held key keeps acting in a text box although
            // noteKey sees no new press.
            m_pending.strokes.push_back({Stroke::kKey, static_cast<uint32_t>(event.keyCode)});
            break;
        case KEvent::kKeyUp:
            // The tapped flag stays set, so a key that went down and up since the last reading
            // still reaches the next one.
            if (keyKnown) m_keyLive[event.keyCode] = false;
            break;
        case KEvent::kChar: noteTypedUnit(event.character); break;
        case KEvent::kButtonDown:
        case KEvent::kButtonUp:
            if (!fromMouse) break;
            notePointer(event.x, event.y);
            if (button < 0) break;
            noteKey(m_buttonLive[button], m_buttonTapped[button], event.type == KEvent::kButtonDown);
            if (button == 0 && event.type == KEvent::kButtonDown)
                m_pending.strokes.push_back(
                    {Stroke::kPress, 0, static_cast<float>(event.x), static_cast<float>(event.y)});
            break;
        case KEvent::kMouseMove:
        case KEvent::kDoubleClick:
            if (fromMouse) notePointer(event.x, event.y);
            break;
        case KEvent::kWheel:
            if (!fromMouse) break;
            notePointer(event.x, event.y);
            m_wheel = event.wheelDelta;
            break;
        case KEvent::kTouch:
            if (m_pointerTakenOver) break;
            notePointer(event.touchX, event.touchY);
            if (event.touchPhase == KEvent::kTouchBegan) {
                noteKey(m_buttonLive[0], m_buttonTapped[0], true);
                m_pending.strokes.push_back(
                    {Stroke::kPress, 0, static_cast<float>(event.touchX), static_cast<float>(event.touchY)});
            } else if (event.touchPhase == KEvent::kTouchEnded) {
                // As for a key, the tapped flag outlives the end of a short touch.
                m_buttonLive[0] = false;
            }
            break;
        case KEvent::kDeactivated:
            // The window lost the focus: it reports no release of what was held.
            releaseAll(fromMouse);
            break;
        default: break;
    }
}

void VyInputProducer::readWindow(KWindow *window) {
    // A key or button tapped since the last reading (down and up again) is seen as held for this
    // frame, so the tap is not lost.
    bool keys[VyInputSnapshot::kKeyCount];
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) {
        keys[i] = m_keyLive[i] || m_keyTapped[i];
        m_keyTapped[i] = false;
    }
    // Replaces whatever the events left for these keys. For the two locks, held means switched on,
    // not pressed down.
    for (const int key : kStateOnlyKeys) {
        const uint32_t virtualKey = KInput::virtualKeyOf(key);
        const bool toggle = key == VyInputSnapshot::kKeyNumLock || key == VyInputSnapshot::kKeyScrollLock;
        keys[key] = toggle ? KInput::isKeyToggled(virtualKey) : KInput::isKeyDown(virtualKey);
    }

    bool buttons[VyInputSnapshot::kButtonCount];
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++) {
        buttons[i] = m_pointerTakenOver ? m_placedHeld[i] : m_buttonLive[i] || m_buttonTapped[i];
        // Cleared even while the pointer is taken over, so a click from before the takeover does
        // not linger.
        m_buttonTapped[i] = false;
    }
    // With the mouse disabled, Enter stands in for the primary button. It is read from the merged
    // table, so a quick tap of Enter also counts as a click.
    if (!m_pointerTakenOver && KInput::touchEmulation) buttons[1] = false;
    else if (!m_pointerTakenOver && !KInput::mouseEnabled) buttons[0] = keys[VyInputSnapshot::kKeyEnter];

    const int16_t wheel = m_pointerTakenOver ? 0 : m_wheel;
    m_wheel = 0;
    record(keys, buttons, wheel);
    // Until the window reports the pointer, it is where the framework has it.
    if (window && !m_pointerSeen && !KInput::touchEmulation) notePointer(KInput::getCursorX(), KInput::getCursorY());
    m_pending.pointerInWindow = !window || window->isCursorInWindow();
}

// The down flags are latched until the tick. If one reading finds a key down and the next finds it
// up, the tick still gets down and pressed, with held false. Going down again before that tick
// adds no second press.
void VyInputProducer::record(const bool (&keys)[VyInputSnapshot::kKeyCount],
                             const bool (&buttons)[VyInputSnapshot::kButtonCount], int16_t wheel) {
    VyInputSnapshot &s = m_pending;
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) {
        s.keyHeld[i] = keys[i];
        if (keys[i] && !s.keyDown[i]) s.keyDown[i] = s.keyPressed[i] = true;
    }
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++) {
        s.buttonHeld[i] = buttons[i];
        if (buttons[i] && !s.buttonDown[i]) s.buttonDown[i] = s.buttonPressed[i] = true;
    }
    s.wheel = wheel;
}

// Unlike record, this marks a press even when the button is already down. With held false the next
// tick sees the button pressed, down and released at once. The state also goes to m_placedHeld,
// from which readWindow takes the buttons during a takeover.
void VyInputProducer::press(int button, bool held) {
    if (button < 0 || button >= VyInputSnapshot::kButtonCount) return;
    m_pending.buttonPressed[button] = m_pending.buttonDown[button] = true;
    m_pending.buttonHeld[button] = m_placedHeld[button] = held;
}

// The down flag is left alone, because takeTickAt finds the release as down without held.
void VyInputProducer::release(int button) {
    if (button >= 0 && button < VyInputSnapshot::kButtonCount)
        m_pending.buttonHeld[button] = m_placedHeld[button] = false;
}

void VyInputProducer::placePointer(int x, int y) {
    m_placedX = x;
    m_placedY = y;
}

void VyInputProducer::noteTypedUnit(uint32_t unit) {
    // The join gives 0 while a pair is incomplete, and nothing is pushed then. Units 0xD83D and
    // 0xDE00 arrive as two events and leave one stroke, 0x1F600.
    const uint32_t code = KTextEncoding::joinUtf16Unit(m_highSurrogate, unit);
    if (code) m_pending.strokes.push_back({VyInputSnapshot::Stroke::kCharacter, code});
}

VyInputSnapshot VyInputProducer::takeTick(const VyScreenLayout &layout) {
    int x = m_pointerX, y = m_pointerY;
    if (m_pointerTakenOver) {
        x = m_placedX;
        y = m_placedY;
    } else if (!KInput::mouseEnabled) {
        // The arrow-key cursor moves a step each time it is asked.
        x = KInput::getMouseX();
        y = KInput::getMouseY();
    }
    // The offsets are added just before the strokes are handed out and cleared, so no stroke is
    // shifted twice.
    for (VyInputSnapshot::Stroke &stroke : m_pending.strokes) {
        stroke.x += layout.offsetX;
        stroke.y += layout.offsetY;
    }
    return takeTickAt(static_cast<float>(x) + layout.offsetX, static_cast<float>(y) + layout.offsetY);
}

// The copy is taken before the roll-over, which then touches only the pending state. A second tick
// without a reading in between sees a held button as down but no longer pressed.
VyInputSnapshot VyInputProducer::takeTickAt(float x, float y) {
    VyInputSnapshot tick = m_pending;
    tick.pointerX = x;
    tick.pointerY = y;
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++)
        tick.buttonReleased[i] = tick.buttonDown[i] && !tick.buttonHeld[i];

    VyInputSnapshot &s = m_pending;
    s.wheel = 0;
    s.strokes.clear();
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) {
        s.keyDown[i] = s.keyHeld[i];
        s.keyPressed[i] = false;
    }
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++) {
        // This is what the next press is measured against: a button still held gives no new press,
        // and one that came up can be pressed again.
        s.buttonDown[i] = s.buttonHeld[i];
        s.buttonPressed[i] = false;
    }
    return tick;
}

// The pointer's place and the takeover are kept. The kept first unit is dropped, so it cannot join
// with a character typed later.
void VyInputProducer::clear() {
    m_pending = VyInputSnapshot{};
    releaseAll(true);
    m_wheel = 0;
    m_highSurrogate = 0;
}
