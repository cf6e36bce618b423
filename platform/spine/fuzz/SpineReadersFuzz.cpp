// libFuzzer target for the kit's readers. Input starting with '{' is skeleton JSON read over a fixed
// atlas (regions "box", "box_red", "small", "quad") and, when it loads, played and drawn; any other
// input is atlas text.
#include "platform/spine/SpAnimationState.h"
#include "platform/spine/SpAtlas.h"
#include "platform/spine/SpSkeleton.h"
#include "platform/spine/SpSkeletonJson.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The regions give the skeleton input a plain picture, a rotated one, a trimmed one (10x4 pixels
// kept of a 20x10 original, at offset 5, 3) and a square one.
const char *kAtlas = "sheet.png\nsize: 64,64\n"
                     "box\n  xy: 0, 0\n  size: 20, 10\n"
                     "box_red\n  rotate: true\n  xy: 20, 0\n  size: 20, 10\n"
                     "small\n  xy: 0, 48\n  size: 10, 4\n  orig: 20, 10\n  offset: 5, 3\n"
                     "quad\n  xy: 32, 32\n  size: 16, 16\n";

// Plays each animation for four ticks of 0.35 s, 1.4 s in all; those shorter than 1 s loop, so
// they pass their end at least once. One state serves all animations, so each setAnimation after
// the first replaces one already set, with a default mix of 0.2 s.
void play(const SpSkeletonData &data) {
    SpSkeleton skeleton(data);
    skeleton.yDown = true;
    if (!data.skins.empty()) skeleton.setSkin(data.skins.back().get());
    SpAnimationStateData stateData(data);
    stateData.defaultMix = 0.2f;
    SpAnimationState state(stateData);
    std::vector<float> vertices;
    for (const auto &animation : data.animations) {
        state.setAnimation(0, animation.get(), animation->duration < 1);
        for (int tick = 0; tick < 4; ++tick) {
            state.update(0.35f);
            state.apply(skeleton);
            skeleton.updateWorldTransform();
            for (const SpSlot *slot : skeleton.drawOrder()) {
                const SpAttachment *attachment = slot->attachment();
                if (!attachment) continue;
                if (attachment->type == SpAttachmentType::Region) {
                    float corners[8];
                    // corners holds four x, y pairs.
                    static_cast<const SpRegionAttachment *>(attachment)->computeWorldVertices(*slot->bone, corners);
                } else {
                    // Anything that is not a region is taken for a mesh, so a further attachment
                    // type made by the reader needs its own branch here.
                    auto *mesh = static_cast<const SpMeshAttachment *>(attachment);
                    // The buffer is shared by all meshes and must be resized to this mesh's length
                    // before the call writes into it.
                    vertices.resize(mesh->worldVerticesLength());
                    mesh->computeWorldVertices(*slot, vertices.data());
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string error;
    if (!input.empty() && input[0] == '{') {
        // Built once, at the first JSON input, and kept until exit, so it outlives the skeleton
        // data made from it.
        static const auto atlas = SpAtlas::create(kAtlas, "", nullptr, error);
        SpSkeletonJson reader(*atlas);
        if (auto skeletonData = reader.readSkeletonData(input)) play(*skeletonData);
        return 0;
    }
    auto atlas = SpAtlas::create(input, "", nullptr, error);
    if (atlas) {
        for (const auto &region : atlas->regions()) (void)atlas->findRegion(region->name);
    }
    return 0;
}
