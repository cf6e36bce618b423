/*
 * Reads atlas descriptions into sprite records and page textures, and picks the texture resource
 * for a picture name. loadAtlasMaps() makes an atlas for each name in the map list; its load()
 * runs parse() and then getPages(), which needs the page count and formats that parse() stored.
 * getTexture() later searches the sprites by interned name. An atlas owns its sprite records and
 * format table, while the page textures belong to the resource manager, so deleting an atlas
 * leaves them alone.
 */
#include "engine/core/resources/VyAtlas.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

namespace {

// The index is the format code, so the order must match the Format enum.
constexpr const char *kExtensions[VyAtlas::kFormatCount] = {"dds", "pvr", "png", "pkm", "tga", "jpg"};

// More pages than this mark a damaged description.
constexpr int kMaxPages = 999;

// Sprite positions, sizes and margins beyond this many pixels mark a damaged line; within it,
// a size plus its two margins always fits an int.
constexpr int32_t kMaxExtent = 1 << 24;

// A decimal integer of [begin, end): blanks skipped, an optional '-', then digits; 0 when there
// is none. Held to +-1e9 so that it always fits an int.
int readInt(const char *begin, const char *end) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) begin++;
    bool negative = false;
    if (begin < end && *begin == '-') {
        negative = true;
        begin++;
    }
    long long value = 0;
    while (begin < end && *begin >= '0' && *begin <= '9') {
        // Testing before the multiplication keeps value below 10^10, which fits a long long, and
        // the next line caps it. For 12345678901 the value reaches 1234567890, is cut to
        // 1000000000, and the last digit is only stepped over.
        if (value < 1000000000) value = value * 10 + (*begin - '0');
        if (value > 1000000000) value = 1000000000;
        begin++;
    }
    return static_cast<int>(negative ? -value : value);
}

// Up to count comma-separated integers of [begin, end) into values; missing ones are 0.
void readInts(const char *begin, const char *end, int32_t *values, int count) {
    for (int i = 0; i < count; i++) {
        values[i] = 0;
        if (begin > end) continue;
        const char *comma = static_cast<const char *>(std::memchr(begin, ',', static_cast<size_t>(end - begin)));
        const char *itemEnd = comma ? comma : end;
        values[i] = readInt(begin, itemEnd);
        // Moving begin past end marks the text as used up, so the remaining values become 0. With
        // a count of 5, "7,,9" gives 7, 0, 9, 0, 0.
        begin = comma ? comma + 1 : end + 1;
    }
}

bool withinExtent(const int32_t *values, int count) {
    for (int i = 0; i < count; i++)
        if (values[i] < -kMaxExtent || values[i] > kMaxExtent) return false;
    return true;
}

}  // namespace

VyAtlas::VyAtlas(VyEngine *owner) : engine(owner) {}

VyAtlas::~VyAtlas() {
    sprites.deleteElements();
    pages.clear();
    delete[] pageFormats;
    pageFormats = nullptr;
}

int VyAtlas::formatFromExtension(const char *text) {
    if (!text) return -1;
    for (int code = 0; code < kFormatCount; code++)
        if (std::strcmp(text, kExtensions[code]) == 0) return code;
    return -1;
}

const char *VyAtlas::extensionFromFormat(int code) {
    if (code < 0 || code >= kFormatCount) return nullptr;
    return ZStringTable::instance().intern(kExtensions[code]);
}

void VyAtlas::load(const char *path, VyResourceManager *manager) {
    VyResourceFile file;
    if (path && file.readFile(path)) parse(file.data);
    // Runs even when the file was not read: a new atlas still has pageCount 0 then, so the page
    // list ends up empty.
    getPages(manager);
}

void VyAtlas::parse(const char *text) {
    if (!text) return;
    ZStringTable &strings = ZStringTable::instance();
    ZLineReader reader;
    reader.setText(text);
    while (reader.readLine()) {
        const char *line = reader.line();
        const char *equals = std::strchr(line, '=');
        if (!equals) continue;
        const std::string key(line, static_cast<size_t>(equals - line));
        const char *value = equals + 1;

        if (key == "pages") {
            int count = parseInt(value);
            if (count > kMaxPages) {
                KLog::error("Resource", "atlas '%s' declares %d pages", name ? name : "", count);
                // A count of 0 leaves pageFormats null, so a following format line is ignored and
                // loadAtlasMaps() drops the atlas.
                count = 0;
            }
            pageCount = count;
            delete[] pageFormats;
            // The zeroed table means kDds for each page until a format line fills it. That line
            // has to come after the pages line, and another pages line resets the table.
            pageFormats = count > 0 ? new int32_t[count]() : nullptr;
        } else if (key == "scale") {
            // A NaN would also fail the comparison below and become 1.0.
            scale = parseFloat(value);
            // A scale of 0 or below would put the trimmed margins at infinity.
            if (!(scale > 0.0f)) scale = 1.0f;
        } else if (key == "format") {
            if (!pageFormats) continue;
            const char *item = value;
            int last = -1;
            bool more = true;
            // A list shorter than the page count repeats its last entry: with 3 pages, "dds,png"
            // gives the codes 0, 2, 2. Entries beyond the page count are not read.
            for (int pageIndex = 0; pageIndex < pageCount; pageIndex++) {
                if (more) {
                    const char *comma = std::strchr(item, ',');
                    const std::string extension =
                        comma ? std::string(item, static_cast<size_t>(comma - item)) : std::string(item);
                    last = formatFromExtension(extension.c_str());
                    if (last < 0)
                        KLog::error("Resource", "atlas '%s' page %d has the unknown format '%s'", name ? name : "",
                                    pageIndex + 1, extension.c_str());
                    if (comma) item = comma + 1;
                    else more = false;
                }
                pageFormats[pageIndex] = last;
            }
        } else {
            const char *colon = std::strchr(value, ':');
            const char *end = value + std::strlen(value);
            int32_t numbers[5];
            int32_t margins[4] = {0, 0, 0, 0};
            readInts(value, colon ? colon : end, numbers, 5);
            if (colon) readInts(colon + 1, end, margins, 4);
            // The page number, the fifth value, is left out of this check because pageTexture()
            // tests it against the page list.
            if (!withinExtent(numbers, 4) || !withinExtent(margins, 4)) {
                KLog::error("Resource", "atlas '%s' sprite '%s' has a size out of range", name ? name : "",
                            key.c_str());
                continue;
            }
            auto *sprite = new VyAtlasTextureInfo;
            sprite->name = strings.intern(key.c_str());
            sprite->atlas = this;
            sprite->x = numbers[0];
            sprite->y = numbers[1];
            sprite->fullWidth = numbers[2];
            sprite->fullHeight = numbers[3];
            sprite->page = numbers[4];
            // The line "hero=10,20,30,40,1:2,3,4,5" gives fullWidth 30 + 2 + 4 = 36 and fullHeight
            // 40 + 3 + 5 = 48. Without a colon the full size stays the stored size.
            if (colon) {
                sprite->left = margins[0];
                sprite->top = margins[1];
                sprite->right = margins[2];
                sprite->bottom = margins[3];
                sprite->fullWidth += sprite->left + sprite->right;
                sprite->fullHeight += sprite->top + sprite->bottom;
            }
            sprites.append(sprite);
        }
    }
}

void VyAtlas::getPages(VyResourceManager *manager) {
    // Clearing first lets the pages be fetched again without doubling the list.
    pages.clear();
    if (!manager) return;
    for (int n = 1; n <= pageCount; n++) {
        // Pages count from 1 and the table from 0. Page 3 of an atlas named ui with format code 2
        // gives "data/atlas/ui_03.png".
        const char *extension = extensionFromFormat(pageFormats ? pageFormats[n - 1] : kDds);
        if (!extension) {
            pages.append(nullptr);  // keeps later pages at their numbers
            continue;
        }
        char path[KSystem::kPathSize];
        snprintf(path, sizeof path, "data/atlas/%s_%.2d.%s", name ? name : "", n, extension);
        pages.append(VyTexture::get(*manager, path));
    }
}

VyTexture *VyAtlas::pageTexture(int page) const {
    // Numbers below 1 or past the list give null, and so does a page whose format was unknown.
    if (page < 1 || page > pages.count()) return nullptr;
    return pages[page - 1];
}

VyAtlasTextureInfo *VyAtlas::findTextureInfo(const ZArray<VyAtlas *, 0> &atlases, const char *name) {
    // Sprite names are interned: a name the table has never seen names no sprite.
    const char *handle = name ? ZStringTable::instance().find(name) : nullptr;
    if (!handle) return nullptr;
    // Names are compared as pointers, which works because parse() interned the sprite names in the
    // same table.
    for (const VyAtlas *atlas : atlases) {
        if (!atlas) continue;
        for (VyAtlasTextureInfo *sprite : atlas->sprites)
            if (sprite->name == handle) return sprite;
    }
    return nullptr;
}

// ---- the engine's atlas maps ----------------------------------------------------------------

void VyAtlases::loadAtlasMaps(ZArray<VyAtlas *, 0> &atlases, VyEngine *engine, VyResourceManager *manager) {
    // The old atlases go first, so a missing map list leaves an empty list. Pointers to their
    // sprite records are invalid from here on.
    deleteAtlases(atlases);
    VyResourceFile file;
    if (!file.readFile("data/atlas/atlas_map.cfg")) return;
    ZStringTable &strings = ZStringTable::instance();
    ZLineReader reader;
    reader.setText(file.data);
    while (reader.readLine()) {
        const char *line = reader.line();
        if (!line[0]) continue;
        auto *atlas = new VyAtlas(engine);
        // The name must be set before load(), which builds the page paths and log lines from it.
        atlas->name = strings.intern(line);
        const std::string path = std::string("data/atlas/") + line + ".map";
        atlas->load(path.c_str(), manager);
        if (atlas->sprites.count() == 0 || atlas->pageCount < 1) {
            delete atlas;
            continue;
        }
        atlases.append(atlas);
    }
}

void VyAtlases::deleteAtlases(ZArray<VyAtlas *, 0> &atlases) { atlases.deleteElements(); }

VyTexture *VyAtlases::getTexture(VyResourceManager *manager, const ZArray<VyAtlas *, 0> &atlases, bool atlasesOn,
                                 const VyConfiguration *texturesList, const char *name, bool allowAtlas) {
    if (!manager || !name) return nullptr;
    // An entry in the textures list wins over an atlas sprite of the same name. The sprite search
    // comes last, so it is skipped when an earlier test already rules the atlas out.
    if (allowAtlas && atlasesOn && !(texturesList && texturesList->findValue(name)) &&
        VyAtlas::findTextureInfo(atlases, name))
        return VyAtlasTexture::get(*manager, name);
    return VyTexture::get(*manager, name, true);
}
