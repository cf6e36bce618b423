#pragma once
// The frame animation and the fade of a scene element: the counter's range, speed and state, the
// wait for a free-running loop to wrap, and a fade in or out over ticks with the factor the
// element's alpha is multiplied by. The element owns one by value and hands it out; its records
// are read through animation() and fade() and changed only through the calls below. The frame
// counter itself is the element's drawn part (VyDrawnElement::frameTime): the calls that move it
// take it and give it back. What runs when either completes is in the element's completions part,
// and the element runs it (ZSceneElement::updateFrameAnimation, finishFade).
//
// Threads: as its element (built on the content's building thread, then main thread only).

#include <cstdint>

class VyElementAnimator {
public:
    // The frame animation (the counter is the element's frameTime).
    struct Animation {
        int32_t frameCount = 0;  // largest key time of the element's tracks
        float firstFrame = 0.0f;
        float lastFrame = 0.0f;
        float frameSpeed = 1.0f;
        bool running = false;
        bool fx = false;
        bool afterPending = false;  // complete once more when the free-running loop wraps
        bool afterFx = false;
    };
    // A fade in or out over ticks, and the factor the effective alpha is multiplied by.
    struct Fade {
        bool isShow = false;
        bool fx = false;
        int32_t length = 0;  // ticks
        int32_t counter = 0;
        float alphaFactor = 1.0f;
    };

    const Animation &animation() const { return m_animation; }
    const Fade &fade() const { return m_fade; }

    // ---- the frame animation ----
    // Runs from first to last at speed (at least 0.01, a speed that is no number too) per tick.
    void start(float speed, float first, float last, bool fx);
    // One tick of a running counter at frameTime: the frame time it moves to. It stops on last;
    // a loop over picture frames (first of 0 or more, counting up) runs freely: it stops at once
    // and keeps counting.
    float step(float frameTime);
    // Whether the tick that moved the counter from before to after completes the animation: it
    // stopped on it, or it runs freely while a wait for its loop is on and the loop wrapped.
    bool completes(bool wasRunning, float before, float after) const;
    // Ends the wait for the loop to wrap; whether one was on.
    bool endLoopWait();
    // Completes once more when the free-running loop wraps; fx work is not busy.
    void waitForLoop(bool fx);
    void stop() { m_animation.running = false; }
    // The loop length: the largest key time of the element's tracks.
    void setFrameCount(int32_t ticks) { m_animation.frameCount = ticks; }
    void coverKeyTime(int32_t time);
    // The frame position timeline events compare with: frameTime rounded, modulo the loop length
    // for positions of 0 or more.
    int32_t loopPosition(float frameTime) const;
    // The animation work the content waits for: a running animation (while the element is active)
    // and a wait for the loop, each unless fx.
    int32_t busyWork(bool active) const;
    // Takes back a saved animation's range, speed and state (not its loop length or wait).
    void restore(const Animation &saved);

    // ---- the fade ----
    bool fading() const { return m_fade.counter < m_fade.length; }
    // Shows or hides over ticks (less than 0: none); a fade that runs keeps the proportion done.
    void startFade(bool show, int32_t ticks, bool fx);
    // One tick of a running fade: whether it reached its end.
    bool tickFade() { return ++m_fade.counter >= m_fade.length; }
    // Ends the fade; whether it showed the element.
    bool endFade();
    // alpha as the fade and the factor leave it.
    float fadedAlpha(float alpha) const;
    void setAlphaFactor(float factor) { m_fade.alphaFactor = factor; }

    // ---- the whole ----
    // No animation, no fade, the factor 1.
    void reset() { *this = VyElementAnimator(); }
    // Takes another element's animation (without its wait for the loop) and fade.
    void copyFrom(const VyElementAnimator &from);

private:
    Animation m_animation;
    Fade m_fade;
};
