#pragma once
// The base of an element's skeletal animation: one skeleton instance made from the shared data of
// a VySpineAtlasResource, placed on screen at (x, y) with a scale, a turn of its root and a colour.
// SpineAnimation adds the playing state and the drawing.
//
// Uses: a loaded skeleton holds one use of its resource, given back when it goes. The owning
// element takes and gives back uses of the atlas page textures with its own resources
// (acquireAtlasTextures, releaseAtlasTextures); the skeleton counts them, so that pairs from the
// element and from copies of it that share the skeleton stay balanced, and gives back any it still
// holds when it goes.
//
// Ownership: the skeleton owns its kit skeleton; the resource manager owns the resource and the
// page textures (observed). Threads: made and loaded with the scene (main or content loader
// thread); updated and drawn on the main thread.

#include <memory>
#include <string>

class SpAtlas;
class SpSkeleton;
class SpSkeletonData;
class VyResourceManager;
class VySpineAtlasResource;

class SpineSkeleton {
public:
    // atlasPath ends ".atlas", jsonPath ".json"; the resource is named by atlasPath up to its first
    // ".atlas". manager may be null (nothing loads).
    SpineSkeleton(VyResourceManager *manager, const char *atlasPath, const char *jsonPath);
    virtual ~SpineSkeleton();
    SpineSkeleton(const SpineSkeleton &) = delete;
    SpineSkeleton &operator=(const SpineSkeleton &) = delete;

    // Takes a use of the resource (which reads it on its first use) and makes the skeleton from
    // its data. True when a skeleton exists. A second call does nothing more.
    bool load();
    // Advances the skeleton's clock.
    virtual void update(float seconds);

    const std::string &atlasPath() const { return m_atlasPath; }
    const std::string &jsonPath() const { return m_jsonPath; }

    // One use more (the first takes a use of every page texture, loading it) or one use less (the
    // last gives them back). A release without an acquire does nothing.
    void acquireAtlasTextures();
    void releaseAtlasTextures();

    const SpAtlas *atlas = nullptr;                // the resource's, once loaded
    std::unique_ptr<SpSkeleton> skeleton;          // this element's instance
    const SpSkeletonData *skeletonData = nullptr;  // the resource's, once loaded
    VySpineAtlasResource *resource = nullptr;      // used while loaded
    bool loaded = false;
    float x = 0.0f, y = 0.0f;  // the root's position on screen
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;  // degrees added to the root bone
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

protected:
    VyResourceManager *manager() const { return m_manager; }

private:
    VyResourceManager *m_manager;  // observed
    std::string m_atlasPath;
    std::string m_jsonPath;
    int m_textureUses = 0;
};
