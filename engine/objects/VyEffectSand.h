#pragma once
// Makes an element's image crumble like sand: the image is cut into a grid of cells; from the top,
// one more row comes loose every 5 ticks, its cells start falling at random ticks, speed up and
// jitter sideways, while the part not yet loose stays in place. Lasts its duration (at least one
// second), whatever the cells do. Also started by the hidden-object scene for found silhouettes.
// Owned by the effect list; main thread only.

#include <vector>

#include "engine/objects/VyEffect.h"
#include "engine/objects/VyQuadTransform.h"

class VyRenderable;

class VyEffectSand : public VyEffect {
public:
    // Grids from scripts are cut to this many columns and rows before anything is allocated.
    static constexpr int kMaxSide = 512;
    // Rows that came loose longer ago than this many rows are no longer drawn.
    static constexpr int kDrawnRows = 30;

    struct Cell {
        float x = 0.0f, y = 0.0f;  // screen position of the top-left corner
        float speed = 0.0f;        // 0: still attached
    };

    // An element without a loaded picture gives an effect that is already finished. One tick
    // runs at once.
    VyEffectSand(VyEffectTarget *target, int columns, int rows, float seconds);
    void tick() override;
    void draw(float alpha) override;

    int columns = 1, rows = 1;
    std::vector<Cell> cells;  // row by row
    int activeRows = 1;
    VyRenderable *renderable = nullptr;  // the element's at construction; observed
    float cellWidth = 0.0f, cellHeight = 0.0f;
    float cellSourceWidth = 0.0f, cellSourceHeight = 0.0f;
    float sourceRect[4] = {};
    VyPoint corners[4];

private:
    void step();
};
