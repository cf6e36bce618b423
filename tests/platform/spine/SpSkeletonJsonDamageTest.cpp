// Damaged skeleton files: each fault gives null and an error text; no damage crashes the reader or
// the skeleton that a still-readable file makes.
#include "SpineTestSkeleton.h"

namespace {

// The test skeleton with `from` replaced by `to` (which must be found).
std::string damaged(const std::string &from, const std::string &to) {
    std::string json = kTestSkeleton;
    // Only the first match is replaced, so `from` must hold enough of the surrounding text to pick
    // out the intended place.
    size_t at = json.find(from);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) json.replace(at, from.size(), to);
    // If `from` was not found, the skeleton comes back unchanged.
    return json;
}

TEST(SpSkeletonJsonDamage, InconsistentFilesFail) {
    struct Case {
        const char *from;
        const char *to;
        const char *error;  // the error text starts with this
    };
    const Case cases[] = {
        {"{\n\"skeleton\"", "[\n\"skeleton\"", "Invalid JSON"},
        {"\"parent\": \"arm\", \"x\": 20", "\"parent\": \"leg\", \"x\": 20", "Parent bone not found: leg"},
        {"{\"name\": \"root\"}", "{\"nom\": \"root\"}", "Bone without name"},
        {"{\"name\": \"body\", \"bone\": \"root\"", "{\"name\": \"body\", \"bone\": \"tail\"", "Slot bone not found"},
        {"\"color\": \"ff800040\"", "\"color\": \"ff8000\"", "Invalid color"},
        {"\"color\": \"ff800040\"", "\"color\": \"ff80zz40\"", "Invalid color"},
        {"\"x\": 10, \"rotation\": 90", "\"x\": \"10\", \"rotation\": 90", "Invalid number for x"},
        {"\"inheritScale\": false", "\"inheritScale\": 0", "Invalid value for inheritScale"},
        {"{\"path\": \"small\"", "{\"path\": \"tiny\"", "Region not found in atlas: tiny"},
        {"\"type\": \"mesh\"", "\"type\": \"path\"", "Unknown attachment type: path"},
        {"\"triangles\": [0, 1, 2, 2, 3, 0]", "\"triangles\": [0, 1, 2, 2, 3, 4]", "Value out of range"},
        {"\"triangles\": [0, 1, 2, 2, 3, 0]", "\"triangles\": [0, 1, 2, 2, 3]", "Mesh triangles are not whole"},
        {"\"triangles\": [0, 1, 2, 2, 3, 0]", "\"triangles\": [0, 1, 2, -1, 3, 0]", "Value out of range"},
        {"\"vertices\": [0, 0, 10, 0, 10, 10, 0, 10]", "\"vertices\": [0, 0, 10, 0, 10, 10]",
         "Mesh vertices do not match its uvs"},
        {"\"uvs\": [0, 1, 1, 1, 1, 0, 0, 0]", "\"uvs\": [0, 1, 1, 1, 1, 0, 0]", "Odd number of uvs"},
        // Skinned: a bone index past the bones, a count past the array, and values left over.
        {"[1, 2, 0, 0, 1, 2, 1,", "[1, 9, 0, 0, 1, 2, 1,", "Value out of range"},
        {"1, 0, 3, 4, 1]", "2, 0, 3, 4, 1]", "Skinned mesh vertices end early"},
        {"1, 0, 3, 4, 1]", "1, 0, 3, 4, 1, 0]", "Skinned mesh vertices do not match"},
        {"\"slot\": \"body\", \"offset\": 2", "\"slot\": \"body\", \"offset\": 3", "Invalid draw order offset"},
        {"\"slot\": \"body\", \"offset\": 2", "\"slot\": \"leg\", \"offset\": 2", "Draw order slot not found"},
        {"\"offset\": 2, \"vertices\": [1, 1]", "\"offset\": 7, \"vertices\": [1, 1]", "Deform longer than its mesh"},
        {"\"offset\": 2, \"vertices\": [1, 1]", "\"offset\": -1, \"vertices\": [1, 1]", "Value out of range"},
        {"\"arm\": {\"quad\": [{\"time\": 0, \"offset\"", "\"arm\": {\"box\": [{\"time\": 0, \"offset\"",
         "Deformed mesh not found"},
        {"{\"time\": 0.5, \"name\": \"step\"}", "{\"time\": 0.5, \"name\": \"leap\"}", "Event not found: leap"},
        {"\"root\": {\"translate\"", "\"tail\": {\"translate\"", "Animated bone not found: tail"},
        {"\"curve\": \"stepped\"", "\"curve\": \"bouncy\"", "Invalid curve"},
        {"\"curve\": \"stepped\"", "\"curve\": [0, 1]", "Invalid curve"},
        {"\"x\": 10, \"rotation\": 90", "\"x\": 1e300, \"rotation\": 90", "Invalid number for x"},
        {"\"rotate\": [{\"time\": 0, \"angle\": 0}, {\"time\": 1, \"angle\": 90}]", "\"rotate\": 5",
         "Invalid timeline"},
        {"\"body\": {\n        \"attachment\"", "\"body\": {\n        \"visible\"", "Unknown slot timeline"},
    };
    // The rig is needed only for its atlas, which the cases do not change, so one serves them all.
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        // A new reader for each case, so the error text checked below can only come from this
        // read.
        SpSkeletonJson reader(*rig.atlas);
        EXPECT_EQ(reader.readSkeletonData(damaged(c.from, c.to)), nullptr);
        // rfind with position 0 can match only at the very start, so a result of 0 means "starts
        // with". The rest of the message is free to vary.
        EXPECT_EQ(reader.error.rfind(c.error, 0), 0u) << reader.error;
    }
    // The reader can be used again after a failure.
    SpSkeletonJson reader(*rig.atlas);
    // The lone brace leaves an error text behind, which the successful read after it has to clear.
    EXPECT_FALSE(reader.readSkeletonData("{"));
    EXPECT_TRUE(reader.readSkeletonData(kTestSkeleton));
    EXPECT_TRUE(reader.error.empty());
}

// Whatever loads can be played and drawn without reading outside any array.
void exercise(const SpSkeletonData &data) {
    SpSkeleton skeleton(data);
    // In the undamaged file the last skin is "red". It leaves out some slots, so looking up
    // attachments also goes through the fallback to the default skin.
    if (!data.skins.empty()) skeleton.setSkin(data.skins.back().get());
    SpAnimationStateData stateData(data);
    // With a mix above 0, a replaced animation is kept as the previous entry, so changing
    // animations also runs the mixing code.
    stateData.defaultMix = 0.1f;
    SpAnimationState state(stateData);
    std::vector<float> vertices;
    for (const auto &animation : data.animations) {
        state.setAnimation(0, animation.get(), true);
        // Three ticks reach 1.2 seconds, which takes a one-second animation past its end and into
        // its second loop.
        for (int tick = 0; tick < 3; ++tick) {
            // The order matters: update moves the time, apply poses the bones and slots for that
            // time, and updateWorldTransform works out the world values that the vertices below
            // are computed from.
            state.update(0.4f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (const SpSlot *slot : skeleton.drawOrder()) {
                const SpAttachment *attachment = slot->attachment();
                // A slot may show nothing, as "body" does at the start of "blink".
                if (!attachment) continue;
                if (attachment->type == SpAttachmentType::Region) {
                    // Four corners with an x and a y each.
                    float corners[8];
                    static_cast<const SpRegionAttachment *>(attachment)->computeWorldVertices(*slot->bone, corners);
                } else {
                    // Plain and skinned meshes share this class, so everything that is not a
                    // region comes through here.
                    auto *mesh = static_cast<const SpMeshAttachment *>(attachment);
                    // The length counts floats, not vertices: 8 for a mesh of four. The buffer
                    // must have that size before the call, which is given only a bare pointer.
                    vertices.resize(mesh->worldVerticesLength());
                    mesh->computeWorldVertices(*slot, vertices.data());
                }
            }
        }
    }
}

TEST(SpSkeletonJsonDamage, EveryPrefixFails) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const std::string good = kTestSkeleton;
    SpSkeletonJson reader(*rig.atlas);
    // This relies on the skeleton text ending in its last closing brace. With a line break after
    // it, the longest prefix would still be whole JSON and would load.
    for (size_t n = 0; n < good.size(); ++n) {
        // The prefix is a view into `good`, so cutting it copies nothing.
        EXPECT_FALSE(reader.readSkeletonData(std::string_view(good).substr(0, n))) << n;
        EXPECT_FALSE(reader.error.empty());
    }
}

TEST(SpSkeletonJsonDamage, ChangedBytesLoadOrFailCleanly) {
    TestRig rig;
    ASSERT_TRUE(rig.ok());
    const std::string good = kTestSkeleton;
    // One reader serves the whole sweep, so a failed read must not spoil the ones that follow.
    SpSkeletonJson reader(*rig.atlas);
    int loaded = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        if (good[i] == ' ' || good[i] == '\n') continue;  // a changed space only breaks the syntax
        // '9' makes counts, indices and offsets too large, '-' makes numbers negative or breaks
        // them, and '0' makes sizes and times vanish.
        for (char replacement : {'9', '-', '0'}) {
            // Writing the same byte again would only load the undamaged skeleton, and would push
            // up the count of loads.
            if (good[i] == replacement) continue;
            std::string json = good;
            json[i] = replacement;
            auto data = reader.readSkeletonData(json);
            // Being refused is a fair result for a changed byte, as long as the reader says why.
            if (!data) {
                EXPECT_FALSE(reader.error.empty());
                continue;
            }
            ++loaded;
            // Loading is not enough: an index or count that slipped past the reader's checks would
            // only do harm once the skeleton is posed and its vertices are computed.
            exercise(*data);
        }
    }
    EXPECT_GT(loaded, 0);  // changed numbers still load, and were played
}

}  // namespace
