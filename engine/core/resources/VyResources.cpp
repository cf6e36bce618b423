/*
 * Joins the engine's resource manager, the atlases, the decode-ahead and the upload queue. attach
 * must run before pictures are asked for, as it registers the texture kinds and shows the manager
 * the atlases. After that, name lookups go through the manager and the atlases, and each drawn
 * frame gives one of the two upload sources its turn.
 */
#include "engine/core/resources/VyResources.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyTexture.h"

VyResources::~VyResources() { deleteAtlases(); }

void VyResources::deleteAtlases() { VyAtlases::deleteAtlases(m_atlases); }

void VyResources::attach(VyEngine &engine) {
    VyTexture::registerKinds(*engine.resourceManager());
    // The manager gets the address of the member, so atlases read later need no second call.
    engine.resourceManager()->setAtlases(&m_atlases);
}

void VyResources::frameDrawn(VyEngine &) {
    // A frame that sent none of the pictures loaded sends some of those decoded for the next scene.
    if (m_uploads.uploadSome(kUploadPixels, kUploadMilliseconds) == 0)
        m_decodeAhead.uploadSome(kUploadPixels, kUploadMilliseconds);
}

void VyResources::loadAtlasMaps(VyEngine &engine) {
    // The graphics are switched to other packs: what was decoded ahead came from the old ones.
    m_decodeAhead.finish();
    VyAtlases::loadAtlasMaps(m_atlases, &engine, engine.resourceManager());
}

VyTexture *VyResources::textureFor(VyEngine &engine, const char *name, bool allowAtlas) const {
    return VyAtlases::getTexture(engine.resourceManager(), m_atlases, engine.config().atlasesOn,
                                 engine.config().texturesConfig, name, allowAtlas);
}

VyTexture *VyResources::texture(VyEngine &engine, const char *name, bool allowAtlas) {
    // Without the module there are no atlases to search, so allowAtlas has no effect below.
    if (const VyResources *resources = engine.module<VyResources>())
        return resources->textureFor(engine, name, allowAtlas);
    return name ? VyTexture::get(*engine.resourceManager(), name, true) : nullptr;
}

VyAtlasTextureInfo *VyResources::findAtlasTextureInfo(const char *name) const {
    return VyAtlas::findTextureInfo(m_atlases, name);
}

void VyResources::addTexturesOf(VyEngine &engine, const ZArray<const char *, 0> &names,
                                std::vector<VyTexture *> &textures) const {
    if (!engine.resourceManager()) return;
    for (int i = 0; i < names.count(); i++) {
        VyResource *resource = engine.resourceManager()->findResource(names[i]);
        VyTexture *texture = nullptr;
        if (!resource) continue;
        // The kind is what makes the cast valid; other kinds leave texture null.
        if (resource->kind() == kVyResourceTexture) {
            texture = static_cast<VyTexture *>(resource);
        } else if (resource->kind() == kVyResourceAtlasTexture) {
            const VyAtlasTextureInfo *info = findAtlasTextureInfo(names[i]);
            texture = info && info->atlas ? info->atlas->pageTexture(info->page) : nullptr;
        }
        // A texture in use is already held and needs no decoding. Two sprites on one page add that
        // page twice; VyDecodeAhead drops the repeat when it builds its list.
        if (texture && texture->useCount() == 0) textures.push_back(texture);
    }
}
