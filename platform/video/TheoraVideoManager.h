#pragma once
// Owns the video clips and the worker threads that decode them ahead into each clip's frame queue.
// The engine makes one manager at start-up, advances it once per logic tick with update(), and
// makes and destroys clips through it. All calls come from one controlling thread.

#include "platform/video/TheoraDataSource.h"
#include "platform/video/TheoraVideoClip.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TheoraVideoManager {
public:
    using LogFunction = std::function<void(const std::string &)>;

    explicit TheoraVideoManager(int numWorkerThreads = 1);
    ~TheoraVideoManager();  // stops the workers and destroys the remaining clips
    TheoraVideoManager(const TheoraVideoManager &) = delete;
    TheoraVideoManager &operator=(const TheoraVideoManager &) = delete;

    // Opens a clip on `source`. The clip owns the source from then on; when the file cannot be
    // played (not a movie, damaged headers, no video stream, no decoder, usable width or height
    // below 1) the answer is null, the reason goes to the log and the source is destroyed.
    // `numPrecachedFrames` 0 takes the manager's default.
    TheoraVideoClip *createVideoClip(std::unique_ptr<TheoraDataSource> source,
                                     TheoraOutputMode outputMode = TheoraOutputMode::RGB, int numPrecachedFrames = 0);
    // Waits for a worker busy with the clip, then destroys the clip and its data source.
    // Null and clips of other managers are ignored.
    void destroyVideoClip(TheoraVideoClip *clip);

    // Advances every clip's timer by timeDelta seconds (times its speed, unless paused), drops the
    // frames whose time has passed, restarts looping clips and sets end marks.
    void update(float timeDelta);

    // Frames each new clip decodes ahead (at least 1).
    void setDefaultNumPrecachedFrames(int count);
    int getDefaultNumPrecachedFrames() const { return mDefaultPrecached; }

    int getNumClips() const;

    // Receives the manager's log lines (default: none). Called on the controlling thread only.
    void setLogFunction(LogFunction log) { mLog = std::move(log); }

private:
    friend class TheoraVideoClip;
    friend class TheoraTimer;

    void log(const std::string &line) const;
    void workerLoop();
    TheoraVideoClip *pickClipLocked();

    mutable std::mutex mMutex;               // guards every clip's queue, timer and flags
    std::condition_variable mWorkAvailable;  // a clip may need decoding, or stop
    std::condition_variable mClipIdle;       // a worker let go of a clip
    std::vector<std::unique_ptr<TheoraVideoClip>> mClips;
    std::vector<std::thread> mWorkers;
    bool mStopping = false;
    int mDefaultPrecached = 4;
    LogFunction mLog;
};
