#pragma once
// Texture atlases: the parsed description ("data/atlas/%s.map") of one atlas, its sprite lines
// and its page textures ("data/atlas/%s_%.2d.%s": atlas name, page from 01, page format).
//
// Description lines are "key=value": "pages=N", "scale=F", "format=ext,ext,..." and, for any
// other key, a sprite: "name=x,y,w,h,page" optionally followed by ":left,top,right,bottom", the
// margins cut away when the atlas was built (w and h are the stored size).

#include <cstdint>

#include "engine/core/base/ZArray.h"

class VyAtlas;
class VyEngine;
class VyResourceManager;
class VyTexture;
class VyConfiguration;

// One sprite line.
struct VyAtlasTextureInfo {
    const char *name = nullptr;  // interned
    int32_t x = 0;               // stored (trimmed) pixels in the page
    int32_t y = 0;
    int32_t fullWidth = 0;  // stored size plus the margins
    int32_t fullHeight = 0;
    int32_t page = 0;  // from 1
    int32_t top = 0;   // margins in page pixels
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    VyAtlas *atlas = nullptr;
};

class VyAtlas {
public:
    // Page format codes.
    enum Format : int32_t { kDds = 0, kPvr = 1, kPng = 2, kPkm = 3, kTga = 4, kJpg = 5, kFormatCount = 6 };

    // Empty lists, no name, 0 pages, scale 1.0.
    explicit VyAtlas(VyEngine *engine);
    VyAtlas(const VyAtlas &) = delete;
    VyAtlas &operator=(const VyAtlas &) = delete;
    // Deletes the sprite records and the format table, not the page textures.
    ~VyAtlas();

    // Parses one description; then gets (not acquires) its page textures from the manager (none
    // when manager is null). A file that cannot be read leaves the atlas empty.
    void load(const char *path, VyResourceManager *manager);
    // Parses a description text (the same rules, without the page textures).
    void parse(const char *text);
    // Gets the page textures of the parsed pages.
    void getPages(VyResourceManager *manager);

    // The code of an extension (exact, case-sensitive), or -1 for none of the six.
    static int formatFromExtension(const char *text);
    // The interned extension of a code, null outside 0..5.
    static const char *extensionFromFormat(int code);

    // The first sprite of that name in the atlases, searched in list order and, within an atlas,
    // in line order; null when none (byte comparison).
    static VyAtlasTextureInfo *findTextureInfo(const ZArray<VyAtlas *, 0> &atlases, const char *name);

    // The page texture of a sprite's page number (from 1), or null outside the page list.
    VyTexture *pageTexture(int page) const;

    ZArray<VyAtlasTextureInfo *, 0> sprites;  // owned
    ZArray<VyTexture *, 0> pages;             // manager resources, not owned
    const char *name = nullptr;               // interned
    int32_t pageCount = 0;
    int32_t *pageFormats = nullptr;  // pageCount codes, owned; -1 for an unknown extension
    float scale = 1.0f;
    VyEngine *engine = nullptr;
};

// The engine's atlas maps and picture choice, for the resources module (VyResources).
namespace VyAtlases {

// Reads "data/atlas/atlas_map.cfg": every line names an atlas whose description is
// "data/atlas/%s.map"; atlases without sprites or pages are dropped, the others appended to
// the list in file order.
void loadAtlasMaps(ZArray<VyAtlas *, 0> &atlases, VyEngine *engine, VyResourceManager *manager);
void deleteAtlases(ZArray<VyAtlas *, 0> &atlases);

// The texture resource for a picture name: the atlas sprite of that name when allowAtlas is set,
// atlases are on, the textures list does not name it and an atlas has it; else the plain
// texture of that name. Not acquired.
VyTexture *getTexture(VyResourceManager *manager, const ZArray<VyAtlas *, 0> &atlases, bool atlasesOn,
                      const VyConfiguration *texturesList, const char *name, bool allowAtlas);

}  // namespace VyAtlases
