#pragma once
// One scene element's draw: its picture (cut by the "x1"/"x2" and "y1"/"y2" pairs, clipped by its
// crop or mask element), or its video, particles or skeleton instead; its text, its scene kind's
// drawing, its material around all of it, and the glow of the front-most element. Also the scene
// walk's quick draw of a plain picture from the element's draw record alone.
//
// Made for one call (by ZSceneElement::draw, or by the scene's walk for drawFromCells) and gone
// after it. The element and the draw state are observed; what the draw changes on the element
// (resource uses, a material loaded, a cut moved by a dissolve) goes through the element's calls.
//
// Threads: main thread (the draw).

#include <cstdint>

struct VyDrawCells;
class VyElementScene;
class VySceneDrawState;
struct VyScreenLayout;
class ZSceneElement;

class ZSceneElementPainter {
public:
    ZSceneElementPainter(ZSceneElement &element, VySceneDrawState &state) : m_element(element), m_state(state) {}
    ZSceneElementPainter(const ZSceneElementPainter &) = delete;
    ZSceneElementPainter &operator=(const ZSceneElementPainter &) = delete;

    // The element's full draw (see ZSceneElement::draw).
    void draw(float parentAlpha, bool runtimeLoading, int pass);
    // The scene's walk over its elements: draws the element from its draw record cells alone, as
    // draw would (with no pictures loading at run time), when all it has to draw is a plain
    // picture or nothing; false, having drawn nothing, when it needs its full draw. The record
    // keeps what the element was found to be (drawPath) until its drawing changes (drawRevision),
    // so the element's own record is read only then.
    bool drawFromCells(const VyDrawCells &cells, VyElementScene &scene, float parentAlpha, int pass);

private:
    // What drawFromCells may do with the element, drawn by scene.
    enum class DrawPath : uint8_t { Full = 1, Hidden, Picture };
    DrawPath drawPath(const VyElementScene &scene) const;

    // The steps of the full draw, outermost first.
    void drawLayers(float parentAlpha, bool runtimeLoading, int pass);
    void drawContent(float parentAlpha);
    void drawPicture(float parentAlpha);
    void drawEmitters(float parentAlpha);
    void drawText(float parentAlpha);
    void drawGlow();
    void applyCrop();
    // The drawn source rectangle (left, top, right, bottom) and destination corners (TL, TR, BR,
    // BL) after the "x1"/"x2" and "y1"/"y2" cuts; false without a renderable.
    bool pictureQuad(int frame, float source[4], float corners[8]) const;
    // Inside the visible area of the camera view (or the layout is not set up, as in tools).
    static bool visibleOnScreen(const float corners[8], const VySceneDrawState &state, const VyScreenLayout &screen);

    ZSceneElement &m_element;
    VySceneDrawState &m_state;
};
