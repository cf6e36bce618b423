#pragma once
// The background music of a content: one current music that fades in and out, and a request for
// the next one (from a scene that becomes the main scene, or from the script built-in `music`).
// The content runs the cross-fade once per tick (update); the current music is acquired while it
// is current and given back when it stops.
//
// Owned by its content (VyContent::music()); main thread only.

class VyContent;
class VyEngine;
class VyScene;
class VySound;

class VyContentMusic {
public:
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
    void update(VyContent &content);
    // Stops and gives back the current music at once (the content goes or is swapped out).
    void stop(VyEngine *engine);
    // Plays the current music again from silence (a pushed content that comes back).
    void replay(VyContent &content);

    VySound *current = nullptr;    // acquired while current
    VySound *requested = nullptr;  // the pending request's sound (null: silence)
    bool pending = false;
    bool hasMusic = false;  // the music follows the transition's visibility while set
    bool randomSeek = false;
    float volume = 1.0f;  // the part of the music option the music plays at
    float level = 0.0f;
    float previousFactor = 1.0f;  // the active scene's "#e_music_factor" of the last tick
};
