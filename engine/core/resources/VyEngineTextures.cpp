// The engine's texture operations: the picture-name choice between an atlas sprite and a file,
// the sprite lookup, and binding a texture to the engine batch.
#include "engine/core/app/VyGame.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyTexture.h"

VyTexture *VyEngine::getTexture(const char *name, bool allowAtlas) {
    const bool atlasesOn = game ? game->atlasesOn : true;
    return VyAtlases::getTexture(resourceManager, atlases, atlasesOn, texturesConfig, name, allowAtlas);
}

VyAtlasTextureInfo *VyEngine::findAtlasTextureInfo(const char *name) const {
    return VyAtlas::findTextureInfo(atlases, name);
}

void VyEngine::bindTexture(VyTexture *texture, int blendMode) { VyTexture::bindTexture(this, texture, blendMode); }
