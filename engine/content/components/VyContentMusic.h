#pragma once
// The background music of a content: one current music that fades in and out, and a request for
// the next one (from a scene that becomes the main scene, or from the script built-in `music`).
// The content runs the cross-fade once per tick (update); the current music is acquired while it
// is current and given back when it stops.
//
// Owned by its content (VyContent::music()); it reads the content's scene stack. Main thread
// only.

class VyEngine;
class VyScene;
class VySceneStack;
class VySound;

class VyContentMusic {
public:
    // The music of the stack's scenes: it reads the engine, the root, main and active scenes and
    // the main scene's transition there.
    explicit VyContentMusic(const VySceneStack &stack) : m_stack(stack) {}

    // Fade steps per tick.
    static constexpr float kFadeOutStep = 0.02f;
    static constexpr float kSlowFadeOutStep = 0.0025f;
    static constexpr float kFadeStep = 0.005f;
    static constexpr float kFadeStepDuringTransition = 0.02f;
    // A voice line keeps the music at most at this part of the voice option.
    static constexpr float kUnderVoice = 0.2f;

    // Asks for a music (null: silence); the next updates fade the current one out and this one
    // in. Nothing when it is the current music and no other request is pending. randomSeek
    // starts a stream at a random time; volume is the part of the music option it plays at.
    void request(VySound *sound, bool randomSeek, float volume);
    // The request of a scene's "#background_music" (a sound value, else silence) with its
    // "#background_music_random_seek".
    void requestSceneMusic(VyScene *scene);
    // One tick: the engine applies the player's options, the voice lines started by scripts get
    // their volumes again, then one step of the cross-fade.
    void update();
    // Stops and gives back the current music at once (the content goes or is swapped out).
    void stop(VyEngine *engine);
    // Plays the current music again from silence (a pushed content that comes back).
    void replay();

    // The music playing (or fading), or null.
    VySound *current() const { return m_current; }
    // A request waits for the current music to fade out: its sound (null: silence).
    bool isPending() const { return m_pending; }
    VySound *requested() const { return m_requested; }
    // The part of the music option the music plays at, and the fade's level this tick.
    float volume() const { return m_volume; }
    float level() const { return m_level; }

private:
    // The active scene's music factor (see VyContentMusic.cpp).
    float musicFactor() const;

    const VySceneStack &m_stack;
    VySound *m_current = nullptr;    // acquired while current
    VySound *m_requested = nullptr;  // the pending request's sound (null: silence)
    bool m_pending = false;
    bool m_hasMusic = false;  // the music follows the transition's visibility while set
    bool m_randomSeek = false;
    float m_volume = 1.0f;
    float m_level = 0.0f;
    float m_previousFactor = 1.0f;  // the active scene's "#e_music_factor" of the last tick
};
