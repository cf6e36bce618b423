// The frame trace: what each frame's parts hold, which spans count, and how a frame reads.
#include "framework/system/KFrameTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

namespace {

// A trace started for one test and stopped after it, whatever the test does.
struct TraceGuard {
    // A start drops the frames of an earlier trace, so frames()[0] is the first frame the test
    // itself ends.
    TraceGuard() { KFrameTrace::start(); }
    ~TraceGuard() { KFrameTrace::stop(); }
};

// Spins instead of sleeping, so the time counts as work of the thread as well as elapsed time.
void busy(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {}
}

// Parts lie in one flat list, and `parent` is the index of the enclosing part in it, or -1 at the
// top level. The name alone is not enough, since two parents may each hold a part of that name.
// Gives null if there is none.
const KFrameTrace::Part *partOf(const KFrameTrace::Frame &frame, const char *name, int parent) {
    for (const KFrameTrace::Part &part : frame.parts)
        if (std::string(part.name) == name && part.parent == parent) return &part;
    return nullptr;
}

// `part` must point into this same frame's list, for the index is the distance from its start.
int indexOf(const KFrameTrace::Frame &frame, const KFrameTrace::Part *part) { return int(part - frame.parts.data()); }

TEST(KFrameTrace, SpansAddUpUnderTheSpanTheyOpenedIn) {
    TraceGuard trace;
    KFrameTrace::label("title");
    {
        KFrameTrace::Span update("update");
        // Two spans of one name under one parent become a single part with a count of 2.
        for (int i = 0; i < 2; i++) {
            KFrameTrace::Span picture("picture");
            busy(2);
        }
    }
    {
        // The same name in another part is another part.
        KFrameTrace::Span draw("draw");
        KFrameTrace::Span picture("picture");
        busy(1);
    }
    KFrameTrace::endFrame();
    // Shows too that the label "title" is not carried over to the next frame.
    KFrameTrace::endFrame();  // a frame with no spans and no label

    ASSERT_EQ(KFrameTrace::frames().size(), 2u);
    const KFrameTrace::Frame &frame = KFrameTrace::frames()[0];
    EXPECT_EQ(frame.label, "title");
    const KFrameTrace::Part *update = partOf(frame, "update", -1);
    const KFrameTrace::Part *draw = partOf(frame, "draw", -1);
    // The indexes below are computed from these pointers, so the test has to end here if one is
    // null.
    ASSERT_TRUE(update && draw);
    const KFrameTrace::Part *updatePicture = partOf(frame, "picture", indexOf(frame, update));
    const KFrameTrace::Part *drawPicture = partOf(frame, "picture", indexOf(frame, draw));
    ASSERT_TRUE(updatePicture && drawPicture);
    EXPECT_EQ(updatePicture->count, 2);
    EXPECT_EQ(drawPicture->count, 1);
    // Two spins of at least 2 ms each. A parent's time includes that of its inner parts, hence the
    // comparison after this one.
    EXPECT_GE(updatePicture->ms, 4.0);
    EXPECT_GE(update->ms, updatePicture->ms);
    EXPECT_GE(frame.ms, update->ms + draw->ms);
    // A top-level part reads as its name, milliseconds and CPU time, with inner parts in brackets
    // and a count only for more than one span. The fault counts depend on the run, so the pattern
    // leaves them optional.
    EXPECT_TRUE(std::regex_match(KFrameTrace::describe(frame),
                                 std::regex(R"(title\|update [0-9.]+ \(cpu [0-9.]+(, faults [0-9]+)?\) \[picture [0-9.]+ x2\], )"
                                            R"(draw [0-9.]+ \(cpu [0-9.]+(, faults [0-9]+)?\) \[picture [0-9.]+\], other [0-9.]+, cpu [0-9.]+(, faults [0-9]+)?)")))
        << KFrameTrace::describe(frame);

    const KFrameTrace::Frame &empty = KFrameTrace::frames()[1];
    EXPECT_EQ(empty.label, "");
    EXPECT_TRUE(empty.parts.empty());
    EXPECT_TRUE(std::regex_match(KFrameTrace::describe(empty), std::regex(R"(\|other [0-9.]+, cpu [0-9.]+(, faults [0-9]+)?)")));
}

TEST(KFrameTrace, TopLevelPartsTellTheThreadsWorkFromItsWaitingAndCountItsFaults) {
    TraceGuard trace;
    {
        // Sleeping passes time without using the processor, which is what sets `ms` apart from
        // `cpuMs`.
        KFrameTrace::Span present("present");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        KFrameTrace::Span draw("draw");
        KFrameTrace::Span inner("inner");
        busy(3);
    }
    {
        // Memory written for the first time faults its pages in.
        KFrameTrace::Span fill("fill");
        constexpr size_t kBytes = 8u << 20;
        char *fresh = static_cast<char *>(std::malloc(kBytes));
        ASSERT_NE(fresh, nullptr);
        // One write in each 4096 bytes touches every page: 2048 writes for 8 MiB.
        for (size_t i = 0; i < kBytes; i += 4096) fresh[i] = char(i);
        std::free(fresh);
    }
    KFrameTrace::endFrame();
    const KFrameTrace::Frame &frame = KFrameTrace::frames()[0];
    const KFrameTrace::Part *present = partOf(frame, "present", -1);
    const KFrameTrace::Part *draw = partOf(frame, "draw", -1);
    ASSERT_TRUE(present && draw);
    EXPECT_GE(present->ms, 20.0);
    EXPECT_LT(present->cpuMs, present->ms / 2) << "a sleep is no work of the thread";
    EXPECT_GT(draw->cpuMs, 0.0);
    EXPECT_EQ(partOf(frame, "inner", indexOf(frame, draw))->cpuMs, 0.0) << "inner parts read no CPU clock";
    // The frame's totals also cover what lies in other spans or outside them, so they may exceed
    // this sum.
    EXPECT_GE(frame.faults, present->faults + draw->faults);
    const KFrameTrace::Part *fill = partOf(frame, "fill", -1);
    ASSERT_NE(fill, nullptr);
    EXPECT_GT(fill->faults, 0);
    EXPECT_NE(KFrameTrace::describe(frame).find(", faults "), std::string::npos) << KFrameTrace::describe(frame);
    EXPECT_GE(frame.cpuMs, present->cpuMs + draw->cpuMs);
    // The two times come from different clocks, so a millisecond of slack is allowed.
    EXPECT_LE(frame.cpuMs, frame.ms + 1.0);
}

TEST(KFrameTrace, OnlyTheTracedThreadsSpansCountAndOnlyWhileOn) {
    {
        // Declared ahead of the guard, so it opens before the start and closes after the stop; the
        // trace must cope with both.
        KFrameTrace::Span before("before the trace");
        TraceGuard trace;
        std::thread other([] {
            KFrameTrace::Span loader("loader");
            KFrameTrace::label("from the loader");
        });
        // Joined before the frame ends, so the other thread's span and label would show up in the
        // first frame if they counted.
        other.join();
        {
            // Open when the frame ends: it belongs to no frame, and the next frame's spans are
            // not nested under it.
            KFrameTrace::Span across("across");
            KFrameTrace::endFrame();
            KFrameTrace::Span after("after");
        }
        KFrameTrace::endFrame();
        ASSERT_EQ(KFrameTrace::frames().size(), 2u);
        const KFrameTrace::Frame &first = KFrameTrace::frames()[0];
        EXPECT_TRUE(std::regex_match(KFrameTrace::describe(first), std::regex(R"(\|other [0-9.]+, cpu [0-9.]+(, faults [0-9]+)?)")))
            << KFrameTrace::describe(first);
        const KFrameTrace::Frame &second = KFrameTrace::frames()[1];
        // Only `after` is left: `across` closes during this frame but was opened in the one
        // before.
        ASSERT_EQ(second.parts.size(), 1u) << KFrameTrace::describe(second);
        EXPECT_STREQ(second.parts[0].name, "after");
        EXPECT_EQ(second.parts[0].parent, -1);
    }
    // Stopped: nothing more is gathered, and a new start begins empty.
    KFrameTrace::endFrame();
    { KFrameTrace::Span off("off"); }
    EXPECT_FALSE(KFrameTrace::isOn());
    // The frames of the first trace must be gone after this start.
    TraceGuard again;
    EXPECT_TRUE(KFrameTrace::frames().empty());
}

}  // namespace
