// libFuzzer target for .anim files: the input is read as an animation file, then every animation
// is selected and asked for its frame over a span of times, as an element's draws would.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyAnimatedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static VyEngine *engine = [] {
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        return new VyEngine(nullptr, std::move(modules));
    }();
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);

    VyAnimatedImage image;
    image.parse(*engine, "data/fuzz", "data/fuzz/fuzz.anim", text.c_str());
    for (int a = 0; a < image.animations.count(); a++) {
        image.setAnimation(image.animations[a]->name);
        for (int time : {-7, 0, 1, 33, 100, 12345}) {
            float rect[4] = {};
            int position = 0;
            image.frameRect(time, rect);
            image.loopPosition(time, &position);
            image.texture();
        }
    }
    ZArray<const char *, 0> names;
    image.collectResourceNames(names);
    return 0;
}
