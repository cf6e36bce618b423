// The event handlers of tasks and actions in their three modes (scan, hint, run), and msg and
// msg_top.

#include "engine/gameplay/VyInteractionBuiltins.h"

#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInteraction.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/script/VyScriptRuntime.h"

#include <cstdio>
#include <cstring>

namespace {

using Mark = ZSceneElement::Mark;

// The common scan step of a handler with a pointer index at parameter i: the mark and the shape.
void markForScan(VyInteraction &h, uint16_t mark, int pointerParam) {
    // An element that is neither visible nor "pro_active" gets no mark and no pointer shape. A
    // negative pointerParam, as on_rotate passes, means the handler has no shape parameter.
    if (!VyInteraction::takesPart(h.element)) return;
    h.element->interaction().addMarks(mark);
    if (pointerParam >= 0) h.setPointer(h.element, h.roundedParam(pointerParam, -1));
}

// Works in the hint pass alone, and for tasks, not actions. With no portal being explored the task
// as a whole is handed to the search; inside an explored portal its element is offered as a plain
// candidate instead.
void runOnHint(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    if (!h.hinting() || !h.isTask()) return;
    if (!h.exploring()) h.host->addHintTask(h.task);
    else h.host->addHintCandidate(h.element, nullptr);
}

// The scan and hint branches both return, so the code after them is the run mode and needs no
// further mode test.
void runOnLook(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) return markForScan(h, ZSceneElement::kMarkLook, 0);
    if (h.hinting()) {
        if (!VyInteraction::takesPart(e) || e->cells().isNoHint()) return;
        // Elements whose name starts with "mg_" are treated as mini-games: outside the glitter
        // search they are not offered themselves but serve as a way into the scene named by their
        // "goto_scene" property.
        const bool miniGame = e->name() && std::strncmp(e->name(), "mg_", 3) == 0;
        if (!miniGame || h.scripts.probe().glitterSearch()) {
            // The glitter search takes the element whatever "##show_hint" says; the ordinary hint
            // needs that variable to round to more than 0.
            if (h.isTask() && (h.showHint() > 0 || h.scripts.probe().glitterSearch()))
                h.host->addHintCandidate(e, nullptr);
            return;
        }
        // A mini-game element leads to its scene.
        const ZNamedValue *link = e->findCustomProperty(ZStringTable::instance().intern("goto_scene"), false);
        // The type is checked before the cast below, so a property that is missing, empty or of
        // another type leads to no hint.
        if (!link || link->value.type != ZValueType::Scene || !link->value.object) return;
        ZSceneElement *through = e;
        // An element outside the active scene is reached through the portal being explored, so the
        // portal's element is given as the way there rather than this one.
        if (e->scene() != h.activeScene() && h.exploring()) through = h.portalElement();
        h.host->addHintPortal(through, static_cast<VyScene *>(link->value.object), false);
        return;
    }
    VySceneTickState *s = h.state();
    // Parameter 0 is the pointer shape, so the block to fire is parameter 1. The same holds for
    // on_pick and on_click.
    if (s && s->targets().look.clicked == e) h.fire(1);
}

// Follows on_look without the mini-game branch: a mark in the scan, a candidate in the hint pass
// if "##show_hint" is above 0, and the block when the pick target of this tick is its element.
void runOnPick(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) return markForScan(h, ZSceneElement::kMarkPick, 0);
    if (h.hinting()) {
        if (VyInteraction::takesPart(e) && h.isTask() && h.showHint() > 0) h.host->addHintCandidate(e, nullptr);
        return;
    }
    VySceneTickState *s = h.state();
    if (s && s->targets().pick.clicked == e) h.fire(1);
}

// Answers a click with nothing that fits by calling the root's generic function with a text key. A
// task "lamp" in scene "kitchen" looks for "kitchen_dummy_use_lamp"; if no localized text has that
// key, "msg_dummy_use" is passed. Without a declared function nothing happens.
void callDummyUse(VyInteraction &h) {
    VyContent *content = h.content;
    VyScriptFunction *generic = content ? content->system().rootFunctions().genericDummyUse : nullptr;
    if (!generic || !generic->declaration) return;
    VyScene *scene = h.script.scene();
    // A scene with a parent uses the parent's name in the key, so the texts of a zoom are found
    // under the scene it belongs to. One level is climbed, not the whole chain.
    if (scene && scene->identity().parentScene) scene = scene->identity().parentScene;
    const char *sceneName = scene ? h.scripts.sceneName(scene) : nullptr;
    char key[1024];
    std::snprintf(key, sizeof key, "%s_dummy_use_%s", sceneName ? sceneName : "",
                  h.task && h.task->name ? h.task->name : "");
    const char *chosen = content->localizedText(key) ? key : "msg_dummy_use";
    ZValue text;
    // The key was built in a local buffer; the text is taken from the string table so that it does
    // not depend on that buffer.
    text.setText(ZStringTable::instance().intern(chosen));
    generic->callWithArgument(&text);
}

// Parameter 0 says what is used on the element, either an inventory item or another element to
// carry; parameter 1 is the pointer shape and parameter 2 the block. The hint and scan passes
// prepare the use, and the run mode tells a fitting use from a dummy one.
void runOnUse(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    const ZValue *what = command.param(script, 0);
    // The value's type decides the cast, so at most one of item and dragged is set. Both are null
    // for any other type, and the handler then ends before the modes.
    VyInventoryItem *item =
        what && what->type == ZValueType::InventoryItem ? static_cast<VyInventoryItem *>(what->object) : nullptr;
    ZSceneElement *dragged =
        what && what->type == ZValueType::Element ? static_cast<ZSceneElement *>(what->object) : nullptr;
    // The element to carry is taken by a click and dropped on this one, in every mode.
    if (dragged && e) {
        ZSceneElementDrag &drag = dragged->parts().makeDrag();
        drag.takeOnPress = true;
        dragged->interaction().addMarks(ZSceneElement::kMarkClick);
        drag.dropTarget = e;
    }
    if (!e || (!item && !dragged)) return;
    VySceneTickState *s = h.state();

    if (h.scanning()) {
        if (!VyInteraction::takesPart(e)) return;
        if (item) {
            // The scan comes again and again, so the element is added just once to the item's list
            // of targets.
            if (item->usableOn.indexOf(e) < 0) item->usableOn.append(e);
        } else {
            // A carried element has no list of targets, so the drop target is marked and entered
            // in the tick state instead.
            e->interaction().addMarks(ZSceneElement::kMarkUseTarget);
            if (s) s->addDropTarget(e);
        }
        return;
    }
    if (h.hinting()) {
        if (!VyInteraction::takesPart(e)) return;
        if (item) {
            if (item->kind() == VyInventoryItem::kPlus) {
                // A plus item is hinted as usable just when its state is exactly 1. A state that
                // is missing, no number, or another number such as 0 or 2 offers nothing.
                const ZValue *stateValue = item->getMember(ZId::state);
                if (!stateValue || !stateValue->isNumber() || stateValue->number != 1.0f) return;
            }
            if (!h.isTask() || h.showHint() <= 0 || e->cells().isNoHint()) return;
            // Outside the glitter search the item must be in hand and complete: with 2 of 3 parts
            // found, or once it is used, its target is not hinted.
            if (!h.scripts.probe().glitterSearch() &&
                (!item->isPicked() || item->isUsed() || item->getCount() != item->getTotalCount()))
                return;
            h.host->addHintCandidate(e, item);
        } else if (dragged->isVisible() && !e->cells().isNoHint()) {
            ZSceneElement *portal = h.portalElement();
            // In the scene itself the hint points at the element to pick up. While a portal
            // element is being explored it points at the place where the carried element belongs.
            h.host->addHintCandidate(portal ? e : dragged, nullptr);
        }
        return;
    }
    if (!s) return;
    const VyPointerTargets &t = s->targets();
    ZSceneElement *taken = s->carried().takenElement;
    // The shape is set in the run mode, both on hovering over the use target and on the tick of
    // the use, since it depends on what is being carried.
    if (t.useTarget.hover == e || t.useOn.clicked == e) h.setPointer(e, h.roundedParam(1, -1));
    // A use fits when the thing applied this tick is the very one this handler names: the used
    // item for an item, the taken element for a carried one.
    if (t.useOn.clicked == e && ((item && item == t.itemUsed) || (dragged && dragged == taken))) {
        h.fire(2);
        s->markUseHandled();
        return;
    }
    // A dummy use needs one of two things: a click on the element as a use target, or a use on it
    // with a taken element other than the one this handler names. A held item rules out both.
    if (s->carried().heldItem || (t.useTarget.clicked != e && (t.useOn.clicked != e || dragged == taken))) return;
    // Clicked with nothing that fits it.
    callDummyUse(h);
    s->markUseHandled();
}

// The task's own answer to a click with nothing that fits: it runs on a click on the use target
// while no item is held, and leaves the task's state as it is.
void runOnDummyUse(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VySceneTickState *s = h.state();
    if (!h.running() || !s || !h.element || s->targets().useTarget.clicked != h.element || s->carried().heldItem) return;
    VySceneScript *root = h.scripts.rootScript();
    VyScriptVariable *unique = root ? root->variable("##unique_dummy") : nullptr;
    const ZValue *value = unique ? unique->value : nullptr;
    // The plain way is the default: it is taken when "##unique_dummy" is missing, is no number or
    // is 1. Another number, such as 0, selects the unique mode below.
    if (!value || !value->isNumber() || value->number == 1.0f) {
        h.runBlock(0);
        return;
    }
    // Unique mode: the block's messages are not shown; the root hears of it instead.
    h.scripts.probe().suppressMessages(true);
    h.runBlock(0);
    // runMsg returns early while this flag is set, so it must be lifted again, or later messages
    // would stay silent too.
    h.scripts.probe().suppressMessages(false);
    // root cannot be null here, because the variable tested above was found through it.
    if (VyScriptFunction *onUnique = root->function("on_unique_dummy")) onUnique->call(true, 0);
}

void runOnGoto(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) return markForScan(h, ZSceneElement::kMarkGoTo, 0);
    if (h.hinting()) {
        const int show = h.showHint();
        if (!VyInteraction::takesPart(e) || e->cells().isNoHint() || show <= 0) return;
        ZSceneElement *through = h.exploring() ? h.portalElement() : e;
        // The order matters: a "##show_hint" of 2 offers the element itself, otherwise a linked
        // scene goes before a portal scene. The portal scene is followed just outside the glitter
        // search and if the search has not explored it yet.
        if (show == 2) h.host->addHintCandidate(e, nullptr);
        else if (e->links().linkedScene()) h.host->addHintPortal(through, e->links().linkedScene(), true);
        else if (e->links().portalScene() && !h.scripts.probe().glitterSearch() &&
                 !h.host->hintPortalExplored(e->links().portalScene()))
            h.host->addHintPortal(through, e->links().portalScene(), false);
        return;
    }
    VySceneTickState *s = h.state();
    // The block runs without firing, so going through does not complete the task and the way can
    // be taken again.
    if (s && s->targets().goTo.clicked == e) h.runBlock(1);
}

// Parameters are the target element, the drag mode, the pointer shape and the block. The scan
// stores the first three on the element, from where the drag reads its settings; the run mode runs
// the block.
void runOnMove(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) {
        if (!VyInteraction::takesPart(e)) return;
        e->interaction().addMarks(ZSceneElement::kMarkMove);
        const ZValue *target = command.param(script, 0);
        ZSceneElementDrag &drag = e->parts().makeDrag();
        // A parameter that is no element clears the target instead of leaving an earlier one in
        // place.
        drag.moveTarget =
            target && target->type == ZValueType::Element ? static_cast<ZSceneElement *>(target->object) : nullptr;
        // The first index is how a press drags the element in its target (0 both axes, 1 x only,
        // 2 free, 3 y only; any other number drags on both axes); the second is the pointer shown
        // over it.
        const int mode = h.roundedParam(1, 0);
        // The mode is checked before it is stored: 2 stays 2, while 7 or -1 becomes 0.
        drag.mode = static_cast<int8_t>(mode >= 0 && mode <= ZSceneElementDrag::kMaxMode ? mode : 0);
        h.setPointer(e, h.roundedParam(2, -1));
        return;
    }
    // Every tick the element is dragged, from the first tick the button is held after the press.
    VySceneTickState *s = h.state();
    // The block is run, not fired: it repeats while the drag lasts, and firing would complete the
    // task on the first tick.
    if (h.running() && s && s->drag().dragged == e) h.runBlock(3);
}

void runOnRotate(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) return markForScan(h, ZSceneElement::kMarkRotate, -1);
    // The state exists just where there is a content, so the test of s also covers the use of
    // h.content in the condition below.
    VySceneTickState *s = h.state();
    // The rotate element: pressed by this tick's click (once a press; holding it rotates no more).
    if (h.running() && s && pressedThisTick(h.content->input()) && s->drag().pressed == e &&
        e->interaction().hasMark(ZSceneElement::kMarkRotate))
        h.fire(0);
}

void runOnClick(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    ZSceneElement *e = h.element;
    if (!e) return;
    if (h.scanning()) return markForScan(h, ZSceneElement::kMarkClick, 0);
    if (h.hinting()) {
        // Click targets are hinted for tasks alone, not for actions, and not for elements set to
        // give no hint.
        if (VyInteraction::takesPart(e) && !e->cells().isNoHint() && h.isTask() && h.showHint() > 0)
            h.host->addHintCandidate(e, nullptr);
        return;
    }
    VySceneTickState *s = h.state();
    if (s && s->targets().clickedElement == e) h.fire(1);
}

void runOnPressed(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VySceneTickState *s = h.state();
    // Reacts to the press itself on the topmost target under the pointer, not to the click target
    // that on_click waits for.
    if (!h.running() || !s || !h.element || s->targets().underPointer != h.element || !pressedThisTick(h.content->input()))
        return;
    h.fire(1);
    // Remembers the element after its block has run, so that on_released can tell which element
    // the press belonged to.
    s->holdPressed(h.element);
}

void runOnReleased(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VySceneTickState *s = h.state();
    // The element is compared with the one that was pressed, not with the one now under the
    // pointer, so the release counts even if the pointer has moved off it meanwhile.
    if (!h.running() || !s || !h.content || !h.element || s->handlers().handlerPressed != h.element) return;
    if (!h.content->input().buttonReleased[0]) return;
    h.fire(1);
    // Ends the hold, so the next release needs a new press on the element before it runs the block
    // again.
    s->holdPressed(nullptr);
}

// The handlers that, when running, run their block while the tick names their element in one
// field of one of its records: on_start_move (drag.started), on_end_move (drag.released), on_hover
// (pointer.hoverEntered) and on_mouse_out (pointer.mouseOut).
template <class Record, const Record &(VySceneTickState::*Part)() const, ZSceneElement *Record::*Field>
void runWhenTickNames(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VySceneTickState *s = h.state();
    // The record and its field are template arguments, so one body serves the four handlers. The
    // block is run without firing: a hover or the start of a drag does not complete the task.
    if (h.running() && s && h.element && (s->*Part)().*Field == h.element) h.runBlock(0);
}

// on_hovering: the element is the one under the pointer this tick.
void runOnHovering(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    VySceneTickState *s = h.state();
    // Repeats while the pointer stays over the element, where on_hover reacts to the tick of
    // entering it.
    if (h.running() && s && h.element && s->targets().underPointer == h.element) h.runBlock(0);
}

// ---- the HUD message ----

int messageTicks(VyInteraction &h, int secondsParam) {
    // The seconds come from the parameter, else from the configuration, else they are 6. A
    // parameter of 2.5 gives 250 ticks and the default 600. Zero is kept as given: msg_show is
    // then not called and showHudMessage lets the present message fade out.
    const ZValue *value = h.command.param(h.script, secondsParam);
    float seconds = 6.0f;
    if (value && value->isNumber()) seconds = value->number;
    else if (VyEngine *engine = h.content ? h.content->engine() : nullptr)
        seconds = engine->configFloat("hud.msg.default_time", 6.0f);
    return roundToInt(seconds * 100.0f);
}

// The root's "msg_show" with the value of parameter i, when it is declared and the message lasts.
void callMessageShow(VyInteraction &h, int ticks, int valueParam) {
    VySceneScript *root = h.scripts.rootScript();
    VyScriptFunction *show = root ? root->function("msg_show") : nullptr;
    if (show && show->declaration && ticks > 0) show->callWithArgument(h.command.param(h.script, valueParam));
}

void showMessage(VyInteraction &h, int ticks, bool onTop) {
    VyContentInventory *inventory = h.content ? h.content->inventory() : nullptr;
    const char *text = h.command.textParam(h.script, 0);
    if (inventory) inventory->showHudMessage(text ? text : "", ticks, onTop);
}

// msg text seconds value
void runMsg(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    // The test comes before everything else, so a suppressed message calls neither root function
    // and leaves the HUD message alone.
    if (h.scripts.probe().messagesSuppressed()) return;
    const int ticks = messageTicks(h, 1);
    // The root functions run before the HUD message is changed. "on_show_bbt" is called whatever
    // the length, while "msg_show" needs more than 0 ticks.
    callMessageShow(h, ticks, 2);
    if (VySceneScript *root = h.scripts.rootScript())
        if (VyScriptFunction *bbt = root->function("on_show_bbt")) bbt->call(true, 0);
    showMessage(h, ticks, false);
}

// msg_top text face picture seconds: the face shows the picture while the message is on top.
void runMsgTop(VySceneScript &script, VyScriptCommand &command) {
    VyInteraction h(script, command);
    // The face and picture take parameters 1 and 2, so the seconds are parameter 3 here and not 1
    // as in msg.
    const int ticks = messageTicks(h, 3);
    callMessageShow(h, ticks, 2);
    ZSceneElement *face = elementParam(script, command, 1);
    ZSceneElement *picture = elementParam(script, command, 2);
    // Both elements are needed; if one is missing the message still shows, with the face as it is.
    // The HUD's own face gets its original picture back in stopHudMessage.
    if (face && picture) {
        face->showPictureOf(*picture, script.scene() && script.scene()->variableIsOne("#runtime_loading"));
        // As with set_image, the new face holds the main-scene switch for this tick.
        if (h.content) h.content->reportBusy();
    }
    showMessage(h, ticks, true);
}

}  // namespace

// The four handlers that just watch the tick's records share one template; on_slide comes from
// installSlideHandler. A handler installed here must keep to the three modes, since it is called
// in the scan and hint passes too.
void installInteractionBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::on_hint, runOnHint);
    runtime.setHandler(ZId::on_look, runOnLook);
    runtime.setHandler(ZId::on_pick, runOnPick);
    runtime.setHandler(ZId::on_use, runOnUse);
    runtime.setHandler(ZId::on_dummy_use, runOnDummyUse);
    runtime.setHandler(ZId::on_goto, runOnGoto);
    runtime.setHandler(ZId::on_start_move, runWhenTickNames<VyTickDrag, &VySceneTickState::drag, &VyTickDrag::started>);
    runtime.setHandler(ZId::on_move, runOnMove);
    runtime.setHandler(ZId::on_end_move, runWhenTickNames<VyTickDrag, &VySceneTickState::drag, &VyTickDrag::released>);
    runtime.setHandler(ZId::on_rotate, runOnRotate);
    runtime.setHandler(ZId::on_click, runOnClick);
    runtime.setHandler(ZId::on_pressed, runOnPressed);
    runtime.setHandler(ZId::on_released, runOnReleased);
    runtime.setHandler(ZId::on_hover,
                       runWhenTickNames<VyTickPointer, &VySceneTickState::pointer, &VyTickPointer::hoverEntered>);
    runtime.setHandler(ZId::on_hovering, runOnHovering);
    runtime.setHandler(ZId::on_mouse_out,
                       runWhenTickNames<VyTickPointer, &VySceneTickState::pointer, &VyTickPointer::mouseOut>);
    runtime.setHandler(ZId::msg, runMsg);
    runtime.setHandler(ZId::msg_top, runMsgTop);
    installSlideHandler(runtime);
}
