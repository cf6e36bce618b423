/*
 * Builds match-3 pieces from scene elements, stamps playing copies from those prototypes, ticks
 * and draws them, and takes them apart for reuse. Building turns the template's keyframe tracks
 * into a list that copies share, and each tick replays it on the piece's own element. A tick first
 * settles the element's values and the spring offset, then combines them with the place the node
 * tree gives, and updates child figures last. Release clears what copying leaves alone, so it has
 * to run before a figure is used again.
 */
#include "engine/minigames/match3/ZMatch3Figure.h"

#include "engine/minigames/match3/ZMatch3Field.h"
#include "engine/minigames/match3/ZMatch3Names.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/element/ZSceneElementProperty.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyRenderable.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace NSMatch3 {

namespace {

// A template's "allow_*" custom property forbids only when it is there and not a non-zero number.
float allowedBy(ZSceneElement &source, const char *name) {
    ZNamedValue *property = source.findCustomProperty(name, false);
    if (!property) return 1.0f;
    return property->value.isNumber() && property->value.number != 0.0f ? 1.0f : 0.0f;
}

// An element copy leaves the custom properties behind; a figure keeps its template's ("value" is
// its kind, read by get_figures).
void copyProperties(const ZSceneElement &from, ZSceneElement &to) {
    // A reused figure may still hold the properties of its previous kind, so the old set goes
    // before the new one is copied.
    to.editProperties().clear();
    for (const ZNamedValue *property : from.properties().values()) {
        if (!property) continue;
        if (ZNamedValue *copy = to.editProperties().find(property->name, true)) copy->value = property->value;
    }
}

// The drawn member of the element (a cell of its draw record) that cell is, or null.
const char *drawnMemberOf(ZSceneElement &element, const ZValue *cell) {
    for (const char *member : {ZId::r, ZId::g, ZId::b, ZId::alpha, ZId::flip_x, ZId::flip_y, ZId::current_frame,
                               ZId::ignore_camera, ZId::abs_x, ZId::abs_y, ZId::w, ZId::h})
        if (element.getMember(member) == cell) return member;
    return nullptr;
}

}  // namespace

ZValue *ZFigureLink::member(ZSceneElement &element, const char *name) {
    return &element == &figure.element ? figure.getMember(name) : nullptr;
}

ZFigure::ZFigure() : ZElement(kFigure) {
    element.setExtension(&link);
    // These cells must hold numbers from the start: permits refuses anything else, and update
    // skips a sleep or pulse value that is not a number. A figure built without a source keeps
    // these permissions.
    allowDrop.setNumber(1.0f);
    allowSelect.setNumber(1.0f);
    allowMatch.setNumber(1.0f);
    emitPulseValue.setNumber(0.0f);
    sleepTime.setNumber(0.0f);
}

ZFigure::~ZFigure() = default;

ZFigure *ZFigure::of(ZSceneElement *element) {
    ZFigureLink *found = element ? element->extensionAs<ZFigureLink>() : nullptr;
    // The address check rejects an element whose slot holds the link of some other figure.
    return found && &found->figure.element == element ? &found->figure : nullptr;
}

void ZFigure::makeFromElement(ZSceneElement *source, ZTable &owner, bool addToDrawList) {
    // A new list rather than a cleared one: copies made earlier may still share the old list and
    // must not see it change.
    tracks = std::make_shared<ZFigureTracks>();
    board = &owner;
    VyScene *scene = source ? source->scene() : &owner.scene;
    element.init(scene, "");
    if (source) {
        element.copyFrom(*source);
        // Set again after the copy, so that the slot leads to this figure whatever the copy put
        // there.
        element.setExtension(&link);
        copyProperties(*source, element);
        // The template's tracks replay on the figure: each targets the same cell of the element.
        for (const ZSceneElementProperty *track : scene->parts().tracks()) {
            if (!track || track->element != source || !track->target) continue;
            const auto *target = reinterpret_cast<const char *>(track->target);
            const auto *base = reinterpret_cast<const char *>(static_cast<ZSceneElement *>(source));
            const bool relative = track->target == &source->cells().y() ||
                                  (track->target == &source->cells().x() && !source->links().parent());
            // With a first key of 300, a later key of 340 plays as an offset of 40. A track
            // without keys, or one that is not relative, takes nothing off.
            const float origin = relative && track->count > 0 ? track->values[0] : 0.0f;
            // A target that lies wholly inside the template object is kept as a byte offset, which
            // fits the same cell in any other element. Otherwise it is looked up by member name,
            // and a track that matches neither way is left out.
            if (target >= base && target + sizeof(ZValue) <= base + sizeof(ZSceneElement))
                tracks->push_back(ZFigureTrack{track, size_t(target - base), nullptr, origin});
            else if (const char *member = drawnMemberOf(*source, track->target))
                tracks->push_back(ZFigureTrack{track, 0, member, origin});
        }
        allowDrop.setNumber(allowedBy(*source, names().allowDrop));
        allowMatch.setNumber(allowedBy(*source, names().allowMatch));
        allowSelect.setNumber(allowedBy(*source, names().allowSelect));
    }
    rotation = 0.0f;
    takeEmitter();
    if (source) {
        for (ZSceneElement *child : scene->elements()) {
            if (!child || child->links().parent() != source) continue;
            ZFigure *made = owner.takeFigure();
            made->parent = this;
            childFigures.push_back(made);
            made->makeFromElement(child, owner, addToDrawList);
            made->element.links().setParent(&element);
        }
    }
    // The children were built above, so they stand in the draw list ahead of their parent.
    if (addToDrawList) owner.drawList.push_back(this);
    if (!element.links().parent()) {
        element.cells().moveTo(0.0f, 0.0f);
    }
}

void ZFigure::copyFrom(ZFigure &prototype, ZFigure *pattern) {
    x = prototype.x;
    y = prototype.y;
    scaleX = prototype.scaleX;
    scaleY = prototype.scaleY;
    offsetX = prototype.offsetX;
    offsetY = prototype.offsetY;
    rotation = prototype.rotation;
    parent = prototype.parent;
    width = prototype.width;
    height = prototype.height;
    red = prototype.red;
    green = prototype.green;
    blue = prototype.blue;
    alpha = prototype.alpha;
    sortKey = prototype.sortKey;
    busyCount = 0;
    wasBusy = false;

    element.copyFrom(prototype.element);
    element.setExtension(&link);
    copyProperties(prototype.element, element);
    kindId = prototype.kindId;
    board = prototype.board;
    // Only the pointer is copied, so a change to this list would show on every figure that shares
    // it.
    tracks = prototype.tracks;
    // The permissions pass through the prototype's own checks: any non-zero number arrives as 1,
    // and a busy prototype gives 0. The prototype should therefore be idle when it is copied.
    allowDrop.setNumber(prototype.mayDrop() ? 1.0f : 0.0f);
    allowSelect.setNumber(prototype.maySelect() ? 1.0f : 0.0f);
    allowMatch.setNumber(prototype.mayMatch() ? 1.0f : 0.0f);
    element.setVisible(true);
    takeEmitter();

    auto copyChildren = [this](const std::vector<ZFigure *> &from) {
        for (ZFigure *child : from) {
            ZFigure *made = board->takeFigure();
            board->drawList.push_back(made);
            made->copyFrom(*child, nullptr);
            made->element.links().setParent(&element);
            childFigures.push_back(made);
        }
    };
    // Both sets add up: a prototype with two children and a pattern with one give three. Deeper
    // levels follow through the nested copyFrom, which gets no pattern.
    copyChildren(prototype.childFigures);
    if (pattern) copyChildren(pattern->childFigures);
}

void ZFigure::release(bool freeTracks) {
    // This drops just this figure's hold; the list lives on while a prototype or another figure
    // shares it.
    if (freeTracks) tracks.reset();
    // The emitter goes back to the content's free list: the record may next show a picture.
    element.emitters().dropAndRearm();
    clearEffects();
    // Each child leaves the draw list before it is recycled, and its own children go the same way
    // through the nested call. This figure itself is neither taken off the draw list nor put on
    // the free list here.
    for (ZFigure *child : childFigures) {
        board->removeFromDrawList(child);
        child->release(freeTracks);
        child->nextFree = board->freeFigures;
        board->freeFigures = child;
    }
    childFigures.clear();
    cell = nullptr;
    parent = nullptr;
    children.clear();
    // copyFrom does not touch the values from here on, so without this a reused figure would start
    // with the swing or sleep of its last use.
    pulseVelocityX = pulseVelocityY = 0.0f;
    springEnabled = true;
    sleepTime.setNumber(0.0f);
    emitPulseValue.setNumber(0.0f);
}

void ZFigure::takeEmitter() {
    element.emitters().dropAndRearm();
    VySceneHost *host = element.scene() ? element.scene()->host() : nullptr;
    if (!element.particleSystem() || !host) return;
    // The figure's own emitter from now on; it starts on the figure's first visible tick, as an
    // element's own emitter does (a start draws from the random generator, which figures made
    // while the content loads leave alone).
    element.emitters().hold(host->particles().takeInstance());
}

void ZFigure::emitPulse(float strength) {
    if (!cell || !board) return;
    board->pulse(cell->column, cell->row, strength, 0.0f);
}

void ZFigure::applyTracks() {
    if (!tracks) return;
    auto *base = reinterpret_cast<char *>(static_cast<ZSceneElement *>(&element));
    bool applied = false;
    for (const ZFigureTrack &track : *tracks) {
        float value = 0.0f;
        // A track that gives no value at this time leaves its cell as it was.
        if (!track.source->valueAt(element.frameTime(), value)) continue;
        ZValue *cell = track.drawnMember ? element.getMember(track.drawnMember)
                                         : reinterpret_cast<ZValue *>(base + track.targetOffset);
        if (cell) cell->setNumber(value - track.origin);
        applied = true;
    }
    // A track that played sets "current_frame" as it does on the scene's own elements.
    if (!applied) return;
    // At frame time 130 with 50 frames the remainder is 30, which sets 0.3. Without frames there
    // is nothing to divide by, and the same time sets -1.3.
    const int32_t frames = element.animator().animation().frameCount;
    element.setCurrentFrame(frames != 0 ? std::fmod(element.frameTime(), static_cast<float>(frames)) * 0.01f
                                        : element.frameTime() * -0.01f);
}

void ZFigure::update() {
    if (sleepTime.isNumber()) {
        // A tick takes off a hundredth of a second, so a sleep of 0.5 lasts about 50 ticks. The
        // value keeps falling below 0, where it no longer makes the figure busy.
        sleepTime.number -= 0.01f;
        if (sleepTime.number > 0.0f) busyCount++;
    }
    applyTracks();
    if (emitPulseValue.isNumber() && emitPulseValue.number != 0.0f) {
        const float strength = emitPulseValue.number;
        // Cleared before sending, so one write gives one pulse. A figure without a cell loses the
        // pulse instead of keeping it for later.
        emitPulseValue.setNumber(0.0f);
        emitPulse(strength);
    }
    if (springEnabled) {
        x += pulseVelocityX;
        y += pulseVelocityY;
        // A damped spring back to 0, pulled by the offset just reached. From rest with velocity
        // 10, x runs 10, 18, 23.4, 25.92 while the velocity drops to 8, 5.4, 2.52 and -0.324,
        // where it turns back.
        pulseVelocityX = pulseVelocityX * 0.9f - x * 0.1f;
        pulseVelocityY = pulseVelocityY * 0.9f - y * 0.1f;
    }
    if (element.emitters().emitter() && !element.emitters().started() && element.isVisible())
        element.emitters().startHeld();
    element.updateFrameAnimation();
    ZElement::update();
    // Placing has to follow the tracks and the spring, or the picture would lag behind them by a
    // tick.
    placeElement();
    sortKey = element.cells().z().isNumber() ? element.cells().z().number : 0.0f;
    for (ZFigure *child : childFigures) child->update();
}

void ZFigure::placeElement() {
    // A child figure or a figure without a parent takes this way out: its element is updated with
    // its own values, and no cell or board place is added.
    if (!parent || (parent->kind != kCell && parent->kind != kBoard)) {
        element.update(nullptr);
        return;
    }
    // The element's own values are offsets from the place the node tree gives it, for this tick.
    ZPoint point;
    if (parent->kind == kCell) {
        const auto *holder = static_cast<const ZField *>(parent);
        // The cell's movement offset is the starting point, so a falling or swapping figure is
        // carried along before the node's own transform applies.
        point = ZPoint{holder->moveOffsetX, holder->moveOffsetY};
    }
    float sx = 1.0f, sy = 1.0f, angle = 0.0f;
    toParent(point, sx, sy, angle);
    // Kept to be put back after the update. Otherwise the place would add up tick by tick: an
    // offset of 5 at place 200 would give 205, then 405.
    const ZValue savedX = element.cells().x(), savedY = element.cells().y(), savedSx = element.cells().sx(),
                 savedSy = element.cells().sy(), savedAngle = element.cells().angle();
    ZSceneElementCells &cells = element.cells();
    if (savedX.isNumber()) cells.moveXTo(savedX.number + point.x);
    if (savedY.isNumber()) cells.moveYTo(savedY.number + point.y);
    if (savedSx.isNumber()) cells.setScaleX(savedSx.number * sx);
    if (savedSy.isNumber()) cells.setScaleY(savedSy.number * sy);
    // The node angle is in radians and turns the other way from the element's degrees, so a
    // quarter turn of the node takes 90 off.
    if (savedAngle.isNumber()) cells.turnTo(savedAngle.number - angle * 180.0f / std::numbers::pi_v<float>);
    element.update(nullptr);
    cells.moveTo(savedX, savedY);
    cells.setScale(savedSx, savedSy);
    cells.turnTo(savedAngle);
}

void ZFigure::draw(float drawAlpha) {
    VySceneDrawState *state = element.scene() ? element.scene()->view().drawing() : nullptr;
    if (!state) return;
    // A child figure fades with its parent element: a parent alpha of 0.5 halves the alpha passed
    // in.
    if (element.links().parent() && element.links().parent()->cells().a().isNumber())
        drawAlpha *= element.links().parent()->cells().a().number;
    const bool clipped = cell && cell->clipFlag && state->frame().masks;
    if (clipped) {
        ZQuad quad;
        cell->localQuad(quad);
        cell->toParentQuad(quad);
        const float corners[8] = {quad[0].x, quad[0].y, quad[1].x, quad[1].y,
                                  quad[2].x, quad[2].y, quad[3].x, quad[3].y};
        state->frame().masks->beginStencilMask(corners);
    }
    element.draw(drawAlpha, false, 1, *state);
    if (cell && cell->lightCounter > 0.0f && element.renderable()) {
        const float c = cell->lightCounter, h = cell->lightDuration * 0.5f;
        // Brightness rises and falls in a triangle over the light's duration. With a duration of
        // 10, a counter of 10 gives 0, 5 gives 1 and 2 gives 0.4; a zero duration gives 0.
        const float p = h > 0.0f ? (c >= h ? 1.0f - (c - h) / h : c / h) : 0.0f;
        VyRenderable &picture = *element.renderable();
        const int8_t blend = picture.blendMode;
        picture.blendMode = 2;
        element.draw(drawAlpha * p, false, 1, *state);
        // The blend mode belongs to the picture, so it must be put back or later draws would use
        // the light's mode too.
        picture.blendMode = blend;
    }
    if (clipped) state->frame().masks->endStencilMask();
}

ZValue *ZFigure::getMember(const char *memberName) {
    const ZNames &n = names();
    // Names are compared as pointers, so the caller must pass the interned name; equal text at
    // another address finds nothing.
    if (memberName == n.row) return &row;
    if (memberName == n.column) return &column;
    if (memberName == n.isAllowedDrop) return &allowDrop;
    if (memberName == n.isAllowedSelect) return &allowSelect;
    if (memberName == n.isAllowedMatch) return &allowMatch;
    if (memberName == n.emitPulse) return &emitPulseValue;
    if (memberName == n.sleepTime) return &sleepTime;
    // Reached only when no fixed name matched, so a child named like one of those is hidden by it.
    // Among children of the same name the first is returned.
    for (ZFigure *child : childFigures)
        if (child->element.name() == memberName) return &child->element.cells().selfCell();
    return nullptr;
}

}  // namespace NSMatch3
