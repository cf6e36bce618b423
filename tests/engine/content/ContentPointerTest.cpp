// The pointer on its own, over a scene stack and through a context made by the test: the shape
// chosen from what lies under the pointer and from the state of the play, the tooltip's counters as
// texts come, change and go, and the text buffer the tooltips are drawn from.

#include "engine/content/components/VyContentPointer.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZStringTable.h"
#include "framework/text/KTextFace.h"
#include "tests/engine/content/SceneStackSupport.h"
#include "engine/core/base/ZIdentifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <string>

namespace {

class FakePointerContext : public VyContentPointer::Context {
public:
    VyContentInventory *inventory() const override { return nullptr; }
    bool penaltyRunning() const override { return penalty; }
    const char *localizedText(const char *key) const override {
        const auto it = texts.find(key ? key : "");
        return it == texts.end() ? nullptr : it->second.c_str();
    }
    void itemHovered() override { hovered++; }
    void resetDrawView() override { viewResets++; }

    bool penalty = false;
    std::map<std::string, std::string> texts;
    int hovered = 0;
    int viewResets = 0;
};

class ContentPointerTest : public ::testing::Test {
protected:
    ContentPointerTest() {
        scenes.setInPlay(&room);
        setInWindow(true);
    }
    // The system's pointer is over the game's window this tick.
    void setInWindow(bool inWindow) {
        VyInputSnapshot input = scenes.content.input();
        input.pointerInWindow = inWindow;
        scenes.content.setTickInput(input);
    }

    // An element of the room with a pointer shape of its own (-1: the target's default).
    ZSceneElement &element(const char *name, int shape) {
        ZSceneElement &e = addTestElement(room, name, 0.0f, 0.0f, 8.0f, 8.0f);
        e.interaction().setPointerIndex(int8_t(shape));
        return e;
    }

    TestSceneStack scenes;
    VyScene room{scenes.content};
    VySceneTickState &tick = scenes.content.sceneTick();
    // The room's "#no_pointer".
    ZValue &noPointer = (room.bindCells(), *room.cells().noPointer);
    FakePointerContext context;
    VyContentPointer pointer{scenes.stack, context};
};

// Each kind of target under the pointer gives its own default shape unless its element names one;
// over any of them the penalty shape wins while the penalty runs (not while paused), a waiting play
// dims the arrow, and a hidden pointer (no main scene, "#no_pointer", the system's pointer outside
// the window) keeps the shape it had.
TEST_F(ContentPointerTest, TheShapeFollowsWhatLiesUnderThePointer) {
    ZSceneElement &plain = element("plain", -1);
    ZSceneElement &own = element("own", 9);
    ZSceneElement &taken = element("taken", -1);
    enum Slot { kNone, kLook, kPick, kUseTarget, kGoTo, kUseOn, kUnder, kDrag, kSlide };
    struct Case {
        const char *what;
        Slot slot;
        ZSceneElement *element;
        bool carrying;  // an element is taken
        int penalty;    // ticks of the over-click penalty left
        bool paused;
        bool waiting;
        bool hidden;  // the main scene's "#no_pointer" is 1
        bool noMain;
        int shape;  // -1: the shape before stays
        float alpha;
        bool outside = false;  // the system's pointer is outside the window
    } cases[] = {
        {"nothing under it", kNone, nullptr, false, 0, false, false, false, false, 0, 1.0f},
        {"a look target", kLook, &plain, false, 0, false, false, false, false, 1, 1.0f},
        {"a pick target", kPick, &plain, false, 0, false, false, false, false, 4, 1.0f},
        {"a use target", kUseTarget, &plain, false, 0, false, false, false, false, 5, 1.0f},
        {"a way to go", kGoTo, &plain, false, 0, false, false, false, false, 0, 1.0f},
        {"a pick target with a shape of its own", kPick, &own, false, 0, false, false, false, false, 9, 1.0f},
        {"something to use the carried element on", kUseOn, &plain, true, 0, false, false, false, false, 5, 1.0f},
        {"a use-on target with empty hands", kUseOn, &plain, false, 0, false, false, false, false, 0, 1.0f},
        {"an element only under the pointer", kUnder, &own, false, 0, false, false, false, false, 9, 1.0f},
        {"a drag target", kDrag, &own, false, 0, false, false, false, false, 9, 1.0f},
        {"a slide target", kSlide, &plain, false, 0, false, false, false, false, 0, 1.0f},
        {"the penalty over a look target", kLook, &own, false, 5, false, false, false, false, 14, 1.0f},
        {"the penalty while paused", kLook, &own, false, 5, true, false, false, false, 9, 1.0f},
        {"the penalty before waiting", kNone, nullptr, false, 5, false, true, false, false, 14, 1.0f},
        {"waiting dims the arrow", kLook, &own, false, 0, false, true, false, false, 0, 0.33f},
        {"hidden by the main scene", kLook, &own, false, 0, false, false, true, false, -1, 0.0f},
        {"no main scene", kLook, &own, false, 0, false, false, false, true, -1, 0.0f},
        {"outside the window", kLook, &own, false, 0, false, false, false, false, -1, 0.0f, true},
        {"outside the window while waiting", kNone, nullptr, false, 0, false, true, false, false, -1, 0.0f, true},
        {"outside the window with the penalty", kNone, nullptr, false, 5, false, false, false, false, -1, 0.0f, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VySceneTickState &s = tick;
        s.clearTargets();
        using Pair = VyPointerTargets::Pair VyPointerTargets::*;
        const Pair pairs[] = {nullptr,          &VyPointerTargets::look,  &VyPointerTargets::pick,
                              &VyPointerTargets::useTarget, &VyPointerTargets::goTo, &VyPointerTargets::useOn,
                              nullptr,          &VyPointerTargets::drag,  &VyPointerTargets::slide};
        if (c.slot == kUnder) s.setUnderPointer(c.element);
        else if (pairs[c.slot]) s.markTarget(pairs[c.slot], c.element, false);
        s.setTakenElement(c.carrying ? &taken : nullptr);
        context.penalty = c.penalty > 0;
        scenes.setPaused(c.paused);
        scenes.content.tickReport().setWaiting(c.waiting);
        scenes.setInPlay(c.noMain ? nullptr : &room, &room);
        setInWindow(!c.outside);
        if (c.hidden) noPointer.setNumber(1.0f);
        else noPointer.clear();
        pointer.setShape(12);
        pointer.draw();
        EXPECT_EQ(pointer.shape(), c.shape == -1 ? 12 : c.shape);
        EXPECT_FLOAT_EQ(pointer.alpha(), c.alpha);
    }
}

// A text comes up with its counters at 0 and types out as the ticks count; the same text drawn
// again keeps counting, another one starts over, and when nothing is named the last text fades
// out over 25 ticks, its counter stopping at 0. The system's pointer leaving the window fades the
// text out as well, over its thing or not.
TEST_F(ContentPointerTest, TooltipCountersFollowTheText) {
    context.texts["tip_door"] = "An old door";
    ZSceneElement &door = element("door", -1);
    door.links().setTooltip(ZStringTable::instance().intern("tip_door"));
    door.getMember(ZId::tooltip_active)->setNumber(1.0f);
    ZSceneElement &lamp = element("lamp", -1);
    lamp.links().setTooltip(ZStringTable::instance().intern("tip_lamp"));  // no text: the key shows
    lamp.getMember(ZId::tooltip_active)->setNumber(1.0f);

    struct Step {
        const char *what;
        ZSceneElement *under;
        int ticksBefore;  // pointer ticks before the draw
        bool showing;
        const char *text;
        int fadeIn;
        int fadeOut;
        bool outside = false;  // the system's pointer is outside the window
    } steps[] = {
        {"a text comes up", &door, 0, true, "An old door", 0, 0},
        {"the same text counts on", &door, 3, true, "An old door", 3, 0},
        {"another text starts over", &lamp, 2, true, "tip_lamp", 0, 0},
        {"nothing named: the text fades out", nullptr, 4, false, "tip_lamp", 4, 25},
        {"the fade counts down", nullptr, 10, false, "tip_lamp", 14, 15},
        {"and stops at 0", nullptr, 30, false, "tip_lamp", 44, 0},
        {"a text again", &door, 1, true, "An old door", 0, 0},
        {"the pointer leaves the window", &door, 2, false, "An old door", 2, 25, true},
        {"back in the window", &door, 1, true, "An old door", 0, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < step.ticksBefore; i++) pointer.tick();
        tick.clearTargets();
        tick.markTarget(&VyPointerTargets::look, step.under, false);
        setInWindow(!step.outside);
        pointer.draw();
        const VyContentPointer::Tooltip &tooltip = pointer.tooltip();
        EXPECT_EQ(tooltip.showing, step.showing);
        EXPECT_EQ(tooltip.text, step.text);
        EXPECT_EQ(tooltip.fadeInTicks, step.fadeIn);
        EXPECT_EQ(tooltip.fadeOutTicks, step.fadeOut);
    }
    EXPECT_EQ(context.hovered, 0) << "only a bar item's tooltip tells the scripts";
    EXPECT_EQ(context.viewResets, int(std::size(steps)));

    pointer.clearTooltip();
    EXPECT_FALSE(pointer.tooltip().showing);
    EXPECT_EQ(pointer.tooltip().text, "");
}

TEST_F(ContentPointerTest, TextPrefixCutsWholeCharactersIntoTheEncoding) {
    EXPECT_EQ(pointer.textPrefix(nullptr, 3, 2), nullptr);
    const char *text = "\xE2\x82\xAC"
                       "abc";  // a three-byte character, then ASCII
    EXPECT_EQ(pointer.textPrefix(text, 1000000, KTextFace::kEncodingUtf8), text);

    const auto *units = reinterpret_cast<const uint16_t *>(pointer.textPrefix(text, 3, KTextFace::kEncodingUtf16));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(units[1], 'a');
    EXPECT_EQ(units[2], 'b');
    EXPECT_EQ(units[3], 0);
    EXPECT_STREQ(pointer.textPrefix(text, 2, KTextFace::kEncodingUtf8), "\xE2\x82\xAC"
                                                                        "a");
    const auto *wide = reinterpret_cast<const uint32_t *>(pointer.textPrefix(text, 10, KTextFace::kEncodingUtf32));
    EXPECT_EQ(wide[0], 0x20ACu);
    EXPECT_EQ(wide[3], uint32_t('c'));
    EXPECT_EQ(wide[4], 0u);

    // A text longer than the buffer is cut after its last whole character, inside the buffer.
    std::string longText;
    for (int i = 0; i < VyContentPointer::kPrefixBufferBytes; i++) longText += "\xC3\xA9";
    const char *cut = pointer.textPrefix(longText.c_str(), 1 << 20, KTextFace::kEncodingUtf8);
    const size_t length = std::strlen(cut);
    EXPECT_LT(length, size_t(VyContentPointer::kPrefixBufferBytes));
    EXPECT_EQ(length % 2, 0u) << "no half character";
    const auto *cutUnits =
        reinterpret_cast<const uint16_t *>(pointer.textPrefix(longText.c_str(), 1 << 20, KTextFace::kEncodingUtf16));
    int count = 0;
    while (cutUnits[count] != 0) ASSERT_EQ(cutUnits[count++], 0xE9);
    EXPECT_LT(count * 2, VyContentPointer::kPrefixBufferBytes);
}

}  // namespace
