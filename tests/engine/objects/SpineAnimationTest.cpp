// The engine side of skeletal animations: the shared atlas resource (half-resolution fallback,
// damaged files, use counts of the resource and the page textures), the animation's playing state
// (bone positions at given times, mixing, events, loops, turned slots, attached elements, hidden
// slots) and golden frames of a posed region and mesh, plain and through a mask.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "SpineFixture.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/SpineAnimation.h"
#include "engine/objects/VyMaskedDrawer.h"
#include "engine/objects/VyEffectTarget.h"
#include "engine/objects/VySpineAtlasResource.h"
#include "platform/spine/SpSkeleton.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace objects_test;
using namespace spine_test;

VyResourceManager &resources() {
    VyResourceManager &manager = *engine()->resourceManager();
    if (!manager.isKindRegistered(kVyResourceSpineAtlas)) VySpineAtlasResource::registerKind(manager);
    return manager;
}

std::shared_ptr<SpineAnimation> animationOf(const std::string &name) {
    std::string atlas, json;
    EXPECT_TRUE(SpineAnimation::pathsFor(name.c_str(), atlas, json));
    return std::make_shared<SpineAnimation>(&resources(), atlas.c_str(), json.c_str());
}

VyTexture *pageTextureOf(const SpineAnimation &animation) {
    return animation.atlas ? VySpineAtlasResource::pageTexture(*animation.atlas->pages().front()) : nullptr;
}

// Poses the skeleton at the time the state reached: the update that advances the state computes the
// world transform of the pose before it, so a second update with no time shows the new pose.
void advance(SpineAnimation &animation, float seconds) {
    animation.update(seconds);
    animation.update(0.0f);
}

const SpBone &boneOf(SpineAnimation &animation, const char *name) { return *animation.skeleton->findBone(name); }

TEST(SpineResource, LoadsSharesAndCountsUses) {
    writeAnimation("shared");
    auto first = animationOf("shared"), second = animationOf("shared");
    ASSERT_TRUE(first->load());
    ASSERT_TRUE(second->load());
    ASSERT_NE(first->resource, nullptr);
    EXPECT_EQ(first->resource, second->resource) << "one resource per atlas";
    EXPECT_NE(first->skeleton.get(), second->skeleton.get()) << "one skeleton per element";
    EXPECT_EQ(first->resource->useCount(), 2);
    EXPECT_STREQ(first->resource->name(), "data/spine/shared/shared");

    // The page size is the picture's; the page keeps the texture, unloaded until an element uses it.
    VyTexture *page = pageTextureOf(*first);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(first->atlas->pages().front()->width, 40);
    EXPECT_EQ(first->atlas->pages().front()->height, 16);
    EXPECT_EQ(page->graphic, nullptr);

    // Page textures: loaded by the first use of any skeleton, unloaded after the last release; a
    // release without an acquire gives back nothing.
    second->releaseAtlasTextures();
    EXPECT_EQ(page->useCount(), 0);
    first->acquireAtlasTextures();
    second->acquireAtlasTextures();
    second->acquireAtlasTextures();  // a copy of the element shares the skeleton
    EXPECT_EQ(page->useCount(), 2);
    EXPECT_NE(page->graphic, nullptr);
    first->releaseAtlasTextures();
    second->releaseAtlasTextures();
    EXPECT_NE(page->graphic, nullptr);
    second->releaseAtlasTextures();
    EXPECT_EQ(page->useCount(), 0);
    EXPECT_EQ(page->graphic, nullptr);

    // A skeleton that goes gives back the uses it still holds.
    first->acquireAtlasTextures();
    VySpineAtlasResource *resource = first->resource;
    first.reset();
    EXPECT_EQ(page->useCount(), 0);
    EXPECT_EQ(resource->useCount(), 1);
    EXPECT_NE(resource->skeletonData(), nullptr);
    second.reset();
    EXPECT_EQ(resource->useCount(), 0);
    EXPECT_EQ(resource->skeletonData(), nullptr) << "unloaded with the last skeleton";

    // Loaded again on the next first use.
    auto third = animationOf("shared");
    EXPECT_TRUE(third->load());
    EXPECT_EQ(third->resource, resource);
}

TEST(SpineResource, HalfResolutionAtlasAndFailures) {
    writeAnimation("half", kSkeleton, "half0.5.atlas");
    auto half = animationOf("half");
    EXPECT_TRUE(half->load()) << "an animation exported only at half resolution";

    struct Case {
        const char *name;
        std::string json;
        const char *log;  // expected in the log
    } cases[] = {
        {"nojson", "",
         "Error parsing animation: data/spine/nojson/nojson.atlas (Unable to read skeleton file: "
         "data/spine/nojson/nojson.json)"},
        {"badjson", "{\"bones\": [", "Error parsing animation: data/spine/badjson/badjson.atlas ("},
        {"noanim", R"({"bones": [{"name": "root"}], "skins": {"default": {}}})", ""},
        {"noskin", R"({"bones": [{"name": "root"}], "animations": {"a": {}}})", ""},
    };
    for (const Case &c : cases) {
        writeAnimation(c.name, c.json);
        if (c.json.empty()) removeGameFile(std::string("data/spine/") + c.name + "/" + c.name + ".json");
        LogCapture log;
        auto animation = animationOf(c.name);
        EXPECT_FALSE(animation->load()) << c.name;
        EXPECT_FALSE(animation->loaded) << c.name;
        EXPECT_FALSE(animation->animate("idle", true, -1)) << c.name;
        animation->update(0.01f);
        animation->draw(1.0f, nullptr);
        EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
    }

    LogCapture log;
    auto missing = animationOf("nothing_here");
    EXPECT_FALSE(missing->load());
    EXPECT_NE(log.text().find("cannot read the atlas data/spine/nothing_here/nothing_here.atlas"), std::string::npos);
}

TEST(SpineResource, NamesStayOneFolder) {
    std::string atlas, json;
    EXPECT_TRUE(SpineAnimation::pathsFor("hero", atlas, json));
    EXPECT_EQ(atlas, "data/spine/hero/hero.atlas");
    EXPECT_EQ(json, "data/spine/hero/hero.json");
    LogCapture log;
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b", "/etc", "x\ny"}) {
        EXPECT_FALSE(SpineAnimation::pathsFor(bad, atlas, json)) << bad;
        EXPECT_TRUE(atlas.empty());
    }
    EXPECT_FALSE(SpineAnimation::pathsFor(std::string(130, 'a').c_str(), atlas, json)) << "longer than a path";
    EXPECT_NE(log.text().find("cannot name an animation folder"), std::string::npos);
}

class SpinePlay : public GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        writeAnimation("hero");
        animation = animationOf("hero");
        ASSERT_TRUE(animation->load());
    }
    std::shared_ptr<SpineAnimation> animation;
};

TEST_F(SpinePlay, LoadSelectsFirstSkinAndAnimation) {
    EXPECT_EQ(animation->skeleton->skin(), animation->skeletonData->skins.front().get());
    EXPECT_EQ(animation->currentAnimation, animation->skeletonData->findAnimation("idle"));
    EXPECT_TRUE(animation->skeleton->yDown);
    EXPECT_FLOAT_EQ(animation->x, -500.0f);
    EXPECT_FLOAT_EQ(animation->y, -500.0f);
    EXPECT_EQ(animation->state->getCurrent(0), nullptr) << "nothing plays before animate";
}

TEST_F(SpinePlay, BonePositionsAtTimes) {
    // y down: the arm's tip at (8 + 10 cos a, -10 sin a) with a = 90 t degrees (the loop wraps at 1 s).
    ASSERT_TRUE(animation->animate("idle", true, -1));
    struct Step {
        float seconds;  // added
        float angle;    // of the arm afterwards
    } steps[] = {{0.0f, 0.0f}, {0.25f, 22.5f}, {0.25f, 45.0f}, {0.4f, 81.0f}, {0.5f, 36.0f}};
    for (const Step &s : steps) {
        advance(*animation, s.seconds);
        const float radians = s.angle * 3.14159265f / 180.0f;
        const SpBone &tip = boneOf(*animation, "tip");
        EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, s.angle, 1e-3) << s.angle;
        EXPECT_NEAR(tip.worldX, 8.0f + 10.0f * std::cos(radians), 1e-3) << s.angle;
        EXPECT_NEAR(tip.worldY, -10.0f * std::sin(radians), 1e-3) << s.angle;
    }

    // The element's scale (times the scale factor) and turn go onto the root.
    animation->scaleX = 2.0f;
    animation->scaleFactor = 1.5f;
    animation->rotation = 90.0f;
    ASSERT_TRUE(animation->animate("still", false, -1));
    advance(*animation, 0.0f);
    EXPECT_NEAR(boneOf(*animation, "tip").worldX, 0.0f, 1e-3);
    EXPECT_NEAR(boneOf(*animation, "tip").worldY, -18.0f * 3.0f, 1e-3) << "x scaled by 2 x 1.5, then turned up";
    EXPECT_FLOAT_EQ(animation->skeleton->rootBone()->scaleX, 1.0f) << "the root's own values come back";
}

TEST_F(SpinePlay, MixesFromThePlayingAnimation) {
    ASSERT_TRUE(animation->animate("idle", true, -1));
    advance(*animation, 0.5f);
    EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, 45.0f, 1e-3);
    // Half way through a 0.5 s mix from idle (going on to 67.5) to still (the arm at its setup 0).
    ASSERT_TRUE(animation->animate("still", true, 0.5f));
    const SpAnimation *idle = animation->skeletonData->findAnimation("idle");
    const SpAnimation *still = animation->skeletonData->findAnimation("still");
    EXPECT_FLOAT_EQ(animation->stateData->getMix(idle, still), 0.5f);
    EXPECT_FLOAT_EQ(animation->stateData->getMix(still, still), 0.0f) << "never from itself";
    advance(*animation, 0.25f);
    EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, 67.5f / 2.0f, 1e-3);

    animation->mixAll(0.2f);
    EXPECT_FLOAT_EQ(animation->stateData->getMix(still, idle), 0.2f);
    EXPECT_FLOAT_EQ(animation->stateData->getMix(idle, idle), 0.0f);
    EXPECT_TRUE(animation->setMix("move", "idle", 0.3f));
    EXPECT_FLOAT_EQ(animation->stateData->getMix(animation->skeletonData->findAnimation("move"), idle), 0.3f);
    EXPECT_TRUE(animation->setMix("move", "nothing", 0.3f)) << "unknown names are passed over";
    EXPECT_FALSE(animation->animate("nothing", true, -1));
}

TEST_F(SpinePlay, TurnedSlotsStayWithTheirSkeleton) {
    auto other = animationOf("hero");
    ASSERT_TRUE(other->load());
    ASSERT_TRUE(animation->animate("still", true, -1));
    ASSERT_TRUE(other->animate("still", true, -1));
    ASSERT_TRUE(animation->rotateSlot("cloth", 30.0f));
    EXPECT_FALSE(animation->rotateSlot("nothing", 30.0f));
    // The turn holds however many ticks pass, and does not reach the other skeleton.
    for (int i = 0; i < 50; i++) advance(*animation, 0.01f);
    advance(*other, 0.5f);
    EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, 30.0f, 1e-3);
    EXPECT_NEAR(boneOf(*other, "arm").worldRotation, 0.0f, 1e-3);
    EXPECT_FLOAT_EQ(animation->skeletonData->findBone("arm")->rotation, 0.0f) << "the shared data stays as read";
    // A second turn adds to where the bone is; a new animation starts from the turned setup pose.
    ASSERT_TRUE(animation->rotateSlot("cloth", 15.0f));
    ASSERT_TRUE(animation->animate("idle", false, -1));
    advance(*animation, 0.5f);
    EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, 45.0f + 45.0f, 1e-3);
}

// An element that follows a slot: only its position and angle cells matter here.
class Follower : public VyEffectTarget {
public:
    VyDrawnElement &effectDrawn() override { return drawn; }
    ZValue &effectValue(Value which) override { return cells[int(which)]; }
    float &effectBaseWidth() override { return size; }
    float &effectBaseHeight() override { return size; }
    VyEffectList *effectList() override { return nullptr; }
    VySceneScript *effectScript() override { return nullptr; }
    const ZValue *effectSelfValue() override { return nullptr; }
    ZValue *effectProperty(const char *, bool) override { return nullptr; }
    VyEffectTarget *effectTargetOf(const ZValue &) override { return nullptr; }
    int effectContentTick() override { return 0; }
    VyEngine *effectEngine() override { return nullptr; }

    VyDrawnElement drawn;
    ZValue cells[6];
    float size = 0.0f;
};

TEST_F(SpinePlay, AttachedElementsFollowTheirBone) {
    Follower follower, other;
    EXPECT_FALSE(animation->attachElement(&follower, "nothing"));
    ASSERT_TRUE(animation->attachElement(&follower, "cloth"));
    ASSERT_TRUE(animation->attachElement(&follower, "tipslot"));
    ASSERT_TRUE(animation->attachElement(&other, "tipslot"));
    ASSERT_EQ(animation->attachments().size(), 2u) << "attaching again moves the element";
    EXPECT_EQ(animation->attachments()[0].element, &follower) << "the earlier attachment is removed first";
    EXPECT_EQ(animation->attachments()[0].drawOrderIndex, 2);

    animation->x = 100.0f;
    animation->y = 50.0f;
    // The arm slides 10 along x in a second: half way the tip is at 8 + 5 + 10, counted once.
    ASSERT_TRUE(animation->animate("move", false, -1));
    advance(*animation, 0.5f);
    EXPECT_NEAR(follower.number(VyEffectTarget::Value::X), 100.0f + 23.0f, 1e-3);
    EXPECT_NEAR(follower.number(VyEffectTarget::Value::Y), 50.0f, 1e-3);
    ASSERT_TRUE(animation->animate("idle", false, -1));
    advance(*animation, 1.0f);
    EXPECT_NEAR(follower.number(VyEffectTarget::Value::X), 108.0f, 1e-3);
    EXPECT_NEAR(follower.number(VyEffectTarget::Value::Y), 40.0f, 1e-3);
    EXPECT_NEAR(follower.number(VyEffectTarget::Value::Angle), 90.0f, 1e-3) << "the bone's turn, counted once";

    animation->detachElement(&follower);
    follower.cells[0].setNumber(-1.0f);
    advance(*animation, 0.1f);
    EXPECT_FLOAT_EQ(follower.number(VyEffectTarget::Value::X), -1.0f);
    EXPECT_EQ(animation->attachments().size(), 1u);
}

TEST_F(SpinePlay, SlotsShowAndHide) {
    // showSlot: 0 hides; showParentSlot: 0 shows, others hide, with the slots under the bone.
    EXPECT_TRUE(animation->showSlot("body", 0));
    EXPECT_TRUE(animation->hiddenSlots["body"]);
    EXPECT_TRUE(animation->showSlot("body", 5));
    EXPECT_FALSE(animation->hiddenSlots["body"]);
    EXPECT_FALSE(animation->showSlot("nothing", 0));
    EXPECT_TRUE(animation->showParentSlot("nothing", 1)) << "true whenever there is a skeleton";
    // "tipslot" names a slot; the slots under a bone of that name follow it: none here.
    EXPECT_TRUE(animation->showParentSlot("tipslot", 1));
    EXPECT_TRUE(animation->hiddenSlots["tipslot"]);
    EXPECT_TRUE(animation->showParentSlot("tipslot", 0));
    EXPECT_FALSE(animation->hiddenSlots["tipslot"]);
    animation->showAllSlots(0);
    for (const char *slot : {"body", "cloth", "tipslot"}) EXPECT_TRUE(animation->hiddenSlots[slot]) << slot;

    EXPECT_TRUE(animation->setSkin("alt"));
    EXPECT_FALSE(animation->setSkin("nothing"));
    EXPECT_EQ(animation->skeleton->findSlot("body")->attachment()->path, "skin");
}

TEST_F(SpinePlay, SpeedScalesTime) {
    animation->setSpeed(2.0f);
    ASSERT_TRUE(animation->animate("idle", true, -1));
    advance(*animation, 0.25f);
    EXPECT_NEAR(boneOf(*animation, "arm").worldRotation, 45.0f, 1e-3);
}

// ---- golden frames ----

// The body region centred on (32, 32) and the mesh on the arm, through the reference rasteriser.
std::vector<uint32_t> expectedFrame(float armAngle) {
    const Picture page = pagePicture();
    std::vector<uint32_t> frame = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(0, 0, 16, 16, source);
    rectCorners(24, 24, 40, 40, destination);
    rasterQuad(frame, page, source, destination);
    // Mesh corners (bone space, y up) and their texels on the page; the slot is tinted ff8080.
    const float local[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    const float texels[4][2] = {{16, 16}, {32, 16}, {32, 0}, {16, 0}};
    const float c = std::cos(armAngle * 3.14159265f / 180.0f), s = std::sin(armAngle * 3.14159265f / 180.0f);
    Vertex v[4];
    for (int k = 0; k < 4; k++) {
        const float wx = 8.0f + local[k][0] * c - local[k][1] * s, wy = local[k][0] * s + local[k][1] * c;
        v[k] = Vertex{32.0f + wx, 32.0f - wy, texels[k][0], texels[k][1], 1.0f, 128.0f / 255.0f, 128.0f / 255.0f};
    }
    const int triangles[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int py = 0; py < kFrame; py++) {
        for (int px = 0; px < kFrame; px++) {
            for (const auto &t : triangles) {
                float w[3];
                if (!triangleWeights(v[t[0]], v[t[1]], v[t[2]], float(px) + 0.5f, float(py) + 0.5f, w)) continue;
                shadePixel(frame[size_t(py) * kFrame + size_t(px)], page, v[t[0]], v[t[1]], v[t[2]], w, nullptr);
                break;
            }
        }
    }
    return frame;
}

TEST_F(SpinePlay, GoldenPosedRegionAndMesh) {
    animation->acquireAtlasTextures();
    animation->x = 32.0f;
    animation->y = 32.0f;
    ASSERT_TRUE(animation->animate("idle", false, -1));
    struct Case {
        float seconds;
        float armAngle;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 90.0f}};
    for (const Case &c : cases) {
        advance(*animation, c.seconds);
        clearFrame();
        animation->draw(1.0f, nullptr);
        EXPECT_TRUE(framesNear(readFrame(), expectedFrame(c.armAngle), 8, 4)) << c.armAngle;
    }
    // A hidden slot is not drawn; the alpha given fades every attachment.
    animation->showSlot("cloth", 0);
    clearFrame();
    animation->draw(1.0f, nullptr);
    std::vector<uint32_t> bodyOnly = solidFrame(0xFF000000u);
    float source[8], destination[8];
    rectCorners(0, 0, 16, 16, source);
    rectCorners(24, 24, 40, 40, destination);
    rasterQuad(bodyOnly, pagePicture(), source, destination);
    EXPECT_TRUE(framesNear(readFrame(), bodyOnly, 8, 4)) << "cloth hidden";
    clearFrame();
    animation->draw(0.0f, nullptr);
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u))) << "alpha 0";
    animation->releaseAtlasTextures();
    // Without its picture the page draws nothing.
    clearFrame();
    animation->draw(1.0f, nullptr);
    EXPECT_TRUE(framesNear(readFrame(), solidFrame(0xFF000000u))) << "no picture";
}

TEST_F(SpinePlay, MaskedThroughTheMaskPicture) {
    // A mask over the whole frame, opaque on its left half: the body shows left of x = 32 only,
    // and the mesh (x 40..48) not at all.
    VySceneImage *maskImage = sceneImage("data/golden/spine_mask.png", blocks(16, 16, 2, 1, {0xFF000000u, 0u}));
    VyDrawnElement mask;
    mask.setRenderable(maskImage);
    place(mask, 32, 32, 64, 64);
    VyMaskedDrawer masks(engine());
    animation->acquireAtlasTextures();
    animation->x = animation->y = 32.0f;
    ASSERT_TRUE(animation->animate("still", false, -1));
    advance(*animation, 0.0f);
    animation->maskElement = &mask;
    animation->draw(1.0f, &masks);
    const std::vector<uint32_t> frame = readFrame();
    int litLeft = 0, litRight = 0;
    for (int y = 0; y < kFrame; y++) {
        for (int x = 0; x < kFrame; x++) {
            const bool lit = (frame[size_t(y) * kFrame + size_t(x)] & 0xFFFFFF) != 0;
            if (x < 30) litLeft += lit;
            if (x > 34) litRight += lit;
        }
    }
    EXPECT_GT(litLeft, 4 * 16) << "the body's left part shows";
    EXPECT_EQ(litRight, 0) << "nothing where the mask is clear";
    animation->releaseAtlasTextures();
}

}  // namespace
