/*
 * Computes how a frame counter and a fade advance by one tick, while the counter itself stays with
 * the caller. start sets the range, step moves the counter and clears the running flag at the end,
 * and completes compares the values before and after that step, so it has to be asked after it.
 * The fade keeps its own tick counter, which fadedAlpha turns into a share of the alpha.
 */
#include "engine/content/element/VyElementAnimator.h"

#include "engine/core/base/ZMath.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kMinFrameSpeed = 0.01f;
}

void VyElementAnimator::start(float speed, float first, float last, bool fx) {
    m_animation.running = true;
    m_animation.firstFrame = first;
    m_animation.lastFrame = last;
    // The finite test catches NaN, which compares false with the minimum, and infinity; both
    // become the minimum speed.
    m_animation.frameSpeed = speed < kMinFrameSpeed || !std::isfinite(speed) ? kMinFrameSpeed : speed;
    m_animation.fx = fx;
}

float VyElementAnimator::step(float frameTime) {
    // Counting down from 10 to 0 at speed 3 gives 7, 4, 1 and then 0, as the overshoot to -2 is
    // clamped to the last frame.
    if (m_animation.firstFrame > m_animation.lastFrame) {
        frameTime -= m_animation.frameSpeed;
        if (m_animation.lastFrame >= frameTime) {
            frameTime = m_animation.lastFrame;
            m_animation.running = false;
        }
    } else {
        frameTime += m_animation.frameSpeed;
        // A range starting below 0 plays once and is clamped to its last frame; one starting at 0
        // or above gets no clamp, so its counter grows past the last frame.
        if (m_animation.firstFrame >= 0.0f) m_animation.running = false;
        else if (frameTime >= m_animation.lastFrame) {
            frameTime = m_animation.lastFrame;
            m_animation.running = false;
        }
    }
    return frameTime;
}

bool VyElementAnimator::completes(bool wasRunning, float before, float after) const {
    if (m_animation.running) return false;
    if (wasRunning) return true;
    const int32_t loop = m_animation.frameCount;
    // With a loop of 20, moving from 19 to 20 raises the quotient from 0 to 1, which counts as one
    // wrap; the test for loop > 0 keeps the division from dividing by zero.
    return m_animation.afterPending && loop > 0 && roundToInt(before) / loop < roundToInt(after) / loop;
}

bool VyElementAnimator::endLoopWait() {
    const bool was = m_animation.afterPending;
    m_animation.afterPending = false;
    return was;
}

void VyElementAnimator::waitForLoop(bool fx) {
    m_animation.afterPending = true;
    m_animation.afterFx = fx;
}

void VyElementAnimator::coverKeyTime(int32_t time) { m_animation.frameCount = std::max(m_animation.frameCount, time); }

int32_t VyElementAnimator::loopPosition(float frameTime) const {
    int32_t position = roundToInt(frameTime);
    // With a loop length of 20, position 45 becomes 5; negative positions stay as they are.
    if (position >= 0 && m_animation.frameCount > 0) position %= m_animation.frameCount;
    return position;
}

int32_t VyElementAnimator::busyWork(bool active) const {
    int32_t busy = 0;
    if (active && m_animation.running && !m_animation.fx) busy++;
    // Unlike the running animation, a pending wait counts even while the element is inactive.
    if (m_animation.afterPending && !m_animation.afterFx) busy++;
    return busy;
}

void VyElementAnimator::restore(const Animation &saved) {
    m_animation.firstFrame = saved.firstFrame;
    m_animation.lastFrame = saved.lastFrame;
    m_animation.frameSpeed = saved.frameSpeed;
    m_animation.running = saved.running;
    m_animation.fx = saved.fx;
}

void VyElementAnimator::startFade(bool show, int32_t ticks, bool fx) {
    if (ticks < 0) ticks = 0;
    // Has to come before the new length is stored, since it scales by the old one: 5 of 10 ticks
    // done becomes 10 of 20. The 64-bit product avoids overflow.
    m_fade.counter = fading() ? static_cast<int32_t>(static_cast<int64_t>(m_fade.counter) * ticks / m_fade.length) : 0;
    m_fade.isShow = show;
    m_fade.length = ticks;
    m_fade.fx = fx;
}

bool VyElementAnimator::endFade() {
    m_fade.counter = m_fade.length = 0;
    return m_fade.isShow;
}

float VyElementAnimator::fadedAlpha(float alpha) const {
    if (fading()) {
        const float done = static_cast<float>(m_fade.counter) * alpha / static_cast<float>(m_fade.length);
        // At tick 5 of 20 an alpha of 0.8 gives 0.2 when showing and 0.6 when hiding, before the
        // factor.
        alpha = m_fade.isShow ? done : alpha - done;
    }
    return alpha * m_fade.alphaFactor;
}

void VyElementAnimator::copyFrom(const VyElementAnimator &from) {
    // Copied separately because restore leaves the loop length alone.
    m_animation.frameCount = from.m_animation.frameCount;
    restore(from.m_animation);
    m_fade = from.m_fade;
}
