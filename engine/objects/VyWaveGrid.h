#pragma once
// The wave grid: an element's image drawn as a grid of up to 10 x 10 cells whose corners sway
// with the scene's tick counter, so that flags, water or cloth seem to move. The shaded modes
// darken compressed cells towards the element's shade colour. Used by the element's image quad
// draw instead of the renderable's draw when the element has more than one wave column or row.
//
// Flips and the hover image do not apply. Main thread only: the grid is refilled on every draw
// in a fixed table (no allocation).

class VyDrawnElement;

// Draws the element's renderable's texture through the grid. quad: the destination corners
// (top-left, top-right, bottom-right, bottom-left); left, top, right, bottom: the source rectangle
// in texture pixels; tick: the scene's tick counter. Nothing without a texture with a picture.
void drawWaveGrid(VyDrawnElement &element, int tick, const float quad[8], float alpha, float left, float top,
                  float right, float bottom);

// The sway weights of one axis for a tick: destination weights (not clamped; the outer edges move
// too) and source weights (0 and 1 at the edges, clamped to 0..1 inside). cells < 2 gives the two
// edges 0 and 1 only. Both arrays need room for cells + 1 (at most 11) entries; returns the number
// of cells used (1..10).
int waveWeights(int cells, float speed, float amplitude, int tick, float destination[11], float source[11]);
