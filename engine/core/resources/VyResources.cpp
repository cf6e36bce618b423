#include "engine/core/resources/VyResources.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyTexture.h"

VyResources::~VyResources() { deleteAtlases(); }

void VyResources::deleteAtlases() { VyAtlases::deleteAtlases(m_atlases); }

void VyResources::attach(VyEngine &engine) {
    VyTexture::registerKinds(*engine.resourceManager);
    engine.resourceManager->setAtlases(&m_atlases);
}

void VyResources::loadAtlasMaps(VyEngine &engine) {
    VyAtlases::loadAtlasMaps(m_atlases, &engine, engine.resourceManager.get());
}

VyTexture *VyResources::textureFor(VyEngine &engine, const char *name, bool allowAtlas) const {
    return VyAtlases::getTexture(engine.resourceManager.get(), m_atlases, engine.atlasesOn, engine.texturesConfig, name,
                                 allowAtlas);
}

VyTexture *VyResources::texture(VyEngine &engine, const char *name, bool allowAtlas) {
    if (const VyResources *resources = engine.module<VyResources>())
        return resources->textureFor(engine, name, allowAtlas);
    return name ? VyTexture::get(*engine.resourceManager, name, true) : nullptr;
}

VyAtlasTextureInfo *VyResources::findAtlasTextureInfo(const char *name) const {
    return VyAtlas::findTextureInfo(m_atlases, name);
}
