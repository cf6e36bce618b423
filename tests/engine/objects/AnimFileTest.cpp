// Reading .anim files: good files of every line kind, and damaged ones, which load with a log line
// (or fail to load) and never crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyAnimatedImage.h"
#include "tests/support/LogCapture.h"

namespace {

using objects_test::engine;

// One animation as it should come out of the parser, its frames listed as full texture names in
// playing order.
struct Expected {
    const char *name;
    float duration;
    bool looping;
    std::vector<std::string> frames;
};

// An empty animations list means that the result is not compared, only the log and the basic
// promises that hold for any input.
struct AnimCase {
    const char *title;
    const char *text;
    std::vector<Expected> animations;
    const char *log;  // a text the log must hold, or null for no error line
};

// Puts all animations on one line for failure messages, for example "[run 1.000000 loop
// data/a/run_01.png]".
std::string describe(const VyAnimatedImage &image) {
    std::string text;
    for (const auto *a : image.animations) {
        text += std::string("[") + a->name + " " + std::to_string(a->duration) + (a->looping ? " loop" : " once");
        for (const VyTexture *t : a->frames) text += std::string(" ") + t->name();
        text += "]";
    }
    return text;
}

TEST(AnimFile, GoodAndDamagedFiles) {
    // Frames before any Animation line go to "default", which comes first. xx is replaced by the
    // number with at least two digits, so 5 gives 05 and 100 stays 100. A bare Duration means 1,
    // and a bare Loops leaves the animation looping. Keys are matched exactly, so "Duration " with
    // a blank is taken for a texture name.
    const AnimCase cases[] = {
        {"frame lines only: one default animation, duration 0",
         "a.png\nb.png\n",
         {{"default", 0, true, {"data/a/a.png", "data/a/b.png"}}},
         nullptr},
        {"numbered frames, single number, repeats",
         "walk_xx.png=1:3\nwalk_xx.png=5\npause.png=x3\nDuration=1.5\nLoops=0\n",
         {{"default",
           1.5f,
           false,
           {"data/a/walk_01.png", "data/a/walk_02.png", "data/a/walk_03.png", "data/a/walk_05.png", "data/a/pause.png",
            "data/a/pause.png", "data/a/pause.png"}}},
         nullptr},
        {"three digits and back slashes",
         "sub\\f_xx.png=99:100\n",
         {{"default", 0, true, {"data/a/sub/f_99.png", "data/a/sub/f_100.png"}}},
         nullptr},
        {"named animations; Animation=default adds to the current one",
         "idle.png\nAnimation=run\nrun_xx.png=1:2\nDuration\nAnimation=default\nlast.png\nLoops\n",
         {{"default", 0, true, {"data/a/idle.png"}},
          {"run", 1, true, {"data/a/run_01.png", "data/a/run_02.png", "data/a/last.png"}}},
         nullptr},
        {"a negative first frame adds the texture once; x0 adds none; CR LF lines",
         "one.png=-4\r\nnone.png=x0\r\nneg.png=x-3\r\n",
         {{"default", 0, true, {"data/a/one.png"}}},
         nullptr},
        {"a blank before '=' is part of the key",
         "Duration =x1\n",
         {{"default", 0, true, {"data/a/Duration "}}},
         nullptr},
        {"numbered frames without xx add nothing",
         "walk.png=1:3\nok.png\n",
         {{"default", 0, true, {"data/a/ok.png"}}},
         "texture name walk.png has no xx"},
        {"a reversed range adds nothing", "f_xx.png=5:3\n", {{"default", 0, true, {}}}, "frame range 5:3 is empty"},
        {"a huge repeat count is cut",
         "f.png=x2000000000\n",
         {{"default", 0, true, std::vector<std::string>(VyAnimatedImage::kMaxFrames, "data/a/f.png")}},
         "repeats of f.png"},
        {"a huge range is cut", "f_xx.png=0:2147483647\n", {}, "is too long"},
        {"a duration that is not a number", "a.png\nDuration=fast\n", {}, "duration \"fast\" is not a number"},
        {"an animation without a name is skipped",
         "a.png\nAnimation\nb.png\n",
         {{"default", 0, true, {"data/a/a.png", "data/a/b.png"}}},
         "animation without a name"},
        {"an animation without frames",
         "a.png\nAnimation=empty\nDuration=1\n",
         {{"default", 0, true, {"data/a/a.png"}}, {"empty", 1, true, {}}},
         "animation \"empty\" has no frames"},
        {"binary rubbish", "\x01\x02=\xff\xfe\n=\n==\n\x7f", {}, nullptr},
    };
    for (const AnimCase &c : cases) {
        // A fresh capture for each case, opened before parsing, keeps the messages of one case
        // from satisfying or failing the next.
        LogCapture log;
        VyAnimatedImage image;
        image.parse(*engine(), "data/a", "data/a/test.anim", c.text);
        const std::string text = log.text();
        if (c.log) EXPECT_NE(text.find(c.log), std::string::npos) << c.title << ": log was " << text;
        else EXPECT_EQ(text.find("ERROR"), std::string::npos) << c.title << ": log was " << text;
        // Even rubbish leaves at least one animation, and the current one is the first, not the
        // last one read.
        ASSERT_GE(image.animations.count(), 1) << c.title;
        EXPECT_EQ(image.current, image.animations[0]) << c.title;
        if (c.animations.empty()) continue;  // only the log line and no crash matter
        // Stops the whole test when the counts differ, because the loop below indexes the image's
        // animations by the expected ones.
        ASSERT_EQ(image.animations.count(), int(c.animations.size())) << c.title << ": " << describe(image);
        for (size_t i = 0; i < c.animations.size(); i++) {
            const Expected &e = c.animations[i];
            const VyAnimatedImage::Animation *a = image.animations[int(i)];
            EXPECT_STREQ(a->name, e.name) << c.title;
            EXPECT_FLOAT_EQ(a->duration, e.duration) << c.title;
            EXPECT_EQ(a->looping, e.looping) << c.title;
            ASSERT_EQ(a->frames.count(), int(e.frames.size())) << c.title << ": " << describe(image);
            for (size_t k = 0; k < e.frames.size(); k++)
                EXPECT_STREQ(a->frames[int(k)]->name(), e.frames[k].c_str()) << c.title << " frame " << k;
        }
    }
}

TEST(AnimFile, LongNamesAreCut) {
    const std::string name(300, 'n');
    VyAnimatedImage image;
    image.parse(*engine(), "data/a", "data/a/test.anim", ("Animation=" + name + "\nf.png\n").c_str());
    // The default animation is there although no frame comes before the Animation line, so the
    // long name belongs to the second one.
    ASSERT_EQ(image.animations.count(), 2);
    // The limit counts the characters kept, without the closing zero.
    EXPECT_EQ(std::string(image.animations[1]->name), name.substr(0, VyAnimatedImage::kMaxNameLength));
}

TEST(AnimFile, LoadsThroughTheFileChainOrFails) {
    // The range starts at 0 and gives open_00 and open_01. No frame precedes the Animation line,
    // so the default animation stays empty and "open" is at index 1.
    ASSERT_TRUE(writeFile("data/anims/door.anim", "Animation=open\nopen_xx.png=0:1\nDuration=0.5\n"));
    VyAnimatedImage image;
    ASSERT_TRUE(image.load(*engine(), "data/anims", "door.anim"));
    EXPECT_STREQ(image.fileName, "door.anim");
    EXPECT_STREQ(image.folder, "data/anims");
    ASSERT_EQ(image.animations.count(), 2);
    EXPECT_STREQ(image.animations[1]->frames[1]->name(), "data/anims/open_01.png");

    // Every frame texture once, whatever the number of animations listing it.
    ZArray<const char *, 0> names;
    image.collectResourceNames(names);
    // Both names come from "open"; the empty default animation adds none.
    EXPECT_EQ(names.count(), 2);

    LogCapture log;
    // A file that cannot be read differs from a damaged one: parse() leaves at least a default
    // animation, while a failed load leaves none. The questions below must still be answered, with
    // null or false, and loopPosition() accepts a null position.
    VyAnimatedImage missing;
    EXPECT_FALSE(missing.load(*engine(), "data/anims", "nothing.anim"));
    EXPECT_NE(log.text().find("cannot read data/anims/nothing.anim"), std::string::npos);
    EXPECT_EQ(missing.animations.count(), 0);
    EXPECT_EQ(missing.current, nullptr);
    EXPECT_EQ(missing.texture(), nullptr);
    EXPECT_FALSE(missing.loopPosition(10, nullptr));
}

// Every prefix of a good file, and the file with any one byte changed, loads without a crash and
// answers frame questions for every animation.
TEST(AnimFile, DamagedCopiesLoad) {
    // Holds every kind of line, so that the cuts and changes below reach each branch: a plain
    // frame, a range, a repeat, a name, a duration and a loop flag.
    const std::string text = "a.png\nAnimation=run\nrun_xx.png=1:3\nDuration=0.3\nLoops=0\nstep.png=x2\n";
    std::vector<std::string> copies;
    // Runs from the empty text to the whole one, both included.
    for (size_t n = 0; n <= text.size(); n++) copies.push_back(text.substr(0, n));
    for (size_t i = 0; i < text.size(); i++) {
        // The zero byte ends the text early, since parse() gets a C string. '\xff' is negative
        // where char is signed. The others have a meaning in the format, so they can split a line,
        // turn a name into a range or a repeat, or make a number larger.
        for (char replacement : {'\0', '\xff', '=', ':', 'x', '9', '\n'}) {
            std::string copy = text;
            copy[i] = replacement;
            copies.push_back(copy);
        }
    }
    LogCapture quiet;
    for (size_t k = 0; k < copies.size(); k++) {
        VyAnimatedImage image;
        image.parse(*engine(), "data/a", "data/a/damaged.anim", copies[k].c_str());
        ASSERT_GE(image.animations.count(), 1) << k;
        for (const auto *animation : image.animations) {
            // The questions are about the current animation, so each one is selected first, those
            // without frames or with a duration of 0 among them.
            image.setAnimation(animation->name);
            float rect[4] = {};
            int position = 0;
            // The time grows with the copy's number, and the second call is 1000 ticks further on,
            // far past the end of the undamaged 0.3 second animation.
            image.frameRect(int(k) * 7, rect);
            image.frameRect(int(k) * 7 + 1000, rect);
            image.loopPosition(int(k), &position);
            // Also holds when loopPosition() leaves the position untouched, as it starts at 0.
            EXPECT_GE(position, 0);
        }
    }
}

// A frame that an atlas lists but cannot give (its page is missing) is taken from its own file
// when the image is acquired.
TEST(AnimFile, AtlasFramesWithoutAPageFallBackToTheirFiles) {
    // The picture exists as a file of its own, while the atlas map written next gives it a place
    // on a page that is never made.
    ASSERT_TRUE(objects_test::writePicture("data/fb/f_00.png", objects_test::ramp(8, 8)));
    ASSERT_TRUE(writeFile("data/atlas/fbatlas.map", "pages=1\nformat=png\ndata/fb/f_00.png=0,0,8,8,1\n"));
    ASSERT_TRUE(writeFile("data/atlas/atlas_map.cfg", "fbatlas\n"));
    // The maps must be loaded before parse(), which looks the frame names up and gets the atlas's
    // sprite for them.
    engine()->loadAtlasMaps();

    VyAnimatedImage image;
    // Both lines name the same picture, once through a range of one and once directly, so the
    // animation has two frames that share a texture.
    image.parse(*engine(), "data/fb", "data/fb/fb.anim", "f_xx.png=0:0\nf_00.png\n");
    ASSERT_EQ(image.animations[0]->frames.count(), 2);
    // Kept from before acquire(), which replaces the frames, so that the sprite's own use count
    // can still be checked afterwards.
    VyTexture *sprite = image.animations[0]->frames[0];
    // Parsing alone does not notice the missing page; the switch to the file happens in acquire().
    ASSERT_EQ(sprite->kind(), kVyResourceAtlasTexture);
    image.acquire();
    for (VyTexture *frame : image.animations[0]->frames) {
        EXPECT_EQ(frame->kind(), kVyResourceTexture);
        EXPECT_NE(frame->graphic, nullptr);
        EXPECT_STREQ(frame->name(), "data/fb/f_00.png");
    }
    EXPECT_EQ(sprite->useCount(), 0) << "the sprite's uses were given back";
    // Each frame entry holds its own use, so the shared texture is counted twice, and release()
    // has to give both back.
    EXPECT_EQ(image.animations[0]->frames[0]->useCount(), 2);
    image.release();
    EXPECT_EQ(image.animations[0]->frames[0]->useCount(), 0);

    // The engine is shared with the other tests, so the list is removed and the maps are read
    // again to make it forget this atlas.
    removeGameFile("data/atlas/atlas_map.cfg");
    engine()->loadAtlasMaps();
}

}  // namespace
