#pragma once
// A video resource (kind 4): one movie of "data/movies/" (Theora ".ogv" or ".mp4") played by the
// video player kit into a picture that the video element draws like any other.
//
// Load opens the file through the archive chain (VyTheoraFrameworkDataSource), makes the clip
// (paused at time 0), the picture and the pixel buffer the frames are converted into. The kit
// decodes ahead on its worker threads; the engine advances every clip once per logic tick
// (updateClips) and the drawing element takes at most one ready frame per drawn frame
// (uploadFrame), on the main thread.
//
// Movies whose name ends in "_a.ogv" or "_a.mp4" carry their alpha channel beside the colour
// picture: the picture gets half the decoded width, its alpha from the right half.

#include "engine/core/base/VyResource.h"

#include <cstdint>

class KGraphic;
class TheoraVideoClip;
class TheoraVideoManager;
class VyEngine;
class VyTheoraFrameworkDataSource;

class VyVideo : public VyResource {
public:
    static constexpr const char *kCannotOpen = "Can't open video.";
    static constexpr const char *kCannotCreate = "Can't create video although its open.";
    // The time step of one logic tick.
    static constexpr float kTickSeconds = 0.01f;

    VyVideo() = default;
    ~VyVideo() override;  // frees the data

    // The video of a manager by name (get-or-create, not acquired). Kind 4 is registered by the
    // media module (VyMedia).
    static VyVideo *get(VyResourceManager &manager, const char *name);

    // ---- resource operations ----

    // Deletes the picture, frees the pixel buffer and destroys the clip with its data source.
    void freeData() override;
    // Loads on every first acquire, so that a missing movie is reported as a failed load.
    int loadPolicy() const override { return kLoadAlways; }
    // Makes the picture (first time), the data source and the clip, paused; nothing when a clip
    // exists. A file that cannot be opened or played leaves the video without a clip, logged.
    void load(VyResourceManager *manager) override;
    // Pauses a playing clip, frees the data, clears the playing flag.
    void unload(VyResourceManager *manager) override;

    // The kind's set-up of a new resource: no clip, picture or buffer, every flag clear.
    void setUp();

    // ---- playing (main thread) ----

    // Takes the clip's next ready frame into the picture, sets newFrame and pops the frame;
    // false when no frame was ready.
    bool uploadFrame();
    // Playing flag set, a clip, its timer running and not at its end.
    bool isPlaying() const;
    // When not playing and a clip exists: rewinds to time 0 first when the ended mark is set,
    // then starts the clip's timer. The playing flag is set in any case.
    void play();
    // When playing: pauses the clip's timer and clears the playing flag. Sets the paused mark in
    // any case.
    void pause();

    // The clip operations the scene and its scripts use; each does nothing without a clip.
    // Back to the first frame (paused or playing as before).
    void restart();
    // Playback speed factor (1 normal).
    void setSpeed(float speed);
    // Moves to a frame, clamped by the clip to 0 .. its frame count.
    void seekToFrame(int frame);
    // Looping: at its end the clip starts again instead of ending.
    void setLooping(bool loop);
    // The clip's time and length in seconds; 0 without a clip.
    float timePosition() const;
    float duration() const;
    // A scene that loses the input holds its playing video: the clip's timer pauses and the
    // paused mark is set, the playing flag stays (so the scene knows to play it again).
    void hold();

    // The decoded picture's usable width (half the clip's for alpha-packed clips) and height; 0
    // without a clip.
    int width() const { return m_width; }
    int height() const { return m_height; }
    const uint32_t *pixels() const { return pixelBuffer; }

    // ---- the engine's video manager ----

    // The manager clips are made with: the media module's of the manager's engine (else of the
    // engine of the process); null without one.
    static TheoraVideoManager *videoManagerFor(VyResourceManager *manager);
    // One logic tick of every clip (the content's fixed-tick update calls it first).
    static void updateClips(VyEngine *engine, float seconds = kTickSeconds);
    // Application pause: every playing video that is not at its end is paused and marked.
    static void pauseAll(VyResourceManager &manager);
    // Application resume: the marked videos play again (rewound when they had ended).
    static void resumeAll(VyResourceManager &manager);

    // ---- fields ----

    VyTheoraFrameworkDataSource *dataSource = nullptr;  // owned by the clip once it exists
    TheoraVideoClip *clip = nullptr;
    int32_t pixelCount = 0;
    uint32_t *pixelBuffer = nullptr;  // pixelCount ARGB words, owned
    bool newFrame = false;            // a frame was uploaded; cleared by the drawing element
    KGraphic *picture = nullptr;      // owned
    bool alpha = false;
    bool playing = false;
    bool ended = false;  // set by the element at the clip's end: the next play rewinds
    bool pausedByApplication = false;
    bool paused = false;
    float lastFrame = -1.0f;  // number of the last uploaded frame + 1
    // The range the video element plays (frame numbers; toFrame -1: to the end).
    int32_t fromFrame = 0;
    int32_t toFrame = -1;
    // A range asked for by a script: the element's next update seeks to seekFrame (-1: none) and
    // then plays until the shown frame passes stopFrame (-1: to the end).
    int32_t seekFrame = -1;
    int32_t stopFrame = -1;

private:
    // Logs a failed load (through the engine's error report when it has a callback).
    static void reportFailure(VyResourceManager *manager, const char *text);

    TheoraVideoManager *m_clipManager = nullptr;  // the manager the clip belongs to
    int m_width = 0;
    int m_height = 0;
};
