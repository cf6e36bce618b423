#pragma once
// What the demo game's picture makers share: a colour with alpha, blending, a few shaping
// functions, a small fixed generator, and the picture that is written as a PNG file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/PngFile.h"
#include "tools/common/XorShift.h"

namespace makeart {

struct Colour {
    float r, g, b, a;
};

inline Colour mix(const Colour &x, const Colour &y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Source-over blending of c onto d.
inline void blend(Colour &d, const Colour &c) {
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    const float outA = a + d.a * (1.0f - a);
    if (outA <= 0.0f) {
        d = {0, 0, 0, 0};
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / outA;
    d.a = outA;
}

inline float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The pictures' generator: the stars land in the same places every time.
struct Random : vytools::XorShift32 {
    Random() : XorShift32{0x9E3779B9u} {}
    float unit() { return static_cast<float>(next() & 0xFFFFFF) / static_cast<float>(0x1000000); }
};

// Distance of (px, py) outside a w x h rectangle with corners rounded by radius, placed at the
// origin (negative inside).
inline float roundedRectDistance(float px, float py, int w, int h, float radius) {
    const float qx = std::max(std::fabs(px - w * 0.5f) - (w * 0.5f - radius), 0.0f);
    const float qy = std::max(std::fabs(py - h * 0.5f) - (h * 0.5f - radius), 0.0f);
    return std::hypot(qx, qy) - radius;
}

// Wood grain: bands along x that wander a little, darker at the edges of each board.
inline float grain(float x, float y, float seed) {
    return 0.5f + 0.25f * std::sin(y * 0.9f + 3.0f * std::sin(x * 0.013f + seed)) +
           0.25f * std::sin(y * 0.23f + x * 0.004f + seed * 1.7f);
}

// Smooth 1D value noise for hill outlines.
inline float ridge(float x, float seed) {
    return 0.5f * std::sin(x * 0.006f + seed) + 0.3f * std::sin(x * 0.017f + seed * 2.3f) +
           0.2f * std::sin(x * 0.041f + seed * 4.1f);
}

struct Picture {
    int width, height;
    std::vector<Colour> pixels;

    Picture(int w, int h, Colour fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Colour &at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    bool writePng(const std::string &path) const {
        std::vector<uint8_t> rgba(pixels.size() * 4);
        for (size_t i = 0; i < pixels.size(); i++) {
            const Colour &c = pixels[i];
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (size_t k = 0; k < 4; k++)
                rgba[i * 4 + k] = uint8_t(std::lround(std::clamp(channels[k], 0.0f, 1.0f) * 255.0f));
        }
        return vytools::writePngRgba(path, rgba.data(), width, height);
    }
};

inline bool save(const Picture &picture, const std::filesystem::path &path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (!picture.writePng(path.string())) {
        fprintf(stderr, "makeart: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// The hover variant of a picture: the same size, a warm light over its opaque part and a bright
// rim along its edges; the runtime draws it over the picture while the pointer is on it.
Picture hoverOf(const Picture &picture);

// Saves a picture and its hover variant ("name_h.png" beside "name.png").
inline bool saveWithHover(const Picture &picture, const std::filesystem::path &path) {
    std::filesystem::path hover = path;
    hover.replace_filename(path.stem().string() + "_h" + path.extension().string());
    return save(picture, path) && save(hoverOf(picture), hover);
}

// The runtime's emblem, size x size (EmblemArt.cpp): a brass cog ring around a lantern flame, on
// a transparent ground. The splash shows it at 512; the program's icon is it at 64.
Picture drawEmblem(int size);

// Draws the interface pictures under out/data/main/common/: the pointers and the images layer's
// white picture and tooltip plate pieces.
bool drawInterfaceArt(const std::filesystem::path &out);

// The workbench drawer's hidden-object scene (DrawerArt.cpp): the drawer full of odds and ends
// (1024 x 768, opaque), the thimble (44 x 52) and the loupe (96 x 96) to find, and what lies over
// some finds: a sheet of paper (kind 0, 200 x 150) or a cloth (kind 1, 300 x 130).
Picture drawDrawerRoom();
Picture drawThimble();
Picture drawLoupe();
Picture drawDrawerCover(int kind);

// Draws the loft's room, the ladder and hatches between the locations and the clock close-up's
// hands under out/data/adventure/data/scenes/.
bool drawLocationArt(const std::filesystem::path &out);

}  // namespace makeart
