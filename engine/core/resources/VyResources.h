#pragma once
// The resources module: pictures for the engine. It registers the texture kinds (1 VyTexture,
// 6 VyAtlasTexture) with the engine's resource manager, owns the engine's texture atlases (read
// from data/atlas/atlas_map.cfg when the engine reads its atlas maps), and chooses between an
// atlas sprite and a picture file for a picture name, and decodes the pictures a scene switch
// will load ahead of it (VyDecodeAhead), and sends the pictures loaded (VyUploadQueue), or else
// those decoded ahead, to the device a few per frame. One per engine; main thread, except that
// textureFor and findAtlasTextureInfo may be called from the content loader while no atlas maps
// are read, and the decode-ahead's take from any thread.

#include <cstdint>
#include <vector>

#include "engine/core/base/ZArray.h"
#include "engine/core/engine/VyEngineModule.h"
#include "engine/core/resources/VyDecodeAhead.h"
#include "engine/core/resources/VyUploadQueue.h"

class VyAtlas;
class VyTexture;
struct VyAtlasTextureInfo;

class VyResources final : public VyEngineModule {
public:
    VyResources() = default;
    // Deletes the atlases (after the resource manager, whose sprites point into them).
    ~VyResources() override;

    const char *moduleName() const override { return "resources"; }
    void attach(VyEngine &engine) override;
    void loadAtlasMaps(VyEngine &engine) override;

    // The texture resource for a picture name: the atlas sprite of that name when allowAtlas is
    // set, atlases are on, data/textures.cfg does not list the name and an atlas has it; else the
    // plain texture of that name. Made (not loaded) when new; not acquired.
    VyTexture *textureFor(VyEngine &engine, const char *name, bool allowAtlas) const;
    // The same through the engine's resources module; an engine without one gives the plain
    // texture of that name (when its manager has the texture kind).
    static VyTexture *texture(VyEngine &engine, const char *name, bool allowAtlas);
    // The first atlas sprite of that name (atlases in order, then lines in order), or null.
    VyAtlasTextureInfo *findAtlasTextureInfo(const char *name) const;

    const ZArray<VyAtlas *, 0> &atlases() const { return m_atlases; }
    // Drops the atlases: sprites find none until the maps are read again.
    void deleteAtlases();

    // The pictures decoded ahead of a scene switch; textures take theirs when they load.
    VyDecodeAhead &decodeAhead() { return m_decodeAhead; }
    // The pictures loaded and not yet on the device; a few are uploaded after each frame's drawing.
    // A frame that finds none sends pictures decoded ahead instead. Either sends about a screen's
    // worth of pixels (one 1024 x 768 picture, some 8 ms on a busy software driver) and no more
    // than a few milliseconds of sending, always one picture, so that the switch finds them on the
    // device and no frame of a fade, or of a menu shown while a content is built, carries much of it.
    VyUploadQueue &uploads() { return m_uploads; }
    static constexpr int64_t kUploadPixels = 1024 * 768;
    static constexpr double kUploadMilliseconds = 3.0;
    void frameDrawn(VyEngine &engine) override;
    // Appends the textures whose files the named pictures would load now: a plain texture, or an
    // atlas sprite's page, when nothing holds it yet. Names of other resources, and of none, add
    // nothing.
    void addTexturesOf(VyEngine &engine, const ZArray<const char *, 0> &names,
                       std::vector<VyTexture *> &textures) const;

private:
    ZArray<VyAtlas *, 0> m_atlases;  // owned
    VyDecodeAhead m_decodeAhead;
    VyUploadQueue m_uploads;
};
