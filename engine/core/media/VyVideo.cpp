/*
 * Connects the video player kit's clips to a picture the engine can draw. load() opens the data
 * source, makes a paused clip and sizes the pixel buffer; after that updateClips() passes the time
 * step to the kit and uploadFrame() converts one ready frame to ARGB for the picture. The playing
 * flag records what the engine asked for, while the clip's timer tells whether time runs, so
 * isPlaying() checks both. pauseAll() marks the videos it stops, and resumeAll() starts just the
 * marked ones.
 */
#include "engine/core/media/VyVideo.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/media/VyTheoraFrameworkDataSource.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/media/VyMedia.h"
#include "framework/graphics/KGraphic.h"
#include "framework/system/KLog.h"
#include "platform/video/TheoraVideoClip.h"
#include "platform/video/TheoraVideoFrame.h"
#include "platform/video/TheoraVideoManager.h"

#include <cstring>
#include <memory>

VyVideo *VyVideo::get(VyResourceManager &manager, const char *name) {
    return static_cast<VyVideo *>(manager.getResource(name, kVyResourceVideo, false));
}

VyVideo::~VyVideo() { freeData(); }

// Overwrites the members without freeing what they held, so it must run on a new resource; on a
// loaded one the picture, buffer and clip would be lost.
void VyVideo::setUp() {
    dataSource = nullptr;
    clip = nullptr;
    pixelCount = 0;
    pixelBuffer = nullptr;
    newFrame = false;
    picture = nullptr;
    alpha = playing = ended = pausedByApplication = paused = false;
    lastFrame = -1.0f;
    fromFrame = 0;
    toFrame = -1;
    seekFrame = stopFrame = -1;
    m_clipManager = nullptr;
    m_width = m_height = 0;
}

// Gives null at the first missing link from manager to engine to media module; load() then reports
// that the clip cannot be created.
TheoraVideoManager *VyVideo::videoManagerFor(VyResourceManager *manager) {
    VyEngine *engine = manager ? manager->engine() : nullptr;
    VyMedia *media = engine ? engine->module<VyMedia>() : nullptr;
    return media ? media->videoManager() : nullptr;
}

void VyVideo::reportFailure(VyResourceManager *manager, const char *text) {
    VyEngine *engine = manager ? manager->engine() : nullptr;
    // The error report writes the log line itself only when a callback listens.
    if (engine && engine->hooks().errorCallback && engine->config().reportLevel >= 0) engine->reportError(text);
    else KLog::error("Video", "%s", text);
}

// ---- load and unload ----

void VyVideo::load(VyResourceManager *manager) {
    if (clip) return;
    if (!picture) picture = KGraphic::create();

    const char *moviePath = path() ? path() : "";
    // The mark in the name selects RGBA output here and four-byte pixels in uploadFrame().
    alpha = std::strstr(moviePath, "_a.ogv") || std::strstr(moviePath, "_a.mp4");

    auto source = std::make_unique<VyTheoraFrameworkDataSource>(moviePath);
    if (!source->open()) {
        reportFailure(manager, kCannotOpen);
        return;
    }

    TheoraVideoManager *videoManager = videoManagerFor(manager);
    // The raw pointer is taken before the move below empties source. Once the clip exists it owns
    // the object, and this member must not be deleted.
    dataSource = source.get();
    if (videoManager)
        clip = videoManager->createVideoClip(std::move(source), alpha ? TheoraOutputMode::RGBA : TheoraOutputMode::RGB);
    if (!clip) {
        // The kit has deleted the source with the refused clip.
        dataSource = nullptr;
        reportFailure(manager, kCannotCreate);
        return;
    }
    // Kept because freeData() must hand the clip back to the manager that made it.
    m_clipManager = videoManager;

    delete[] pixelBuffer;
    // An alpha-packed clip of 1024 by 512 gives a 512 by 512 picture, so pixelCount is 262144.
    m_width = clip->isAlphaPacked() ? clip->getWidth() / 2 : clip->getWidth();
    m_height = clip->getHeight();
    pixelCount = m_width * m_height;
    // The trailing parentheses zero the buffer, so pixels() shows transparent black until a frame
    // is converted.
    pixelBuffer = new uint32_t[static_cast<size_t>(pixelCount)]();

    clip->getTimer()->pause();
    playing = false;
}

void VyVideo::unload(VyResourceManager *) {
    if (playing && clip) clip->getTimer()->pause();
    freeData();
    playing = false;
}

// Shared by unload() and the destructor. Pointers are nulled after release, so a second call finds
// nothing to free, and load() can run again because clip is null.
void VyVideo::freeData() {
    delete picture;
    picture = nullptr;
    delete[] pixelBuffer;
    pixelBuffer = nullptr;
    pixelCount = 0;
    if (clip && m_clipManager) m_clipManager->destroyVideoClip(clip);
    clip = nullptr;
    dataSource = nullptr;
    m_clipManager = nullptr;
    m_width = m_height = 0;
}

// ---- frames ----

bool VyVideo::uploadFrame() {
    if (!clip || !pixelBuffer) return false;
    TheoraVideoFrame *frame = clip->getNextFrame();
    if (!frame) return false;
    lastFrame = static_cast<float>(frame->getFrameNumber() + 1);

    // The kit delivers red, green, blue (and alpha) bytes; the picture takes ARGB words.
    const int bytesPerPixel = alpha ? 4 : 3;
    // The loops below rely on pixelCount, so a frame of another size or depth is not converted. It
    // is still popped and answered with true, but newFrame and the picture stay as they were.
    if (frame->getBytesPerPixel() == bytesPerPixel && frame->getWidth() == m_width && frame->getHeight() == m_height) {
        const uint8_t *in = frame->getBuffer();
        uint32_t *out = pixelBuffer;
        if (alpha) {
            // The bytes 0x10, 0x20, 0x30, 0x80 become the word 0x80102030.
            for (int i = 0; i < pixelCount; ++i, in += 4)
                out[i] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        } else {
            for (int i = 0; i < pixelCount; ++i, in += 3)
                out[i] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
        newFrame = true;
        if (picture) picture->loadFromPixels(pixelBuffer, m_width, m_height, true, alpha);
    }
    clip->popFrame();
    return true;
}

// ---- playing ----

bool VyVideo::isPlaying() const { return playing && clip && !clip->getTimer()->isPaused() && !clip->isDone(); }

void VyVideo::play() {
    if (!playing && clip) {
        // Rewinding before the timer starts lets an ended clip run from time 0; clearing the mark
        // keeps a later play() from rewinding again.
        if (ended) {
            clip->getTimer()->seek(0.0f);
            ended = false;
        }
        clip->getTimer()->play();
    }
    playing = true;
}

void VyVideo::pause() {
    if (playing) {
        if (clip) clip->getTimer()->pause();
        playing = false;
    }
    paused = true;
}

void VyVideo::restart() {
    if (clip) clip->restart();
}

void VyVideo::setSpeed(float speed) {
    if (clip) clip->setPlaybackSpeed(speed);
}

void VyVideo::seekToFrame(int frame) {
    if (clip) clip->seekToFrame(frame);
}

void VyVideo::setLooping(bool loop) {
    if (clip) clip->setAutoRestart(loop);
}

float VyVideo::timePosition() const { return clip ? clip->getTimePosition() : 0.0f; }

float VyVideo::duration() const { return clip ? clip->getDuration() : 0.0f; }

void VyVideo::hold() {
    if (!clip || !playing) return;
    clip->getTimer()->pause();
    paused = true;
}

// ---- every video ----

void VyVideo::updateClips(VyEngine *engine, float seconds) {
    VyMedia *media = engine ? engine->module<VyMedia>() : nullptr;
    if (media && media->videoManager()) media->videoManager()->update(seconds);
}

void VyVideo::pauseAll(VyResourceManager &manager) {
    manager.forEachResource(kVyResourceVideo, [](VyResource *resource) {
        auto *video = static_cast<VyVideo *>(resource);
        if (!video->clip || !video->playing) return;
        // Videos already paused or at their end get no mark, so resumeAll() does not start what
        // the application pause did not stop.
        if (video->clip->getTimer()->isPaused() || video->clip->isDone()) return;
        video->pausedByApplication = true;
        video->clip->getTimer()->pause();
        video->paused = true;
    });
}

void VyVideo::resumeAll(VyResourceManager &manager) {
    manager.forEachResource(kVyResourceVideo, [](VyResource *resource) {
        auto *video = static_cast<VyVideo *>(resource);
        if (!video->clip || !video->pausedByApplication) return;
        // Clearing the mark makes a second resumeAll() pass this video by.
        video->pausedByApplication = false;
        if (video->ended) {
            video->clip->getTimer()->seek(0.0f);
            video->ended = false;
        }
        video->clip->getTimer()->play();
        video->playing = true;
    });
}
