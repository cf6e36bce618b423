// libFuzzer target for scene files: the input is compiled as a text form (the compiler never fails
// and its output always passes validation), then taken as a compiled form: when it validates, its
// records are loaded into a scene, exactly as a ".sceneb" file would be.

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneRecordReader.h"
#include "engine/content/scenefiles/ZSceneLoader.h"
#include "engine/core/base/ZStringTable.h"
#include "tests/support/TestScenes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A scene that reads a record stream given in memory.
class FuzzScene : public VyScene {
public:
    using VyScene::VyScene;
    void loadStream(const uint8_t *data, size_t size) {
        ZSceneLoader loader;
        loader.data = new char[size + 1];
        if (size) std::memcpy(loader.data, data, size);
        loader.data[size] = 0;
        loader.size = static_cast<int>(size);
        VySceneRecordReader(*this).read(loader, ZStringTable::instance().intern("data/scenes/fuzz"));
        parts().buildUpdateOrder();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool identifiers = (ZStringTable::instance().registerPredefinedIdentifiers(), true);
    (void)identifiers;
    if (size > (1u << 20)) return 0;

    const std::vector<uint8_t> compiled = ZSceneLoader::compile(reinterpret_cast<const char *>(data), size);
    if (!ZSceneLoader::validate(compiled.data(), compiled.size())) std::abort();

    static StandaloneContent content;
    for (const std::vector<uint8_t> *stream : {&compiled}) {
        FuzzScene scene(content);
        scene.loadStream(stream->data(), stream->size());
        scene.init();
    }
    if (ZSceneLoader::validate(data, size)) {
        FuzzScene scene(content);
        scene.loadStream(data, size);
        scene.init();
    }
    return 0;
}
