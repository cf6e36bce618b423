// on_slide: the player presses on an arrow over the task's element and drags in a direction; a
// second arrow fills as the drag goes on, and the block runs once the distance is reached. The
// work is done in the scan of the input step, which runs every tick for the active scene.

#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInteraction.h"
#include "engine/gameplay/VyInteractionBuiltins.h"
#include "engine/script/VyScriptRuntime.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int32_t kFadeInTicks = 30;
constexpr int32_t kFadeOutTicks = 20;
constexpr float kStep = 0.01f;

// Degrees brought into [0, 360).
float wrapDegrees(float degrees) {
    // fmod keeps the sign of its input, so a negative angle needs one more turn: -30 stays -30 and
    // then becomes 330.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d;
}

// A run-time copy of an arrow template in the scene, hidden, far behind everything else.
ZSceneElement *copyArrow(VyScene &scene, const ZSceneElement &arrow, const char *name) {
    ZSceneElement *copy = scene.cloneElement(arrow, name);
    if (!copy) return nullptr;
    copy->cells().setDepth(arrow.cells().z().numberOr0() - 10000.0f);
    copy->setVisible(false);
    if (scene.lifecycle().resourcesLoaded()) copy->acquireResources();
    return copy;
}

// Finds the arrows once for a task: the scene's own, else copies of over_hud's.
void findArrows(VyInteraction &h, VyScriptSlide &slide) {
    VyScene *scene = h.script.scene();
    if (!scene) return;
    ZSceneElement *empty = scene->findElement("e__arrow_empty_");
    ZSceneElement *full = scene->findElement("e__arrow_full_");
    // Templates are copied only when the scene has neither arrow; a scene with just one of the two
    // ends in the error below.
    if (!empty && !full) {
        VyScene *overHud = h.content ? h.content->stack().layer(VyContent::Layer::OverHud) : nullptr;
        const ZSceneElement *emptyTemplate = overHud ? overHud->findElement("arrow_empty") : nullptr;
        const ZSceneElement *fullTemplate = overHud ? overHud->findElement("arrow_full") : nullptr;
        if (emptyTemplate && fullTemplate) {
            empty = copyArrow(*scene, *emptyTemplate, "e__arrow_empty_");
            full = copyArrow(*scene, *fullTemplate, "e__arrow_full_");
        }
    }
    if (!empty || !full) {
        h.command.reportError(h.script, "There is no arrows in over_hud");
        return;
    }
    // runOnSlide moves and turns only the empty arrow, so the full one depends on this link to
    // stay with it.
    full->links().setParent(empty);
    empty->setVisible(false);
    full->setVisible(false);
    slide.emptyArrow = empty;
    slide.fullArrow = full;
}

void setFill(VyScriptSlide &slide, float fraction) {
    if (ZValue *x2 = slide.fullArrow->getMember(ZStringTable::instance().intern("x2"))) x2->setNumber(fraction);
}

// on_slide direction distance tolerance pointer block
void runOnSlide(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VyEngine *engine = h.content ? h.content->engine() : nullptr;
    const float direction = wrapDegrees(command.numberParam(script, 0, 0.0f));
    const float distance =
        command.numberParam(script, 1, engine ? engine->configFloat("slide.distance", 200.0f) : 200.0f);
    // Wrapped, then capped at 90, so the window spans at most half a turn; the angle shift further
    // down relies on that. A parameter of -30 wraps to 330 and ends as 90.
    const float tolerance = std::fmin(
        wrapDegrees(command.numberParam(script, 2, engine ? engine->configFloat("slide.angle.offset", 30.0f) : 30.0f)),
        90.0f);
    if (!h.task) return;
    // The record is stored before the search, so a task whose arrows are missing reports the error
    // once and then leaves at the null check on later runs.
    if (!h.task->slide) {
        h.task->slide = std::make_unique<VyScriptSlide>();
        findArrows(h, *h.task->slide);
    }
    VyScriptSlide &slide = *h.task->slide;
    ZSceneElement *e = h.element;
    ZSceneElement *empty = slide.emptyArrow, *full = slide.fullArrow;
    const VyTickPointer *s = h.state() ? &h.state()->pointer() : nullptr;
    if (!empty || !full || !e || !s) return;

    if (h.hinting()) {
        if (VyInteraction::takesPart(empty) && !empty->cells().isNoHint() && h.isTask() && h.showHint() > 0)
            h.host->addHintCandidate(e, nullptr);
        return;
    }
    if (!h.scanning()) return;

    full->setVisible(true);
    empty->setVisible(true);
    if (!slide.shown) {
        empty->startFade(true, kFadeInTicks, true);
        slide.shown = true;
    }
    empty->cells().moveTo(e->cells().x(), e->cells().y());
    const ZValue *pointer = command.param(script, 3);
    empty->interaction().setPointerIndex(
        static_cast<int8_t>(pointer && pointer->isNumber() ? std::trunc(pointer->number) : 4.0f));
    empty->cells().turnTo(direction - 360.0f);

    // Letting go at any point drops the whole drag: the fill empties and the next press has to
    // start on the arrow again.
    if (!h.content || !h.content->input().buttonHeld[0]) {
        setFill(slide, 0.0f);
        slide.progress = slide.highest = 0.0f;
        slide.active = false;
        return;
    }
    const VyPoint at = pointerOf(h.content->input());
    // A drag starts only with a press made this tick on the arrow; moving onto it with the button
    // already down does nothing. The press point is the origin for the angle and the length.
    if (!slide.active) {
        if (pressedThisTick(h.content->input()) && empty->hitTest(at)) {
            slide.active = true;
            slide.startX = at.x;
            slide.startY = at.y;
        }
        if (!slide.active) return;
    }

    // The window of angles, counter-clockwise on screen; one that wraps past 0 is shifted up by 360.
    const bool wraps = direction - tolerance < 0.0f;
    const float lo = wraps ? direction - tolerance + 360.0f : direction - tolerance;
    const float hi = wraps ? direction + tolerance + 360.0f : direction + tolerance;
    const float dx = at.x - slide.startX, dy = at.y - slide.startY;
    // Screen y grows downward, so the sign is turned to make a drag straight up count as 90.
    float angle = -std::atan2(dy, dx) * 180.0f / kPi;
    // atan2 gives -180 to 180. When the window passes 360 its low end lies above 180, so adding
    // 360 lands in the right turn. With direction 10 and tolerance 30 the window is 340 to 400: a
    // drag at 20 becomes 380 and one at -10 becomes 350, both inside.
    angle = hi > 360.0f ? angle + 360.0f : wrapDegrees(angle);

    if (lo <= angle && angle <= hi) {
        const float length = std::sqrt(dx * dx + dy * dy);
        if (distance > 0.0f && length < distance) {
            // After a stray the fill climbs back by 0.01 a tick to where it stood, then follows
            // the drag's length again. With distance 200, a drag of 100 shows 0.5; ten ticks
            // outside the window take it to about 0.4, and about ten inside bring it back.
            if (slide.progress < slide.highest && slide.highest != 0.0f) {
                slide.progress += kStep;
                setFill(slide, slide.progress);
            } else {
                slide.progress = slide.highest = length / distance;
                setFill(slide, slide.progress);
            }
        } else {
            setFill(slide, 1.0f);
            empty->startFade(false, kFadeOutTicks, true);
            full->startFade(false, kFadeOutTicks, true);
            h.runBlock(4);
        }
    } else if (slide.progress > kStep) {
        // Outside the window the drag stays alive and only the fill drains; highest is kept as the
        // mark to climb back to.
        slide.progress -= kStep;
        setFill(slide, slide.progress);
    } else {
        setFill(slide, 0.0f);
    }
}

}  // namespace

void installSlideHandler(VyScriptRuntime &runtime) { runtime.setHandler(ZId::on_slide, runOnSlide); }
