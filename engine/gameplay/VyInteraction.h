#pragma once
// What one event handler statement works with while it runs: its task and element, the
// content's mode and this tick's targets, and the steps the handlers share (firing, running the
// block, reading a pointer index, offering to the hint search). Made on the stack by each handler
// (VyInteractionBuiltins.cpp, VySlideHandler.cpp); observes everything. Main thread only.

#include "engine/content/package/VyContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>

class VyInteraction {
public:
    VyInteraction(VySceneScript &script, VyScriptCommand &command)
        : script(script), command(command), scripts(script.content()), host(scripts.sceneHost()),
          content(VyContent::of(script)), task(scripts.currentTask()), element(task ? task->element : nullptr) {}

    bool scanning() const { return scripts.probe().scanning(); }
    bool hinting() const { return scripts.probe().hinting(); }
    bool running() const { return !scripts.probe().scanning() && !scripts.probe().hinting(); }
    // The content's per-tick input state (null outside a content package).
    VySceneTickState *state() const { return content ? &content->sceneTick() : nullptr; }

    // Visible, or "pro_active": what may take part in scan and hints.
    static bool takesPart(const ZSceneElement *e) { return e && (e->isVisible() || e->cells().isProActive()); }
    // "##show_hint" rounded (0 when it is no number).
    int showHint() const {
        VySceneScript *root = scripts.rootScript();
        VyScriptVariable *cell = root ? root->variable("##show_hint") : nullptr;
        return cell && cell->value && cell->value->isNumber() ? roundToInt(cell->value->number) : 0;
    }
    // Parameter i rounded, or the fallback; kept in the range of a pointer shape byte.
    int roundedParam(int i, int fallback) {
        const ZValue *value = command.param(script, i);
        const int n = value && value->isNumber() ? roundToInt(value->number) : fallback;
        return std::clamp(n, -128, 127);
    }
    void setPointer(ZSceneElement *e, int index) {
        if (e) e->interaction().setPointerIndex(static_cast<int8_t>(index));
    }
    // The block alone, its locals emptied.
    void runBlock(int index) { command.runBlockParam(script, index, true); }
    // The task interacts while the block runs; then it completes, or an action is enabled again.
    void fire(int index) {
        if (!task) return;
        task->state = VyScriptTaskState::Interacting;
        task->isEnabled.setNumber(0.0f);
        runBlock(index);
        task->onInteraction();
    }
    // The element of the portal the hint search explores, or null (also when none is explored).
    ZSceneElement *portalElement() const {
        ZSceneElement *portal = nullptr;
        return host && host->exploredPortal(&portal) ? portal : nullptr;
    }
    bool exploring() const {
        ZSceneElement *portal = nullptr;
        return host && host->exploredPortal(&portal);
    }
    bool isTask() const { return task && task->isTask; }
    // The content's active scene (null without scenes in play).
    VyScene *activeScene() const { return host ? host->activeScene() : nullptr; }

    VySceneScript &script;
    VyScriptCommand &command;
    VyScriptContent &scripts;
    // The content's side for the scenes: the scenes in play and the hint search (null only for a
    // content without scenes, which runs no hint search).
    VySceneHost *host;
    VyContent *content;
    VyScriptTask *task;
    ZSceneElement *element;
};
