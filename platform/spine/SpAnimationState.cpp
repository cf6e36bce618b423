/*
 * Keeps the playing entry of each track, advances and blends the entries, and reports what
 * happened to a listener. update moves the clocks and drops finished entries; apply poses the
 * skeleton and then records lastTime, which sets the next event interval and lets a later update
 * see that the end was posed. Changes are only queued by notify, and the public calls run
 * sendNotices as their last step on the state, so a listener finds the tracks settled. A queued
 * notice shares ownership of its entry, which may have left its track by then.
 */
#include "platform/spine/SpAnimationState.h"

#include "platform/spine/SpSkeleton.h"

#include <cmath>
#include <limits>

void SpAnimationStateData::setMix(const SpAnimation *from, const SpAnimation *to, float duration) {
    if (!from || !to) return;
    // The key is ordered, so a mix from one animation to another says nothing about the way back.
    // Setting a pair again replaces its duration.
    mMixes[{from, to}] = duration;
}

bool SpAnimationStateData::setMixByName(std::string_view from, std::string_view to, float duration) {
    const SpAnimation *a = mData.findAnimation(from);
    const SpAnimation *b = mData.findAnimation(to);
    if (!a || !b) return false;
    setMix(a, b, duration);
    return true;
}

float SpAnimationStateData::getMix(const SpAnimation *from, const SpAnimation *to) const {
    auto it = mMixes.find({from, to});
    // A pair stored with 0 counts as found, so it turns mixing off even when defaultMix is above
    // 0.
    return it == mMixes.end() ? defaultMix : it->second;
}

SpAnimationState::SpAnimationState(const SpAnimationStateData &data)
    : mData(data), mAlive(std::make_shared<bool>(true)) {}

// sendNotices holds its own reference to this flag, so it can still read it after a listener has
// destroyed the state.
SpAnimationState::~SpAnimationState() { *mAlive = false; }

SpTrackEntry *SpAnimationState::setAnimation(int trackIndex, const SpAnimation *animation, bool loop) {
    if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks) return nullptr;
    auto entry = std::make_shared<SpTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    SpTrackEntry *result = entry.get();
    setCurrent(trackIndex, std::move(entry));
    sendNotices();
    // The pointer doesn't own the entry. A listener may already have replaced it during
    // sendNotices, so it is good only while a track, a mix or a waiting notice holds the entry.
    return result;
}

SpTrackEntry *SpAnimationState::setAnimationByName(int trackIndex, std::string_view name, bool loop) {
    return setAnimation(trackIndex, mData.skeletonData().findAnimation(name), loop);
}

SpTrackEntry *SpAnimationState::getCurrent(int trackIndex) const {
    if (trackIndex < 0 || trackIndex >= int(mTracks.size())) return nullptr;
    return mTracks[trackIndex].get();
}

void SpAnimationState::setCurrent(int trackIndex, std::shared_ptr<SpTrackEntry> entry) {
    if (trackIndex >= int(mTracks.size())) mTracks.resize(trackIndex + 1);
    std::shared_ptr<SpTrackEntry> current = std::move(mTracks[trackIndex]);
    if (current) {
        // Taking the older entry out first keeps the chain at one level: whichever entry ends up
        // underneath has no previous of its own.
        std::shared_ptr<SpTrackEntry> older = std::move(current->previous);
        notify(trackIndex, current, SpEventType::End);
        entry->mixDuration = mData.getMix(current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // The entry with the greater weight stays underneath, which keeps the jump small. At
            // 0.1 s of a 0.4 s mix the current weight is 0.25, so the older entry stays; at 0.3 s
            // it is 0.75, so the current one does.
            bool currentBarelyIn = older && current->mixDuration > 0 && current->mixTime / current->mixDuration < 0.5f;
            entry->previous = currentBarelyIn ? std::move(older) : std::move(current);
        } else {
            entry->mixDuration = 0;  // also a negative or NaN duration
        }
    }
    // notify takes its own reference here, so this must come before the move below empties entry.
    notify(trackIndex, entry, SpEventType::Start);
    mTracks[trackIndex] = std::move(entry);
}

void SpAnimationState::clearTrack(int trackIndex) {
    if (trackIndex < 0 || trackIndex >= int(mTracks.size()) || !mTracks[trackIndex]) return;
    notify(trackIndex, std::move(mTracks[trackIndex]), SpEventType::End);
    sendNotices();
}

void SpAnimationState::clearTracks() {
    for (int i = 0; i < int(mTracks.size()); ++i) {
        if (!mTracks[i]) continue;
        // All the Ends are queued before any is sent, so an animation that a listener starts in
        // reply isn't cleared by this loop.
        notify(i, std::move(mTracks[i]), SpEventType::End);
    }
    sendNotices();
}

void SpAnimationState::update(float delta) {
    delta *= timeScale;
    for (int i = 0; i < int(mTracks.size()); ++i) {
        SpTrackEntry *current = mTracks[i].get();
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (current->previous) {
            current->previous->time += delta * current->previous->timeScale;
            // Mixing follows the state's time scale but not the entry's: with scales 2 and 0.5, a
            // delta of 0.1 adds 0.1 to time and 0.2 to mixTime.
            current->mixTime += delta;
        }
        // Tests lastTime rather than time, so an entry that has just run past its end still gets
        // an apply to pose its last moment and report Complete.
        if (!current->loop && current->lastTime >= current->endTime) {
            notify(i, std::move(mTracks[i]), SpEventType::End);
        }
    }
    sendNotices();
}

void SpAnimationState::apply(SpSkeleton &skeleton) {
    std::vector<SpEvent> events;
    for (int i = 0; i < int(mTracks.size()); ++i) {
        std::shared_ptr<SpTrackEntry> entry = mTracks[i];
        SpTrackEntry *current = entry.get();
        if (!current) continue;
        events.clear();
        float time = current->time, lastTime = current->lastTime, endTime = current->endTime;
        bool loop = current->loop;
        if (!loop) {
            // With both times held at the end, applying again gives an empty event interval, so a
            // key at the end doesn't fire twice.
            time = std::min(time, endTime);
            lastTime = std::min(lastTime, endTime);
        }
        float alpha = 1;
        if (SpTrackEntry *previous = current->previous.get()) {
            float previousTime = previous->time;
            if (!previous->loop) previousTime = std::min(previousTime, previous->endTime);
            // The old entry goes first at full weight, since the new one blends from the pose it
            // leaves. Passing null keeps its events silent.
            previous->animation->apply(skeleton, previousTime, previousTime, previous->loop, nullptr);
            alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration : 1.0f;
            // Written so that NaN also ends the mix. The old entry is released here and no longer
            // applied from the next call on.
            if (!(alpha < 1)) {
                alpha = 1;
                current->previous.reset();
            }
        }
        current->animation->apply(skeleton, lastTime, time, loop, &events, alpha);
        for (const SpEvent &event : events) notify(i, entry, SpEventType::Event, &event);

        bool complete;
        if (loop) {
            // With an endTime of 2, going from 1.8 to 2.3 compares 1.8 with 0.3 and so finds the
            // wrap. The initial -1 never counts as one.
            complete = endTime > 0 && std::fmod(lastTime, endTime) > std::fmod(time, endTime);
        } else {
            // An animation of zero length completes on its first apply, as lastTime is still -1.
            complete = lastTime < endTime && time >= endTime;
        }
        if (complete) {
            float loops = endTime > 0 ? current->time / endTime : 1.0f;
            // Converting a float too large for int is undefined, so the range is checked first. A
            // time of 4.3 with an endTime of 2 gives 2 loops.
            int count = loops < float(std::numeric_limits<int>::max()) ? int(loops) : std::numeric_limits<int>::max();
            notify(i, entry, SpEventType::Complete, nullptr, std::max(count, 1));
        }
        // Stores the time without the clamp, so a non-looping entry that passed its end meets the
        // test in update.
        current->lastTime = current->time;
    }
    sendNotices();
}

void SpAnimationState::notify(int track, std::shared_ptr<SpTrackEntry> entry, SpEventType type, const SpEvent *event,
                              int loopCount) {
    Notice notice{track, std::move(entry), type, {}, loopCount};
    // Copies the event, as apply clears its vector for the next track before the notices are sent.
    if (event) notice.event = *event;
    mNotices.push_back(std::move(notice));
}

void SpAnimationState::sendNotices() {
    if (mSending) return;  // a listener called back in: the outer loop sends these too
    mSending = true;
    std::shared_ptr<bool> alive = mAlive;
    while (!mNotices.empty()) {
        // Taken off the queue before the call, because the listener may add notices or destroy the
        // queue along with the state.
        Notice notice = std::move(mNotices.front());
        mNotices.pop_front();
        if (!mListener) continue;
        SpAnimationStateListener listener = mListener;  // the listener may replace itself
        listener(*this, notice.track, *notice.entry, notice.type,
                 notice.type == SpEventType::Event ? &notice.event : nullptr, notice.loopCount);
        // From here the members may be gone, so this leaves without touching mSending or the
        // queue.
        if (!*alive) return;
    }
    mSending = false;
}
