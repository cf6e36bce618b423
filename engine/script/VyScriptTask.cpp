// Tasks at run time (VyScriptTask, see VyScriptRecords.h): sub-tasks per element, the end of an
// interaction and the save format; the saved value of a variable.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptArchive.h"
#include "engine/script/VyScriptContent.h"

#include "engine/core/base/ZStringTable.h"
#include "framework/system/KLog.h"

namespace {

// A damaged save cannot make more sub-tasks than any scene has elements.
constexpr int32_t kMaxSavedSubTasks = 100000;

// The state a save keeps: a temporarily disabled task is saved enabled, and so is one caught in
// the middle of an interaction, so that its handlers can fire again after loading.
int32_t savedState(const VyScriptTask &task) {
    if (task.state == VyScriptTaskState::Disabled && task.temporarilyDisabled)
        return static_cast<int32_t>(VyScriptTaskState::Enabled);
    if (task.state == VyScriptTaskState::Interacting) return static_cast<int32_t>(VyScriptTaskState::Enabled);
    return static_cast<int32_t>(task.state);
}

// A state read from a save: an interaction cannot be resumed, so it loads as enabled; a code
// outside the known states leaves the task as it is.
void loadState(VyScriptTask &task, int32_t code) {
    if (code < 0 || code > static_cast<int32_t>(VyScriptTaskState::Finished)) {
        KLog::error("Script", "task %s has the invalid saved state %d", task.name ? task.name : "",
                    static_cast<int>(code));
        return;
    }
    auto state = static_cast<VyScriptTaskState>(code);
    task.state = state == VyScriptTaskState::Interacting ? VyScriptTaskState::Enabled : state;
}

}  // namespace

bool VyScriptVariable::serializeValue(VyScriptArchive &archive) {
    if (archive.version() <= 9 || !value) return true;
    return archive.serializeValue(*value);
}

void VyScriptTask::setState(VyScriptTaskState newState) {
    state = newState;
    isEnabled.setNumber(newState == VyScriptTaskState::Enabled ? 1.0f : 0.0f);
    if (newState == VyScriptTaskState::Completed) isCompleted.setNumber(1.0f);
}

VyScriptTask *VyScriptTask::subTask(ZSceneElement *forElement) {
    if (forElement == element) return this;
    for (VyScriptTask *sub : subTasks) {
        if (sub && sub->element == forElement) return sub;
    }
    if (!context) return nullptr;
    if (element) {
        if (!context->newSubTask(*this, element)) return nullptr;
        element = nullptr;
        elementValue.setObject(nullptr, ZValueType::Element);
    }
    return context->newSubTask(*this, forElement);
}

void VyScriptTask::onInteraction() {
    if (!context) return;
    VyScriptContent &content = context->content();
    if (context->scene() && (content.sceneFlags(context->scene()) & kVySceneGameplay))
        content.tickReport().noteTaskChanged();
    if (state != VyScriptTaskState::Interacting) return;
    if (isTask) {
        const char *sceneName = context->scene() ? content.sceneName(context->scene()) : nullptr;
        context->reportErrorf("State of task %s in script %s is invalid!", name, sceneName);
        state = VyScriptTaskState::Completed;
        isCompleted.setNumber(1.0f);
        isEnabled.setNumber(0.0f);
    } else {
        state = VyScriptTaskState::Enabled;
        isEnabled.setNumber(1.0f);
    }
}

bool VyScriptTask::serialize(VyScriptArchive &archive) {
    const int version = archive.version();
    if (version < 10) return true;
    const bool loading = archive.isLoading();

    int32_t code = savedState(*this);
    if (!archive.serializeBytes(&code, 4)) return false;
    if (loading) loadState(*this, code);
    if (version > 17 && !archive.serializeValue(isCompleted)) return false;
    if (version > 36 && !archive.serializeValue(isEnabled)) return false;

    int32_t count = subTasks.count();
    if (!archive.serializeBytes(&count, 4)) return false;
    if (loading && (count < 0 || count > kMaxSavedSubTasks)) {
        KLog::error("Script", "task %s has %d saved sub-tasks", name ? name : "", static_cast<int>(count));
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        ZValue elementReference;
        int32_t subState = 0;
        if (!loading) {
            VyScriptTask *sub = subTasks[i];
            elementReference.setObject(sub ? sub->element : nullptr, ZValueType::Element);
            subState = sub ? savedState(*sub) : static_cast<int32_t>(VyScriptTaskState::Disabled);
        }
        if (!archive.serializeValue(elementReference) || !archive.serializeBytes(&subState, 4)) return false;
        if (!loading || elementReference.type != ZValueType::Element || !elementReference.object) continue;
        auto *of = static_cast<ZSceneElement *>(elementReference.object);
        if (VyScriptTask *sub = subTask(of)) loadState(*sub, subState);
    }
    return true;
}
