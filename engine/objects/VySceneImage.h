#pragma once
// The scene image (renderable kind 1): one picture, or one frame of a sprite sheet of columns x
// rows cells that plays at fps frames per second after holding its first frame for delay ticks,
// with an optional hover variant ("door.png" -> "door_h.png") drawn over it while the element is
// hovered. The picture is an atlas sprite when atlases are on and an atlas holds it (and
// data/textures.cfg does not list it), else its own file.
//
// The frame shown is a pure function of the time the caller passes; the image keeps no timing
// state. Pooled by its scene (see VyRenderable for ownership and threads).

#include "engine/objects/VyRenderable.h"

class VySceneImage final : public VyRenderable {
public:
    VySceneImage() { kind = kSceneImage; }

    // Resets every setting and binds the image of that name (interned) through the engine's
    // texture getter, with its hover variant where data/hover.cfg allows one (an empty or missing
    // file allows one for every image). Acquires nothing. A null name binds nothing.
    void setImage(VyEngine &engine, const char *imageName);

    VyTexture *texture() override { return m_texture; }
    KGraphic *graphic() override;
    void frameRect(int time, float rect[4], bool flag = false) override;
    bool loopPosition(int time, int *position) override;
    void acquire() override;
    void release() override;
    void draw(VyDrawnElement *element, float alpha, const float source[8], const float destination[8]) override;
    // The same draw from the element's draw record (null: no flips, no hover, colour white).
    void drawCells(const VyDrawCells *cells, float alpha, const float source[8], const float destination[8]);
    // After drawCells with the same record: what whitenBlitColours does, knowing which pictures
    // the draw bound (the hover variant's last when it was drawn, else the image's own), so
    // without asking the engine.
    void whitenAfterDraw(const VyDrawCells *cells);
    void collectResourceNames(ZArray<const char *, 0> &names) override;

    // The frame index shown at a time (0 for a single picture).
    int frameAt(int time) const;
    // Ticks of one cycle: delay + the animated span; 0 when the sheet does not animate.
    int cycleLength() const;

    VyTexture *hoverTexture() const { return m_hoverTexture; }

    // Sprite-sheet settings, filled by the scene loader after setImage. Fewer than 2 cells (or a
    // column or row count below 1) is a single picture.
    int columns = 0;
    int rows = 0;
    int firstFrame = 0;  // added to the computed frame
    float fps = 0.0f;    // 0 or less: no timed advance
    int delay = 0;       // ticks the first frame is held each cycle; negative: the first frame only

protected:
    int cellCount() const { return columns >= 1 && rows >= 1 ? columns * rows : 0; }

    VyTexture *m_texture = nullptr;       // observed; the resource manager's
    VyTexture *m_hoverTexture = nullptr;  // observed; null without a hover variant
};
