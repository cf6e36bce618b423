// The sounds a scene's scripts acquire: listed by the context, given back one by one when a
// script stops them or all at once when the scene unloads, and preloaded with the scene unless
// they load at run time.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"

bool VySceneScript::runtimeSoundLoading() {
    if (m_content.loadsSoundsAtRunTime()) return true;
    const VyScriptVariable *cell = variable("#runtime_loading");
    return cell && cell->value && cell->value->isNumber() && cell->value->number == 1.0f;
}

void VySceneScript::acquireSound(VySound *sound) {
    if (!sound) return;
    if (runtimeSoundLoading()) {
        if (m_content.soundMarkedForPlaying(sound) && m_content.soundUseCount(sound) != 0) return;
        m_content.acquireSoundResource(sound);
        m_content.markSoundForPlaying(sound, true);
    } else {
        m_content.acquireSoundResource(sound);
    }
    sounds.append(sound);
}

void VySceneScript::releaseSound(VySound *sound) {
    const int index = sound ? sounds.indexOf(sound) : -1;
    if (index < 0) return;
    m_content.releaseSoundResource(sound);
    // The last entry moves into the freed place.
    sounds[index] = sounds[sounds.count() - 1];
    sounds.removeAt(sounds.count() - 1);
}

void VySceneScript::releaseSounds() {
    if (sounds.isEmpty()) return;
    const bool runtime = runtimeSoundLoading();
    for (VySound *sound : sounds) {
        if (!sound) continue;
        if (runtime) m_content.markSoundForPlaying(sound, false);
        m_content.releaseSoundResource(sound);
    }
    sounds.clear();
}

namespace {

// Calls visit with every sound a parameter of the block or of a nested block refers to.
template <class Visit>
void forEachSound(const VyScriptBlock &block, const Visit &visit) {
    for (VyScriptCommand *command : block.commands) {
        if (!command) continue;
        for (int i = 0; i < command->parameterCount(); i++) {
            const ZValue &cell = command->parameters[i];
            if (cell.type == ZValueType::Sound && cell.object) visit(static_cast<VySound *>(cell.object));
            else if (cell.type == ZValueType::Block && cell.object)
                forEachSound(*static_cast<const VyScriptBlock *>(cell.object), visit);
        }
    }
}

}  // namespace

void VyScriptBlock::preloadSounds(VySceneScript &script) {
    if (script.runtimeSoundLoading()) return;
    forEachSound(*this, [&script](VySound *sound) { script.acquireSound(sound); });
}

void VyScriptBlock::nameSoundsToPreload(VySceneScript &script, std::vector<VySound *> &sounds) {
    if (script.runtimeSoundLoading()) return;
    forEachSound(*this, [&sounds](VySound *sound) { sounds.push_back(sound); });
}
