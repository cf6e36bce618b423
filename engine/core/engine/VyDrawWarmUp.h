#pragma once
// Draws once with each drawing state of the engine's 2D drawing before the first frame shows. A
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
// The pictures and the batch it makes are its own and gone when run returns. Main thread only,
// with the window's device made.

class KWindow;

class VyDrawWarmUp {
public:
    // Draws the states into the window's back buffer and leaves it cleared. False when nothing
    // could be drawn (no device, no batch or pictures): the game then meets those states as it
    // draws them.
    static bool run(KWindow *window);
};
