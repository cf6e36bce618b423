// The skeletal animation kit on a made-up character of the size games ship: a chain of bones, each
// with a slot showing a region (every fourth one a mesh of 16 vertices), and a looping animation
// that turns and moves every bone on bezier curves. Measures reading the skeleton file, and one
// engine tick: advance the state, pose, world transforms and every attachment's world vertices.
#include <benchmark/benchmark.h>

#include "platform/spine/SpAnimationState.h"
#include "platform/spine/SpAtlas.h"
#include "platform/spine/SpSkeleton.h"
#include "platform/spine/SpSkeletonJson.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A single 32 x 32 region named "part" on a 256 x 256 page. Both kinds of attachment in the
// skeleton below use it as their path, so a rename must be made in all three places.
const char *kAtlas = "page.png\nsize: 256,256\npart\n  xy: 0, 0\n  size: 32, 32\n";

// Each turn of the bone loop adds one entry to four growing lists, which the return statement
// splices into one document. Bone i names bone i - 1 as its parent, so the bones form a chain,
// with parents listed before children.
std::string skeletonJson(int bones) {
    std::string bonesText = R"({"name": "b0"})", slots, attachments, timelines;
    std::string mesh = R"({"type": "mesh", "path": "part", "uvs": [)";
    std::string vertices, triangles;
    // A 4 x 4 grid: texture coordinates run from 0 to 1 in thirds and positions from 0 to 30 in
    // tens. Both lists take one pair per vertex in the same order, because the triangle indices
    // count through both.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            mesh += std::string(x || y ? ", " : "") + std::to_string(x / 3.0) + ", " + std::to_string(y / 3.0);
            vertices += std::string(x || y ? ", " : "") + std::to_string(x * 10) + ", " + std::to_string(y * 10);
            // Each vertex outside the last row and column starts a cell of two triangles. Vertex 0
            // gives 0, 1, 4 and 1, 5, 4; the nine cells make 18 triangles.
            if (x < 3 && y < 3) {
                int i = y * 4 + x;
                triangles += std::string(triangles.empty() ? "" : ", ") + std::to_string(i) + ", " +
                             std::to_string(i + 1) + ", " + std::to_string(i + 4) + ", " + std::to_string(i + 1) +
                             ", " + std::to_string(i + 5) + ", " + std::to_string(i + 4);
            }
        }
    }
    mesh += "], \"vertices\": [" + vertices + "], \"triangles\": [" + triangles + "]}";
    for (int i = 0; i < bones; ++i) {
        std::string n = std::to_string(i);
        // The root "b0" is already in the text and has no parent, so only later bones are added
        // here.
        if (i > 0) {
            bonesText +=
                R"(, {"name": "b)" + n + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "x": 12, "rotation": 5})";
        }
        slots +=
            std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "bone": "b)" + n + R"(", "attachment": "a"})";
        // Slots 3, 7, 11 and so on get the mesh: two of 10, or ten of 40.
        attachments += std::string(i ? ", " : "") + R"("s)" + n + R"(": {"a": )" +
                       (i % 4 == 3 ? mesh : R"({"path": "part", "width": 32, "height": 32})") + "}";
        // The angle goes from 0 to 30 and back in two seconds, and only the keys at time 0 carry a
        // curve.
        timelines += std::string(i ? ", " : "") + R"("b)" + n +
                     R"(": {"rotate": [{"time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "angle": 30},
                                       {"time": 2, "angle": 0}],
                            "translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.5, 0, 0.5, 1]}, {"time": 2, "x": 4, "y": 2}]})";
    }
    return R"({"bones": [)" + bonesText + R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" + attachments +
           R"(}}, "animations": {"walk": {"bones": {)" + timelines + "}}}}";
}

// Each object is built from one declared above it. Members are destroyed in reverse order, so the
// state goes before its data, and the skeleton before the skeleton data and the atlas.
struct Character {
    explicit Character(int bones) : json(skeletonJson(bones)) {
        std::string error;
        atlas = SpAtlas::create(kAtlas, "", nullptr, error);
        SpSkeletonJson reader(*atlas);
        data = reader.readSkeletonData(json);
        // After a failed read the skeleton and both state objects stay null, so users must test
        // data first.
        if (!data) return;
        skeleton = std::make_unique<SpSkeleton>(*data);
        skeleton->yDown = true;
        stateData = std::make_unique<SpAnimationStateData>(*data);
        state = std::make_unique<SpAnimationState>(*stateData);
        state->setAnimation(0, data->animations[0].get(), true);
    }
    std::string json;
    std::unique_ptr<SpAtlas> atlas;
    std::unique_ptr<SpSkeletonData> data;
    std::unique_ptr<SpSkeleton> skeleton;
    std::unique_ptr<SpAnimationStateData> stateData;
    std::unique_ptr<SpAnimationState> state;
};

// The atlas and the text are made once, outside the timing. The skeleton data returned is a
// temporary, so freeing it is timed along with reading it.
void BM_ReadSkeleton(benchmark::State &state) {
    Character character(int(state.range(0)));
    if (!character.data) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    for (auto _ : state) {
        SpSkeletonJson reader(*character.atlas);
        benchmark::DoNotOptimize(reader.readSkeletonData(character.json));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(character.json.size()));
}
BENCHMARK(BM_ReadSkeleton)->Arg(10)->Arg(40);

void BM_Tick(benchmark::State &state) {
    Character character(int(state.range(0)));
    if (!character.data) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    // Room for the largest attachment: 16 mesh vertices take 32 floats, a region's four corners 8.
    // Every slot overwrites the same buffer.
    std::vector<float> vertices(64);
    for (auto _ : state) {
        // The order matters: the new time decides the pose, the pose the world transforms, and
        // those the vertices below. At 0.01 s a tick, the animation repeats every 200 ticks.
        character.state->update(0.01f);
        character.state->apply(*character.skeleton);
        character.skeleton->updateWorldTransform();
        for (const SpSlot *slot : character.skeleton->drawOrder()) {
            // Every slot names attachment "a" and the default skin has one for each, either a
            // region or a mesh, so the else branch can cast to a mesh.
            const SpAttachment *attachment = slot->attachment();
            if (attachment->type == SpAttachmentType::Region) {
                static_cast<const SpRegionAttachment *>(attachment)->computeWorldVertices(*slot->bone, vertices.data());
            } else {
                static_cast<const SpMeshAttachment *>(attachment)->computeWorldVertices(*slot, vertices.data());
            }
            benchmark::DoNotOptimize(vertices.data());
        }
    }
}
BENCHMARK(BM_Tick)->Arg(10)->Arg(40);

}  // namespace
