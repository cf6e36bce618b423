#pragma once
// Plays animations on a skeleton: tracks (each plays one track entry), mixing from the entry a new
// one replaced, a time scale, and a listener told of starts, ends, loop completions and events.
//
// Each tick: update(delta) advances the entries' times, apply(skeleton) poses the skeleton. Tracks
// are applied in index order, so a higher track poses over a lower one.
//
// Mixing: when setAnimation replaces an entry and the state data has a mix duration above 0 for the
// pair (from the old animation to the new one, else the default mix), the old entry keeps playing
// underneath and the new one is blended over it, its weight growing linearly from 0 to 1 over the mix
// duration; the old entry's events are not fired. Replacing an entry that is itself still mixing in
// (less than half way) keeps the older entry underneath instead.
//
// Listener notices, in the order they are sent for one track:
//   Start     - setAnimation made the entry current (after the End of the entry it replaced).
//   Event     - apply passed an event key of the current entry (after its last time, up to and
//               including its time; a looping entry that wrapped fires to the end, then from the start).
//   Complete  - apply, after that apply's events: a looping entry wrapped past its end, or a non-looping
//               entry reached its end; loopCount = whole times the entry has played (time / duration).
//   End       - the entry stops being current: (1) setAnimation replaced it (End comes before the new
//               entry's Start), (2) clearTrack or clearTracks removed it, or (3) it does not loop and
//               had reached its end in an earlier apply: the next update clears the track, so End comes
//               one update after Complete. Destroying the state sends nothing.
// Notices are sent after the call that caused them has finished its work (setAnimation, clearTrack,
// update, apply), so a listener may call back into the state, even set a new animation; the notices
// that causes follow those already waiting. A listener may also destroy the state: no further notices
// are sent then.
//
// Ownership: the state data observes the skeleton data's animations; the state observes its state
// data and owns its track entries. Both must be outlived by the skeleton data. Threads: one thread at
// a time.

#include "platform/spine/SpSkeletonData.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class SpAnimationStateData {
public:
    explicit SpAnimationStateData(const SpSkeletonData &data) : mData(data) {}

    const SpSkeletonData &skeletonData() const { return mData; }
    void setMix(const SpAnimation *from, const SpAnimation *to, float duration);
    // False when either name is missing.
    bool setMixByName(std::string_view from, std::string_view to, float duration);
    // The pair's duration, else defaultMix.
    float getMix(const SpAnimation *from, const SpAnimation *to) const;

    float defaultMix = 0;

private:
    const SpSkeletonData &mData;
    std::map<std::pair<const SpAnimation *, const SpAnimation *>, float> mMixes;
};

struct SpTrackEntry {
    const SpAnimation *animation = nullptr;
    bool loop = false;
    float time = 0;       // seconds played (scaled)
    float lastTime = -1;  // time at the last apply; -1 before the first
    float endTime = 0;    // the animation's duration
    float timeScale = 1;
    float mixTime = 0;                       // seconds of mixing done
    float mixDuration = 0;                   // 0: no mix
    std::shared_ptr<SpTrackEntry> previous;  // entry being mixed from, if any
};

enum class SpEventType { Start, End, Complete, Event };

class SpAnimationState;
// entry: the entry the notice is about (kept alive for the call, also after it left its track).
// event: only for SpEventType::Event. loopCount: only for Complete.
using SpAnimationStateListener = std::function<void(SpAnimationState &state, int trackIndex, const SpTrackEntry &entry,
                                                    SpEventType type, const SpEvent *event, int loopCount)>;

class SpAnimationState {
public:
    // Tracks beyond this are refused.
    static constexpr int kMaxTracks = 16;

    explicit SpAnimationState(const SpAnimationStateData &data);
    ~SpAnimationState();
    SpAnimationState(const SpAnimationState &) = delete;
    SpAnimationState &operator=(const SpAnimationState &) = delete;

    const SpAnimationStateData &data() const { return mData; }

    // Makes a new entry current on the track (see the header comment for mixing and notices).
    // Null for a track index outside [0, kMaxTracks) or a null animation.
    SpTrackEntry *setAnimation(int trackIndex, const SpAnimation *animation, bool loop);
    // Null also when the skeleton data has no animation of that name.
    SpTrackEntry *setAnimationByName(int trackIndex, std::string_view name, bool loop);
    SpTrackEntry *getCurrent(int trackIndex) const;
    int trackCount() const { return int(mTracks.size()); }
    void clearTrack(int trackIndex);
    void clearTracks();

    void update(float delta);
    void apply(SpSkeleton &skeleton);

    void setListener(SpAnimationStateListener listener) { mListener = std::move(listener); }

    float timeScale = 1;

private:
    struct Notice {
        int track;
        std::shared_ptr<SpTrackEntry> entry;
        SpEventType type;
        SpEvent event;
        int loopCount;
    };
    void setCurrent(int trackIndex, std::shared_ptr<SpTrackEntry> entry);
    void notify(int track, std::shared_ptr<SpTrackEntry> entry, SpEventType type, const SpEvent *event = nullptr,
                int loopCount = 0);
    void sendNotices();

    const SpAnimationStateData &mData;
    std::vector<std::shared_ptr<SpTrackEntry>> mTracks;
    SpAnimationStateListener mListener;
    std::deque<Notice> mNotices;
    bool mSending = false;
    std::shared_ptr<bool> mAlive;  // false once destroyed; watched while a listener runs
};
