/*
 * Decodes ahead on worker threads for a shared list of clips, while one controlling thread
 * creates, advances and destroys them. A new clip joins the list under the manager's lock; workers
 * sleep until a clip needs work, then decode one step at a time. An update moves the timers on and
 * wakes the workers if that leaves work. Destroying a clip or the manager first waits for the
 * decoding in progress.
 */
#include "platform/video/TheoraVideoManager.h"

#include "platform/video/TheoraClipDecoder.h"

#include <algorithm>

namespace {

// Alpha-packed movies are named "<stem>_a.<extension>".
bool isAlphaPackedName(const std::string &name) {
    // The folder is cut off first so that a dot in it is not taken for the extension:
    // "fx.v2/intro_a.ogv" gives "intro_a.ogv", then the stem "intro_a", which matches.
    size_t slash = name.find_last_of("/\\");
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    return stem.size() >= 2 && stem.compare(stem.size() - 2, 2, "_a") == 0;
}

}  // namespace

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads) {
    const int count = std::max(1, numWorkerThreads);
    mWorkers.reserve(count);
    for (int i = 0; i < count; ++i) mWorkers.emplace_back([this] { workerLoop(); });
}

TheoraVideoManager::~TheoraVideoManager() {
    {
        // Set under the lock: a worker that had just tested the flag but was not yet asleep could
        // otherwise miss the notification, and join would wait for ever.
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWorkAvailable.notify_all();
    for (std::thread &worker : mWorkers) worker.join();
    mClips.clear();
}

void TheoraVideoManager::log(const std::string &line) const {
    if (mLog) mLog(line);
}

TheoraVideoClip *TheoraVideoManager::createVideoClip(std::unique_ptr<TheoraDataSource> source,
                                                     TheoraOutputMode outputMode, int numPrecachedFrames) {
    if (!source) return nullptr;
    const std::string name = source->name();
    log("Creating video from data source: " + name);
    if (outputMode != TheoraOutputMode::RGB && outputMode != TheoraOutputMode::RGBA) {
        log("Video '" + name + "' not played: unknown output mode");
        return nullptr;
    }
    const bool alphaPacked = isAlphaPackedName(name);
    std::string error;
    // Opened without the lock, so workers can go on with other clips. The source object keeps its
    // address when its owning pointer moves into the clip below.
    std::unique_ptr<TheoraClipDecoder> decoder = TheoraClipDecoder::open(*source, outputMode, alphaPacked, error);
    if (!decoder) {
        log("Video '" + name + "' not played: " + error);
        return nullptr;
    }
    const int precached = numPrecachedFrames > 0 ? numPrecachedFrames : mDefaultPrecached;
    std::unique_ptr<TheoraVideoClip> clip(
        new TheoraVideoClip(*this, std::move(source), std::move(decoder), outputMode, alphaPacked, precached));
    TheoraVideoClip *result = clip.get();
    {
        std::lock_guard lock(mMutex);
        mClips.push_back(std::move(clip));
    }
    mWorkAvailable.notify_one();
    return result;
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip *clip) {
    if (!clip) return;
    // Declared outside the locked block, so the clip outlives the wait and is destroyed after the
    // lock is released.
    std::unique_ptr<TheoraVideoClip> doomed;
    {
        std::unique_lock lock(mMutex);
        auto it = std::find_if(mClips.begin(), mClips.end(), [clip](const auto &c) { return c.get() == clip; });
        if (it == mClips.end()) return;
        doomed = std::move(*it);
        mClips.erase(it);
        // Out of the list no worker picks it again; wait for the one decoding it, if any.
        mClipIdle.wait(lock, [clip] { return !clip->mBusy; });
    }
}

void TheoraVideoManager::update(float timeDelta) {
    bool work = false;
    {
        std::lock_guard lock(mMutex);
        for (auto &clip : mClips) {
            clip->advanceLocked(timeDelta);
            work = work || clip->needsWorkLocked();
        }
    }
    if (work) mWorkAvailable.notify_all();
}

void TheoraVideoManager::setDefaultNumPrecachedFrames(int count) { mDefaultPrecached = std::max(1, count); }

int TheoraVideoManager::getNumClips() const {
    std::lock_guard lock(mMutex);
    return static_cast<int>(mClips.size());
}

TheoraVideoClip *TheoraVideoManager::pickClipLocked() {
    // The clip with the fewest frames in hand (relative to what it keeps) goes first.
    TheoraVideoClip *best = nullptr;
    double bestFill = 2.0;
    for (auto &clip : mClips) {
        if (!clip->needsWorkLocked()) continue;
        // A pending seek counts as -1 and goes before any queue. Otherwise 1 of 4 frames (0.25)
        // beats 3 of 8 (0.375); on equal fills the earlier clip stays chosen.
        double fill =
            clip->mPendingSeek >= 0 ? -1.0 : static_cast<double>(clip->mReady.size()) / clip->mNumPrecachedFrames;
        if (fill < bestFill) {
            bestFill = fill;
            best = clip.get();
        }
    }
    return best;
}

void TheoraVideoManager::workerLoop() {
    std::unique_lock lock(mMutex);
    for (;;) {
        TheoraVideoClip *clip = nullptr;
        // The test picks the clip under the lock, and mBusy is set before the lock is let go, so
        // destroyVideoClip cannot free it in between. The test also runs before sleeping, so
        // remaining work needs no new notification.
        mWorkAvailable.wait(lock, [&] { return mStopping || (clip = pickClipLocked()) != nullptr; });
        if (mStopping) return;
        clip->mBusy = true;
        clip->decodeStep(lock);
        clip->mBusy = false;
        mClipIdle.notify_all();
    }
}
