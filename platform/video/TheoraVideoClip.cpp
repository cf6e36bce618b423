/*
 * Holds a clip's queue of decoded frames between the worker that fills it and the player that
 * shows it. decodeStep decodes and converts outside the manager's mutex and appends to mReady;
 * getNextFrame and popFrame consume from its front, and used buffers return through mSpare.
 * advanceLocked moves the clock, drops late frames and handles the end. A seek raises mGeneration,
 * by which a worker recognises that its result is stale. Methods ending in Locked expect the mutex
 * to be held.
 */
#include "platform/video/TheoraVideoClip.h"

#include "platform/video/TheoraClipDecoder.h"
#include "platform/video/TheoraVideoManager.h"

#include <algorithm>
#include <cmath>

// At least one frame is precached; with 0, needsWorkLocked would ask for work only after a seek.
// The duration is 0 when the frame count is unknown.
TheoraVideoClip::TheoraVideoClip(TheoraVideoManager &manager, std::unique_ptr<TheoraDataSource> source,
                                 std::unique_ptr<TheoraClipDecoder> decoder, TheoraOutputMode mode, bool alphaPacked,
                                 int numPrecachedFrames)
    : mManager(manager), mSource(std::move(source)), mDecoder(std::move(decoder)), mName(mSource->name()),
      mOutputMode(mode), mAlphaPacked(alphaPacked), mWidth(mDecoder->width()), mHeight(mDecoder->height()),
      mUsableWidth(alphaPacked ? mWidth / 2 : mWidth), mFps(mDecoder->fps()), mNumFrames(mDecoder->numFrames()),
      mDuration(mNumFrames / mFps), mNumPrecachedFrames(std::max(1, numPrecachedFrames)), mTimer(*this) {}

// The decoder reads through the source, so it goes first.
TheoraVideoClip::~TheoraVideoClip() { mDecoder.reset(); }

// The frame stays owned by the queue: the pointer is for use until popFrame, a seek or a late drop
// recycles its buffer. Null means nothing is due yet or nothing is decoded.
TheoraVideoFrame *TheoraVideoClip::getNextFrame() {
    std::lock_guard lock(mManager.mMutex);
    // A worker may finish a frame that became late while it was converting.
    if (dropLateFramesLocked()) mManager.mWorkAvailable.notify_one();
    if (mReady.empty()) return nullptr;
    TheoraVideoFrame *frame = mReady.front().get();
    // A small tolerance keeps float time steps that sum to a frame's start from missing it.
    return frameTime(frame->getFrameNumber()) <= mTimer.mTime + 1e-6 ? frame : nullptr;
}

void TheoraVideoClip::popFrame() {
    {
        std::lock_guard lock(mManager.mMutex);
        if (mReady.empty()) return;
        mSpare.push_back(std::move(mReady.front()));
        mReady.pop_front();
        ++mDisplayed;
    }
    // The freed place in the queue gives a worker something to do; it is woken after the lock is
    // released so that it need not wait for it.
    mManager.mWorkAvailable.notify_one();
}

bool TheoraVideoClip::isDone() const {
    std::lock_guard lock(mManager.mMutex);
    return mEnded;
}

void TheoraVideoClip::clearEndMark() {
    std::lock_guard lock(mManager.mMutex);
    mEnded = false;
}

float TheoraVideoClip::getTimePosition() const {
    std::lock_guard lock(mManager.mMutex);
    return static_cast<float>(mTimer.mTime);
}

void TheoraVideoClip::restart() {
    std::lock_guard lock(mManager.mMutex);
    seekLocked(0, 0.0);
}

void TheoraVideoClip::seekToFrame(int frame) {
    std::lock_guard lock(mManager.mMutex);
    frame = std::max(frame, 0);
    // The count itself is allowed, one past the last frame, which places the clip at its end.
    if (mNumFrames > 0) frame = std::min(frame, mNumFrames);
    seekLocked(frame, frameTime(frame));
}

void TheoraVideoClip::setPlaybackSpeed(float speed) {
    std::lock_guard lock(mManager.mMutex);
    // A negative speed is kept and runs the clock backwards, down to 0 at the lowest.
    mSpeed = std::isfinite(speed) ? speed : 1.0;
}

void TheoraVideoClip::setAutoRestart(bool autoRestart) {
    std::lock_guard lock(mManager.mMutex);
    mAutoRestart = autoRestart;
}

int TheoraVideoClip::getNumReadyFrames() const {
    std::lock_guard lock(mManager.mMutex);
    return static_cast<int>(mReady.size());
}

int TheoraVideoClip::getNumDisplayedFrames() const {
    std::lock_guard lock(mManager.mMutex);
    return mDisplayed;
}

int TheoraVideoClip::getNumDroppedFrames() const {
    std::lock_guard lock(mManager.mMutex);
    return mDropped;
}

void TheoraVideoClip::seekLocked(int frame, double time) {
    mTimer.mTime = time;
    mEnded = false;
    mDecoderAtEnd = false;
    // Only recorded here: the decoder may be in use by a worker, so the next decodeStep carries
    // out the seek.
    mPendingSeek = frame;
    ++mGeneration;  // whatever a worker is decoding now belongs to the old position
    for (auto &f : mReady) mSpare.push_back(std::move(f));
    mReady.clear();
    mManager.mWorkAvailable.notify_all();
}

void TheoraVideoClip::advanceLocked(double timeDelta) {
    if (!mTimer.mPaused) mTimer.mTime = std::max(0.0, mTimer.mTime + timeDelta * mSpeed);
    const double now = mTimer.mTime;

    if (mAutoRestart && mNumFrames > 0 && now >= mDuration) {
        // The overshoot carries into the next round: with a duration of 10 s, a clock at 10.04
        // restarts at 0.04, so loops do not drift.
        seekLocked(0, std::fmod(now, mDuration));
        return;
    }
    dropLateFramesLocked();
    // The end needs all four: nothing left to decode, nothing waiting, no seek pending and the
    // clock at the duration. Clips of unknown length have duration 0, so they end, or restart,
    // once the decoder has run out and the queue is empty.
    if (mDecoderAtEnd && mReady.empty() && mPendingSeek < 0 && now + 1e-6 >= mDuration) {
        if (mAutoRestart) seekLocked(0, 0.0);
        else mEnded = true;
    }
}

bool TheoraVideoClip::dropLateFramesLocked() {
    // A frame whose successor is due is never shown; dropping it lets the decoder go on.
    bool dropped = false;
    while (!mReady.empty() && frameTime(mReady.front()->getFrameNumber() + 1) <= mTimer.mTime + 1e-6) {
        mSpare.push_back(std::move(mReady.front()));
        mReady.pop_front();
        ++mDropped;
        dropped = true;
    }
    return dropped;
}

// A pending seek needs work even when the queue is full or the decoder has ended. mBusy keeps a
// second worker away from the decoder.
bool TheoraVideoClip::needsWorkLocked() const {
    if (mBusy) return false;
    if (mPendingSeek >= 0) return true;
    return !mDecoderAtEnd && static_cast<int>(mReady.size()) < mNumPrecachedFrames;
}

std::unique_ptr<TheoraVideoFrame> TheoraVideoClip::takeSpareLocked() {
    if (mSpare.empty())
        return std::make_unique<TheoraVideoFrame>(mUsableWidth, mHeight, mOutputMode == TheoraOutputMode::RGBA ? 4 : 3);
    std::unique_ptr<TheoraVideoFrame> frame = std::move(mSpare.back());
    mSpare.pop_back();
    return frame;
}

// Entered and left with the lock held, whichever way the loop ends. Adds at most one frame to the
// queue.
void TheoraVideoClip::decodeStep(std::unique_lock<std::mutex> &lock) {
    // The generation and the seek are taken together under the lock, so a seek arriving later is
    // seen as a mismatch and stays pending for the next step.
    const uint64_t generation = mGeneration;
    const int seekTo = mPendingSeek;
    mPendingSeek = -1;
    std::unique_ptr<TheoraVideoFrame> frame = takeSpareLocked();
    lock.unlock();

    if (seekTo >= 0) mDecoder->seekToFrame(seekTo);
    for (;;) {
        int number = 0;
        const bool decoded = mDecoder->decodeNext(number);
        lock.lock();
        // A seek came in while decoding; even an end of stream found at the old position must not
        // be recorded.
        if (generation != mGeneration) break;
        if (!decoded) {
            mDecoderAtEnd = true;
            break;
        }
        // Late frames (their successor is due already) are skipped without converting them.
        if (frameTime(number + 1) <= mTimer.mTime + 1e-6) {
            ++mDropped;
            lock.unlock();
            continue;
        }
        lock.unlock();
        // Converting runs unlocked so that the player is not held up; the buffer belongs to this
        // call alone until it is queued.
        mDecoder->convert(frame->getBuffer());
        frame->setFrameNumber(number);
        lock.lock();
        // Checked again because a seek may have come in during the conversion.
        if (generation == mGeneration) {
            mReady.push_back(std::move(frame));
            return;
        }
        break;
    }
    // Reached after a seek or at the end of the stream: the unused buffer goes back to the pool.
    mSpare.push_back(std::move(frame));
}
