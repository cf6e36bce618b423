/*
 * Controls a clip's playback clock under the manager's mutex, so a seek changes the clock and the
 * clip's decoding position in one step.
 */
#include "platform/video/TheoraTimer.h"

#include "platform/video/TheoraVideoClip.h"
#include "platform/video/TheoraVideoManager.h"

#include <algorithm>
#include <cmath>

void TheoraTimer::pause() {
    std::lock_guard lock(mClip.mManager.mMutex);
    mPaused = true;
}

void TheoraTimer::play() {
    std::lock_guard lock(mClip.mManager.mMutex);
    mPaused = false;
}

bool TheoraTimer::isPaused() const {
    std::lock_guard lock(mClip.mManager.mMutex);
    return mPaused;
}

float TheoraTimer::getTime() const {
    std::lock_guard lock(mClip.mManager.mMutex);
    return static_cast<float>(mTime);
}

void TheoraTimer::seek(float time) {
    std::lock_guard lock(mClip.mManager.mMutex);
    // NaN, infinite and negative times all become 0.
    double t = std::isfinite(time) ? std::max(0.0, static_cast<double>(time)) : 0.0;
    if (mClip.mNumFrames > 0) t = std::min(t, mClip.mDuration);
    // A small tolerance keeps frame n's own start time from landing in frame n - 1.
    int frame = static_cast<int>(std::floor(t * mClip.mFps + 1e-6));
    // The clock keeps the exact time: at 25 fps, 1.5 s decodes from frame 37 while the clock reads
    // 1.5.
    mClip.seekLocked(frame, t);
}
