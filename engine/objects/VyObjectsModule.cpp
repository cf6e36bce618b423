/*
 * Registers both resource kinds through the engine's resource manager, which must exist before
 * attach because its pointer is dereferenced.
 */
#include "engine/objects/VyObjectsModule.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VySpineAtlasResource.h"

void VyObjectsModule::attach(VyEngine &engine) {
    VyParticleSystem::registerKind(*engine.resourceManager());
    VySpineAtlasResource::registerKind(*engine.resourceManager());
}
