// The hint-pass half of the event handlers: while the content's hint search runs a scene's script
// (VyContent::collectSceneHints), each handler offers its element, its task or the way its
// element leads to the search instead of acting. on_click is whole (scan, hint and run), so that
// buttons work; the scan and run halves of the others belong to the interaction handlers and,
// until they are installed, report that they are not built, as before.
#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/content/VySceneScriptContent.h"
#include "engine/content/ZSceneElement.h"
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptBuiltins.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"

#include <cstring>

namespace {

// The handler's frame in the hint pass: the content, the task and its element; null content when
// the handler is not in a hint pass or has no element.
struct HintFrame {
    VyContent *content = nullptr;
    VyScriptTask *task = nullptr;
    ZSceneElement *element = nullptr;
    int showHint = 0;  // "##show_hint" rounded
};

HintFrame hintFrame(VySceneScript &script) {
    HintFrame frame;
    auto *content = dynamic_cast<VyContent *>(&script.content());
    if (!content || !content->hinting || !content->currentTask || !content->currentTask->element) return frame;
    frame.content = content;
    frame.task = content->currentTask;
    frame.element = frame.task->element;
    if (VyScene *root = content->rootScene()) frame.showHint = roundToInt(root->variable("##show_hint")->numberOr0());
    return frame;
}

bool visibleOrProActive(const ZSceneElement &element) { return element.visible || element.isProActive(); }

// Outside the hint pass the handlers are not built yet.
bool outsideHintPass(VySceneScript &script, VyScriptCommand &command, const HintFrame &frame) {
    if (frame.content) return false;
    if (!script.content().hinting) scriptCommandNotBuilt(script, command);
    return true;
}

void hintOnHint(VySceneScript &script, VyScriptCommand &command) {
    const HintFrame frame = hintFrame(script);
    if (outsideHintPass(script, command, frame) || !frame.task->isTask) return;
    // A task of the location searched from (its portal has no element) is hinted as a task; one
    // behind a way offers the way's element.
    VyHintState &hints = frame.content->hints;
    if (!hints.current || !hints.current->element) frame.content->addHintTask(frame.task);
    else frame.content->addHintCandidate(hints.current->element, nullptr);
}

void hintOnLook(VySceneScript &script, VyScriptCommand &command) {
    const HintFrame frame = hintFrame(script);
    if (outsideHintPass(script, command, frame)) return;
    ZSceneElement &e = *frame.element;
    if (!visibleOrProActive(e) || e.isNoHint()) return;
    VyHintState &hints = frame.content->hints;
    const bool miniGame = e.name && std::strncmp(e.name, "mg_", 3) == 0;
    if (!miniGame || hints.glitter) {
        if (frame.task->isTask && (frame.showHint > 0 || hints.glitter)) frame.content->addHintCandidate(&e, nullptr);
        return;
    }
    // A mini-game's element leads to the mini-game's scene.
    const ZNamedValue *target = e.findCustomProperty("goto_scene", false);
    if (!target || target->value.type != ZValueType::Scene || !target->value.object) return;
    ZSceneElement *through = &e;
    if (e.ownerScene != frame.content->activeScene && hints.current) through = hints.current->element;
    hints.found.push_back({through, static_cast<VyScene *>(target->value.object)});
}

// on_pick and on_click offer their element for a task; on_click not when it is marked "no_hint".
void offerForTask(VySceneScript &script, VyScriptCommand &command, bool honourNoHint) {
    const HintFrame frame = hintFrame(script);
    if (outsideHintPass(script, command, frame)) return;
    ZSceneElement &e = *frame.element;
    if (!visibleOrProActive(e) || (honourNoHint && e.isNoHint()) || !frame.task->isTask || frame.showHint <= 0) return;
    frame.content->addHintCandidate(&e, nullptr);
}

void hintOnPick(VySceneScript &script, VyScriptCommand &command) { offerForTask(script, command, false); }

// on_click pointer { }: the scan marks the element clickable with its pointer, the hint pass offers
// it, and the tick in which the player clicks it the task fires: interacting, the block with
// emptied locals, then the end of the interaction.
void runOnClick(VySceneScript &script, VyScriptCommand &command) {
    VyScriptContent &content = script.content();
    if (content.hinting) return offerForTask(script, command, true);
    VyScriptTask *task = content.currentTask;
    ZSceneElement *element = task ? task->element : nullptr;
    if (!element) return;
    if (content.scanning) {
        if (!visibleOrProActive(*element)) return;
        element->marks |= ZSceneElement::kMarkClick;
        element->pointerIndex = static_cast<int8_t>(roundToInt(command.numberParam(script, 0, -1.0f)));
        return;
    }
    auto *scenes = dynamic_cast<VySceneScriptContent *>(&content);
    if (!scenes || scenes->tickState.clickedElement != element) return;
    task->setState(VyScriptTaskState::Interacting);
    command.runBlockParam(script, 1, true);
    task->onInteraction();
}

void hintOnUse(VySceneScript &script, VyScriptCommand &command) {
    const HintFrame frame = hintFrame(script);
    if (outsideHintPass(script, command, frame)) return;
    ZSceneElement &e = *frame.element;
    if (!visibleOrProActive(e)) return;
    const ZValue *what = command.param(script, 0);
    if (!what || !what->object) return;
    VyContent &content = *frame.content;
    if (what->type == ZValueType::InventoryItem) {
        if (!frame.task->isTask || frame.showHint <= 0 || e.isNoHint()) return;
        auto *item = static_cast<VyInventoryItem *>(what->object);
        ZStringTable &strings = ZStringTable::instance();
        if (!content.hints.glitter) {
            auto number = [&](const char *name) {
                const ZValue *value = content.itemMember(item, strings.intern(name));
                return value ? value->numberOr0() : 0.0f;
            };
            // Only an item the player holds whole can be used.
            if (roundToInt(number("picked")) == 0 || roundToInt(number("used")) != 0 ||
                number("count") != number("total_count"))
                return;
        }
        content.addHintCandidate(&e, item);
    } else if (what->type == ZValueType::Element) {
        auto *dragged = static_cast<ZSceneElement *>(what->object);
        if (!dragged->visible || e.isNoHint()) return;
        ZSceneElement *offered = content.hints.current && content.hints.current->element ? &e : dragged;
        content.addHintCandidate(offered, nullptr);
    }
}

void hintOnGoto(VySceneScript &script, VyScriptCommand &command) {
    const HintFrame frame = hintFrame(script);
    if (outsideHintPass(script, command, frame)) return;
    ZSceneElement &e = *frame.element;
    if (!visibleOrProActive(e) || e.isNoHint() || frame.showHint <= 0) return;
    VyContent &content = *frame.content;
    ZSceneElement *through =
        content.hints.current && content.hints.current->element ? content.hints.current->element : &e;
    if (frame.showHint == 2) content.addHintCandidate(&e, nullptr);
    else if (e.linkedScene) content.addZoomZonePortal(through, e.linkedScene);
    else if (e.portalScene) content.addFoundPortal(through, e.portalScene);
}

// check_location_tasks v scene: 0 into v when the scene has something left to do, else -1.
void runCheckLocationTasks(VySceneScript &script, VyScriptCommand &command) {
    auto *content = dynamic_cast<VyContent *>(&script.content());
    if (!content) return;
    ZValue *out = command.param(script, 0, true);
    const ZValue *scene = command.param(script, 1);
    VyScene *location = scene && scene->type == ZValueType::Scene ? static_cast<VyScene *>(scene->object) : nullptr;
    content->checkLocationTasks(out, location);
}

}  // namespace

void installHintHandlers(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::on_hint, hintOnHint);
    runtime.setHandler(ZId::on_look, hintOnLook);
    runtime.setHandler(ZId::on_pick, hintOnPick);
    runtime.setHandler(ZId::on_click, runOnClick);
    runtime.setHandler(ZId::on_use, hintOnUse);
    runtime.setHandler(ZId::on_goto, hintOnGoto);
    runtime.setHandler(ZId::check_location_tasks, runCheckLocationTasks);
}
