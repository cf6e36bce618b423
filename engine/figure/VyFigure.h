#pragma once
// A figure: a light transform tree that mirrors one scene element and, recursively, every element
// of the scene whose parent is that element. A mini-game or an inventory item builds a figure
// from a template element and then moves, turns, scales, fades and draws the whole tree as one
// object without touching the scene's own elements.
//
// Transforms pass down as deltas: moving, turning or scaling a node adds the same change to every
// descendant's own value (scale is additive, and descendants' positions are not scaled); a turn
// turns each descendant's quad about its own pivot. Opacity is the node's own and is not
// inherited. Children are drawn in their order: those with a greater layer under their parent,
// the others over it.
//
// Ownership: a figure owns its children (unique_ptr, deleted with it); a root belongs to whoever made it. The
// scene and the mirrored elements are observed and must outlive the figure. The first figure to
// mirror an element takes a use of its resources (the element's resources-acquired flag) and the
// figure that finds the flag set when it goes gives it back; the flag belongs to the element, so
// every figure mirroring one element shares that use.
//
// A figure of a particle element (one whose picture names a particle definition) shows the
// element's particles instead of a quad: it takes an emitter from the content's particle pool when
// it attaches, moves it along, and gives it back when it stops running or the figure goes. The
// pool belongs to the content, which outlives its scenes and so the figures they own.
//
// The owner calls update once per tick and draw once per frame. Main thread only.

#include "engine/content/draw/VySceneDrawState.h"

#include <memory>
#include <vector>

class VyParticlePool;
class VyParticleSystemInstance;
class VyScene;
class ZSceneElement;

class VyFigure {
public:
    // The defaults below; with an element, mirrors it and its subtree (attach).
    VyFigure(VyScene *scene, ZSceneElement *element, VyFigure *parent);
    VyFigure(const VyFigure &) = delete;
    VyFigure &operator=(const VyFigure &) = delete;
    // Gives back the element's resource use (when its flag is set) and deletes the subtree.
    ~VyFigure();

    // Takes ownership of figure, makes this node its parent and appends it (no re-sort); the child,
    // or null when none was given.
    VyFigure *addChild(std::unique_ptr<VyFigure> figure);

    // Delta setters: the node takes v and every child gets its own value plus (v - old).
    void setX(float v);
    void setY(float v);
    void setRotation(float v);
    void setLayer(float v);
    // As above; a negative v is taken as 0.
    void setScaleX(float v);
    void setScaleY(float v);
    // Bakes the scale into the size: scaleX becomes 1 and width v; each child gets the width
    // (its width x its scaleX x old width / v). setHeight likewise with height and scaleY.
    void setWidth(float v);
    void setHeight(float v);
    // Sets active on the node and every descendant.
    void setActive(bool flag);
    // Stable sort of the children by ascending layer.
    void sortChildrenByLayer();

    // One tick: the frame animation, the fade (fadeTicks left, fadeStep added to alpha, unclamped),
    // the emitter, then the children.
    void update();
    // The frame part of update, while active and with an element: the node's frame follows the
    // element's frame animation (its first and last frame and speed) without touching the
    // element's own frame. Backward (first > last) it stops at the last frame; forward from a first
    // frame of 0 or more it runs on without a bound (the draw wraps it), from a negative first
    // frame it stops at the last. Either end, and every forward tick from a first frame of 0 or
    // more, clears the element's running flag.
    void updateFrame();
    // The particle part of update: the emitter follows the node and ticks (spawning only while
    // active, at the element's emission level); a stopped emitter goes back to the pool.
    void updateEmitter();
    // Draws the subtree with the opacity multiplier alpha, culling each quad against the camera view
    // the scene is being drawn with (its "CAMERA" element, its camera variables, a zoom): a point
    // is shown inside [-offset / scale, scale * size - offset / scale) per axis, size being the
    // layout's wide-screen width and visible height. Outside a draw of the scene, the plain screen.
    void draw(float alpha);

    // The four corners of the node's quad (top-left, top-right, bottom-right, bottom-left).
    void corners(float out[8]) const;

    const std::vector<std::unique_ptr<VyFigure>> &children() const { return m_children; }

    // Read and written directly by the owners; position, rotation, scale, size and layer go
    // through the setters so that the subtree follows.
    ZSceneElement *element = nullptr;  // observed; null for an empty node
    VyScene *scene = nullptr;          // observed
    VyFigure *parent = nullptr;        // observed
    bool visible = true;               // clear: nothing of the subtree is drawn
    bool active = true;
    float alpha = 1.0f;     // the node's own quad only
    float rotation = 0.0f;  // degrees
    float scaleX = 1.0f, scaleY = 1.0f;
    float x = 0.0f, y = 0.0f;            // the pivot in scene coordinates
    float layer = 0.0f;                  // relative to the root's element
    float width = 0.0f, height = 0.0f;   // unscaled image size
    float baseZ = 0.0f;                  // the element's world z when attached
    float pivotX = 0.5f, pivotY = 0.5f;  // fractions of the scaled size
    float frame = 0.0f;                  // the node's own animation time (ticks)
    int fadeTicks = 0;
    float fadeStep = 0.0f;
    bool hasEmitter = false;  // an emitter was made for the element (it may have stopped since)
    // The emitter of a particle element, lent by the content's pool (the pool owns its storage and
    // gets it back); null once it stopped, or without a pool.
    VyParticleSystemInstance *emitter = nullptr;

private:
    void attach(ZSceneElement *mirrored);
    void drawTree(float alpha, const VySceneDrawState::Cull &view);
    // Starts the emitter of a particle element at the node.
    void startEmitter();
    // Gives the emitter back to the pool (its particles with it).
    void dropEmitter();
    // Stores v in the member and gives each child, through setter, its own value plus the change.
    void passDelta(float VyFigure::*member, void (VyFigure::*setter)(float), float v);
    // The size setters: size becomes v and scale 1; each child gets its size x its scale x old / v.
    void bakeSize(float VyFigure::*size, float VyFigure::*scale, void (VyFigure::*setter)(float), float v);

    std::vector<std::unique_ptr<VyFigure>> m_children;
    VyParticlePool *m_pool = nullptr;  // observed: the content's, which the emitter came from
};
