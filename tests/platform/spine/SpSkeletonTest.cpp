// Skeleton data from JSON, world transforms, timelines and curves, skins, attachments' world vertices.
#include "SpineTestSkeleton.h"

#include <cmath>

namespace {

constexpr float kTolerance = 1e-4f;

// An angle brought into (-180, 180] so that turns that differ by whole circles compare equal.
float normalised(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST(SpSkeletonJson, ReadsTheFileInOrder) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const SpSkeletonData &data = *rig.data;
    ASSERT_EQ(data.bones.size(), 4u);
    EXPECT_EQ(data.bones[2]->parent, data.bones[1].get());
    EXPECT_FLOAT_EQ(data.bones[1]->length, 20);
    EXPECT_FALSE(data.bones[3]->inheritRotation);
    EXPECT_FALSE(data.bones[3]->inheritScale);
    EXPECT_TRUE(data.bones[2]->inheritScale);

    ASSERT_EQ(data.slots.size(), 3u);
    const SpSlotData &arm = *data.slots[1];
    EXPECT_EQ(arm.boneData, data.bones[1].get());
    EXPECT_FLOAT_EQ(arm.r, 1);
    EXPECT_FLOAT_EQ(arm.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(arm.b, 0);
    EXPECT_FLOAT_EQ(arm.a, 64 / 255.0f);
    EXPECT_EQ(arm.attachmentName, "quad");
    EXPECT_EQ(data.slots[2]->blendMode, SpBlendMode::Additive);

    // Skins and animations keep the file's order: the engine starts with the first of each.
    ASSERT_EQ(data.skins.size(), 2u);
    EXPECT_EQ(data.skins[0]->name, "default");
    EXPECT_EQ(data.defaultSkin, data.skins[0].get());
    EXPECT_EQ(data.skins[1]->name, "red");
    const char *animations[] = {"wave", "hold", "rest", "grow", "blink", "order", "bend"};
    const float durations[] = {1, 2, 2, 1, 1, 1, 1};
    ASSERT_EQ(data.animations.size(), std::size(animations));
    for (size_t i = 0; i < std::size(animations); ++i) {
        EXPECT_EQ(data.animations[i]->name, animations[i]);
        EXPECT_FLOAT_EQ(data.animations[i]->duration, durations[i]) << animations[i];
    }

    const SpEventData *step = data.findEvent("step");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->intValue, 1);
    EXPECT_FLOAT_EQ(step->floatValue, 0.5f);
    EXPECT_EQ(step->stringValue, "hi");
    EXPECT_EQ(data.findAnimation("none"), nullptr);
    EXPECT_EQ(data.findSlotIndex("hand"), 2);
    EXPECT_EQ(data.findBoneIndex("none"), -1);
}

TEST(SpSkeletonJson, ScaleMultipliesLengthsAndPositions) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpSkeletonJson reader(*rig.atlas);
    reader.scale = 2;
    auto data = reader.readSkeletonData(kTestSkeleton);
    ASSERT_TRUE(data) << reader.error;
    EXPECT_FLOAT_EQ(data->bones[1]->x, 20);
    EXPECT_FLOAT_EQ(data->bones[1]->length, 40);
    EXPECT_FLOAT_EQ(data->bones[1]->rotation, 90);  // angles and scales are not lengths
    EXPECT_FLOAT_EQ(data->bones[3]->scaleX, 2);
    auto *box = static_cast<const SpRegionAttachment *>(data->defaultSkin->getAttachment(0, "box"));
    ASSERT_TRUE(box);
    EXPECT_FLOAT_EQ(box->width, 40);
}

// Setup pose world transforms under the flips and the y-down mode.
TEST(SpSkeleton, SetupWorldTransforms) {
    struct Case {
        bool flipX, flipY, yDown;
        float handX, handY, freeX, freeY;
    };
    const Case cases[] = {
        {false, false, false, 10, 20, 10, 5},  {true, false, false, -10, 20, -10, 5},
        {false, true, false, 10, -20, 10, -5}, {false, false, true, 10, -20, 10, -5},
        {false, true, true, 10, 20, 10, 5},    {true, false, true, -10, -20, -10, -5},
    };
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY << " yDown " << c.yDown);
        rig.skeleton->flipX = c.flipX;
        rig.skeleton->flipY = c.flipY;
        rig.skeleton->yDown = c.yDown;
        rig.skeleton->updateWorldTransform();
        const SpBone &arm = rig.bone("arm"), &hand = rig.bone("hand"), &free = rig.bone("free");
        EXPECT_NEAR(arm.worldX, c.flipX ? -10 : 10, kTolerance);
        EXPECT_NEAR(arm.worldY, 0, kTolerance);
        EXPECT_NEAR(hand.worldX, c.handX, kTolerance);
        EXPECT_NEAR(hand.worldY, c.handY, kTolerance);
        EXPECT_NEAR(free.worldX, c.freeX, kTolerance);
        EXPECT_NEAR(free.worldY, c.freeY, kTolerance);
        // World rotations are the data's angles whatever the mirroring.
        EXPECT_NEAR(hand.worldRotation, 90, kTolerance);
        EXPECT_NEAR(free.worldRotation, 0, kTolerance);
        EXPECT_NEAR(free.worldScaleX, 2, kTolerance);
    }
}

TEST(SpSkeleton, InheritedScaleAndRotation) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpBone &root = *rig.skeleton->rootBone();
    root.scaleX = 3;
    root.rotation = 90;
    rig.skeleton->updateWorldTransform();
    // Root turned 90 and stretched 3 along its x: the arm's offset (10, 0) lands at (0, 30); the arm
    // points 180 with scale (3, 1), so the hand 20 along it is 60 further left.
    const SpBone &arm = rig.bone("arm"), &hand = rig.bone("hand"), &free = rig.bone("free");
    EXPECT_NEAR(arm.worldX, 0, kTolerance);
    EXPECT_NEAR(arm.worldY, 30, kTolerance);
    EXPECT_NEAR(arm.worldRotation, 180, kTolerance);
    EXPECT_NEAR(arm.worldScaleX, 3, kTolerance);
    EXPECT_NEAR(hand.worldX, -60, kTolerance);
    EXPECT_NEAR(hand.worldY, 30, kTolerance);
    EXPECT_NEAR(free.worldX, -15, kTolerance);
    EXPECT_NEAR(free.worldY, 30, kTolerance);
    EXPECT_NEAR(free.worldRotation, 0, kTolerance);  // keeps its own rotation and scale
    EXPECT_NEAR(free.worldScaleX, 2, kTolerance);
    EXPECT_NEAR(free.worldScaleY, 1, kTolerance);
}

// "wave" turns the arm from 0 to +90 over a second and steps the root to x = 10 at the end.
TEST(SpAnimation, BoneTimelinesAtSeveralTimes) {
    struct Case {
        float time;
        bool loop;
        float rootX, armRotation, handX, handY;
    };
    const float r = 20 / std::sqrt(2.0f);
    const Case cases[] = {
        {0, false, 0, 90, 10, 20},
        {0.5f, false, 0, 135, 10 - r, r},
        {0.999f, false, 0, 179.91f, -9.99999f, 0.0314159f},
        {1, false, 10, 180, 0, 0},
        {1.5f, false, 10, 180, 0, 0},     // held at the end
        {1.5f, true, 0, 135, 10 - r, r},  // wrapped to 0.5
    };
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const SpAnimation *wave = rig.data->findAnimation("wave");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " loop " << c.loop);
        rig.skeleton->setToSetupPose();
        wave->apply(*rig.skeleton, c.time, c.time, c.loop, nullptr);
        rig.skeleton->updateWorldTransform();
        EXPECT_NEAR(rig.bone("root").x, c.rootX, kTolerance);
        EXPECT_NEAR(rig.bone("arm").rotation, c.armRotation, 1e-3);
        EXPECT_NEAR(rig.bone("hand").worldX, c.handX, 1e-3);
        EXPECT_NEAR(rig.bone("hand").worldY, c.handY, 1e-3);
    }
}

std::string withCurveAnimation(const std::string &keys) {
    std::string json = kTestSkeleton;
    const std::string anchor = "\"animations\": {";
    json.insert(json.find(anchor) + anchor.size(), "\"c\": {\"bones\": {\"arm\": {\"rotate\": [" + keys + "]}}},");
    return json;
}

TEST(SpAnimation, Curves) {
    struct Case {
        const char *keys;
        float time;
        float angle;  // added to the arm's setup rotation of 90
    };
    const Case cases[] = {
        {R"({"time": 0, "angle": 0}, {"time": 1, "angle": 80})", 0.25f, 20},
        {R"({"time": 0, "angle": 0, "curve": "linear"}, {"time": 1, "angle": 80})", 0.75f, 60},
        {R"({"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 80})", 0.99f, 0},
        {R"({"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 80})", 1, 80},
        // x(t) = t^3, y(t) = 3t^2 - 2t^3: at x = 1/8, t = 1/2 and y = 1/2.
        {R"({"time": 0, "angle": 0, "curve": [0, 0, 0, 1]}, {"time": 1, "angle": 80})", 0.125f, 40},
        // Control points on the diagonal: a straight line.
        {R"({"time": 0, "angle": 0, "curve": [0.25, 0.25, 0.75, 0.75]}, {"time": 1, "angle": 80})", 0.3f, 24},
        // The curve of a key shapes only the span that leaves it.
        {R"({"time": 0, "angle": 0, "curve": "stepped"}, {"time": 1, "angle": 40}, {"time": 2, "angle": 80})", 1.5f,
         60},
        // Before the first key: the setup pose stays.
        {R"({"time": 1, "angle": 40}, {"time": 2, "angle": 80})", 0.5f, 0},
        // The shortest way round: from 170 to -170 passes 180.
        {R"({"time": 0, "angle": 170}, {"time": 1, "angle": -170})", 0.5f, 180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        TestRig rig(withCurveAnimation(c.keys));
        ASSERT_TRUE(rig.ok());
        rig.data->findAnimation("c")->apply(*rig.skeleton, c.time, c.time, false, nullptr);
        EXPECT_NEAR(normalised(rig.bone("arm").rotation - 90 - c.angle), 0, 1e-3);
    }
}

TEST(SpAnimation, ScaleKeysMultiplyTheSetupScale) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    rig.data->findAnimation("grow")->apply(*rig.skeleton, 0.5f, 0.5f, false, nullptr);
    EXPECT_NEAR(rig.bone("free").scaleX, 2 * 2.0f, kTolerance);
    EXPECT_NEAR(rig.bone("free").scaleY, 1 * 1.5f, kTolerance);
}

TEST(SpAnimation, MixingBlendsFromTheCurrentPose) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    // "hold" turns the arm +90 from its setup 90; a quarter of the way from the setup pose.
    rig.data->findAnimation("hold")->apply(*rig.skeleton, 0, 0, true, nullptr, 0.25f);
    EXPECT_NEAR(rig.bone("arm").rotation, 112.5f, kTolerance);
}

TEST(SpAnimation, SlotTimelines) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const SpAnimation *blink = rig.data->findAnimation("blink");
    SpSlot &body = *rig.skeleton->findSlot("body");
    ASSERT_TRUE(body.attachment());
    EXPECT_EQ(body.attachment()->name, "box");

    blink->apply(*rig.skeleton, 0, 0, false, nullptr);
    EXPECT_EQ(body.attachment(), nullptr);
    EXPECT_FLOAT_EQ(body.g, 0);
    EXPECT_NEAR(body.a, 128 / 255.0f, kTolerance);

    blink->apply(*rig.skeleton, 0.5f, 0.5f, false, nullptr);
    ASSERT_TRUE(body.attachment());
    EXPECT_EQ(body.attachment()->name, "trimmed");
    EXPECT_NEAR(body.g, 0.5f, kTolerance);
    EXPECT_NEAR(body.a, (128 / 255.0f + 1) / 2, kTolerance);

    rig.skeleton->setSlotsToSetupPose();
    EXPECT_EQ(body.attachment()->name, "box");
    EXPECT_FLOAT_EQ(body.a, 1);
}

TEST(SpAnimation, DrawOrder) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const SpAnimation *order = rig.data->findAnimation("order");
    auto names = [&]() {
        std::vector<std::string> out;
        for (const SpSlot *slot : rig.skeleton->drawOrder()) out.push_back(slot->data->name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"body", "arm", "hand"}));
    order->apply(*rig.skeleton, 0.5f, 0.5f, false, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"arm", "hand", "body"}));
    order->apply(*rig.skeleton, 1, 1, false, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"body", "arm", "hand"}));
}

TEST(SpAttachment, RegionWorldVerticesAndUVs) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpSlot &body = *rig.skeleton->findSlot("body");
    SpBone &root = *rig.skeleton->rootBone();
    struct Case {
        const char *skin;
        const char *attachment;
        bool yDown;
        float vertices[8];  // top-left, top-right, bottom-right, bottom-left
        float uvs[8];
    };
    const float w = 20 / 128.0f, h = 10 / 64.0f;
    const Case cases[] = {
        {"default", "box", false, {-10, 5, 10, 5, 10, -5, -10, -5}, {0, 0, w, 0, w, h, 0, h}},
        {"default", "box", true, {-10, -5, 10, -5, 10, 5, -10, 5}, {0, 0, w, 0, w, h, 0, h}},
        // Stored turned on the page: the picture's top edge runs up the left side of its area.
        {"red",
         "box",
         false,
         {-10, 5, 10, 5, 10, -5, -10, -5},
         {20 / 128.0f, 20 / 64.0f, 20 / 128.0f, 0, 30 / 128.0f, 0, 30 / 128.0f, 20 / 64.0f}},
        // 10 x 4 pixels kept of 20 x 10, 5 from the left and 3 from the bottom.
        {"default",
         "trimmed",
         false,
         {-5, 2, 5, 2, 5, -2, -5, -2},
         {0, 0.75f, 10 / 128.0f, 0.75f, 10 / 128.0f, 52 / 64.0f, 0, 52 / 64.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.skin << " " << c.attachment << " yDown " << c.yDown);
        ASSERT_TRUE(rig.skeleton->setSkinByName(c.skin));
        const SpAttachment *attachment = rig.skeleton->getAttachment(0, c.attachment);
        ASSERT_TRUE(attachment);
        ASSERT_EQ(attachment->type, SpAttachmentType::Region);
        body.setAttachment(attachment);
        rig.skeleton->yDown = c.yDown;
        rig.skeleton->updateWorldTransform();
        auto &region = static_cast<const SpRegionAttachment &>(*attachment);
        float out[8];
        region.computeWorldVertices(root, out);
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(out[i], c.vertices[i], kTolerance) << i;
            EXPECT_NEAR(region.uvs[i], c.uvs[i], kTolerance) << i;
        }
        EXPECT_EQ(attachment->rendererObject(), &rig.hooks.created);
    }
}

TEST(SpAttachment, RegionFollowsItsBone) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpBone &root = *rig.skeleton->rootBone();
    root.x = 100;
    root.rotation = 90;
    root.scaleX = 2;
    rig.skeleton->updateWorldTransform();
    auto &box = static_cast<const SpRegionAttachment &>(*rig.skeleton->getAttachment(0, "box"));
    float out[8];
    box.computeWorldVertices(root, out);
    // Top-left (-10, 5) stretched along x to (-20, 5), turned 90 to (-5, -20), moved by 100.
    EXPECT_NEAR(out[0], 95, kTolerance);
    EXPECT_NEAR(out[1], -20, kTolerance);
}

TEST(SpAttachment, MeshAndSkinnedMeshWorldVertices) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const SpSlot &armSlot = *rig.skeleton->findSlot("arm");
    const SpSlot &handSlot = *rig.skeleton->findSlot("hand");
    ASSERT_EQ(armSlot.attachment()->type, SpAttachmentType::Mesh);
    ASSERT_EQ(handSlot.attachment()->type, SpAttachmentType::SkinnedMesh);
    auto &quad = static_cast<const SpMeshAttachment &>(*armSlot.attachment());
    auto &web = static_cast<const SpMeshAttachment &>(*handSlot.attachment());
    EXPECT_EQ(quad.triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(quad.hullLength, 4);
    const float quadUVs[] = {0.25f, 0.75f, 0.375f, 0.75f, 0.375f, 0.5f, 0.25f, 0.5f};
    ASSERT_EQ(quad.uvs.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(quad.uvs[i], quadUVs[i]);

    struct Case {
        const char *animation;  // posed at 0.5, or none
        float quadVertices[8];
        float webVertices[6];
    };
    const Case cases[] = {
        // The arm turns local (x, y) into (10 - y, x). The web's vertices: on the hand, half arm and
        // half hand, and (3, 4) on the root.
        {nullptr, {10, 0, 10, 10, 0, 10, 0, 0}, {10, 20, 10, 10, 3, 4}},
        // Half way through "bend": the quad's second vertex is half of (1, 1) out; the web's first
        // vertex keeps its whole (2, 0), which the hand turns into (0, 2).
        {"bend", {10, 0, 9.5f, 10.5f, 0, 10, 0, 0}, {10, 22, 10, 10, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.animation ? c.animation : "setup");
        rig.skeleton->setToSetupPose();
        if (c.animation) rig.data->findAnimation(c.animation)->apply(*rig.skeleton, 0.5f, 0.5f, false, nullptr);
        rig.skeleton->updateWorldTransform();
        ASSERT_EQ(quad.worldVerticesLength(), 8);
        ASSERT_EQ(web.worldVerticesLength(), 6);
        float out[8];
        quad.computeWorldVertices(armSlot, out);
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], c.quadVertices[i], kTolerance) << i;
        web.computeWorldVertices(handSlot, out);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], c.webVertices[i], kTolerance) << i;
    }
    // A new attachment drops the deform.
    SpSlot &arm = *rig.skeleton->findSlot("arm");
    rig.data->findAnimation("bend")->apply(*rig.skeleton, 0, 0, false, nullptr);
    EXPECT_FALSE(arm.attachmentVertices.empty());
    arm.setAttachment(nullptr);
    EXPECT_TRUE(arm.attachmentVertices.empty());
}

TEST(SpSkeleton, Skins) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpSkeleton &skeleton = *rig.skeleton;
    const SpSlot &body = *skeleton.findSlot("body");
    EXPECT_EQ(body.attachment()->path, "box");
    EXPECT_FALSE(skeleton.setSkinByName("blue"));
    EXPECT_EQ(skeleton.skin(), nullptr);

    // The new skin's attachment of the same name takes the place of the one showing.
    ASSERT_TRUE(skeleton.setSkinByName("red"));
    EXPECT_EQ(body.attachment()->path, "box_red");
    EXPECT_FLOAT_EQ(body.attachment()->g, 0);
    // Slots the skin leaves out come from the default skin.
    EXPECT_EQ(skeleton.getAttachment(1, "quad"), rig.data->defaultSkin->getAttachment(1, "quad"));
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(body.attachment()->path, "box_red");

    ASSERT_TRUE(skeleton.setSkinByName("default"));
    EXPECT_EQ(body.attachment()->path, "box");
}

TEST(SpSkeleton, EachSkeletonHasItsOwnPose) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    SpSkeleton other(*rig.data);
    rig.data->findAnimation("wave")->apply(*rig.skeleton, 1, 1, false, nullptr);
    EXPECT_FLOAT_EQ(rig.bone("arm").rotation, 180);
    EXPECT_FLOAT_EQ(other.findBone("arm")->rotation, 90);
    EXPECT_FLOAT_EQ(rig.data->bones[1]->rotation, 90);
}

}  // namespace
