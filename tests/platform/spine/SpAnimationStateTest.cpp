// The animation state: tracks, mixing, time scale and the order of listener notices.
#include "SpineTestSkeleton.h"

#include <sstream>

namespace {

// Plays animations on a TestRig in fixed steps and compares the listener's notices, the entry on a
// track and the arm's rotation with worked-out values. A Recorder turns notices into text, so a
// whole run can be compared as one list, order included. It has to be attached before the first
// animation is set, because Start is sent from inside setAnimationByName. Each rig.tick then moves
// the state on and poses the skeleton, and the later notices come from there. Tests with several
// cases build a new rig for each one, so no mix setting or track carries over.
constexpr float kEps = 1e-4f;

// Records every notice as text: "start wave", "event step 0.5", "complete wave 2", "end wave".
struct Recorder {
    std::vector<std::string> log;
    void attach(SpAnimationState &state) {
        // The lambda keeps a pointer to this recorder, so the recorder must stay in place for as
        // long as the state can send notices.
        state.setListener([this](SpAnimationState &, int track, const SpTrackEntry &entry, SpEventType type,
                                 const SpEvent *event, int loopCount) {
            std::ostringstream line;
            // Track 0 is left unmarked to keep the usual lists short; "blink" on track 1 reads
            // "track 1 start blink".
            if (track != 0) line << "track " << track << " ";
            switch (type) {
                case SpEventType::Start: line << "start " << entry.animation->name; break;
                case SpEventType::End: line << "end " << entry.animation->name; break;
                case SpEventType::Complete: line << "complete " << entry.animation->name << " " << loopCount; break;
                case SpEventType::Event:
                    // The values are read from the fired event and only the name from its data, so
                    // a key's own value shows: 2 in place of the default 0.5.
                    line << "event " << event->data->name << " " << event->floatValue << " " << event->intValue << " "
                         << event->stringValue;
                    break;
            }
            log.push_back(line.str());
        });
    }
};

TEST(SpAnimationState, NoticesOfAnAnimationPlayedOnce) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    Recorder recorder;
    recorder.attach(*rig.state);
    ASSERT_TRUE(rig.state->setAnimationByName(0, "wave", false));
    EXPECT_EQ(recorder.log, std::vector<std::string>{"start wave"});
    std::vector<std::vector<std::string>> perTick;
    // The ticks end at 0.25, 0.5, 0.75, 1, 1.25 and 1.5. "wave" lasts one second, so its key at
    // 0.5 falls in the second tick, and its last key and the completion in the fourth.
    for (int tick = 0; tick < 6; ++tick) {
        // Clearing before each tick leaves only that tick's notices, so the comparison pins down
        // when a notice is sent as well as the order.
        recorder.log.clear();
        rig.tick(0.25f);
        perTick.push_back(recorder.log);
    }
    const std::vector<std::vector<std::string>> expected = {
        {},
        {"event step 0.5 1 hi"},
        {},
        // The key's own float value replaces the event's default.
        {"event step 2 1 hi", "complete wave 1"},
        // Ended one update after it completed; the pose stays where the animation left it.
        {"end wave"},
        {},
    };
    EXPECT_EQ(perTick, expected);
    EXPECT_EQ(rig.state->getCurrent(0), nullptr);
    // The setup rotation of 90 plus the 90 that "wave" adds by its end.
    EXPECT_NEAR(rig.bone("arm").rotation, 180, kEps);
}

TEST(SpAnimationState, LoopsCompleteWithTheirCount) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    Recorder recorder;
    recorder.attach(*rig.state);
    rig.state->setAnimationByName(0, "wave", true);
    // Ten ticks reach 2.5 seconds: two whole loops and half of a third, which gets as far as the
    // key at 0.5 but not to a third completion.
    for (int tick = 0; tick < 10; ++tick) rig.tick(0.25f);
    const std::vector<std::string> expected = {
        "start wave",          "event step 0.5 1 hi", "event step 2 1 hi", "complete wave 1",
        "event step 0.5 1 hi", "event step 2 1 hi",   "complete wave 2",   "event step 0.5 1 hi",
    };
    EXPECT_EQ(recorder.log, expected);
    ASSERT_TRUE(rig.state->getCurrent(0));
    // The entry's time runs on across loops; it is not wrapped back to 0.5.
    EXPECT_NEAR(rig.state->getCurrent(0)->time, 2.5f, kEps);
}

// A looping animation shorter than a second with an event on its first key.
TEST(SpAnimationState, AnEventAtTimeZeroFiresOnTheFirstApplyAndOnEachLoop) {
    std::string json = kTestSkeleton;
    const std::string anchor = "\"animations\": {";
    // The new animation goes in right after the opening brace. Its trailing comma joins it to the
    // animations already there.
    json.insert(json.find(anchor) + anchor.size(),
                R"("tap": {"events": [{"time": 0, "name": "step"}],
                           "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}}},)");
    TestRig rig(json);
    ASSERT_TRUE(rig.ok());
    Recorder recorder;
    recorder.attach(*rig.state);
    rig.state->setAnimationByName(0, "tap", true);
    // The times are 0.2, 0.4 and 0.6 in a loop of 0.5 seconds. The key at 0 fires at the start and
    // again when the third tick wraps, and that second event is logged ahead of the completion.
    for (int tick = 0; tick < 3; ++tick) rig.tick(0.2f);
    const std::vector<std::string> expected = {"start tap", "event step 0.5 1 hi", "event step 0.5 1 hi",
                                               "complete tap 1"};
    EXPECT_EQ(recorder.log, expected);
}

TEST(SpAnimationState, ReplacingAndClearingEndTheEntry) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    Recorder recorder;
    recorder.attach(*rig.state);
    rig.state->setAnimationByName(0, "wave", true);
    rig.tick(0.25f);
    // With no mix set, the replaced entry still gets its End, and gets it before the Start of the
    // new one.
    rig.state->setAnimationByName(0, "hold", true);
    rig.state->setAnimationByName(1, "blink", false);
    rig.state->clearTrack(0);
    rig.state->clearTrack(0);  // already empty: nothing more
    rig.state->setAnimationByName(0, "rest", true);
    // Both tracks are in use here, and they are ended in track order: "rest" on 0, then "blink" on
    // 1.
    rig.state->clearTracks();
    const std::vector<std::string> expected = {
        "start wave", "end wave",   "start hold", "track 1 start blink",
        "end hold",   "start rest", "end rest",   "track 1 end blink",
    };
    EXPECT_EQ(recorder.log, expected);
    EXPECT_EQ(rig.state->setAnimationByName(0, "none", true), nullptr);
    EXPECT_EQ(rig.state->setAnimation(-1, rig.data->animations[0].get(), true), nullptr);
    // Tracks count from 0, so kMaxTracks is the first index past the end and is refused just like
    // -1.
    EXPECT_EQ(rig.state->setAnimation(SpAnimationState::kMaxTracks, rig.data->animations[0].get(), true), nullptr);
}

TEST(SpAnimationState, TimeScales) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    // The pointer can be kept over the ticks because "wave" stays the current entry: it only gets
    // to 0.375 of its one second.
    SpTrackEntry *entry = rig.state->setAnimationByName(0, "wave", false);
    rig.state->timeScale = 2;
    rig.tick(0.125f);
    EXPECT_NEAR(entry->time, 0.25f, kEps);
    // The two scales multiply, and only for time still to come: 0.125 * 2 * 0.5 adds 0.125 to the
    // 0.25 already played, giving 0.375.
    entry->timeScale = 0.5f;
    rig.tick(0.125f);
    EXPECT_NEAR(entry->time, 0.375f, kEps);
    EXPECT_NEAR(rig.bone("arm").rotation, 90 + 90 * 0.375f, kEps);
}

// "rest" keeps the arm at 90, "hold" at 180; mixing from one to the other.
TEST(SpAnimationState, Mixing) {
    struct Case {
        const char *name;
        float defaultMix;
        float pairMix;  // rest -> hold; < 0: not set
        // Arm rotation 0.25 and 1 second after the change. Half a second of mix is half done at
        // 0.25, giving 90 + 90 * 0.5 = 135; a whole second is a quarter done, giving 112.5.
        float afterQuarter, afterWhole;
    };
    const Case cases[] = {
        {"no mix", 0, -1, 180, 180},
        {"pair mix of one second", 0, 1, 90 + 90 * 0.25f, 180},
        {"default mix of half a second", 0.5f, -1, 90 + 90 * 0.5f, 180},
        {"the pair wins over the default", 0.5f, 1, 90 + 90 * 0.25f, 180},
        {"a pair mix of 0 cuts", 0.5f, 0, 180, 180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestRig rig;
        ASSERT_TRUE(rig.ok());
        rig.stateData->defaultMix = c.defaultMix;
        // A negative value leaves the pair unset, which differs from setting 0: an unset pair uses
        // the default mix, while a pair set to 0 overrides it and cuts.
        if (c.pairMix >= 0) {
            EXPECT_TRUE(rig.stateData->setMixByName("rest", "hold", c.pairMix));
        }
        rig.state->setAnimationByName(0, "rest", true);
        rig.tick(0.5f);
        EXPECT_NEAR(rig.bone("arm").rotation, 90, kEps);
        SpTrackEntry *hold = rig.state->setAnimationByName(0, "hold", true);
        rig.tick(0.25f);
        EXPECT_NEAR(rig.bone("arm").rotation, c.afterQuarter, kEps);
        rig.tick(0.75f);
        EXPECT_NEAR(rig.bone("arm").rotation, c.afterWhole, kEps);
        EXPECT_EQ(hold->previous, nullptr);  // the old entry is let go once the mix is done
    }
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    EXPECT_FALSE(rig.stateData->setMixByName("rest", "none", 1));
    // The failed call above stored nothing, so this pair has no mix of its own and the result is
    // 0.
    EXPECT_FLOAT_EQ(rig.stateData->getMix(rig.data->findAnimation("hold"), rig.data->findAnimation("rest")), 0);
}

// Replacing an entry that is still mixing in: under half way the older pose stays underneath.
TEST(SpAnimationState, ReplacingDuringAMix) {
    struct Case {
        float mixedBefore;  // seconds of the one-second mix done before the replacement
        const char *underneath;
    };
    const Case cases[] = {{0.25f, "rest"}, {0.75f, "hold"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mixedBefore);
        TestRig rig;
        ASSERT_TRUE(rig.ok());
        rig.stateData->defaultMix = 1;
        rig.state->setAnimationByName(0, "rest", true);
        rig.tick(0.25f);
        rig.state->setAnimationByName(0, "hold", true);
        // The mix lasts one second, so these seconds are also the fraction of it that is done.
        rig.tick(c.mixedBefore);
        SpTrackEntry *wave = rig.state->setAnimationByName(0, "wave", true);
        ASSERT_TRUE(wave->previous);
        EXPECT_EQ(wave->previous->animation->name, c.underneath);
        // Only one older entry is kept, so replacing again and again does not build up a chain.
        EXPECT_EQ(wave->previous->previous, nullptr);
        // The new mix starts from 0 and does not take over the progress of the one it interrupts.
        EXPECT_FLOAT_EQ(wave->mixTime, 0);
    }
}

TEST(SpAnimationState, EventsOfTheEntryMixedFromAreNotFired) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    rig.stateData->defaultMix = 1;
    Recorder recorder;
    recorder.attach(*rig.state);
    rig.state->setAnimationByName(0, "wave", true);
    rig.tick(0.25f);
    rig.state->setAnimationByName(0, "hold", true);
    // "wave" was at 0.25 when replaced, so four ticks take it to 1.25, past both keys and its end.
    // "hold" lasts two seconds and does not complete in this time.
    for (int tick = 0; tick < 4; ++tick) rig.tick(0.25f);  // wave passes 0.5 and 1 underneath
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"start wave", "end wave", "start hold"}));
}

// A listener may set a new animation or destroy the state while notices are being sent.
TEST(SpAnimationState, ListenersMayCallBack) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    Recorder recorder;
    recorder.attach(*rig.state);
    SpAnimationStateListener record = [&](SpAnimationState &state, int track, const SpTrackEntry &entry,
                                          SpEventType type, const SpEvent *event, int loopCount) {
        recorder.log.push_back(std::string(type == SpEventType::Complete ? "complete " : "other ") +
                               entry.animation->name);
        // This comes after the line is logged because the call sends End and Start from inside
        // itself; set first, they would be logged ahead of "complete wave".
        if (type == SpEventType::Complete) state.setAnimationByName(0, "hold", true);
    };
    // This takes the place of the recorder's own listener; from here the recorder serves only as
    // the log.
    rig.state->setListener(record);
    rig.state->setAnimationByName(0, "wave", false);
    for (int tick = 0; tick < 4; ++tick) rig.tick(0.25f);
    const std::vector<std::string> expected = {"other wave",    "other wave", "other wave",
                                               "complete wave", "other wave", "other hold"};
    EXPECT_EQ(recorder.log, expected);
    ASSERT_TRUE(rig.state->getCurrent(0));
    EXPECT_EQ(rig.state->getCurrent(0)->animation->name, "hold");

    int calls = 0;
    rig.state->setListener([&](SpAnimationState &, int, const SpTrackEntry &, SpEventType, const SpEvent *, int) {
        ++calls;
        rig.state.reset();
    });
    // The listener empties rig.state during the call below. This plain pointer dangles afterwards,
    // so the checks look only at calls and rig.state.
    SpAnimationState *state = rig.state.get();
    state->setAnimationByName(0, "rest", true);  // End of "hold" destroys the state; Start is not sent
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rig.state, nullptr);
}

}  // namespace
