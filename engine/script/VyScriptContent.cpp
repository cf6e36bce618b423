/*
 * Keeps the script state of one content and the pointers it holds into script contexts.
 * setCurrentTask copies the running task into two cells of the root script, found once and then
 * cached, while bindProfileReferences writes through cells recorded at linking. Both write to
 * memory owned by a context, so forgetScript has to run while that context still exists.
 */
#include "engine/script/VyScriptContent.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptValue.h"
#include "engine/script/VyVariableSet.h"

#include "engine/core/base/ZStringTable.h"

#include "framework/system/KRandom.h"

VyScriptContent::VyScriptContent(VyScriptRuntime &runtime) : m_runtime(runtime) {
    for (auto &set : m_variableSets) set = std::make_unique<VyVariableSet>(runtime);
}

VyScriptContent::~VyScriptContent() = default;

VySceneScript *VyScriptContent::rootScript() {
    VyScene *root = rootScene();
    return root ? sceneScript(root) : nullptr;
}

void VyScriptContent::setCurrentTask(VyScriptTask *task) {
    m_currentTask = task;
    VySceneScript *root = rootScript();
    if (!root) return;
    // The two cells are looked up once per root context: this runs for every task of every tick.
    if (root != m_mirrorRoot) {
        VyScriptVariable *current = root->variable("#@");
        VyScriptVariable *element = root->variable("#$");
        // Nothing is cached until both variables are found, so the next call looks them up again.
        if (!current || !element) return;
        m_mirrorRoot = root;
        m_currentTaskCell = current->value;
        m_currentElementCell = element->value;
    }
    m_currentTaskCell->setObject(task, ZValueType::Task);
    m_currentElementCell->setObject(task ? task->element : nullptr, ZValueType::Element);
}

void VyScriptContent::bindProfileReferences() {
    const int profile = currentProfile();
    // Slot 0 (no profile chosen) is the spare set.
    VyVariableSet *set = profile >= 0 && profile < kVariableSetCount ? &variableSet(profile) : nullptr;
    for (auto &[name, cell] : m_profileReferences) {
        VyScriptVariable *variable = set ? set->variable(name) : nullptr;
        // The cell gets the variable itself and not a copy of its value.
        if (variable) cell->setObject(variable, ZValueType::Variable);
        else cell->clear();
    }
}

void VyScriptContent::forgetScript(VySceneScript *script) {
    // The #&name cells of the context's statements go with it; re-pointing them later would
    // write into freed memory.
    for (auto it = m_profileReferences.begin(); it != m_profileReferences.end();) {
        if (script && script->ownsCell(it->second)) it = m_profileReferences.erase(it);
        else ++it;
    }
    if (m_currentTask && m_currentTask->context == script) m_currentTask = nullptr;
    // Dropped whichever context the block belongs to, as no owner is checked here.
    m_currentBlock = nullptr;
    if (script != m_mirrorRoot) return;
    m_mirrorRoot = nullptr;
    m_currentTaskCell = m_currentElementCell = nullptr;
}

int VyScriptContent::currentProfile() {
    VySceneScript *root = rootScript();
    const char *name = ZStringTable::instance().find("##profile_index");
    VyScriptVariable *index = root && name ? root->variables.find(name) : nullptr;
    int profile = 0;
    // A missing, non-numeric or unroundable value counts as 0. Other numbers are returned
    // unchecked, so test the range before using one as a slot, as bindProfileReferences does.
    if (!index || !index->value || !index->value->isNumber() || !roundToInt(index->value->number, profile)) return 0;
    return profile;
}

int VyScriptContent::pickSoundVariant(VySound *sound, int count) {
    auto last = m_lastSoundVariant.find(sound);
    const int previous = last == m_lastSoundVariant.end() ? -1 : last->second;
    int pick = 0;
    if (count > 1) {
        // The last variant weighs 0.95 against 1 for each other; the one picked last is drawn again.
        do {
            const double r = KRandom::next() * (1.0 / 4294967296.0);
            // With a count of 3 the product stays below 2.95: r = 0.5 gives 1.475, so 1, and r =
            // 0.7 gives 2.065, so 2. The loop can end because two or more variants leave another
            // to draw.
            pick = static_cast<int>(r * (count - 1 + 0.95));
        } while (pick == previous);
    }
    m_lastSoundVariant[sound] = pick;
    return pick;
}
