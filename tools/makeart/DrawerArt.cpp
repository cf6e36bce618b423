// The workbench drawer, the demo's hidden-object scene: the drawer full of a clockmaker's odds and
// ends, the things the player looks for (a thimble and a jeweller's loupe; the coins and the brass
// pinion are drawn with the workshop's pictures) and the two things lying over some of them (a sheet
// of paper and a cloth), which the scene draws in front so that the finds are half hidden.

#include "Art.h"

#include <array>

namespace makeart {

namespace {

constexpr float kDrawerPi = 3.14159265f;
const Colour kSteel{0.62f, 0.64f, 0.68f, 1}, kSteelDark{0.30f, 0.31f, 0.34f, 1};
const Colour kDrawerBrass{0.80f, 0.62f, 0.28f, 1}, kDrawerBrassDark{0.42f, 0.30f, 0.12f, 1};

// Calls f(x, y, pixel) for every pixel of the box (x0, y0)-(x1, y1) inside the picture, x and y
// at the pixel's centre.
template <typename F>
void paintBox(Picture &picture, int x0, int y0, int x1, int y1, F f) {
    for (int y = std::max(y0, 0); y < std::min(y1, picture.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, picture.width); x++)
            f(float(x) + 0.5f, float(y) + 0.5f, picture.at(x, y));
}

// A toothed wheel lying in the drawer: teeth, a rim, spokes and a hub hole.
void paintLoneGear(Picture &picture, float cx, float cy, float radius, int teeth, float turn, const Colour &light,
                   const Colour &dark) {
    const int r = int(radius * 1.2f) + 2;
    paintBox(picture, int(cx) - r, int(cy) - r, int(cx) + r, int(cy) + r, [&](float x, float y, Colour &p) {
        const float d = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx) + turn;
        const float edge = radius * (1.0f + 0.12f * std::clamp(std::cos(a * float(teeth)) * 3.0f, -1.0f, 1.0f));
        if (d > edge + 1.0f) return;
        const bool spoke = std::fabs(std::sin(a * 2.0f)) < 0.18f;
        if (d < radius * 0.72f && d > radius * 0.3f && !spoke) return;  // the holes between the spokes
        if (d < radius * 0.14f) return;                                 // the hub's hole
        Colour c = mix(light, dark, 0.5f + 0.5f * std::sin(a + 2.3f) * std::min(d / radius, 1.0f));
        c.a = smoothstep(edge + 1.0f, edge - 0.5f, d);
        blend(p, c);
    });
}

// A spool of thread: a wooden flange seen from above with the thread's colour in a ring.
void paintSpool(Picture &picture, float cx, float cy, float radius, const Colour &thread) {
    const int r = int(radius) + 2;
    paintBox(picture, int(cx) - r, int(cy) - r, int(cx) + r, int(cy) + r, [&](float x, float y, Colour &p) {
        const float d = std::hypot(x - cx, y - cy);
        if (d > radius + 1.0f) return;
        Colour c = mix(Colour{0.72f, 0.55f, 0.34f, 1}, Colour{0.45f, 0.30f, 0.16f, 1}, d / radius);
        if (d > radius * 0.45f && d < radius * 0.85f)
            c = mix(thread, mix(thread, Colour{0, 0, 0, 1}, 0.4f), 0.5f + 0.5f * std::sin(d * 1.7f));
        if (d < radius * 0.16f) c = {0.10f, 0.07f, 0.05f, 1};
        c.a = smoothstep(radius + 1.0f, radius - 0.5f, d);
        blend(p, c);
    });
}

// A screw or a nail: a capsule with a round head, lying at an angle.
void paintScrew(Picture &picture, float x0, float y0, float length, float angle, const Colour &metal) {
    const float ux = std::cos(angle), uy = std::sin(angle);
    const int r = int(length) + 8;
    paintBox(picture, int(x0) - r, int(y0) - r, int(x0) + r, int(y0) + r, [&](float x, float y, Colour &p) {
        const float along = (x - x0) * ux + (y - y0) * uy, across = -(x - x0) * uy + (y - y0) * ux;
        const float head = std::hypot(x - x0, y - y0);
        float cover = 0.0f;
        if (along > 0.0f && along < length && std::fabs(across) < 2.2f * (1.0f - along / (length * 1.6f))) cover = 1.0f;
        if (head < 5.5f) cover = smoothstep(5.5f, 4.5f, head);
        if (cover <= 0.0f) return;
        Colour c = mix(metal, kSteelDark, 0.5f + 0.5f * std::sin(along * 1.3f) * (head < 5.5f ? 0.2f : 1.0f));
        if (head < 5.5f && std::fabs(across) < 0.8f) c = kSteelDark;  // the slot
        c.a = cover;
        blend(p, c);
    });
}

// A steel washer: a flat ring the size of a coin, which a coin hides among.
void paintWasher(Picture &picture, float cx, float cy, float radius) {
    const int r = int(radius) + 2;
    paintBox(picture, int(cx) - r, int(cy) - r, int(cx) + r, int(cy) + r, [&](float x, float y, Colour &p) {
        const float d = std::hypot(x - cx, y - cy);
        if (d > radius + 1.0f || d < radius * 0.38f) return;
        Colour c = mix(kSteel, kSteelDark, 0.5f - 0.5f * ((x - cx) + (y - cy)) / (radius * 1.5f));
        c.a = smoothstep(radius + 1.0f, radius - 0.5f, d) * smoothstep(radius * 0.38f, radius * 0.38f + 1.0f, d);
        blend(p, c);
    });
}

// A scrap of paper with a few lines of handwriting, turned by angle.
void paintPaper(Picture &picture, float cx, float cy, float w, float h, float angle, float shade) {
    const float ux = std::cos(angle), uy = std::sin(angle);
    const int r = int(std::hypot(w, h) * 0.5f) + 2;
    paintBox(picture, int(cx) - r, int(cy) - r, int(cx) + r, int(cy) + r, [&](float x, float y, Colour &p) {
        const float u = (x - cx) * ux + (y - cy) * uy, v = -(x - cx) * uy + (y - cy) * ux;
        if (std::fabs(u) > w * 0.5f || std::fabs(v) > h * 0.5f) return;
        Colour c{0.86f * shade, 0.80f * shade, 0.66f * shade, 1};
        if (std::fmod(v + h, 14.0f) < 1.2f && std::fabs(u) < w * 0.4f && std::sin(u * 0.3f + v) > -0.6f)
            c = mix(c, Colour{0.25f, 0.20f, 0.35f, 1}, 0.7f);
        if (std::fabs(u) > w * 0.5f - 2.0f || std::fabs(v) > h * 0.5f - 2.0f) c = mix(c, Colour{0, 0, 0, 1}, 0.25f);
        p = c;
    });
}

}  // namespace

// The drawer seen from above: its back and side boards around a floor of planks, and the clutter
// of a clockmaker's drawer on it (papers, spools, washers, screws, steel wheels, a ruler, a pair
// of tweezers). The front rail at the bottom is where the list of things to find is shown.
Picture drawDrawerRoom() {
    const int width = 1024, height = 768;
    Picture picture(width, height, {0, 0, 0, 1});
    const Colour light{0.55f, 0.36f, 0.20f, 1}, dark{0.30f, 0.18f, 0.09f, 1}, rail{0.16f, 0.10f, 0.06f, 1};
    paintBox(picture, 0, 0, width, height, [&](float x, float y, Colour &p) {
        const int plank = int(y) / 96;
        const float g =
            0.5f + 0.5f * std::sin(x * 0.021f + float(plank) * 1.7f + 3.0f * std::sin(y * 0.05f + x * 0.004f));
        Colour c = mix(dark, light, 0.35f + 0.4f * g);
        if (int(y) % 96 < 3) c = dark;  // the seam between two planks
        // The back board and the side boards, in shadow, and the front rail.
        const float side = std::min(x, float(width) - x);
        if (y < 70.0f) c = mix(Colour{0.14f, 0.08f, 0.04f, 1}, dark, y / 70.0f);
        if (side < 40.0f - y * 0.02f) c = mix(Colour{0.12f, 0.07f, 0.04f, 1}, dark, side / 40.0f);
        if (y >= 672.0f) c = mix(rail, dark, 0.15f * g);
        // The boards' shadow on the floor.
        const float shadow = std::max(smoothstep(110.0f, 70.0f, y), smoothstep(80.0f, 40.0f, side));
        p = mix(c, Colour{0, 0, 0, 1}, 0.45f * shadow);
    });

    Random random;
    random.state = 0x2468ACEu;
    // Papers first, then everything that lies on them.
    const std::array<std::array<float, 5>, 7> papers{{{180, 520, 190, 130, 0.3f},
                                                      {470, 180, 220, 150, -0.2f},
                                                      {760, 430, 180, 120, 0.5f},
                                                      {900, 170, 150, 110, -0.6f},
                                                      {640, 560, 170, 110, 0.1f},
                                                      {330, 300, 140, 100, 0.9f},
                                                      {80, 150, 130, 160, 0.15f}}};
    for (const auto &paper : papers)
        paintPaper(picture, paper[0], paper[1], paper[2], paper[3], paper[4], 0.8f + 0.2f * random.unit());
    // A brass ruler across the drawer, and tweezers.
    paintBox(picture, 0, 0, width, height, [&](float x, float y, Colour &p) {
        const float v = (y - 380.0f) - (x - 520.0f) * 0.18f;
        if (std::fabs(v) < 13.0f && x > 380.0f && x < 930.0f) {
            Colour c = mix(kDrawerBrass, kDrawerBrassDark, 0.3f + std::fabs(v) / 30.0f);
            if (v < -8.0f && std::fmod(x, 12.0f) < 1.2f) c = kDrawerBrassDark;
            p = c;
        }
        const float t = (x - 60.0f) * 0.8f + (y - 330.0f) * 0.6f, s = -(x - 60.0f) * 0.6f + (y - 330.0f) * 0.8f;
        if (t > 0.0f && t < 150.0f && (std::fabs(s - t * 0.05f) < 2.5f || std::fabs(s + t * 0.05f) < 2.5f))
            p = mix(kSteel, kSteelDark, t / 150.0f);
    });
    // Spools of thread.
    const Colour threads[] = {
        {0.62f, 0.12f, 0.10f, 1}, {0.15f, 0.30f, 0.55f, 1}, {0.80f, 0.70f, 0.25f, 1}, {0.20f, 0.45f, 0.25f, 1}};
    const std::array<std::array<float, 3>, 6> spools{
        {{820, 560, 34}, {930, 470, 28}, {120, 420, 30}, {640, 110, 26}, {420, 600, 24}, {260, 130, 22}}};
    for (size_t i = 0; i < spools.size(); i++)
        paintSpool(picture, spools[i][0], spools[i][1], spools[i][2], threads[i % 4]);
    // Steel wheels of all sizes: the brass pinion to find is the one brass wheel among them.
    const std::array<std::array<float, 3>, 10> wheels{{{110, 250, 30},
                                                       {245, 200, 22},
                                                       {215, 300, 18},
                                                       {560, 450, 26},
                                                       {700, 220, 20},
                                                       {980, 330, 24},
                                                       {380, 470, 16},
                                                       {860, 650, 20},
                                                       {520, 300, 14},
                                                       {300, 610, 28}}};
    for (size_t i = 0; i < wheels.size(); i++)
        paintLoneGear(picture, wheels[i][0], wheels[i][1], wheels[i][2], 8 + int(i % 4) * 2, random.unit() * 6.0f,
                      kSteel, kSteelDark);
    // Washers the size of the coins, and a scatter of screws and nails.
    const std::array<std::array<float, 2>, 9> washers{
        {{735, 285}, {790, 235}, {700, 330}, {455, 395}, {160, 610}, {590, 640}, {960, 560}, {350, 240}, {880, 300}}};
    for (const auto &w : washers) paintWasher(picture, w[0], w[1], 18.0f + 5.0f * random.unit());
    for (int i = 0; i < 40; i++) {
        const float x = 60.0f + random.unit() * 900.0f, y = 90.0f + random.unit() * 560.0f;
        paintScrew(picture, x, y, 16.0f + 18.0f * random.unit(), random.unit() * 2.0f * kDrawerPi,
                   i % 3 ? kSteel : kDrawerBrass);
    }
    return picture;
}

// A brass thimble lying on its side: a cone with rows of dimples and a rolled rim.
Picture drawThimble() {
    const int w = 44, h = 52;
    Picture picture(w, h, {0, 0, 0, 0});
    paintBox(picture, 0, 0, w, h, [&](float x, float y, Colour &p) {
        const float half = 12.0f + (y - 6.0f) * 0.16f, dx = x - 22.0f;
        const float top = 6.0f + 6.0f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - dx * dx / (half * half))));
        if (y < top || y > 46.0f || std::fabs(dx) > half) return;
        Colour c = mix(Colour{0.98f, 0.85f, 0.50f, 1}, kDrawerBrassDark, 0.5f + dx / (half * 2.2f));
        if (y < 40.0f && std::sin(x * 1.3f) * std::sin(y * 1.3f) > 0.55f) c = mix(c, kDrawerBrassDark, 0.5f);
        if (y > 40.0f) c = mix(kDrawerBrass, Colour{1, 0.95f, 0.75f, 1}, 0.3f);  // the rim
        c.a = smoothstep(half + 0.5f, half - 0.8f, std::fabs(dx));
        blend(p, c);
    });
    return picture;
}

// A jeweller's loupe: a glass lens in a black rim with a short handle, lying at a slant.
Picture drawLoupe() {
    const int size = 96;
    Picture picture(size, size, {0, 0, 0, 0});
    paintBox(picture, 0, 0, size, size, [&](float x, float y, Colour &p) {
        const float d = std::hypot(x - 36.0f, y - 36.0f);
        const float t = ((x - 36.0f) + (y - 36.0f)) / 1.4142f, s = std::fabs((x - 36.0f) - (y - 36.0f)) / 1.4142f;
        Colour c{0, 0, 0, 0};
        if (t > 30.0f && t < 78.0f && s < 6.0f - (t - 30.0f) * 0.03f)
            c = mix(Colour{0.35f, 0.20f, 0.10f, 1}, Colour{0.15f, 0.08f, 0.04f, 1}, s / 6.0f);  // the handle
        if (d < 30.0f) c = mix(Colour{0.10f, 0.09f, 0.08f, 1}, Colour{0.30f, 0.28f, 0.25f, 1}, (30.0f - d) / 4.0f);
        if (d < 25.0f) {
            c = {0.75f, 0.85f, 0.88f, 0.35f};  // the glass: the drawer shows through it
            if (std::hypot(x - 28.0f, y - 27.0f) < 7.0f) c = {1, 1, 1, 0.7f};
        }
        if (c.a <= 0.0f) return;
        c.a *= smoothstep(31.0f, 29.5f, d) + (d >= 30.0f ? 1.0f : 0.0f);
        blend(p, c);
    });
    return picture;
}

// What lies over some of the finds: a crumpled sheet of paper (kind 0) or a folded cloth (kind 1).
Picture drawDrawerCover(int kind) {
    const int w = kind == 0 ? 200 : 300, h = kind == 0 ? 150 : 130;
    Picture picture(w, h, {0, 0, 0, 0});
    paintBox(picture, 0, 0, w, h, [&](float x, float y, Colour &p) {
        // An irregular outline: a rounded box whose edge wavers.
        const float wave = 6.0f * std::sin(x * 0.09f) + 5.0f * std::sin(y * 0.13f + 1.0f);
        const float d = roundedRectDistance(x, y, w, h, 24.0f) + wave - 6.0f;
        if (d > 0.0f) return;
        Colour c;
        if (kind == 0) {
            const float crease = std::sin(x * 0.05f + y * 0.03f) * std::sin(y * 0.07f - x * 0.02f);
            c = mix(Colour{0.92f, 0.88f, 0.76f, 1}, Colour{0.66f, 0.60f, 0.48f, 1}, 0.5f + 0.5f * crease);
            if (std::fmod(y, 15.0f) < 1.2f && x > 30.0f && x < float(w) - 40.0f)
                c = mix(c, Colour{0.3f, 0.25f, 0.4f, 1}, 0.5f);
        } else {
            const float fold = std::sin(x * 0.045f + std::sin(y * 0.05f) * 1.5f);
            c = mix(Colour{0.45f, 0.12f, 0.14f, 1}, Colour{0.22f, 0.05f, 0.07f, 1}, 0.5f + 0.5f * fold);
        }
        c.a = smoothstep(0.0f, -1.5f, d);
        p = c;
    });
    return picture;
}

}  // namespace makeart
