/*
 * Holds one element's skeleton on top of shared resource data: load takes a use of the resource
 * and builds the skeleton from it, update moves that skeleton on, and the destructor undoes it
 * all. Page textures are counted separately, and only the first and last use reach the manager.
 */
#include "engine/objects/SpineSkeleton.h"

#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VySpineAtlasResource.h"
#include "platform/spine/SpSkeleton.h"

SpineSkeleton::SpineSkeleton(VyResourceManager *manager, const char *atlasPath, const char *jsonPath)
    : m_manager(manager), m_atlasPath(atlasPath ? atlasPath : ""), m_jsonPath(jsonPath ? jsonPath : "") {}

SpineSkeleton::~SpineSkeleton() {
    while (m_textureUses > 0) releaseAtlasTextures();
    // The skeleton points into the resource's data: it goes before the use is given back.
    skeleton.reset();
    if (resource && m_manager) m_manager->release(resource);
}

bool SpineSkeleton::load() {
    // Once a resource is held, a repeat call takes no second use, so the destructor's single
    // release stays matched.
    if (resource || !m_manager) return skeleton != nullptr;
    // "a/b.atlas" gives "a/b"; a path without ".atlas" is kept whole.
    const std::string name = m_atlasPath.substr(0, m_atlasPath.find(".atlas"));
    resource = VySpineAtlasResource::get(*m_manager, name.c_str());
    if (!resource) return false;
    m_manager->acquire(resource);
    if (resource->skeletonData()) {
        skeleton = std::make_unique<SpSkeleton>(*resource->skeletonData());
        atlas = resource->atlas();
        skeletonData = resource->skeletonData();
        loaded = true;
    }
    return skeleton != nullptr;
}

void SpineSkeleton::update(float seconds) {
    if (skeleton) skeleton->update(seconds);
}

void SpineSkeleton::acquireAtlasTextures() {
    // Counted only once there is an atlas: a later release then gives back exactly what was taken.
    if (!atlas || !m_manager || ++m_textureUses > 1) return;
    for (const auto &page : atlas->pages())
        if (VyTexture *texture = VySpineAtlasResource::pageTexture(*page)) m_manager->acquire(texture);
}

void SpineSkeleton::releaseAtlasTextures() {
    if (m_textureUses <= 0) return;
    if (--m_textureUses > 0) return;
    // This walk needs the resource's atlas, so the destructor empties the count before it releases
    // the resource.
    for (const auto &page : atlas->pages())
        if (VyTexture *texture = VySpineAtlasResource::pageTexture(*page)) m_manager->release(texture);
}
