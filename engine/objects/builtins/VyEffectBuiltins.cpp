// The effect built-ins: each constructs its effect for the element (or every element of a group)
// and starts it in the effect list of the element's scene, with "#effect_id", "#effect_element"
// and the completion parameters (VyEffect::start). effect_finish and effect_remove act on an
// effect of the running script's scene by id; invert and its fx form start element fades.

#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/objects/VyEffectBlackHole.h"
#include "engine/objects/VyEffectBrushCpu.h"
#include "engine/objects/VyEffectChangePage.h"
#include "engine/objects/VyEffectExplode.h"
#include "engine/objects/VyEffectGhost.h"
#include "engine/objects/VyEffectGradient.h"
#include "engine/objects/VyEffectMotion.h"
#include "engine/objects/VyEffectRope.h"
#include "engine/objects/VyEffectSand.h"
#include "engine/objects/VyEffectTick.h"
#include "engine/objects/VyRenderable.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRuntime.h"

#include <cmath>
#include <memory>

namespace {

using Script = VySceneScript;
using Command = VyScriptCommand;

// Parameter 0 as a group, its members not marked.
ZSceneGroup *plainGroup(Script &script, Command &command) {
    // The type is tested before the cast, so a missing parameter or a value of another type gives
    // null.
    const ZValue *value = command.param(script, 0);
    return value && value->type == ZValueType::Group ? static_cast<ZSceneGroup *>(value->object) : nullptr;
}

// Calls make(element) for parameter 0 when it is an element (marked), else for every member of
// the group it names (marked); nothing otherwise.
template <typename Make>
void forElementOrGroup(Script &script, Command &command, Make make) {
    // An element wins over a group, and make then runs once. For a group it runs once per non-null
    // member, so a group of three starts three separate effects, each with its own call to start.
    if (ZSceneElement *element = elementParam(script, command, 0)) {
        make(*element);
        return;
    }
    if (ZSceneGroup *group = command.groupParam(script))
        for (ZSceneElement *member : group->elements())
            if (member) make(*member);
}

// The effect list of the running script's scene: where a new effect looks for those it replaces,
// and where the wobbles go.
VyEffectList *scriptSceneEffects(Script &script) { return script.scene() ? &script.scene()->effects() : nullptr; }

// completionIndex is the position of the first completion parameter, which follows the last one
// the built-in reads itself: effect_move reads 0 to 4 and passes 5. Adding a parameter to a
// built-in therefore means moving this index too. effect_stretch passes -1 instead of a position.
void start(std::unique_ptr<VyEffect> effect, int completionIndex, Script &script, Command &command) {
    VyEffect::start(std::move(effect), completionIndex, script, command, scriptSceneEffects(script));
}

// Appends an effect that takes no completion (the wobbles) to the running script's scene list,
// which owns it from then on, whichever scene its element is in.
void append(Script &script, std::unique_ptr<VyEffect> effect) {
    // Without a scene the effect is not handed over, and the unique_ptr destroys it on the way
    // out.
    if (VyEffectList *list = scriptSceneEffects(script)) list->append(std::move(effect));
}

// ---- move and rotation ----

void runMove(Script &script, Command &command) {
    // Read once, before the elements are visited, so that all members of a group share the same
    // numbers. The script order is x, y, height, seconds, while the effect's constructor takes the
    // height first.
    const float x = command.numberParam(script, 1, 0.0f), y = command.numberParam(script, 2, 0.0f);
    const float height = command.numberParam(script, 3, 0.0f), seconds = command.numberParam(script, 4, 0.0f);
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectMove>(height, &e.effectTarget(), x, y, seconds), 5, script, command);
    });
}

void runRotate(Script &script, Command &command) {
    const float delta = command.numberParam(script, 1, 0.0f), seconds = command.numberParam(script, 2, 0.0f);
    // Parameter 1 is the delta and 2 the seconds, which puts the completion at 3. runRotateTo has
    // one more parameter, the direction flag, and so uses 4.
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectRotate>(&e.effectTarget(), delta, seconds), 3, script, command);
    });
}

void runRotateTo(Script &script, Command &command) {
    const float angle = command.numberParam(script, 1, 0.0f);
    // Only a number above zero selects backwards; 0 and negative numbers such as -1 do not. The
    // direction flag of runChangePage differs, as there each non-zero number counts.
    const bool backwards = command.numberParam(script, 2, 0.0f) > 0.0f;
    const float seconds = command.numberParam(script, 3, 0.0f);
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectRotateTo>(&e.effectTarget(), angle, backwards, seconds), 4, script, command);
    });
}

void runRotateAround(Script &script, Command &command) {
    const float cx = command.numberParam(script, 1, 0.0f), cy = command.numberParam(script, 2, 0.0f);
    const float angle = command.numberParam(script, 3, 0.0f), turn = command.numberParam(script, 4, 0.0f);
    const float seconds = command.numberParam(script, 5, 0.0f);
    // One centre serves the whole group: cx and cy are not adjusted per member.
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectRotateAround>(cx, cy, &e.effectTarget(), angle, turn, seconds), 6, script,
              command);
    });
}

// ---- tick and wobbles ----

void runTick(Script &script, Command &command) {
    // The effect receives the pointer to this value and not a copy of its number, which is why a
    // plain numberParam would not do here.
    ZValue *value = command.param(script, 0, true);
    VyScene *scene = script.scene();
    if (!value || !scene) return;
    // The effect needs an element only for its scene list: the scene's first element. A scene
    // without elements cannot run one.
    ZSceneElement *holder = scene->elements().count() > 0 ? scene->elements()[0] : nullptr;
    if (!holder) {
        command.reportError(script, "effect_tick needs a scene with elements");
        return;
    }
    const float target = command.numberParam(script, 1, 0.0f), seconds = command.numberParam(script, 2, 0.0f);
    // The holder lends only its effect target; the value and the target number come from the
    // script.
    start(std::make_unique<VyEffectTick>(&holder->effectTarget(), value, target, seconds), 3, script, command);
}

void runWobble(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) return;
    // Goes through append and not start, so no completion parameters are read. Only a single
    // element is accepted; a group in parameter 0 does nothing.
    append(script, std::make_unique<VyEffectWobble>(&element->effectTarget(), command.numberParam(script, 1, 0.0f),
                                                    command.numberParam(script, 2, 0.0f)));
}

void runWobbleOnce(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    // While a wobble of this kind is active on the element a further call does nothing, so
    // repeated calls do not stack up.
    if (!element || VyEffectWobbleOnce::isActive(element->effectTarget())) return;
    VyEffectWobbleOnce::Settings s = VyEffectWobbleOnce::defaults(element->effectTarget());
    // The order of this table is the script's parameter order: entry 0 is parameter 1 (amplitudeX)
    // and entry 7 is parameter 8 (baseSy). Reordering it would change what existing scripts mean.
    float *fields[] = {&s.amplitudeX, &s.amplitudeY, &s.speed,  &s.decay,
                       &s.damping,    &s.smoothing,  &s.baseSx, &s.baseSy};
    // The field's own default is passed as the fallback, so a script can give just the leading
    // parameters and leave the rest to defaults().
    for (int i = 0; i < 8; i++) *fields[i] = command.numberParam(script, i + 1, *fields[i]);
    append(script, std::make_unique<VyEffectWobbleOnce>(&element->effectTarget(), s));
}

// ---- fades and ghosts ----

void invert(Script &script, Command &command, bool fx) {
    // A hundred ticks to the unit, rounded to the nearest: 0.5 gives 50 and 0.256 gives 26. The
    // product is made in double and limited to 0..1e9 before the cast, so it fits an int32_t. NaN
    // needs its own test, because fmin ignores it and would return 1e9, turning a bad number into
    // the longest fade.
    const double ticks = std::round(double(command.numberParam(script, 1, 0.0f)) * 100.0);
    const int32_t n = std::isnan(ticks) ? 0 : int32_t(std::fmax(0.0, std::fmin(1e9, ticks)));
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        // The direction is chosen per element, so in a mixed group the visible members fade out
        // while the hidden ones fade in. Each fade owns its closure, hence a new one for every
        // element.
        e.startFade(!e.isVisible(), n, fx, std::unique_ptr<VyScriptClosure>(command.makeClosure(script, 2, fx)));
    });
    // The plain form keeps the content waiting for this tick, whatever it was given.
    if (!fx) script.content().tickReport().countPending();
}

void runInvert(Script &script, Command &command) { invert(script, command, false); }
void runInvertFx(Script &script, Command &command) { invert(script, command, true); }

// Shared by the four ghost built-ins. The plain pair passes countsBusy as true and the fx pair as
// false; mode selects in or out and also picks the error text.
void ghost(Script &script, Command &command, int mode, bool countsBusy) {
    const float seconds = command.numberParam(script, 1, 0.0f);
    auto make = [&](ZSceneElement &e) {
        // Particles and videos cannot be copied: they only fade in.
        if (e.effectTarget().effectShowsParticlesOrVideo()) {
            // This path returns before start, so such an element gets a fade of the same length
            // and no entry in the effect list.
            e.startFade(true, int32_t(effectTicks(seconds)), true);
            return;
        }
        std::unique_ptr<VyEffectGhost> effect = VyEffectGhost::create(&e.effectTarget(), mode, seconds, countsBusy);
        // Returning here leaves only the lambda: in a group, the members after this one still get
        // their ghosts.
        if (!effect) {
            script.reportError(mode == VyEffectGhost::kIn ? "ERROR: effect_ghostin it is not created, make sure that "
                                                            "element or elements having an image"
                                                          : "ERROR: effect_ghostout it is not created, make sure that "
                                                            "element or elements having an image",
                               nullptr, 0);
            return;
        }
        start(std::move(effect), 2, script, command);
    };
    // Not forElementOrGroup, for two reasons: the group is taken without marking its members, and
    // a parameter that is neither element nor group is reported instead of being passed over.
    if (ZSceneElement *element = elementParam(script, command, 0)) make(*element);
    else if (ZSceneGroup *group = plainGroup(script, command)) {
        for (ZSceneElement *member : group->elements())
            if (member) make(*member);
    } else script.reportError("ERROR: First parameter is not element or group", nullptr, 0);
}

void runGhostIn(Script &script, Command &command) { ghost(script, command, VyEffectGhost::kIn, true); }
void runGhostOut(Script &script, Command &command) { ghost(script, command, VyEffectGhost::kOut, true); }
void runGhostInFx(Script &script, Command &command) { ghost(script, command, VyEffectGhost::kIn, false); }
void runGhostOutFx(Script &script, Command &command) { ghost(script, command, VyEffectGhost::kOut, false); }

// ---- drawn effects ----

void runGradient(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0, false);
    if (!element) return;
    // This is 1/255, which brings the script's 0..255 channels to 0..1; the default of 255 becomes
    // full intensity.
    constexpr float kByte = 0.003921569f;
    float colours[2][4];
    for (int c = 0; c < 2; c++) {
        // Each colour takes four parameters: 1 to 4 for the first, 5 to 8 for the second. With c =
        // 1 and k = 2 the index is 1 + 4 + 2 = 7. The fourth, alpha, is already a fraction and is
        // not scaled. The completion follows at 9.
        for (int k = 0; k < 3; k++) colours[c][k] = command.numberParam(script, 1 + 4 * c + k, 255.0f) * kByte;
        colours[c][3] = command.numberParam(script, 4 + 4 * c, 1.0f);
    }
    start(std::make_unique<VyEffectGradient>(&element->effectTarget(), colours[0], colours[1]), 9, script, command);
}

void runStretch(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    ZSceneElement *from = elementParam(script, command, 1);
    ZSceneElement *to = elementParam(script, command, 2);
    // All three elements must exist, but only the stretched one needs a texture; the two others
    // just supply their effect targets.
    if (!element || !from || !to || !element->renderable() || !element->renderable()->texture()) return;
    start(std::make_unique<VyEffectStretch>(&element->effectTarget(), &from->effectTarget(), &to->effectTarget()), -1,
          script, command);
}

void runChangePage(Script &script, Command &command) {
    ZSceneElement *page = elementParam(script, command, 0);
    ZSceneElement *front = elementParam(script, command, 1, false);
    ZSceneElement *back = elementParam(script, command, 2, false);
    // Accepts null, so front and back need no test of their own, and their renderables can be used
    // directly once this check has passed. The page itself only has to exist.
    auto hasPicture = [](ZSceneElement *e) { return e && e->renderable() && e->renderable()->graphic(); };
    if (!page || !hasPicture(front) || !hasPicture(back)) return;
    const bool direction = command.numberParam(script, 3, 0.0f) != 0.0f;
    start(
        std::make_unique<VyEffectChangePage>(&page->effectTarget(), front->renderable(), back->renderable(), direction),
        4, script, command);
}

void runSand(Script &script, Command &command) {
    const float seconds = command.numberParam(script, 1, 0.0f);
    // The casts drop the fraction, so 7.9 columns become 7. The counts come after the seconds in
    // the script but before them in the effect's constructor.
    const int columns = int(command.numberParam(script, 2, 0.0f)), rows = int(command.numberParam(script, 3, 0.0f));
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectSand>(&e.effectTarget(), columns, rows, seconds), 4, script, command);
    });
}

void runExplode(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0, false);
    // A hidden element or one without a picture is skipped silently, before the settings are read.
    if (!element || !element->isVisible() || !element->renderable() || !element->renderable()->texture() ||
        !element->renderable()->graphic())
        return;
    const VyEffectExplode::Settings settings = VyEffectExplode::Settings::from(command.param(script, 1));
    start(std::make_unique<VyEffectExplode>(&element->effectTarget(), settings, command.numberParam(script, 2, 0.0f)),
          3, script, command);
}

void runRope(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    if (!element) return;
    const float length = command.numberParam(script, 1, 0.0f);
    // A number of pieces below 3 makes no rope; none (or no number) gives 3.
    const ZValue *piecesValue = command.param(script, 2);
    // The fallback of 3 is also the smallest accepted count, so leaving the parameter out passes
    // the check below, while an explicit 2.9 fails it.
    const float pieces = piecesValue && piecesValue->isNumber() ? piecesValue->number : 3.0f;
    const ZValue *jointsValue = command.param(script, 3);
    // Joints are on unless the script gives the number 0; a missing parameter or a value that is
    // not a number leaves them on.
    const bool joints = !(jointsValue && jointsValue->isNumber()) || jointsValue->number != 0.0f;
    // Written as negated comparisons so that NaN is refused as well, since it fails every ordered
    // comparison. The count is then capped before its cast, because converting a float beyond the
    // int range is undefined; 3.7 pieces become 3.
    if (!(length >= 1.0f) || !(pieces >= 3.0f)) return;
    // Huge counts are bounded by the rope itself (with a warning).
    const int n = pieces > 1e6f ? 1000000 : int(pieces);
    start(VyEffectRope::create(&element->effectTarget(), length, n, joints), 4, script, command);
}

void runBlackHole(Script &script, Command &command) {
    const float x = command.numberParam(script, 1, 0.0f), y = command.numberParam(script, 2, 0.0f);
    const float seconds = command.numberParam(script, 3, 0.0f);
    // Every member of a group gets the same point x, y and the same duration.
    forElementOrGroup(script, command, [&](ZSceneElement &e) {
        start(std::make_unique<VyEffectBlackHole>(&e.effectTarget(), x, y, seconds), 4, script, command);
    });
}

void runBrush(Script &script, Command &command) {
    ZSceneElement *element = elementParam(script, command, 0);
    ZSceneElement *brush = elementParam(script, command, 1);
    if (!element || !brush) return;
    // Creation can fail and return null, which is reported here, so start is reached only with a
    // real effect.
    std::unique_ptr<VyEffectBrushCpu> effect =
        VyEffectBrushCpu::create(&element->effectTarget(), &brush->effectTarget());
    if (!effect) {
        script.reportError("effect_brush don't created", nullptr, 0);
        return;
    }
    start(std::move(effect), 2, script, command);
}

// ---- finishing and removing by id ----

VyEffectList *runningEffects(Script &script, Command &command, uint32_t &id) {
    const ZValue *value = command.param(script, 0);
    VyScene *scene = script.scene();
    // The id must fit a uint32_t before the cast. The negated test refuses NaN along with negative
    // numbers, and 4294967296 is 2 to the power 32, the first value too large. A fraction is
    // dropped, so 7.9 names effect 7. id is written only when a list is returned, so callers may
    // use it only then.
    if (!scene || !value || !value->isNumber() || !(value->number >= 0.0f) || value->number >= 4294967296.0f)
        return nullptr;
    id = uint32_t(value->number);
    return &scene->effects();
}

void runFinish(Script &script, Command &command) {
    uint32_t id = 0;
    // The search covers only the running script's scene; a missing scene or an unusable id makes
    // the call do nothing. runRemove follows the same path and differs only in calling remove.
    if (VyEffectList *list = runningEffects(script, command, id)) list->finish(id);
}

void runRemove(Script &script, Command &command) {
    uint32_t id = 0;
    if (VyEffectList *list = runningEffects(script, command, id)) list->remove(id);
}

}  // namespace

// Binds each script identifier to its handler. A handler added above stays unreachable from
// scripts until it has a line here, and it must have the same signature: the running script, then
// the command holding its parameters.
void installEffectBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::effect_move, runMove);
    runtime.setHandler(ZId::effect_rotate, runRotate);
    runtime.setHandler(ZId::effect_rotate_to, runRotateTo);
    runtime.setHandler(ZId::effect_rotate_around, runRotateAround);
    runtime.setHandler(ZId::effect_tick, runTick);
    runtime.setHandler(ZId::effect_wobble, runWobble);
    runtime.setHandler(ZId::effect_wobble_once, runWobbleOnce);
    runtime.setHandler(ZId::invert, runInvert);
    runtime.setHandler(ZId::invert_fx, runInvertFx);
    runtime.setHandler(ZId::effect_ghostin, runGhostIn);
    runtime.setHandler(ZId::effect_ghostout, runGhostOut);
    runtime.setHandler(ZId::effect_ghostin_fx, runGhostInFx);
    runtime.setHandler(ZId::effect_ghostout_fx, runGhostOutFx);
    runtime.setHandler(ZId::effect_gradient, runGradient);
    runtime.setHandler(ZId::effect_stretch, runStretch);
    runtime.setHandler(ZId::effect_changepage, runChangePage);
    runtime.setHandler(ZId::effect_sand, runSand);
    runtime.setHandler(ZId::effect_explode, runExplode);
    runtime.setHandler(ZId::effect_rope, runRope);
    runtime.setHandler(ZId::effect_blackhole, runBlackHole);
    runtime.setHandler(ZId::effect_brush, runBrush);
    runtime.setHandler(ZId::effect_finish, runFinish);
    runtime.setHandler(ZId::effect_remove, runRemove);
}
