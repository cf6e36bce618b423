/*
 * Gives the nodes of a board their transforms, their update order and their timed effects. Points
 * go to the root by walking the parent chain and come back by undoing the same steps from the root
 * down. An update runs the node's effects, then its children, and last turns busyCount into
 * wasBusy, so work noted during the tick still counts in the next one. Effects are marked as ended
 * first and erased in a later pass, which lets them end each other or add new ones while the list
 * is being walked.
 */
#include "engine/minigames/match3/ZMatch3Element.h"

#include <algorithm>
#include <cmath>

namespace NSMatch3 {

namespace {

ZPoint rotated(ZPoint p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return ZPoint{p.x * c - p.y * s, p.y * c + p.x * s};
}

}  // namespace

ZElement::~ZElement() = default;

void ZElement::toParentQuad(ZQuad quad) const {
    for (const ZElement *node = this; node; node = node->parent) {
        for (int i = 0; i < 4; i++) {
            // The offset is added before scaling. With offset 1, scale 2 and x 10, a point at 3
            // becomes (3 + 1) * 2 + 10 = 18.
            const ZPoint scaled{(quad[i].x + node->offsetX) * node->scaleX, (quad[i].y + node->offsetY) * node->scaleY};
            const ZPoint turned = rotated(scaled, node->rotation);
            quad[i] = ZPoint{turned.x + node->x, turned.y + node->y};
        }
    }
}

void ZElement::toParent(ZPoint &point, float &sx, float &sy, float &angle) const {
    for (const ZElement *node = this; node; node = node->parent) {
        const ZPoint scaled{(point.x + node->offsetX) * node->scaleX, (point.y + node->offsetY) * node->scaleY};
        const ZPoint turned = rotated(scaled, node->rotation);
        point = ZPoint{turned.x + node->x, turned.y + node->y};
        // Scale and angle are gathered onto what the caller passes in, so they should start at 1,
        // 1 and 0.
        sx *= node->scaleX;
        sy *= node->scaleY;
        angle += node->rotation;
    }
}

void ZElement::fromParent(ZPoint &point) const {
    // The root's transform was applied last, so it is undone first. For the node itself, 18 with x
    // 10, scale 2 and offset 1 gives (18 - 10) / 2 - 1 = 3.
    if (parent) parent->fromParent(point);
    const ZPoint turned = rotated(ZPoint{point.x - x, point.y - y}, -rotation);
    // A node scaled to nothing maps every point to its origin.
    point.x = scaleX != 0.0f ? turned.x / scaleX - offsetX : 0.0f;
    point.y = scaleY != 0.0f ? turned.y / scaleY - offsetY : 0.0f;
}

void ZElement::localQuad(ZQuad quad) const {
    const float w = width * 0.5f, h = height * 0.5f;
    quad[0] = {-w, -h};
    quad[1] = {w, -h};
    quad[2] = {w, h};
    quad[3] = {-w, h};
}

void ZElement::init() {
    for (ZElement *child : children) child->init();
}

void ZElement::start() {
    for (ZElement *child : children) child->start();
}

void ZElement::update() {
    tickEffects();
    updateChildrenAndSettle();
}

void ZElement::updateChildrenAndSettle() {
    // Indexed, with the size read each time, so that a list changed by a child's update does not
    // leave a stale iterator.
    for (size_t i = 0; i < children.size(); i++) children[i]->update();
    wasBusy = busyCount > 0;
    busyCount = 0;
}

void ZElement::tickEffects() {
    for (size_t i = 0; i < effects.size();) {
        // The reference is to the effect on the heap, so it holds even if end() adds an effect and
        // the vector grows. Such an addition is reached later in this same pass and takes its
        // first step at once.
        ZEffect &effect = *effects[i];
        if (effect.ended) {
            effects.erase(effects.begin() + ptrdiff_t(i));
            continue;
        }
        if (effect.counter++ < effect.duration) {
            effect.step();
        } else {
            // Set before end() runs, so a new effect of the same key made inside end() does not
            // end this one again.
            effect.ended = true;
            effect.end();
        }
        i++;
    }
}

ZEffect &ZElement::addEffect(std::unique_ptr<ZEffect> effect) {
    effects.push_back(std::move(effect));
    return *effects.back();
}

// Nothing is erased here, which keeps the indexes of a running tickEffects() valid.
int ZElement::endEffects(int key, bool all) {
    int ended = 0;
    for (size_t i = 0; i < effects.size(); i++) {
        ZEffect &effect = *effects[i];
        if (effect.key != key) continue;
        // An effect that has ended already ran its end: never twice. Asked for one, the first
        // effect of the key is the one, ended already or not.
        if (!effect.ended) {
            effect.ended = true;
            effect.end();
            ended++;
        }
        if (!all) break;
    }
    return ended;
}

void ZElement::removeChild(ZElement *child) {
    auto at = std::find(children.begin(), children.end(), child);
    if (at != children.end()) children.erase(at);
}

// The new effect is not in the node's list yet, so it cannot end itself.
ZEffect::ZEffect(ZElement &element, int key) : key(key), element(element) { element.endEffects(key, true); }

}  // namespace NSMatch3
