#pragma once
// One movie being played: its decoder, its timer and its queue of decoded frames.
//
// Clips are made and destroyed by the TheoraVideoManager. All calls come from one controlling
// thread (the engine's main thread); the manager's worker threads decode into the frame queue.
// The frame that getNextFrame answers stays valid and untouched until popFrame, a seek, a restart,
// the manager's update or the clip's destruction, all of which happen on the controlling thread:
// take the pixels and pop the frame in one go.
//
// Alpha-packed clips (file names whose stem ends in "_a") hold the colour picture in the left half
// of each decoded frame and its alpha, as grey, in the right half. Their usable width is half the
// decoded width; with RGBA output the frames carry the left half's colour and the right half's
// grey as alpha.

#include "platform/video/TheoraDataSource.h"
#include "platform/video/TheoraOutputMode.h"
#include "platform/video/TheoraTimer.h"
#include "platform/video/TheoraVideoFrame.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TheoraVideoManager;
class TheoraClipDecoder;

class TheoraVideoClip {
public:
    TheoraVideoClip(const TheoraVideoClip &) = delete;
    TheoraVideoClip &operator=(const TheoraVideoClip &) = delete;
    ~TheoraVideoClip();  // through TheoraVideoManager::destroyVideoClip only

    const std::string &getName() const { return mName; }

    // Decoded picture size; the usable width of an alpha-packed clip is half of getWidth().
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    bool isAlphaPacked() const { return mAlphaPacked; }

    float getFPS() const { return static_cast<float>(mFps); }
    // Number of frames in the stream as its header or index tells (0 when unknown).
    int getNumFrames() const { return mNumFrames; }
    // Length in seconds: frame count / frame rate.
    float getDuration() const { return static_cast<float>(mDuration); }

    // The frame due at the timer's time when it is decoded already, else null. Never waits.
    TheoraVideoFrame *getNextFrame();
    // Removes the frame getNextFrame answered and counts it as displayed.
    void popFrame();

    // The end mark: set by the manager's update once the stream is decoded to its end, every
    // frame is gone from the queue and the time has reached the duration (never while the clip
    // restarts by itself). Seeks and restarts clear it.
    bool isDone() const;
    void clearEndMark();

    TheoraTimer *getTimer() { return &mTimer; }
    float getTimePosition() const;

    // Back to frame 0 at time 0 (the end mark is cleared, the paused state kept).
    void restart();
    // Moves to `frame`, clamped to 0 .. the frame count (the frame count means the end).
    void seekToFrame(int frame);

    // Factor on the elapsed time the manager's update gives the timer (1 = normal speed).
    void setPlaybackSpeed(float speed);

    // Looping: at the end the clip starts again from frame 0 instead of setting its end mark.
    void setAutoRestart(bool autoRestart);

    int getNumPrecachedFrames() const { return mNumPrecachedFrames; }
    int getNumReadyFrames() const;
    int getNumDisplayedFrames() const;
    int getNumDroppedFrames() const;

private:
    friend class TheoraVideoManager;
    friend class TheoraTimer;

    TheoraVideoClip(TheoraVideoManager &manager, std::unique_ptr<TheoraDataSource> source,
                    std::unique_ptr<TheoraClipDecoder> decoder, TheoraOutputMode mode, bool alphaPacked,
                    int numPrecachedFrames);

    // All *Locked members run with the manager's lock held.
    double frameTime(int frame) const { return frame / mFps; }
    void seekLocked(int frame, double time);
    void advanceLocked(double timeDelta);
    bool dropLateFramesLocked();  // true when a ready frame was dropped
    bool needsWorkLocked() const;
    // One worker step: decodes until one frame is queued, the stream ends or a seek intervenes.
    // Called with the lock held through `lock`, which it releases around the decoding.
    void decodeStep(std::unique_lock<std::mutex> &lock);
    std::unique_ptr<TheoraVideoFrame> takeSpareLocked();

    TheoraVideoManager &mManager;
    std::unique_ptr<TheoraDataSource> mSource;    // read by the decoder
    std::unique_ptr<TheoraClipDecoder> mDecoder;  // used by the worker that holds mBusy
    std::string mName;
    TheoraOutputMode mOutputMode;
    bool mAlphaPacked;
    int mWidth;
    int mHeight;
    int mUsableWidth;
    double mFps;
    int mNumFrames;
    double mDuration;
    int mNumPrecachedFrames;

    // Guarded by the manager's lock.
    TheoraTimer mTimer;
    double mSpeed = 1.0;
    bool mAutoRestart = false;
    bool mEnded = false;
    bool mDecoderAtEnd = false;
    int mPendingSeek = -1;     // frame the next worker step seeks to, -1 none
    uint64_t mGeneration = 0;  // changes with every seek; older decoder output is thrown away
    bool mBusy = false;        // a worker is decoding this clip
    std::deque<std::unique_ptr<TheoraVideoFrame>> mReady;
    std::vector<std::unique_ptr<TheoraVideoFrame>> mSpare;
    int mDisplayed = 0;
    int mDropped = 0;
};
