#pragma once
// A sound resource (kind 3): one sound effect, voice line or music track, played through the
// framework's sound object.
//
// Scripts name sounds by path without extension; markers inside the name choose how it plays:
//   '@'   loops;
//   '!'   a voice line (its volume follows the "voice" option instead of "sfx");
//   ':N'  (N = 1..9) a group of N numbered alternatives: "step:3" stands for step01, step02 and
//         step03, each a sound of its own; acquiring the group loads them all, the group itself
//         never plays.
// A name without ':' is completed with ".ogg" when that file exists, else with ".wav". A path
// under "data/music/" is music: its volume is set by the content's music cross-fade and ignores
// the player's sound options and the scene transition.
//
// Threads: loads may run on the content loader thread (under the file-access lock); playing,
// stopping and volumes belong to the main thread.

#include "engine/core/base/VyResource.h"
#include "engine/core/base/ZArray.h"

#include <cstdint>

class KSound;
class VyEngine;
struct VyConfigurationValue;

class VySound : public VyResource {
public:
    // What the sound object holds.
    enum Type : int32_t {
        kTypeWav = 0,     // a sample from a .wav file
        kTypeStream = 1,  // an Ogg Vorbis stream
        kTypeCaf = 2,     // a sample from a .caf file
    };

    static constexpr const char *kMusicFolder = "data/music/";
    static constexpr const char *kErrorLoadingSound =
        "Error loading sound %s, (potential problem: max file size is 12MB)";

    VySound() = default;
    ~VySound() override;

    // The sound of a manager by name (get-or-create; a new one acquired at once when acquire is
    // set). Kind 3 is registered by the media module (VyMedia).
    static VySound *get(VyResourceManager &manager, const char *name, bool acquire = false);

    // ---- resource operations ----

    // Deletes the sound object.
    void freeData() override;
    // A group always loads (its alternatives); a single sound when its file changed.
    int loadPolicy() const override;
    // Builds the sound object from the file; a group acquires its alternatives instead. Nothing
    // without a sound device.
    void load(VyResourceManager *manager) override;
    // Stops and deletes the sound object, then releases every alternative.
    void unload(VyResourceManager *manager) override;

    // Set-up from the name (run by the manager before the sound is registered): markers, the
    // chosen file, the volume entry of "data/sounds/volumes.cfg", the type and the alternatives.
    void parseName(VyResourceManager &manager);

    // ---- playing (main thread) ----

    // Starts playback at `volume` (0..1 before the volume factors). Nothing without a current
    // content or a sound object. A sound that does not loop joins the manager's one-shot list.
    // randomStart starts a stream at a random time; noFade keeps the scene transition out of the
    // volume; loopOnce makes a stream of a sound without '@' loop this time (a script's loop
    // parameter; samples never loop).
    void play(float volume, VyEngine *engine, bool randomStart = false, bool noFade = false, bool loopOnce = false);
    // Stops playback (a stream, or every voice of a sample); nothing when not loaded.
    void stop();
    // Stores the requested volume and applies the effective one: times the file's volume factor;
    // unless music, times the "voice" or "sfx" option and, unless noFade, the current content's
    // transition visibility; on the sound object's 0..100 scale, rounded half away from zero.
    // Nothing without a sound object or a current content.
    void setVolume(float volume, VyEngine *engine);
    // The sound object's volume for a requested volume, by the rule of setVolume.
    int effectiveVolume(float volume, VyEngine *engine) const;

    bool isLoaded() const { return sound != nullptr; }
    bool hasAlternatives() const { return alternatives.count() > 0; }

    // ---- fields ----

    KSound *sound = nullptr;  // owned; null while not loaded
    int32_t type = kTypeStream;
    bool loop = false;   // the name held '@'
    bool music = false;  // the path starts with "data/music/"
    bool voice = false;  // the name held '!'
    // Set by the script layer when it acquires the sound for playing in run-time loading mode;
    // cleared when the manager releases it after it finished playing.
    bool loadedForPlaying = false;
    float requestedVolume = 1.0f;
    // The element whose hover pass claimed this sound last (the content's); only that element
    // plays it as its hover sound. Observed, compared only.
    const void *hoverOwner = nullptr;
    bool noFade = false;
    VyConfigurationValue *volumeEntry = nullptr;  // of "data/sounds/volumes.cfg", or null
    ZArray<VySound *, 0> alternatives;            // numbered alternatives of a group
    int32_t lastAlternative = -1;                 // picked last by the script layer

private:
    void deleteSoundObject();
};
