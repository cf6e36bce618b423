#pragma once
// Texture atlases in the 2.x atlas text format: pages (one picture each) and the named regions
// packed on them. A page starts with its picture name, then "key: value" lines (size, format,
// filter, repeat); each region starts with its name, then "xy", "size", "orig", "offset", "rotate",
// "index" (and "split"/"pad", which are read past). A blank line ends a page.
//
// Region geometry: "xy" is the top-left corner on the page (y down), "size" the packed size of the
// picture as it was drawn (before any rotation), "orig" the size before blank borders were cut away,
// "offset" the position of the packed picture inside the original, from its bottom-left corner.
// "rotate: true" means the picture was stored turned 90 degrees counter-clockwise, so it covers
// size.y x size.x pixels of the page.
//
// Ownership: the atlas owns its pages and regions. The engine's hooks give every page its texture
// (the page's rendererObject, owned by the engine) and may set the page size; the hooks object must
// outlive the atlas, which calls disposeTexture for every page when it is destroyed.
//
// Threads: an atlas is built and used by one thread at a time; nothing is shared between atlases.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SpAtlas;

struct SpAtlasPage {
    SpAtlas *atlas = nullptr;
    std::string name;  // picture file name as written in the atlas
    int width = 0;     // from "size", or as the texture hook set it
    int height = 0;
    void *rendererObject = nullptr;  // the engine's texture, set by the texture hook
};

struct SpAtlasRegion {
    std::string name;
    SpAtlasPage *page = nullptr;
    int x = 0, y = 0;                           // top-left corner on the page
    int width = 0, height = 0;                  // packed size, unrotated
    int offsetX = 0, offsetY = 0;               // packed picture inside the original, from bottom-left
    int originalWidth = 0, originalHeight = 0;  // size before blank borders were cut
    int index = -1;
    bool rotate = false;
    float u = 0, v = 0, u2 = 0, v2 = 0;  // page texture coordinates of the covered rectangle
};

// What the engine provides to the kit: its file reader (data packs first) and its page textures.
class SpAtlasHooks {
public:
    virtual ~SpAtlasHooks() = default;
    // Reads the whole file; false when it cannot be read.
    virtual bool readFile(const std::string &path, std::string &data) = 0;
    // Called for every page while the atlas is built, after the page's own lines were read and
    // before its regions are: sets page.rendererObject and, when it knows them, page.width/height.
    virtual void createTexture(SpAtlasPage &page, const std::string &path) = 0;
    // Called for every page when the atlas is destroyed (also for a page of a damaged atlas whose
    // texture was never made: its rendererObject is then null).
    virtual void disposeTexture(SpAtlasPage &page) {}
};

// The kit's own file reader (plain files only), for hooks that fall back on it.
bool spReadLocalFile(const std::string &path, std::string &data);

class SpAtlas {
public:
    // Reads the atlas file through hooks.readFile; page pictures are looked up next to it.
    // Null with `error` set when the file cannot be read or is damaged.
    static std::unique_ptr<SpAtlas> createFromFile(const std::string &path, SpAtlasHooks &hooks, std::string &error);
    // Builds an atlas from its text; page paths are `dir` + page name. hooks may be null (no textures).
    static std::unique_ptr<SpAtlas> create(std::string_view text, const std::string &dir, SpAtlasHooks *hooks,
                                           std::string &error);
    ~SpAtlas();
    SpAtlas(const SpAtlas &) = delete;
    SpAtlas &operator=(const SpAtlas &) = delete;

    // The first region of that name, or null.
    const SpAtlasRegion *findRegion(std::string_view name) const;

    const std::vector<std::unique_ptr<SpAtlasPage>> &pages() const { return mPages; }
    const std::vector<std::unique_ptr<SpAtlasRegion>> &regions() const { return mRegions; }

private:
    SpAtlas() = default;

    SpAtlasHooks *mHooks = nullptr;  // observed; disposes the page textures
    std::vector<std::unique_ptr<SpAtlasPage>> mPages;
    std::vector<std::unique_ptr<SpAtlasRegion>> mRegions;
};
