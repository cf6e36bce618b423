#include "engine/objects/VyObjectsModule.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyParticleSystem.h"

void VyObjectsModule::attach(VyEngine &engine) { VyParticleSystem::registerKind(*engine.resourceManager); }
