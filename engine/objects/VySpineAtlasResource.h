#pragma once
// A skeletal animation's shared data (resource kind 8): one atlas and the skeleton data read from
// the skeleton JSON file next to it. The resource's name and path are the atlas file name without
// ".atlas" ("data/spine/hero/hero"); loading reads "<path>.atlas" (or, when that is missing or
// damaged, the half-resolution "<path>0.5.atlas") and "<path>.json". Every skeleton made from the
// data holds one use of the resource (SpineSkeleton), so the data lives while any of them does;
// it is read again on the next first use (load policy 2).
//
// Page textures: while the atlas is built every page gets the texture resource of its picture
// (VyTexture, loaded once to learn its size, then given back); the page keeps the texture as its
// renderer object, and skeletons take uses of it while their element shows them.
//
// Ownership: the resource manager owns the resource (its pool); the resource owns the atlas, the
// skeleton data and the hooks the atlas calls back. Threads: loaded under the resource-reload lock
// on the thread that acquires it (main or content loader); read on the main thread.

#include <memory>
#include <string>

#include "engine/core/base/VyResource.h"
#include "platform/spine/SpAtlas.h"
#include "platform/spine/SpSkeletonData.h"

class VyResourceManager;
class VyTexture;

// What the kit calls back into the engine: files through the archive chain, page pictures as
// texture resources.
class VySpineHooks final : public SpAtlasHooks {
public:
    explicit VySpineHooks(VyResourceManager *manager = nullptr) : m_manager(manager) {}
    void setManager(VyResourceManager *manager) { m_manager = manager; }

    // Data packs first, then the game folder; the kit's own plain-file reader when that fails.
    bool readFile(const std::string &path, std::string &data) override;
    // The page's texture resource: acquired once to learn the picture's size (0 x 0 when it has no
    // picture), then given back; the page keeps it as its renderer object.
    void createTexture(SpAtlasPage &page, const std::string &path) override;

private:
    VyResourceManager *m_manager;  // observed
};

class VySpineAtlasResource final : public VyResource {
public:
    VySpineAtlasResource();
    ~VySpineAtlasResource() override;

    // The resource of that name (get-or-create, not acquired). Null without the kind registered.
    static VySpineAtlasResource *get(VyResourceManager &manager, const char *name);
    // Registers kind 8 with a manager (the scene-object module does it for the engine's).
    static bool registerKind(VyResourceManager &manager);

    // Forgets the skeleton data, then the atlas it points into.
    void freeData() override;
    int loadPolicy() const override { return kLoadAlways; }
    // Reads the atlas and the skeleton data (see above). A damaged file gives "Error parsing
    // animation: <atlas> (<why>)" and leaves the resource without data.
    void load(VyResourceManager *manager) override;
    void unload(VyResourceManager *manager) override { freeData(); }

    // The engine's texture of an atlas page, or null.
    static VyTexture *pageTexture(const SpAtlasPage &page) { return static_cast<VyTexture *>(page.rendererObject); }

    const SpAtlas *atlas() const { return m_atlas.get(); }
    const SpSkeletonData *skeletonData() const { return m_skeletonData.get(); }

private:
    VySpineHooks m_hooks;  // outlives the atlas, which calls it while it goes
    std::unique_ptr<SpAtlas> m_atlas;
    std::unique_ptr<SpSkeletonData> m_skeletonData;  // points into the atlas: freed first
};
