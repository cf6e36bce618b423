// The HUD message (a text over a background with a face icon that fades in, stays and fades out)
// and the pointer lights (a light animation on the pointer at regular intervals).

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/gameplay/VyInventory.h"

#include <cmath>

namespace {

// Configured times are in seconds while the counters run in hundredths of a second, so 0.5 becomes
// 50 ticks. Rounding rather than truncating keeps a value just under a whole tick from losing one.
int ticksOf(float seconds) { return static_cast<int>(std::lround(seconds * 100.0f)); }

}  // namespace

// With a duration of 600 and a fade of 50, counter 25 gives 0.5, counter 300 gives 1 and counter
// 575 gives 0.5 again.
float VyInventory::messageAlpha(int counter) const {
    const int fade = ticksOf(configFloat("hud.msg.fade_time", 0.5f));
    // A fade of zero or less means full strength at once, and keeps the divisions below from
    // dividing by zero.
    if (fade <= 0) return 1.0f;
    const int duration = message.duration;
    if (duration - fade < counter) return static_cast<float>(duration - counter) / static_cast<float>(fade);
    if (counter < fade) return static_cast<float>(counter) / static_cast<float>(fade);
    return 1.0f;
}

void VyInventory::showHudMessage(const char *textKey, int ticks, bool onTop) {
    const int fade = ticksOf(configFloat("hud.msg.fade_time", 0.5f));
    const float current = message.showing ? messageAlpha(message.counter) : 0.0f;
    // Turns the alpha now on screen back into fade ticks, so a new message goes on from that
    // brightness instead of starting dark. At alpha 0.5 with a fade of 50, k is 25.
    const int k = static_cast<int>(std::lround(static_cast<float>(fade) * current));
    if (fade < ticks) {
        message.duration = ticks;
        message.counter = k;
        if (message.text)
            message.text->makeTextPart().textKey.setText(textKey ? ZStringTable::instance().intern(textKey) : "");
    } else {
        // Too short to show: the message on screen fades out from where it is.
        message.duration = fade;
        // Placed so that the fade-out formula yields the present alpha: with a fade of 50 and k of
        // 25 the counter is 25, and (50 - 25) / 50 is 0.5.
        message.counter = fade - k;
    }
    message.onTop = onTop;
    message.showing = true;
}

// A face that was given another picture gets its original one back here, so the next message does
// not start with the old picture.
void VyInventory::stopHudMessage() {
    message.showing = false;
    if (ZSceneElement *face = message.face; face && face->links().originalRenderable()) {
        face->setRenderable(face->links().originalRenderable());
        face->links().forgetImageSource();
    }
}

void VyInventory::updateHudMessage() {
    if (message.showing && ++message.counter >= message.duration) stopHudMessage();
    const float b = message.showing ? messageAlpha(message.counter) : 0.0f;
    // The strip keeps at least its configured minimum alpha even with no message showing, while
    // the face and the text go down to 0.
    if (message.back) message.back->animator().setAlphaFactor(std::max(b, message.minBackAlpha));
    if (message.face) message.face->animator().setAlphaFactor(b);
    if (message.text) message.text->animator().setAlphaFactor(b);
}

void VyInventory::updatePointerLights() {
    lights.timeout = ticksOf(configFloat("pointers.lights.timeout", 0.0f));
    // While a light is current the interval does not count on, so the full timeout is waited after
    // it ends.
    if (lights.current >= 0 || lights.timeout <= 0) return;
    lights.counter += 1.0f;
    if (lights.counter < static_cast<float>(lights.timeout)) return;
    // Reset before the pointer is checked: a pointer without a light uses up its interval too.
    lights.counter = 0.0f;
    const int selected = lights.selectedPointer;
    if (selected < 0 || selected >= Lights::kCount) return;
    if (ZSceneElement *light = lights.elements[selected]) {
        lights.current = selected;
        light->setFrameTime(0.0f);
    }
}
