// The content's sounds for the script language: sound resources of the engine's resource
// manager, their numbered alternatives, and whether the game loads them when first played.

#include "engine/content/VyContent.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VySound.h"

VySound *VyContent::getSound(const char *path) {
    VyResourceManager *manager = resourceManager();
    return manager && path ? VySound::get(*manager, path) : nullptr;
}

const char *VyContent::soundName(VySound *sound) { return sound ? sound->name() : nullptr; }

VyResourceManager *VyContent::resourceManager() { return m_engine ? m_engine->resourceManager.get() : nullptr; }

bool VyContent::loadsSoundsAtRunTime() {
    return m_engine && m_engine->host && m_engine->host->gameDescription().runtimeSoundLoading;
}

int VyContent::soundVariantCount(VySound *sound) { return sound ? sound->alternatives.count() : 0; }

VySound *VyContent::soundVariant(VySound *sound, int index) {
    return sound && index >= 0 && index < sound->alternatives.count() ? sound->alternatives[index] : nullptr;
}
