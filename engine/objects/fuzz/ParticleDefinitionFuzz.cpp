// libFuzzer target for particle definitions: the input is read as a definition file, then an
// emitter of it is started, run for a while, pre-emitted and drawn, as an element's would be.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyObjectsModule.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"

namespace {

uint32_t g_state = 1;
uint32_t nextRandom() {
    g_state = g_state * 1664525u + 1013904223u;
    return g_state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static VyEngine *engine = [] {
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        modules.push_back(std::make_unique<VyObjectsModule>());
        return new VyEngine(nullptr, std::move(modules));
    }();
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);

    VyParticleSystem definition;
    definition.setDefaults();
    definition.parse(engine->resourceManager(), text.c_str());

    g_state = 1;
    VyParticlePool pool;
    pool.setRandomSource(&nextRandom);
    VyDrawnElement owner;
    owner.setParticleSystem(&definition);
    VyQuadTransform unsized;
    unsized.baseWidth.setNumber(3);
    unsized.baseHeight.setNumber(0);
    owner.setQuad(unsized);
    VyParticleSystemInstance instance(&pool);
    instance.start(&owner, true, nullptr, &owner, 1, 2);
    for (int tick = 0; tick < 50; tick++) instance.update(tick % 3);
    instance.preEmit();
    instance.draw(1.0f, false, true);
    instance.clear();
    return 0;
}
