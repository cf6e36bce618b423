#include "engine/core/engine/VyInputProducer.h"

#include "engine/core/engine/VyScreenLayout.h"
#include "framework/system/KTextEncoding.h"
#include "framework/window/KInput.h"
#include "framework/window/KWindow.h"

void VyInputProducer::readWindow(KWindow *window) {
    // A key tapped since the last reading (down and up again) is seen as held for this frame, as a
    // button's click is, so the tap is not lost.
    bool keys[VyInputSnapshot::kKeyCount];
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) {
        const uint32_t virtualKey = KInput::virtualKeyOf(i);
        if (i == VyInputSnapshot::kKeyNumLock || i == VyInputSnapshot::kKeyScrollLock) {
            keys[i] = KInput::isKeyToggled(virtualKey);
        } else {
            const bool tapped = KInput::takeKeyPress(virtualKey);
            keys[i] = KInput::isKeyDown(virtualKey) || tapped;
        }
    }

    // A button pressed and released again since the last reading is seen as held for this frame,
    // so the click is not lost.
    const bool pressed[2] = {KInput::takeMouseButtonPress(0), KInput::takeMouseButtonPress(1)};
    bool buttons[2];
    if (m_pointerTakenOver) {
        buttons[0] = m_placedHeld[0];
        buttons[1] = m_placedHeld[1];
    } else if (KInput::touchEmulation) {
        buttons[0] = KInput::touchDown || pressed[0];
        buttons[1] = false;
    } else {
        buttons[0] =
            KInput::mouseEnabled ? KInput::isMouseButtonDown(0) || pressed[0] : keys[VyInputSnapshot::kKeyEnter];
        buttons[1] = KInput::isMouseButtonDown(1) || pressed[1];
    }

    const int16_t wheel = KInput::touchEmulation || m_pointerTakenOver ? 0 : KInput::wheelDelta;
    KInput::wheelDelta = 0;
    record(keys, buttons, wheel);
    m_pending.pointerInWindow = !window || window->isCursorInWindow();
}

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

void VyInputProducer::press(int button, bool held) {
    if (button < 0 || button >= VyInputSnapshot::kButtonCount) return;
    m_pending.buttonPressed[button] = m_pending.buttonDown[button] = true;
    m_pending.buttonHeld[button] = m_placedHeld[button] = held;
}

void VyInputProducer::release(int button) {
    if (button >= 0 && button < VyInputSnapshot::kButtonCount)
        m_pending.buttonHeld[button] = m_placedHeld[button] = false;
}

void VyInputProducer::placePointer(int x, int y) {
    m_placedX = x;
    m_placedY = y;
}

void VyInputProducer::noteTypedUnit(uint32_t unit) {
    const uint32_t code = KTextEncoding::joinUtf16Unit(m_highSurrogate, unit);
    if (code < 0x20 || code == 0x7F) return;
    char bytes[4];
    int length = 0;
    KTextEncoding::encodeChar(bytes, length, code, KTextEncoding::kEncodingUtf8);
    m_pending.typed.append(bytes, static_cast<size_t>(length));
}

VyInputSnapshot VyInputProducer::takeTick(const VyScreenLayout &layout) {
    const int x = m_pointerTakenOver ? m_placedX : KInput::getMouseX();
    const int y = m_pointerTakenOver ? m_placedY : KInput::getMouseY();
    return takeTickAt(static_cast<float>(x) + layout.offsetX, static_cast<float>(y) + layout.offsetY);
}

VyInputSnapshot VyInputProducer::takeTickAt(float x, float y) {
    VyInputSnapshot tick = m_pending;
    tick.pointerX = x;
    tick.pointerY = y;
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++)
        tick.buttonReleased[i] = tick.buttonDown[i] && !tick.buttonHeld[i];

    VyInputSnapshot &s = m_pending;
    s.wheel = 0;
    s.typed.clear();
    for (int i = 0; i < VyInputSnapshot::kKeyCount; i++) {
        s.keyDown[i] = s.keyHeld[i];
        s.keyPressed[i] = false;
    }
    for (int i = 0; i < VyInputSnapshot::kButtonCount; i++) {
        s.buttonDown[i] = s.buttonHeld[i];
        s.buttonPressed[i] = false;
    }
    return tick;
}

void VyInputProducer::clear() {
    m_pending = VyInputSnapshot{};
    m_highSurrogate = 0;
}
