// The content's reports and sounds for the script language: script errors and engine messages
// go to the engine's error report; sounds are resources of the engine's resource manager, with
// their numbered alternatives, loaded at once or when first played as the game says.

#include "engine/content/package/VyContent.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VySound.h"

void VyContent::reportEngineError(const char *text) {
    if (m_engine) m_engine->reportError(text);
}

VySound *VyContent::getSound(const char *path) {
    VyResourceManager *manager = resourceManager();
    return manager && path ? VySound::get(*manager, path) : nullptr;
}

const char *VyContent::soundName(VySound *sound) { return sound ? sound->name() : nullptr; }

VyResourceManager *VyContent::resourceManager() { return m_engine ? m_engine->resourceManager.get() : nullptr; }

void VyContent::acquireSoundResource(VySound *sound) {
    if (VyResourceManager *manager = resourceManager()) manager->acquire(sound);
}

void VyContent::releaseSoundResource(VySound *sound) {
    if (VyResourceManager *manager = resourceManager()) manager->release(sound);
}

int VyContent::soundUseCount(VySound *sound) { return sound ? sound->useCount() : 0; }

bool VyContent::soundMarkedForPlaying(VySound *sound) { return sound && sound->loadedForPlaying; }

void VyContent::markSoundForPlaying(VySound *sound, bool on) {
    if (sound) sound->loadedForPlaying = on;
}

bool VyContent::loadsSoundsAtRunTime() {
    return m_engine && m_engine->host && m_engine->host->gameDescription().runtimeSoundLoading;
}

int VyContent::soundVariantCount(VySound *sound) { return sound ? sound->alternatives.count() : 0; }

VySound *VyContent::soundVariant(VySound *sound, int index) {
    return sound && index >= 0 && index < sound->alternatives.count() ? sound->alternatives[index] : nullptr;
}
