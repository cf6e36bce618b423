// The element animation built-ins: animate, animate_fx, after_animate, after_animate_fx, the
// fades (fadein, fadein_fx, fadeout, fadeout_fx) and the curves (beizer_animate and its fx form:
// two keyframe tracks on x and y that the frame animation runs through). Positions of the frame animation are times in
// ticks handed over negated (-100 x seconds); a closure made with fx off counts as pending work.

#include "engine/content/builtins/VyElementBuiltins.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using ClosurePtr = std::unique_ptr<VyScriptClosure>;

// -100 x seconds rounded half away from zero, bounded so that no time overflows.
float negatedTicks(float seconds) {
    const double ticks = std::round(-100.0 * static_cast<double>(seconds));
    // fmin and fmax pass over a NaN, so without this test it would come out as 1e9 ticks. A time
    // of 1.5 seconds gives -150.
    if (std::isnan(ticks)) return 0.0f;
    return static_cast<float>(std::fmax(-1e9, std::fmin(1e9, ticks)));
}

// Tells a number that was given from an absent one, which numberParam hides behind its default.
bool paramIsNumber(VySceneScript &script, VyScriptCommand &command, int i) {
    const ZValue *value = command.param(script, i);
    return value && value->isNumber();
}

// Parameter 0 picks the case: an element is animated, a group has its members animated one by one,
// and with neither the block runs at once. startFrameAnimation takes ownership of the closure, so
// a new one is made for each member and the block belongs to each of them separately.
void animate(VySceneScript &script, VyScriptCommand &command, bool fx) {
    const float from = command.numberParam(script, 1, 0.0f);
    const float to = command.numberParam(script, 2, from);
    const float speed = command.numberParam(script, 3, 1.0f);
    const float first = negatedTicks(from), last = negatedTicks(to);
    if (ZSceneElement *element = elementParam(script, command, 0)) {
        element->startFrameAnimation(speed, first, last, fx, ClosurePtr(command.makeClosure(script, 4, fx)));
        // A start after 0 counts as pending: from 2 gives first -200 and is counted, from 0 gives
        // zero and is not.
        if (!fx && first < 0.0f) script.content().tickReport().countPending();
        return;
    }
    ZSceneGroup *group = command.groupParam(script);
    if (!group) {
        command.runBlockParam(script, 4, false);
        return;
    }
    // A number in either place means the parameters read as they do for an element. With neither,
    // parameter 1 is the speed, not the start.
    if (paramIsNumber(script, command, 2) || paramIsNumber(script, command, 3)) {
        for (ZSceneElement *member : group->elements()) {
            if (!member) continue;
            member->startFrameAnimation(speed, first, last, fx, ClosurePtr(command.makeClosure(script, 4, fx)));
            if (!fx && first < 0.0f) script.content().tickReport().countPending();
        }
        return;
    }
    // The group's own frame range, in tenths of a second.
    const float groupSpeed = command.numberParam(script, 1, 1.0f);
    // A declared 30 is 3 seconds and gives -300, the same negated ticks that negatedTicks returns.
    const float groupFirst = -10.0f * static_cast<float>(group->declared(0));
    const float groupLast = -10.0f * static_cast<float>(group->declared(1));
    for (ZSceneElement *member : group->elements())
        if (member)
            member->startFrameAnimation(groupSpeed, groupFirst, groupLast, fx,
                                        ClosurePtr(command.makeClosure(script, 4, fx)));
}

void runAnimate(VySceneScript &script, VyScriptCommand &command) { animate(script, command, false); }
void runAnimateFx(VySceneScript &script, VyScriptCommand &command) { animate(script, command, true); }

void afterAnimate(VySceneScript &script, VyScriptCommand &command, bool fx) {
    if (ZSceneElement *element = elementParam(script, command, 0)) {
        // The animator is told to wait for the loop and the block is stored for that moment;
        // storing it replaces the block of an earlier after_animate on this element.
        element->animator().waitForLoop(fx);
        element->parts().editCompletions().animationAfter = ClosurePtr(command.makeClosure(script, 1, fx));
    }
    if (!fx) script.content().tickReport().countPending();
}

void runAfterAnimate(VySceneScript &script, VyScriptCommand &command) { afterAnimate(script, command, false); }
void runAfterAnimateFx(VySceneScript &script, VyScriptCommand &command) { afterAnimate(script, command, true); }

void fade(VySceneScript &script, VyScriptCommand &command, bool show, bool fx) {
    int32_t ticks = 0;
    const double wanted = std::round(static_cast<double>(command.numberParam(script, 1, 0.0f)) * 100.0);
    // The bounds are applied before the cast because a double outside the int32_t range has no
    // defined conversion. 0.25 seconds gives 25 ticks; a NaN leaves 0.
    if (!std::isnan(wanted)) ticks = static_cast<int32_t>(std::fmax(-1e9, std::fmin(1e9, wanted)));
    // Shared by the element and group cases; each element owns its own closure, so the block is
    // made anew per call.
    auto start = [&](ZSceneElement &element) {
        element.startFade(show, ticks, fx, ClosurePtr(command.makeClosure(script, 2, fx)));
        if (!fx) script.content().tickReport().countPending();
    };
    if (ZSceneElement *element = elementParam(script, command, 0)) {
        start(*element);
    } else if (ZSceneGroup *group = command.groupParam(script)) {
        for (ZSceneElement *member : group->elements())
            if (member) start(*member);
    } else {
        command.runBlockParam(script, 2, false);
    }
}

void runFadeIn(VySceneScript &script, VyScriptCommand &command) { fade(script, command, true, false); }
void runFadeInFx(VySceneScript &script, VyScriptCommand &command) { fade(script, command, true, true); }
void runFadeOut(VySceneScript &script, VyScriptCommand &command) { fade(script, command, false, false); }
void runFadeOutFx(VySceneScript &script, VyScriptCommand &command) { fade(script, command, false, true); }

// Longer curves are cut to this many seconds: one key per tick, and the keys come from the pools.
constexpr float kMaxCurveSeconds = 3600.0f;

// A track of the scene's pools on the element's cell, with room for capacity keys; null when
// memory runs out.
ZSceneElementProperty *newTrack(VyScene &scene, ZSceneElement &element, ZValue &cell, int capacity) {
    // The track is set up before the scene's list gets it. The caller keeps the pointer to add
    // keys, and on null it leaves that axis without a track.
    ZSceneElementProperty *track = scene.pools().track().allocate();
    if (!track) return nullptr;
    track->init(&element, capacity, scene.pools().keyTime(), scene.pools().keyValue(), &cell);
    scene.parts().appendTrack(track);
    return track;
}

// The parameters are checked before anything changes, so a reported error leaves the element as it
// was. The curve is then worked out in advance as one key per tick on x and y, and the frame
// animation runs from 0 down to the negated duration over these keys.
void curve(VySceneScript &script, VyScriptCommand &command, bool fx) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) {
        command.reportError(script, "Prvi parametar mora biti element koji ce se animirat");
        return;
    }
    const ZValue *points = command.param(script, 1);
    const ZScriptArray *array = points ? arrayOf(*points) : nullptr;
    if (!array) {
        command.reportError(script, "Drugi parametar mora biti niz sa x i y koordinatama!");
        return;
    }
    if (array->count() < 4 || array->count() % 2 != 0) {
        command.reportError(script, "Drugi parametar mora biti niz najmanje duzine 4 tj. dvije tacke: [x,y,x,y]");
        return;
    }
    const ZValue *durationValue = command.param(script, 2);
    // Written as a negated comparison so that a NaN is refused too.
    if (!durationValue || !durationValue->isNumber() || !(durationValue->number >= 0.01f)) {
        command.reportError(script, "Treci parametar mora biti duzina animacije u sekundama, ne manji od 1 stotinke");
        return;
    }
    VyScene *scene = element->scene();
    if (!scene) return;
    const float duration = std::fmin(durationValue->number, kMaxCurveSeconds);
    const int count = array->count() / 2;
    // For 2 seconds last is 200 and step is 0.005, the share of the curve that one tick covers.
    const int last = static_cast<int>(duration * 100.0f);
    const float step = 1.0f / (duration * 100.0f);
    // Started first: starting it ends the curve the element may still follow, before this
    // curve's tracks are laid.
    element->startFrameAnimation(1.0f, 0.0f, negatedTicks(duration), fx,
                                 ClosurePtr(command.makeClosure(script, 3, fx)));
    // Keys run from 0 to last inclusive, hence last + 1 places; 2 seconds need 201.
    ZSceneElementProperty *xTrack =
        newTrack(*scene, *element, element->cells().animated(ZSceneElementCells::Animated::X), last + 1);
    ZSceneElementProperty *yTrack =
        newTrack(*scene, *element, element->cells().animated(ZSceneElementCells::Animated::Y), last + 1);
    std::vector<float> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
    for (int i = 0; i <= last; i++) {
        // Keys are laid in rising time order, from the end of the curve to its start. With two
        // points whose x goes from 0 to 10 in 1 second, i = 25 gives w = 0.75, so x = 7.5 is
        // stored at time -75. The last w is set to 0 outright, so that rounding in step cannot
        // move the first point.
        const float w = i == last ? 0.0f : 1.0f - static_cast<float>(i) * step;
        // The points are loaded again for each key because the reduction below overwrites them; a
        // missing coordinate counts as 0.
        for (int k = 0; k < count; k++) {
            const ZValue *px = (*array)[2 * k], *py = (*array)[2 * k + 1];
            xs[size_t(k)] = px ? px->numberOr0() : 0.0f;
            ys[size_t(k)] = py ? py->numberOr0() : 0.0f;
        }
        // De Casteljau: each level moves every point toward its next by w, until one is left.
        for (int level = count - 1; level > 0; level--) {
            for (int k = 0; k < level; k++) {
                xs[size_t(k)] += (xs[size_t(k) + 1] - xs[size_t(k)]) * w;
                ys[size_t(k)] += (ys[size_t(k) + 1] - ys[size_t(k)]) * w;
            }
        }
        if (xTrack) xTrack->addKey(i - last, xs[0]);
        if (yTrack) yTrack->addKey(i - last, ys[0]);
        element->animator().setFrameCount(i - last);
    }
}

void runCurve(VySceneScript &script, VyScriptCommand &command) { curve(script, command, false); }
void runCurveFx(VySceneScript &script, VyScriptCommand &command) { curve(script, command, true); }

// A timed signal on the element's timeline: set (or moved) at round(seconds x 100) ticks, removed
// by an absent or negative time.
void runEvent(VySceneScript &script, VyScriptCommand &command) {
    // The signal is parameter 0 and the element parameter 1, unlike the other handlers here.
    ZSceneElement *element = elementParam(script, command, 1);
    if (!element) return;
    const ZValue *value = command.param(script, 0);
    auto *signal = value && value->type == ZValueType::Signal ? static_cast<VyScriptSignal *>(value->object) : nullptr;
    // An absent time becomes -1 tick, which fails the range test below and so removes the entry. A
    // NaN fails it as well.
    const double ticks = std::round(static_cast<double>(command.numberParam(script, 2, -0.01f)) * 100.0);
    auto &events = element->parts().editCompletions().timelineEvents;
    // One entry per signal: a second event with the same signal moves the first instead of adding
    // another.
    auto found = std::find_if(events.begin(), events.end(),
                              [signal](const ZSceneElement::TimelineEvent &event) { return event.signal == signal; });
    if (ticks >= 0.0 && ticks <= 1e9) {
        if (found == events.end()) events.push_back({signal, static_cast<int32_t>(ticks)});
        else found->time = static_cast<int32_t>(ticks);
    } else if (found != events.end()) {
        // The last entry moves into the freed place.
        *found = events.back();
        events.pop_back();
    }
}

}  // namespace

// Plain and fx names share one worker and differ in the flag passed on, so a change to the worker
// reaches both.
void installElementAnimationBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::event, runEvent);
    runtime.setHandler(ZId::animate, runAnimate);
    runtime.setHandler(ZId::animate_fx, runAnimateFx);
    runtime.setHandler(ZId::after_animate, runAfterAnimate);
    runtime.setHandler(ZId::after_animate_fx, runAfterAnimateFx);
    runtime.setHandler(ZId::fadein, runFadeIn);
    runtime.setHandler(ZId::fadein_fx, runFadeInFx);
    runtime.setHandler(ZId::fadeout, runFadeOut);
    runtime.setHandler(ZId::fadeout_fx, runFadeOutFx);
    runtime.setHandler(ZId::beizer_animate, runCurve);
    runtime.setHandler(ZId::beizer_animate_fx, runCurveFx);
}
