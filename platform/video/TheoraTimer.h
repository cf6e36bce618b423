#pragma once
// The playback clock of one clip. The manager's update advances it by the elapsed time times the
// clip's playback speed while it is not paused; frames become due when the clock reaches them.
// A clip starts with its clock running at time 0.

class TheoraVideoClip;

class TheoraTimer {
public:
    explicit TheoraTimer(TheoraVideoClip &clip) : mClip(clip) {}
    TheoraTimer(const TheoraTimer &) = delete;
    TheoraTimer &operator=(const TheoraTimer &) = delete;

    void pause();
    void play();
    bool isPaused() const;

    // Moves the clock to `time` seconds and the clip's decoding with it (the ready frames are
    // dropped; the frame due at that time is decoded next). The paused state is kept.
    void seek(float time);

    float getTime() const;

private:
    friend class TheoraVideoClip;
    friend class TheoraVideoManager;

    TheoraVideoClip &mClip;
    // Guarded by the manager's lock.
    double mTime = 0.0;
    bool mPaused = false;
};
