#pragma once
// Draws once with each drawing state of the engine's 2D drawing before the first frame of play. A
// software driver builds the code for a combination of drawing states (the blending, the
// picture's texel format, whether its sides are powers of two, its filter and addressing) the
// first time a draw uses it: tens of milliseconds each on a machine whose driver has not cached
// them yet, which the first frame of a scene that brings a new combination would carry in the
// middle of a fade. The engine batch's pictures are drawn with the blend modes and addressing the
// engine itself sets, with and without alpha, in each shape of side (power of two or not, across
// and down), and the black veil the fades and the splash lay over the screen. The draws go
// through the engine batch and a picture's own rectangle, as the game's do, one pixel each into
// the back buffer, which is cleared after them.
//
// The game draws one state a frame behind the splash, whose own first frame draws only what it
// needs, and the states left when the splash ends all at once (finish): the splash shows as soon
// as the window opens and its frames, which draw little, carry the rest.
//
// The pictures and the batch it makes are its own and go with it. Main thread only, with the
// window's device made; the window outlives it.

#include <memory>

class KBatch;
class KWindow;

class VyDrawWarmUp {
public:
    explicit VyDrawWarmUp(KWindow *window);
    ~VyDrawWarmUp();
    VyDrawWarmUp(const VyDrawWarmUp &) = delete;
    VyDrawWarmUp &operator=(const VyDrawWarmUp &) = delete;

    // Draws the next state into the window's back buffer and leaves it cleared. False when none
    // was left to draw (nothing can be drawn without a window or a batch: the game then meets
    // those states as it draws them).
    bool step();
    // Draws every state left; true when any state was drawn, now or by the steps before.
    bool finish();

private:
    void drawPicture(int index);

    KWindow *m_window;
    std::unique_ptr<KBatch> m_batch;
    int m_next = 0;   // the next state to draw
    int m_drawn = 0;  // the states drawn
};
