/*
 * Plays one background music at a time and fades between pieces. Scripts and scenes only record a
 * wish, through request or requestSceneMusic; update, run once per tick, carries it out by fading
 * the current sound out, stopping and releasing it, then acquiring and starting the requested one
 * almost silent. After that the level climbs or sinks in steps toward a target made from the
 * music's volume, the player's option and the scene transition. The scene's music factor is
 * multiplied in only when the volume is set, so m_level itself stays free of it.
 */
#include "engine/content/components/VyContentMusic.h"

#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyMedia.h"
#include "engine/core/media/VySound.h"
#include "framework/sound/KSound.h"

#include <algorithm>
#include <cmath>

namespace {

// The type check makes the cast valid: a cell holding anything other than a sound counts as no
// music.
VySound *soundOf(const ZValue *cell) {
    return cell && cell->type == ZValueType::Sound ? static_cast<VySound *>(cell->object) : nullptr;
}

bool isPlaying(VySound *sound) { return sound && sound->sound && sound->sound->isPlaying(); }

// Every voice line started by a script gets its volume again (the voice option may have
// changed); true when one of them is playing.
bool reapplyVoices(VyEngine &engine) {
    VyMedia *media = engine.module<VyMedia>();
    if (!media) return false;
    bool playing = false;
    // Both lists are walked to the end even after a playing voice is found, because each voice
    // line needs its volume set again.
    for (auto *list : {&media->oneShotSounds(), &media->loopingSounds()}) {
        for (VySound *sound : *list) {
            if (!sound || !sound->voice) continue;
            sound->setVolume(sound->requestedVolume, &engine);
            playing = playing || isPlaying(sound);
        }
    }
    return playing;
}

}  // namespace

// The active scene's music factor: its "#e_music_factor", for a gameplay or main scene its
// parent's when it has none of its own, for another scene the last tick's; 1 without any.
float VyContentMusic::musicFactor() const {
    // While another content waits or no scene is active, the last tick's factor is kept, so the
    // music does not jump during a switch.
    const float previous = m_previousFactor;
    VyEngine *engine = m_stack.engine();
    VyScene *active = m_stack.activeScene();
    if ((engine && engine->packages().hasWaitingContent()) || !active) return previous;
    const ZValue *own = active->variable("#e_music_factor");
    // Here -1 stands for no value, so a variable that holds -1 is treated like a missing one.
    float factor = own && own->isNumber() ? own->number : -1.0f;
    if (factor == -1.0f) {
        if (active->identity().isGameplay || active == m_stack.mainScene()) {
            const ZValue *parent =
                active->identity().parentScene ? active->identity().parentScene->variable("#e_music_factor") : nullptr;
            if (parent && parent->isNumber()) factor = parent->number;
        } else {
            factor = previous;
        }
    }
    // NaN is caught before the clamp, which would let it through.
    if (factor == -1.0f || std::isnan(factor)) factor = 1.0f;
    return std::clamp(factor, 0.0f, 1.0f);
}

// A request for the sound already current changes only its volume. A null sound asks for silence
// and leaves the stored volume alone.
void VyContentMusic::request(VySound *sound, bool seek, float newVolume) {
    if (sound != m_current) {
        m_requested = sound;
        m_pending = true;
        m_hasMusic = sound != nullptr;
        m_randomSeek = seek;
    }
    if (sound) m_volume = newVolume;
}

void VyContentMusic::requestSceneMusic(VyScene *scene) {
    VySound *sound = scene ? soundOf(scene->cells().backgroundMusic) : nullptr;
    // Entering a scene with the same music lets it play on without a restart, unless a switch to
    // something else is already pending.
    if (sound == m_current && (!m_pending || sound == m_requested)) return;
    m_pending = true;
    m_requested = sound;
    m_hasMusic = sound != nullptr;
    const ZValue *seek = scene ? scene->cells().backgroundMusicRandomSeek : nullptr;
    // The cell is rounded, so 0.4 counts as off and 0.6 as on.
    m_randomSeek = seek && seek->isNumber() && std::lround(seek->number) != 0;
    m_volume = 1.0f;
}

void VyContentMusic::stop(VyEngine *engine) {
    if (!m_current) return;
    m_current->stop();
    // Balances the acquire made in update when the sound was started. The pending request is not
    // touched, so a stop in the middle of a switch still lets the next sound start.
    if (engine && engine->resourceManager()) engine->resourceManager()->release(m_current);
    m_current = nullptr;
    m_level = 0.0f;
}

void VyContentMusic::replay() {
    if (!m_current || isPlaying(m_current)) return;
    // Starts the sound almost silent, with the level at 0, so that update fades it in again.
    m_current->play(0.001f, m_stack.engine(), m_randomSeek, !m_current->loop);
    m_level = 0.0f;
}

void VyContentMusic::update() {
    VyEngine *engine = m_stack.engine();
    if (!engine || engine->packages().isLoading()) return;
    // The player's options (window mode, volumes) are applied every tick.
    engine->applyOptions();
    const float musicOption = engine->host() ? engine->host()->optionVolume(VyEngineHost::kMusic) : 1.0f;
    const float voiceOption = engine->host() ? engine->host()->optionVolume(VyEngineHost::kVoice) : 1.0f;
    // The voices are reapplied first in the condition, so their volumes follow the option even
    // when it is too low for them to count as heard.
    const bool voice = reapplyVoices(*engine) && voiceOption >= 0.01f;
    const float factor = musicFactor();
    VyScene *root = m_stack.root();
    const bool fadeOff = root && root->variableIsOne("##music_fade_off");
    VyScene *main = m_stack.mainScene();
    const bool fadingOut = m_stack.transition().state() == VySceneTransition::kFadingOut;
    const bool toFadeTo = m_stack.transition().crossFades();

    // While a switch is pending only the fade-out and the start of the new sound happen; the
    // fade-in begins on a later tick.
    if (m_pending) {
        if (m_current) {
            float step = kFadeOutStep;
            if (fadeOff) step = 1.0f;
            else if (!m_requested && main && main->identity().isGameplay) step = kSlowFadeOutStep;
            // When new music is requested during a cross-fade to the fade-to scene, the old sound
            // is cut at once instead of being stepped down.
            m_level = m_requested && fadingOut && toFadeTo ? 0.0f : m_level - step;
            if (m_level <= 0.01f) stop(engine);
            else m_current->setVolume(m_level * factor, engine);
        }
        // During a fade to black the next sound waits until fading out is over; a cross-fade does
        // not hold it back. A null request completes here too, leaving silence.
        if (!m_current && (!fadingOut || toFadeTo)) {
            m_current = m_requested;
            if (m_current) {
                if (engine->resourceManager()) engine->resourceManager()->acquire(m_current);
                m_current->play(0.001f, engine, m_randomSeek, !m_current->loop);
            }
            m_level = 0.0f;
            m_pending = false;
            m_requested = nullptr;
            m_randomSeek = false;
        }
        return;
    }
    if (!m_current) return;

    const float visibility = m_stack.transition().visibility();
    // Newly requested music follows the visibility of the scene, while music that plays on across
    // a switch is not dimmed. With volume 0.8, option 0.5 and visibility 0.5 the target is 0.2, or
    // 0.4 without the visibility.
    float target = m_volume * musicOption * (m_hasMusic ? visibility : 1.0f);
    float step = visibility < 1.0f ? kFadeStepDuringTransition : kFadeStep;
    if (fadeOff) step = 1.0f;
    if (voice && main && main->variableIsOne("#voice_affect_music"))
        target = std::min(target, voiceOption * kUnderVoice);
    // A changed factor also enters this branch, so that setVolume below is reached even when the
    // level already stands at its target.
    if (target > m_level || factor != m_previousFactor) {
        m_level = std::min(m_level + step, target);
    } else if (target < m_level) {
        // The maximum stops the last step at the target, so the level does not swing around it.
        m_level = std::max(m_level - step, target);
    } else {
        // Once the level has settled and no transition runs, the music counts as established, and
        // later transitions no longer dim it.
        if (m_stack.transition().state() == VySceneTransition::kIdle) m_hasMusic = false;
        m_previousFactor = factor;
        return;
    }
    m_current->setVolume(m_level * factor, engine);
    m_previousFactor = factor;
}
