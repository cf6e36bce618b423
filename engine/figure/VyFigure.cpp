/*
 * Builds a tree of nodes over one scene element and its descendants, then moves, animates and
 * draws that tree. Construction runs through attach, which copies the element's size, angle, scale
 * and depth and constructs a child figure for each linked element, so the recursion follows the
 * parent links. Later changes travel down through the setters, which read each child's own value
 * and hand it back adjusted. Update advances frame, fade and emitter from the top down, while
 * drawing splits the children around their parent by layer. Nodes of one element share its
 * resource bookkeeping, and a particle node also borrows an emitter that must return to its pool.
 */
#include "engine/figure/VyFigure.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyRenderable.h"

#include <algorithm>

namespace {

// The world scale of the element's last transform step: the drawn size over the size at scale 1
// of its quad; 1 before any transform step gave the quad a base size.
float worldScale(const ZValue &drawn, const ZValue &base) {
    // Drawn 150 over base 100 gives 1.5; a base of 0 or less gives 1 instead of a division.
    const float b = base.numberOr0();
    return b > 0.0f ? drawn.numberOr0() / b : 1.0f;
}

}  // namespace

VyFigure::VyFigure(VyScene *ownerScene, ZSceneElement *mirrored, VyFigure *parentFigure)
    : scene(ownerScene), parent(parentFigure) {
    if (mirrored) attach(mirrored);
}

VyFigure::~VyFigure() {
    // Every figure of one element shares its uses: a ball that goes leaves the picture to the
    // other balls of its kind, and the last gives back only what the figures took (a template
    // the scene shows or keeps loaded keeps its picture).
    if (element && element->bookkeeping().removeFigure()) element->releaseResources();
    dropEmitter();
    m_children.clear();
}

// Clearing the pointer makes a second call harmless, which attach relies on when it calls this
// first. Unlike the return in updateEmitter, this also resets hasEmitter.
void VyFigure::dropEmitter() {
    if (emitter && m_pool) m_pool->giveBackInstance(emitter);
    emitter = nullptr;
    hasEmitter = false;
}

void VyFigure::startEmitter() {
    emitter->start(element, true, nullptr, nullptr, 0.0f, 0.0f);
    // A start puts the emitter at the origin: it spawns where the node is from its first tick.
    emitter->positionX = x;
    emitter->positionY = y;
}

void VyFigure::attach(ZSceneElement *mirrored) {
    dropEmitter();
    // Read before acquireResources, because addFigure has to be told whether this figure took the
    // use or found the resources already held.
    const bool takeResources = !mirrored->bookkeeping().resourcesAcquired();
    if (takeResources) mirrored->acquireResources();
    mirrored->bookkeeping().addFigure(takeResources);
    // Set before the emitter is taken, since startEmitter passes the element on.
    element = mirrored;
    // A particle element carries its definition rather than a picture of its own.
    VySceneHost *host = scene ? scene->host() : nullptr;
    if (mirrored->particleSystem() && host) {
        m_pool = &host->particles();
        emitter = m_pool->takeInstance();
        if (emitter) {
            startEmitter();
            hasEmitter = true;
        }
    }
    width = mirrored->transform().baseWidth();
    height = mirrored->transform().baseHeight();
    rotation = mirrored->cells().angle().numberOr0();
    baseZ = mirrored->transform().worldZ();
    pivotX = mirrored->quad().pivotX.numberOr0();
    pivotY = mirrored->quad().pivotY.numberOr0();
    // The scales are set while the node has no children yet, so no delta reaches them; each child
    // takes its own world scale from its own quad.
    setScaleX(worldScale(mirrored->quad().width, mirrored->quad().baseWidth));
    setScaleY(worldScale(mirrored->quad().height, mirrored->quad().baseHeight));

    if (scene) {
        for (ZSceneElement *candidate : scene->elements()) {
            // Skipping the element itself matters: one linked as its own parent would otherwise
            // build figures without end.
            if (!candidate || candidate->links().parent() != mirrored || candidate == mirrored) continue;
            auto child = std::make_unique<VyFigure>(scene, candidate, this);
            // A value that is not a number contributes 0 (numberOr0).
            child->setX(x + candidate->cells().x().numberOr0());
            child->setY(y + candidate->cells().y().numberOr0());
            // The delta makes layers relative to the root at any depth. With world z 10, 12 and 15
            // for root, child and grandchild, the grandchild first gets 15 - 12 = 3, then the
            // child's setLayer(2) raises it to 5.
            child->setLayer(candidate->transform().worldZ() - baseZ);
            addChild(std::move(child));
        }
    }
    sortChildrenByLayer();
}

VyFigure *VyFigure::addChild(std::unique_ptr<VyFigure> figure) {
    if (!figure) return nullptr;
    figure->parent = this;
    m_children.push_back(std::move(figure));
    return m_children.back().get();
}

// The recursion runs through the setter, so each level works out its own delta. Moving a node from
// x 10 to 25 calls setX(27) on a child at 12, which passes the same 15 on.
void VyFigure::passDelta(float VyFigure::*member, void (VyFigure::*setter)(float), float v) {
    const float delta = v - this->*member;
    this->*member = v;
    for (const auto &child : m_children) ((*child).*setter)((*child).*member + delta);
}

void VyFigure::setX(float v) { passDelta(&VyFigure::x, &VyFigure::setX, v); }
void VyFigure::setY(float v) { passDelta(&VyFigure::y, &VyFigure::setY, v); }
void VyFigure::setRotation(float v) { passDelta(&VyFigure::rotation, &VyFigure::setRotation, v); }
void VyFigure::setLayer(float v) { passDelta(&VyFigure::layer, &VyFigure::setLayer, v); }
// The clamp comes before the delta is taken, so children receive the change really applied: going
// from 0.5 to -1 passes on -0.5, and each child clamps its own result in turn.
void VyFigure::setScaleX(float v) { passDelta(&VyFigure::scaleX, &VyFigure::setScaleX, std::max(v, 0.0f)); }
void VyFigure::setScaleY(float v) { passDelta(&VyFigure::scaleY, &VyFigure::setScaleY, std::max(v, 0.0f)); }

// Setting a node of width 100 to 200 gives a child of width 50 and scale 1 the width 50 x 1 x 100
// / 200 = 25, and the child's setter repeats this below it. The old size is saved first because
// the ratio needs it after the overwrite.
void VyFigure::bakeSize(float VyFigure::*size, float VyFigure::*scale, void (VyFigure::*setter)(float), float v) {
    const float old = this->*size;
    this->*scale = 1.0f;
    this->*size = v;
    // A zero target leaves the children as they are rather than dividing by it.
    if (v == 0.0f) return;
    for (const auto &child : m_children) {
        VyFigure &c = *child;
        (c.*setter)(c.*size * c.*scale * (old / v));
    }
}

void VyFigure::setWidth(float v) { bakeSize(&VyFigure::width, &VyFigure::scaleX, &VyFigure::setWidth, v); }
void VyFigure::setHeight(float v) { bakeSize(&VyFigure::height, &VyFigure::scaleY, &VyFigure::setHeight, v); }

void VyFigure::setActive(bool flag) {
    active = flag;
    for (const auto &child : m_children) child->setActive(flag);
}

void VyFigure::sortChildrenByLayer() {
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const auto &a, const auto &b) { return a->layer < b->layer; });
}

void VyFigure::update() {
    updateFrame();
    // The fade runs on inactive nodes too, as only updateFrame returns early for them. Ten ticks
    // with a step of -0.1 take alpha from 1 to about 0.
    if (fadeTicks != 0) {
        fadeTicks--;
        alpha += fadeStep;
    }
    updateEmitter();
    for (const auto &child : m_children) child->update();
}

void VyFigure::updateFrame() {
    if (!active || !element) return;
    const float first = element->animator().animation().firstFrame, last = element->animator().animation().lastFrame,
                speed = element->animator().animation().frameSpeed;
    // Speed is subtracted here, so backward play expects a positive value: with last 0 and speed
    // 3, a frame of 10 goes 7, 4, 1, and then -2 is held at 0. The frame is not set to firstFrame
    // here; a new node starts at 0.
    if (first > last) {
        frame -= speed;
        if (frame <= last) {
            frame = last;
            element->animator().stop();
        }
        return;
    }
    frame += speed;
    if (first >= 0.0f) {
        element->animator().stop();
    } else if (frame >= last) {
        frame = last;
        element->animator().stop();
    }
}

void VyFigure::updateEmitter() {
    if (!emitter || !element || !element->particleSystem()) return;
    // The template may be hidden in its scene; its particles show (and take its opacity) all the
    // same.
    element->setVisible(true);
    if (!emitter->active) {
        startEmitter();
        if (element->cells().emission().numberOr0() > 0.5f) emitter->preEmit();
    } else {
        emitter->positionX = x;
        emitter->positionY = y;
    }
    // The emission number becomes a level of 0, 1 or 2: 0.2 gives 0, 0.5 gives 1 and 0.8 gives 2.
    // An inactive node passes 0 but still updates, so the emitter can run out and be returned
    // below.
    emitter->update(active ? std::clamp(roundToInt(element->cells().emission().numberOr0() * 2.0f), 0, 2) : 0);
    // Checked after the update, which may have ended the run. hasEmitter stays set, so an owner
    // can tell a finished emitter from one that was not made.
    if (!emitter->running) {
        m_pool->giveBackInstance(emitter);
        emitter = nullptr;
    }
}

// Starts at the top-left corner, the pivot minus its rotated offset, then adds the width along (c,
// -s) and the height along (s, c). Unrotated, a 40 x 20 quad with its pivot of 0.5, 0.5 at (100,
// 50) runs from (80, 40) to (120, 60); at 90 degrees its top-left corner is (90, 70) and its
// top-right (90, 30).
void VyFigure::corners(float out[8]) const {
    const float w = width * scaleX, h = height * scaleY;
    const float s = ZTrigTables::sinDeg(rotation), c = ZTrigTables::cosDeg(rotation);
    const float x0 = x - pivotX * w * c - pivotY * h * s;
    const float y0 = y - pivotY * h * c + pivotX * w * s;
    out[0] = x0;
    out[1] = y0;
    out[2] = x0 + w * c;
    out[3] = y0 - w * s;
    out[4] = out[2] + h * s;
    out[5] = out[3] + h * c;
    out[6] = x0 + h * s;
    out[7] = y0 + h * c;
}

void VyFigure::draw(float opacity) {
    const VySceneDrawState *drawing = scene ? scene->drawing() : nullptr;
    drawTree(opacity, drawing ? drawing->cull() : VySceneDrawState::Cull{});
}

void VyFigure::drawTree(float opacity, const VySceneDrawState::Cull &view) {
    if (!visible) return;
    for (const auto &child : m_children)
        if (child->layer > layer) child->drawTree(opacity, view);

    VyRenderable *renderable = element ? element->renderable() : nullptr;
    // The position is copied again because the setters may have moved the node since the last
    // update. This branch uses the element's alpha rather than the node's and skips the culling
    // test.
    if (emitter) {
        emitter->positionX = x;
        emitter->positionY = y;
        emitter->draw(element->alpha().numberOr0() * opacity, false, true);
    } else if (renderable) {
        float quad[8];
        corners(quad);
        // The box around the rotated corners is tested, and only for this quad; children are still
        // drawn when their parent is culled.
        const float minX = std::min({quad[0], quad[2], quad[4], quad[6]});
        const float maxX = std::max({quad[0], quad[2], quad[4], quad[6]});
        const float minY = std::min({quad[1], quad[3], quad[5], quad[7]});
        const float maxY = std::max({quad[1], quad[3], quad[5], quad[7]});
        const float k = view.scale;
        const VyScreenLayout &screen = VyScene::layoutOf(scene);
        // A zero scale shows nothing (and must not divide).
        const bool shown = k != 0.0f && minX < k * screen.wideScreenWidth - view.x / k &&
                           minY < k * screen.visibleHeight - view.y / k && maxX >= -view.x / k && maxY >= -view.y / k;
        if (shown) {
            float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            renderable->frameRect(roundToInt(frame), rect);
            // The frame rectangle is expanded to four points in the same order as corners, so
            // texture and quad corners match.
            const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
            renderable->draw(element, alpha * opacity, source, quad);
        }
    }

    for (const auto &child : m_children)
        if (child->layer <= layer) child->drawTree(opacity, view);
}
