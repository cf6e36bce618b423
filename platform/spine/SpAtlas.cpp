/*
 * Turns atlas text into pages and regions in one pass over its lines, and finds regions by name
 * afterwards. The line loop keeps a current page and a current region: a blank line closes both,
 * and a line without ':' closes the region and opens the next. A page is handed to the texture
 * hook once, before its first region exists, because the hook may set the page size that the
 * texture coordinates are divided by. Closing a region fills in its missing values and computes
 * those coordinates. Bad input ends parsing with an error text and a null result.
 */
#include "platform/spine/SpAtlas.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace {

// Carriage returns are cut too, so text with CRLF line ends parses like text with LF. The result
// is a view into the same characters, and a line of nothing but blanks gives an empty view.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Splits "key: a, b" into the key and its comma-separated values; false when there is no ':'.
bool splitProperty(std::string_view line, std::string_view &key, std::vector<std::string_view> &values) {
    size_t colon = line.find(':');
    // The first colon decides: any line holding one counts as a property, so a region name cannot
    // contain a colon. A page name can, because it is taken before this function is called.
    if (colon == std::string_view::npos) return false;
    key = trim(line.substr(0, colon));
    values.clear();
    std::string_view rest = line.substr(colon + 1);
    // There is always at least one value: "xy:" yields a single empty one, which parseInts then
    // rejects. "xy: 2, 4" yields "2" and "4".
    while (true) {
        size_t comma = rest.find(',');
        values.push_back(trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return true;
}

// Region and page sizes stay far below this; larger numbers mark a damaged file.
constexpr int kMaxCoordinate = 1 << 20;

// Succeeds only with exactly `count` whole numbers. On failure `out` may be partly written, so
// callers must not use it then.
bool parseInts(const std::vector<std::string_view> &values, size_t count, int *out) {
    if (values.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        std::string_view v = values[i];
        int n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The end check rejects trailing characters such as "12px". The range check also keeps
        // later sums like x + width far inside int: at most 2^20 + 2^20 = 2^21.
        if (ec != std::errc() || end != v.data() + v.size() || n < -kMaxCoordinate || n > kMaxCoordinate) {
            return false;
        }
        out[i] = n;
    }
    return true;
}

std::string lineError(const char *what, int lineNumber) {
    return std::string(what) + " at line " + std::to_string(lineNumber);
}

void computeUVs(SpAtlasRegion &region) {
    const SpAtlasPage &page = *region.page;
    if (page.width <= 0 || page.height <= 0) return;  // no texture: the coordinates stay 0
    float w = float(page.width), h = float(page.height);
    int coveredW = region.rotate ? region.height : region.width;
    int coveredH = region.rotate ? region.width : region.height;
    region.u = float(region.x) / w;
    region.v = float(region.y) / h;
    region.u2 = float(region.x + coveredW) / w;
    region.v2 = float(region.y + coveredH) / h;
}

}  // namespace

bool spReadLocalFile(const std::string &path, std::string &data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    // For an empty file this sets the fail bit on `buffer`, not the bad bit on `in`, so an empty
    // file still counts as read and gives an empty string. `data` is left alone on failure.
    buffer << in.rdbuf();
    if (in.bad()) return false;
    data = std::move(buffer).str();
    return true;
}

std::unique_ptr<SpAtlas> SpAtlas::createFromFile(const std::string &path, SpAtlasHooks &hooks, std::string &error) {
    std::string text;
    if (!hooks.readFile(path, text)) {
        error = "Unable to read atlas file: " + path;
        return nullptr;
    }
    size_t slash = path.find_last_of('/');
    // The slash stays in the directory because page names are appended directly: "ui/hero.atlas"
    // gives "ui/". A path without a slash gives an empty prefix.
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return create(text, dir, &hooks, error);
}

std::unique_ptr<SpAtlas> SpAtlas::create(std::string_view text, const std::string &dir, SpAtlasHooks *hooks,
                                         std::string &error) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SpAtlas> atlas(new SpAtlas());
    // Set before any page exists: when an error return below drops the half-built atlas, its
    // destructor still passes the pages read so far to disposeTexture.
    atlas->mHooks = hooks;

    SpAtlasPage *page = nullptr;      // page whose lines are being read; null after a blank line
    SpAtlasRegion *region = nullptr;  // region whose lines are being read
    bool pageOpen = false;            // the page's own lines are still coming (no region yet)
    std::string_view key;
    std::vector<std::string_view> values;
    int lineNumber = 0;

    // Reached from a region name, a blank line and the end of the text; pageOpen makes sure
    // createTexture runs once per page whichever comes first.
    auto finishPage = [&]() {
        if (!pageOpen) return;
        pageOpen = false;
        if (hooks) hooks->createTexture(*page, dir + page->name);
    };
    auto finishRegion = [&]() {
        if (!region) return;
        // Without an "orig" line nothing was cut away, so the original size is the packed size.
        if (region->originalWidth == 0 && region->originalHeight == 0) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        computeUVs(*region);
        region = nullptr;
    };

    size_t pos = 0;
    // `<=` lets the piece after the last newline, even an empty one, be handled as a line; pos =
    // size + 1 then ends the loop. Empty text therefore runs once as a blank line and fails below
    // for having no pages.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        std::string_view raw = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
        ++lineNumber;
        if (raw.find('\0') != std::string_view::npos) {
            error = lineError("Invalid character in atlas", lineNumber);
            return nullptr;
        }
        std::string_view line = trim(raw);
        if (line.empty()) {
            // With several blank lines in a row both calls do nothing, so extra blank lines are
            // harmless.
            finishRegion();
            finishPage();
            page = nullptr;
            continue;
        }
        if (!page) {
            auto owned = std::make_unique<SpAtlasPage>();
            owned->atlas = atlas.get();
            owned->name = std::string(line);
            // The raw pointer stays valid while mPages grows, since the vector moves only the
            // unique_ptr and not the page. Regions rely on the same thing for their page pointer.
            page = owned.get();
            atlas->mPages.push_back(std::move(owned));
            pageOpen = true;
            continue;
        }
        if (!splitProperty(line, key, values)) {
            // A line without ':' names the next region.
            finishRegion();
            finishPage();
            auto owned = std::make_unique<SpAtlasRegion>();
            owned->name = std::string(line);
            owned->page = page;
            region = owned.get();
            atlas->mRegions.push_back(std::move(owned));
            continue;
        }
        int n[4];
        if (!region) {
            if (key == "size") {
                // parseInts lets negative numbers through, so sizes are checked here as well. Zero
                // is accepted and leaves the texture coordinates at 0 unless the hook supplies a
                // size.
                if (!parseInts(values, 2, n) || n[0] < 0 || n[1] < 0) {
                    error = lineError("Invalid page size", lineNumber);
                    return nullptr;
                }
                page->width = n[0];
                page->height = n[1];
            }
            // format, filter and repeat are the renderer's business.
            continue;
        }
        if (key == "rotate") {
            if (values.size() != 1 || (values[0] != "true" && values[0] != "false")) {
                error = lineError("Invalid rotate value", lineNumber);
                return nullptr;
            }
            region->rotate = values[0] == "true";
        } else if (key == "xy" || key == "size" || key == "orig" || key == "offset") {
            if (!parseInts(values, 2, n)) {
                error = lineError("Invalid region value", lineNumber);
                return nullptr;
            }
            if (key == "xy") {
                region->x = n[0];
                region->y = n[1];
            } else if (key == "size") {
                if (n[0] < 0 || n[1] < 0) {
                    error = lineError("Invalid region size", lineNumber);
                    return nullptr;
                }
                region->width = n[0];
                region->height = n[1];
            } else if (key == "orig") {
                region->originalWidth = n[0];
                region->originalHeight = n[1];
            } else {
                region->offsetX = n[0];
                region->offsetY = n[1];
            }
        } else if (key == "index") {
            if (!parseInts(values, 1, n)) {
                error = lineError("Invalid region index", lineNumber);
                return nullptr;
            }
            region->index = n[0];
        } else if (key == "split" || key == "pad") {
            // The four numbers are checked and then dropped, yet a malformed line still fails the
            // whole atlas.
            if (!parseInts(values, 4, n)) {
                error = lineError("Invalid region value", lineNumber);
                return nullptr;
            }
        }
        // Other keys belong to newer formats and are read past.
    }
    // The text may end without a blank line, so the last region and page are closed here.
    finishRegion();
    finishPage();
    if (atlas->mPages.empty()) {
        error = "Atlas has no pages";
        return nullptr;
    }
    return atlas;
}

// The body runs before the members are destroyed, so each page is still alive when the hook
// receives it.
SpAtlas::~SpAtlas() {
    if (!mHooks) return;
    for (auto &page : mPages) mHooks->disposeTexture(*page);
}

// Linear search in file order with an exact, case-sensitive match. The pointer is valid as long as
// the atlas lives.
const SpAtlasRegion *SpAtlas::findRegion(std::string_view name) const {
    for (const auto &region : mRegions) {
        if (region->name == name) return region.get();
    }
    return nullptr;
}
