#include "engine/script/VyScriptContent.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptValue.h"
#include "engine/script/VyVariableSet.h"

#include "engine/core/base/ZStringTable.h"

VyScriptContent::VyScriptContent(VyScriptRuntime &runtime) : m_runtime(runtime) {
    for (auto &set : variableSets) set = std::make_unique<VyVariableSet>(runtime);
}

VyScriptContent::~VyScriptContent() = default;

VySceneScript *VyScriptContent::rootScript() {
    VyScene *root = rootScene();
    return root ? sceneScript(root) : nullptr;
}

void VyScriptContent::setCurrentTask(VyScriptTask *task) {
    currentTask = task;
    VySceneScript *root = rootScript();
    if (!root) return;
    if (VyScriptVariable *current = root->variable("#@")) current->value->setObject(task, ZValueType::Task);
    if (VyScriptVariable *element = root->variable("#$"))
        element->value->setObject(task ? task->element : nullptr, ZValueType::Element);
}

int VyScriptContent::currentProfile() {
    VySceneScript *root = rootScript();
    const char *name = ZStringTable::instance().find("##profile_index");
    VyScriptVariable *index = root && name ? root->variables.find(name) : nullptr;
    int profile = 0;
    if (!index || !index->value || !index->value->isNumber() || !roundToInt(index->value->number, profile)) return 0;
    return profile;
}
