// Draws the demo game's pictures procedurally and writes them as PNG files.
//
//   vy_makeart <output folder>
//
// Writes <output>/data/splash/VelmorLogoStatic.png (the runtime's emblem, 512 x 512, with alpha,
// the one splash picture: the game's own picture is its title menu's, which opens with a sound);
// <output>/data/particles/spark.png (a soft round spark of 16 x 16 for the lantern's sparks) and
// the songbird's page <output>/data/spine/songbird/songbird.png (128 x 64).
// The title menu's, under <output>/data/main/common/title/: title_bg.png (the title picture
// again), button.png (280 x 58, a plate for a button's words) and name_plate.png (the plate the
// player's name is typed on, 240 x 40); the interface's pointers and plain pictures (UiArt.cpp).
// The adventure's, under <output>/data/adventure/: common/hud/inventory_bar.png (640 x 76, eight
// recessed slots) and hint_button.png (56 x 56); data/inventory/brass_key.png and pinion.png (64 x 64); in
// data/scenes/workshop/ the room workshop_bg.png (1024 x 768, opaque), lantern.png (a sprite sheet
// of 4 flickering frames of 96 x 160 side by side) and lantern_dark.png (the lantern unlit, one
// frame), gear.png and gear_00.png .. gear_03.png (a gear turning by a quarter of a tooth each
// frame, 64 x 64, strung together by gear_turn.anim), workbench.png (620 x 240), wall_clock.png
// (140 x 300; its hands are pictures of their own), zz_clock/clock_close.png (the same clock twice
// the size, for its close-up), pendulum.png (30 x 120, hanging from its top) and note.png
// (120 x 80); the hidden-object drawer's ho_drawer/ pictures (DrawerArt.cpp), coin.png (48 x 48)
// and gear.png (64 x 64); tower/tower_bg.png (1024 x 768), the loft's door
// loft/tower_door.png (160 x 260) and big gear loft/big_gear.png (192 x 192); the loft's room,
// the ladder, the hatches and the clock hands (LocationArt.cpp); the clock's works and their
// puzzles (TourArt.h).
// What the player can click also gets its hover variant, "<name>_h.png" (Art.h).
// The pictures depend on nothing but this program, so every build makes the same bytes.

#include "Art.h"
#include "TourArt.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace makeart;

namespace {

// The title picture: a dusk sky over two rows of hills, a manor on the far ridge with one lit
// window, a lantern glow and stars.
Picture drawTitle() {
    const int w = 1024, h = 768;
    Picture picture(w, h, {0, 0, 0, 1});
    const Colour zenith{0.04f, 0.05f, 0.16f, 1}, horizon{0.85f, 0.45f, 0.22f, 1}, dusk{0.35f, 0.16f, 0.32f, 1};
    Random random;

    for (int y = 0; y < h; y++) {
        const float t = float(y) / float(h);
        const Colour sky = t < 0.45f ? mix(zenith, dusk, t / 0.45f) : mix(dusk, horizon, (t - 0.45f) / 0.35f);
        for (int x = 0; x < w; x++) picture.at(x, y) = sky;
    }
    for (int i = 0; i < 220; i++) {
        const int x = int(random.unit() * float(w));
        const int y = int(random.unit() * float(h) * 0.45f);
        const float brightness = 0.4f + 0.6f * random.unit() * (1.0f - float(y) / (float(h) * 0.45f));
        blend(picture.at(x, y), {1.0f, 0.97f, 0.85f, brightness});
    }

    // The lantern glow, low over the far hills.
    const float gx = 700.0f, gy = 430.0f;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float d = std::hypot(float(x) - gx, float(y) - gy);
            blend(picture.at(x, y), {1.0f, 0.78f, 0.35f, 0.55f * std::exp(-d / 90.0f)});
            if (d < 22.0f) blend(picture.at(x, y), {1.0f, 0.93f, 0.7f, smoothstep(22.0f, 18.0f, d)});
        }
    }

    // Far ridge with the manor, then the near hills.
    const Colour far{0.13f, 0.08f, 0.17f, 1}, nearHills{0.05f, 0.03f, 0.07f, 1};
    for (int x = 0; x < w; x++) {
        const float farTop = 520.0f + 40.0f * ridge(float(x), 1.7f);
        const float nearTop = 610.0f + 55.0f * ridge(float(x), 4.2f);
        for (int y = 0; y < h; y++) {
            if (float(y) >= farTop)
                blend(picture.at(x, y), {far.r, far.g, far.b, smoothstep(farTop, farTop + 1.5f, float(y))});
            if (float(y) >= nearTop)
                blend(picture.at(x, y),
                      {nearHills.r, nearHills.g, nearHills.b, smoothstep(nearTop, nearTop + 1.5f, float(y))});
        }
    }
    const int manorLeft = 250, manorRight = 420, manorTop = 420;
    const int ground = int(520.0f + 40.0f * ridge(335.0f, 1.7f)) + 10;
    for (int y = manorTop; y < ground; y++) {
        for (int x = manorLeft; x < manorRight; x++) picture.at(x, y) = far;
    }
    for (int y = manorTop - 70; y < manorTop; y++) {  // roof
        const int half = (y - (manorTop - 70)) * 95 / 70;
        for (int x = 335 - half; x < 335 + half; x++) picture.at(x, y) = far;
    }
    for (int y = manorTop - 110; y < manorTop - 30; y++) {  // tower
        for (int x = 380; x < 404; x++) picture.at(x, y) = far;
    }
    for (int y = 455; y < 480; y++) {  // the lit window
        for (int x = 320; x < 336; x++) picture.at(x, y) = {1.0f, 0.8f, 0.4f, 1};
    }
    return picture;
}

// One frame of the hanging lantern: a brass cap and base around a glass body whose flame and
// glow grow and shrink from frame to frame.
void drawLanternFrame(Picture &sheet, int frame, bool lit) {
    const int w = 96, h = 160, x0 = frame * w;
    const float flicker[4] = {1.0f, 0.82f, 0.93f, 0.74f};
    const float f = flicker[frame & 3];
    const Colour brass{0.72f, 0.55f, 0.24f, 1}, dark{0.30f, 0.21f, 0.10f, 1};
    const Colour glass{0.95f, 0.85f, 0.6f, 0.35f}, flame{1.0f, 0.62f, 0.18f, 1};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Colour &p = sheet.at(x0 + x, y);
            const float cx = float(x) - 47.5f, cy = float(y);
            // Ring, cap and base.
            if (std::hypot(cx, cy - 10.0f) < 9.0f && std::hypot(cx, cy - 10.0f) > 5.0f) blend(p, dark);
            if (cy >= 18 && cy < 34 && std::fabs(cx) < 14.0f + (cy - 18.0f) * 1.2f) blend(p, brass);
            if (cy >= 134 && cy < 150 && std::fabs(cx) < 34.0f) blend(p, mix(brass, dark, (cy - 134.0f) / 16.0f));
            // The glass body with its glow.
            if (cy >= 34 && cy < 134 && std::fabs(cx) < 32.0f) {
                blend(p, glass);
                const float d = std::hypot(cx, (cy - 96.0f) * 0.8f);
                if (lit) blend(p, {1.0f, 0.8f, 0.4f, 0.6f * f * std::exp(-d / (22.0f * f))});
                if (std::fabs(cx) > 29.0f) blend(p, dark);
            }
            // The wick, and when lit the flame: a teardrop whose height follows the flicker.
            if (!lit && cy >= 114 && cy < 134 && std::fabs(cx) < 2.0f) blend(p, {0.12f, 0.10f, 0.08f, 1});
            const float fy = (cy - 112.0f) / (26.0f * f);
            if (lit && fy > -1.0f && fy < 0.35f) {
                const float half = 7.0f * std::sqrt(std::max(0.0f, (1.0f + fy) * (0.35f - fy)) / 0.45f);
                const float inside = smoothstep(half + 1.0f, half - 1.0f, std::fabs(cx));
                Colour c = mix(flame, Colour{1, 0.97f, 0.85f, 1}, smoothstep(0.2f, -0.6f, fy));
                c.a = inside;
                blend(p, c);
            }
        }
    }
}

Picture drawLanternSheet() {
    Picture sheet(4 * 96, 160, {0, 0, 0, 0});
    for (int frame = 0; frame < 4; frame++) drawLanternFrame(sheet, frame, true);
    return sheet;
}

// The lantern before it is lit: one frame, the wick dark in the cold glass.
Picture drawDarkLantern() {
    Picture picture(96, 160, {0, 0, 0, 0});
    drawLanternFrame(picture, 0, false);
    return picture;
}

// A brass gear of 8 teeth with a hub, turned by `turn` degrees, `size` pixels across (drawn on a
// grid of 64 units).
Picture drawGear(float turn, int size = 64) {
    Picture picture(size, size, {0, 0, 0, 0});
    const float pi = 3.14159265f, unit = 64.0f / float(size);
    const Colour brass{0.80f, 0.62f, 0.26f, 1}, shade{0.45f, 0.32f, 0.12f, 1};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = (float(x) + 0.5f) * unit - 32.0f, dy = (float(y) + 0.5f) * unit - 32.0f;
            const float r = std::hypot(dx, dy), angle = std::atan2(dy, dx) - turn * pi / 180.0f;
            const float tooth = smoothstep(-0.2f, 0.2f, std::cos(angle * 8.0f));
            const float outer = 24.0f + 6.0f * tooth;
            const float body = smoothstep(outer + 1.0f, outer - 1.0f, r) * smoothstep(6.0f, 8.0f, r);
            if (body <= 0.0f) continue;
            Colour c = mix(shade, brass, 0.5f + 0.5f * std::cos(angle + turn * pi / 180.0f - pi * 0.75f));
            // A ring groove half-way out.
            if (std::fabs(r - 16.0f) < 1.2f) c = shade;
            c.a = body;
            blend(picture.at(x, y), c);
        }
    }
    return picture;
}

// The page of the songbird, the workshop's wind-up bird (a skeletal animation), 128 x 64: its body
// (an oval of 64 x 40 at the top left), tail (a fan of 32 x 24 below it, narrow end to the right),
// head (32 x 32 at the top right, beak to the right) and wing (48 x 24 below the head, its root on
// the right). The regions are listed in data/spine/songbird/songbird.atlas.
Picture drawSongbirdPage() {
    Picture page(128, 64, {0, 0, 0, 0});
    const Colour brass{0.84f, 0.64f, 0.28f, 1}, shade{0.46f, 0.31f, 0.12f, 1}, copper{0.72f, 0.36f, 0.20f, 1};
    const Colour dark{0.12f, 0.08f, 0.05f, 1}, light{1.0f, 0.95f, 0.85f, 1};
    auto put = [&](int x, int y, Colour c, float coverage) {
        c.a *= std::clamp(coverage, 0.0f, 1.0f);
        if (c.a > 0.0f) blend(page.at(x, y), c);
    };
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 128; x++) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            if (x < 64 && y < 40) {
                // Body: shaded from the top left, a rivet seam across the middle.
                const float e = std::hypot((px - 32.0f) / 30.0f, (py - 20.0f) / 18.0f);
                Colour c = mix(brass, shade, smoothstep(-10.0f, 22.0f, (py - 20.0f) + 0.4f * (px - 32.0f)));
                if (std::fabs(py - 22.0f) < 1.0f && std::fmod(px, 6.0f) < 2.0f) c = dark;
                put(x, y, c, smoothstep(1.0f, 0.94f, e));
            } else if (x < 32 && y >= 40) {
                // Tail: a fan of copper feathers spreading left from its narrow end.
                const float dx = 31.0f - px, dy = py - 52.0f;
                const float r = std::hypot(dx, dy), angle = std::atan2(dy, dx);
                Colour c = mix(copper, brass, 0.5f + 0.5f * std::cos(angle * 14.0f));
                put(x, y, c, smoothstep(0.70f, 0.60f, std::fabs(angle)) * smoothstep(30.0f, 27.0f, r));
            } else if (x >= 64 && y < 32) {
                // Head: a brass ball with an eye, and a beak to the right.
                const float hx = px - 78.0f, hy = py - 18.0f;
                put(x, y, mix(brass, shade, smoothstep(-8.0f, 14.0f, hy + 0.3f * hx)),
                    smoothstep(12.5f, 11.5f, std::hypot(hx, hy)));
                if (hx > 10.0f && hx < 18.0f && std::fabs(hy) < (18.0f - hx) * 0.45f) put(x, y, copper, 1.0f);
                const float eye = std::hypot(px - 82.0f, py - 14.0f);
                put(x, y, dark, smoothstep(3.0f, 2.2f, eye));
                put(x, y, light, smoothstep(1.2f, 0.6f, std::hypot(px - 82.8f, py - 13.2f)));
            } else if (x >= 64 && y >= 32 && x < 112) {
                // Wing: a long leaf of brass feathers, its root at the right.
                const float wx = px - 86.0f, wy = py - 44.0f;
                const float e = std::hypot(wx / 21.0f, wy / 9.0f);
                Colour c = mix(brass, copper, smoothstep(-9.0f, 9.0f, wy));
                if (std::fmod(px + 0.5f * wy + 40.0f, 7.0f) < 1.0f) c = mix(c, shade, 0.7f);
                put(x, y, c, smoothstep(1.0f, 0.92f, e));
            }
        }
    }
    return page;
}

// A soft round spark: white at the heart, its alpha falling to nothing at the rim.
Picture drawSpark() {
    const int size = 16;
    Picture picture(size, size, {1, 1, 1, 0});
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float r = std::hypot(float(x) - 7.5f, float(y) - 7.5f) / 8.0f;
            const float a = smoothstep(1.0f, 0.1f, r);
            picture.at(x, y) = {1, 1, 1, a * a};
        }
    }
    return picture;
}

// The inventory bar: a walnut strip with rounded ends and a brass rim, with eight recessed slots
// of 55 x 55 every 76 pixels from (10, 10), where the runtime lays the items out by default.
Picture drawInventoryBar() {
    const int w = 640, h = 76;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour wood{0.30f, 0.17f, 0.09f, 1}, dark{0.16f, 0.09f, 0.05f, 1}, brass{0.82f, 0.64f, 0.32f, 1};
    const float radius = 20.0f;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = roundedRectDistance(px, py, w, h, radius);
            if (d > 1.0f) continue;
            const float grain = 0.5f + 0.5f * std::sin(py * 0.9f + std::sin(px * 0.05f) * 3.0f);
            Colour c = mix(dark, wood, 0.55f + 0.45f * grain);
            if (d > -3.0f) c = mix(c, brass, smoothstep(-3.0f, -1.5f, d));
            c.a = smoothstep(1.0f, -0.5f, d);
            picture.at(x, y) = c;
        }
    }
    for (int slot = 0; slot < 8; slot++) {
        const int left = 10 + slot * 76, top = 10;
        for (int y = top; y < top + 55; y++) {
            for (int x = left; x < left + 55; x++) {
                const bool edge = x == left || y == top || x == left + 54 || y == top + 54;
                blend(picture.at(x, y), edge ? Colour{0.55f, 0.42f, 0.22f, 0.9f} : Colour{0.05f, 0.03f, 0.02f, 0.45f});
            }
        }
    }
    return picture;
}

// A brass key lying across its picture: a ring bow, a shaft and two bits, shaded from the top left.
Picture drawBrassKey() {
    const int size = 64;
    Picture picture(size, size, {0, 0, 0, 0});
    const Colour light{0.98f, 0.84f, 0.48f, 1}, shade{0.55f, 0.38f, 0.14f, 1};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // The key lies along the diagonal from the bow (top left) to the bits (bottom right).
            const float u = (px + py) * 0.70710678f - 45.25f, v = (py - px) * 0.70710678f;
            const float ring = std::fabs(std::hypot(u + 22.0f, v) - 10.0f);
            float cover = smoothstep(4.5f, 3.0f, ring);
            if (u > -12.0f && u < 26.0f) cover = std::max(cover, smoothstep(3.5f, 2.0f, std::fabs(v)));
            if ((u > 14.0f && u < 19.0f) || (u > 21.0f && u < 26.0f))
                cover = std::max(cover, (v > 0.0f && v < 10.0f) ? 1.0f : 0.0f);
            if (cover <= 0.0f) continue;
            Colour c = mix(shade, light, 0.5f + 0.5f * std::sin((px - py) * 0.12f + 1.0f));
            c.a = cover;
            blend(picture.at(x, y), c);
        }
    }
    return picture;
}

// A silver coin with a raised rim.
Picture drawCoin() {
    const int size = 48;
    Picture picture(size, size, {0, 0, 0, 0});
    const Colour silver{0.85f, 0.86f, 0.90f, 1}, shade{0.45f, 0.47f, 0.52f, 1};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = float(x) - 23.5f, dy = float(y) - 23.5f, r = std::hypot(dx, dy);
            const float cover = smoothstep(23.5f, 22.0f, r);
            if (cover <= 0.0f) continue;
            Colour c = mix(shade, silver, 0.5f - 0.5f * (dx + dy) / 34.0f);
            if (r > 18.0f && r < 20.0f) c = shade;
            c.a = cover;
            blend(picture.at(x, y), c);
        }
    }
    return picture;
}

// ---- the workshop ----

// The workshop's back wall, floor, a window on the right, the beam the lantern hangs from and a
// shelf of books; the lantern's glow warms the wall and the room darkens toward its corners.
Picture drawWorkshopBackground() {
    const int w = 1024, h = 768, floorTop = 560;
    Picture picture(w, h, {0, 0, 0, 1});
    const Colour plankDark{0.20f, 0.12f, 0.07f, 1}, plankLight{0.36f, 0.23f, 0.13f, 1};
    const Colour floorDark{0.14f, 0.09f, 0.06f, 1}, floorLight{0.27f, 0.18f, 0.11f, 1};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Colour &p = picture.at(x, y);
            if (y < floorTop) {
                // Upright planks of 64 pixels with a dark seam.
                const int board = x / 64;
                const float across = float(x % 64) / 64.0f;
                const float g = grain(float(y) * 0.3f, float(x % 64) * 0.6f, float(board) * 1.3f);
                p = mix(plankDark, plankLight, 0.35f + 0.4f * g + 0.1f * float(board % 3) / 2.0f);
                if (across < 0.03f || across > 0.97f) p = mix(p, Colour{0.06f, 0.04f, 0.02f, 1}, 0.7f);
            } else {
                // Floor boards running toward the viewer, wider nearer the bottom.
                const float depth = float(y - floorTop) / float(h - floorTop);
                const float spread = 40.0f + 60.0f * depth;
                const float u = (float(x) - 512.0f) / spread;
                const float seam = std::fabs(u - std::round(u));
                const float g = grain(float(y) * 2.0f, u * 10.0f, std::round(u));
                p = mix(floorDark, floorLight, 0.3f + 0.4f * g + 0.3f * depth);
                if (seam < 0.04f) p = mix(p, Colour{0.05f, 0.03f, 0.02f, 1}, 0.6f);
            }
        }
    }
    // The skirting board where the wall meets the floor.
    for (int y = floorTop - 14; y < floorTop; y++)
        for (int x = 0; x < w; x++) picture.at(x, y) = mix(Colour{0.16f, 0.10f, 0.06f, 1}, plankDark, 0.3f);

    // A window onto the night: sky, stars, a moon, and a frame with a cross.
    const int wx1 = 820, wx2 = 980, wy1 = 160, wy2 = 400;
    Random random;
    for (int y = wy1; y < wy2; y++) {
        for (int x = wx1; x < wx2; x++) {
            const float t = float(y - wy1) / float(wy2 - wy1);
            picture.at(x, y) = mix(Colour{0.03f, 0.04f, 0.13f, 1}, Colour{0.16f, 0.12f, 0.30f, 1}, t);
            const float moon = std::hypot(float(x) - 935.0f, float(y) - 210.0f);
            if (moon < 24.0f) blend(picture.at(x, y), {0.95f, 0.92f, 0.78f, smoothstep(24.0f, 22.0f, moon)});
        }
    }
    for (int i = 0; i < 40; i++) {
        const int x = wx1 + int(random.unit() * float(wx2 - wx1)), y = wy1 + int(random.unit() * 150.0f);
        blend(picture.at(x, y), {1.0f, 0.97f, 0.85f, 0.5f + 0.5f * random.unit()});
    }
    const Colour frame{0.24f, 0.15f, 0.08f, 1};
    for (int y = wy1 - 10; y < wy2 + 16; y++) {
        for (int x = wx1 - 10; x < wx2 + 10; x++) {
            const bool border = x < wx1 || x >= wx2 || y < wy1 || y >= wy2;
            const bool cross = std::abs(x - (wx1 + wx2) / 2) < 5 || std::abs(y - (wy1 + wy2) / 2) < 5;
            if (border || cross) picture.at(x, y) = mix(frame, Colour{0.1f, 0.06f, 0.03f, 1}, y >= wy2 ? 0.4f : 0.0f);
        }
    }

    // A shelf between the clock and the lantern with the clockmaker's books: cloth spines of
    // several heights, each with two gilt bands, shaded round at their edges.
    for (int y = 300; y < 312; y++)
        for (int x = 420; x < 570; x++) picture.at(x, y) = mix(frame, plankLight, 0.3f);
    struct Book {
        int left, width, height;
        Colour cloth;
    };
    const Book books[] = {{436, 18, 50, {0.30f, 0.45f, 0.40f, 1}}, {455, 14, 42, {0.55f, 0.22f, 0.16f, 1}},
                          {470, 22, 54, {0.55f, 0.35f, 0.20f, 1}}, {493, 16, 46, {0.22f, 0.26f, 0.45f, 1}},
                          {510, 20, 50, {0.40f, 0.38f, 0.50f, 1}}, {531, 13, 38, {0.45f, 0.40f, 0.22f, 1}}};
    const Colour gilt{0.85f, 0.68f, 0.32f, 1};
    for (const Book &book : books) {
        const int top = 300 - book.height;
        for (int y = top; y < 300; y++)
            for (int x = book.left; x < book.left + book.width; x++) {
                const float across = (float(x - book.left) + 0.5f) / float(book.width);
                Colour c = mix(book.cloth, Colour{0.05f, 0.03f, 0.02f, 1}, 0.6f * std::fabs(across - 0.45f));
                const int fromTop = y - top;
                if (fromTop == 6 || fromTop == 7 || fromTop == book.height - 8 || fromTop == book.height - 7) c = gilt;
                picture.at(x, y) = c;
            }
    }

    // The ceiling beam the lantern hangs from, and the lantern's chain.
    for (int y = 96; y < 134; y++) {
        for (int x = 0; x < w; x++) {
            const float g = grain(float(x) * 0.5f, float(y) * 0.8f, 7.0f);
            picture.at(x, y) = mix(Colour{0.12f, 0.07f, 0.04f, 1}, Colour{0.30f, 0.19f, 0.10f, 1},
                                   0.3f + 0.5f * g - (y > 128 ? 0.3f : 0.0f));
        }
    }
    for (int y = 134; y < 142; y++)
        for (int x = 777; x < 783; x++) picture.at(x, y) = {0.30f, 0.25f, 0.18f, 1};

    // The lantern's warm light on the wall and the floor; the room darkens toward its corners.
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float d = std::hypot(float(x) - 780.0f, float(y) - 230.0f);
            blend(picture.at(x, y), {1.0f, 0.72f, 0.35f, 0.35f * std::exp(-d / 260.0f)});
            const float edge = std::hypot((float(x) - 512.0f) / 512.0f, (float(y) - 384.0f) / 384.0f);
            blend(picture.at(x, y), {0, 0, 0, 0.45f * smoothstep(0.7f, 1.4f, edge)});
        }
    }
    return picture;
}

// The workbench: a thick top seen a little from above, a front rail, and two legs.
Picture drawWorkbench() {
    const int w = 620, h = 240;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour top{0.52f, 0.35f, 0.19f, 1}, topDark{0.38f, 0.24f, 0.12f, 1}, front{0.30f, 0.19f, 0.10f, 1};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Colour &p = picture.at(x, y);
            if (y < 80) {
                // The top: boards along its length, lighter toward the back edge.
                const float g = grain(float(x), float(y) * 1.5f, float(y / 20));
                p = mix(topDark, top, 0.4f + 0.4f * g - float(y) / 400.0f);
                if (y % 20 == 0) p = mix(p, Colour{0.15f, 0.09f, 0.05f, 1}, 0.5f);
            } else if (y < 118) {
                p = mix(front, topDark, 0.3f * grain(float(x) * 0.7f, float(y), 3.0f));
                if (y < 84) p = mix(p, Colour{0.62f, 0.45f, 0.27f, 1}, 0.5f);  // the lit front edge
            } else if ((x >= 30 && x < 70) || (x >= w - 70 && x < w - 30)) {
                p = mix(front, Colour{0.08f, 0.05f, 0.03f, 1}, float(y - 118) / 200.0f);
            } else if (y >= 190 && y < 204 && x >= 70 && x < w - 70) {
                p = mix(front, Colour{0.08f, 0.05f, 0.03f, 1}, 0.3f);  // the stretcher between the legs
            }
        }
    }
    return picture;
}

// A note on old paper, its corner turned; the scene writes its text on it.
Picture drawNote() {
    const int w = 120, h = 80;
    Picture picture(w, h, {0, 0, 0, 0});
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (x + (h - 1 - y) < 12) continue;  // the turned corner at the bottom left
            const float stain = 0.08f * std::sin(float(x) * 0.21f) * std::sin(float(y) * 0.17f);
            Colour p{0.90f + stain, 0.84f + stain, 0.68f + stain, 1};
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) p = mix(p, Colour{0.55f, 0.45f, 0.30f, 1}, 0.6f);
            picture.at(x, y) = p;
        }
    }
    return picture;
}

// The wall clock's case: a hood with the dial, a long trunk whose glass door shows the pendulum
// (it hangs from 90 pixels below the top), and a wider base.
Picture drawWallClock(int scale) {
    const int w = 140 * scale, h = 300 * scale;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour wood{0.33f, 0.18f, 0.09f, 1}, woodLight{0.50f, 0.30f, 0.15f, 1}, brass{0.80f, 0.62f, 0.28f, 1};
    const float cx = 70.0f, dialY = 50.0f;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Colour &p = picture.at(x, y);
            // Drawn on the grid of the small clock, 140 x 300 units.
            const float fx = (float(x) + 0.5f) / float(scale), fy = (float(y) + 0.5f) / float(scale);
            const bool hood = fy >= 2.0f && fy < 96.0f && std::fabs(fx - cx) < 62.0f &&
                              (fy > 50.0f || std::hypot(fx - cx, fy - 58.0f) < 62.0f);
            const bool trunk = fy >= 96.0f && fy < 272.0f && std::fabs(fx - cx) < 46.0f;
            const bool base = fy >= 272.0f && std::fabs(fx - cx) < 58.0f;
            if (!hood && !trunk && !base) continue;
            p = mix(wood, woodLight, 0.5f + 0.3f * grain(fy, fx * 0.8f, 2.0f) - std::fabs(fx - cx) / 160.0f);
            // The dial: brass rim, cream face and hour marks.
            const float r = std::hypot(fx - cx, fy - dialY);
            if (r < 42.0f) p = mix(brass, Colour{0.55f, 0.40f, 0.15f, 1}, (fy - dialY + 42.0f) / 110.0f);
            if (r < 37.0f) p = {0.93f, 0.89f, 0.78f, 1};
            const float a = std::atan2(fy - dialY, fx - cx);
            const float hour = std::fabs(std::remainder(a, 3.14159265f / 6.0f));
            if (r > 29.0f && r < 35.0f && hour < 0.06f) p = {0.15f, 0.12f, 0.10f, 1};
            // The hands are elements of their own, turning on this pin.
            if (r < 3.5f) p = brass;
            // The trunk's glass door: dark inside, in a brass frame.
            if (fy >= 100.0f && fy < 264.0f && std::fabs(fx - cx) < 34.0f) {
                const bool edge = fy < 104.0f || fy >= 260.0f || std::fabs(fx - cx) > 30.0f;
                p = edge ? brass : mix(Colour{0.10f, 0.06f, 0.04f, 1}, Colour{0.22f, 0.15f, 0.10f, 1}, fx / 140.0f);
            }
        }
    }
    return picture;
}

// The pendulum: a thin brass rod hanging from its top, a round bob at the bottom.
Picture drawPendulum() {
    const int w = 30, h = 120;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour brass{0.85f, 0.66f, 0.30f, 1}, shade{0.50f, 0.36f, 0.14f, 1};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f - 15.0f, fy = float(y) + 0.5f;
            const float bob = std::hypot(fx, fy - 104.0f);
            Colour c{0, 0, 0, 0};
            if (std::fabs(fx) < 1.5f && fy < 100.0f) c = mix(shade, brass, 0.5f + fx / 3.0f);
            if (bob < 13.0f) {
                c = mix(shade, brass, 0.5f + 0.5f * std::cos(std::atan2(fy - 104.0f, fx) + 2.3f));
                c.a = smoothstep(13.0f, 12.0f, bob);
            }
            picture.at(x, y) = c;
        }
    }
    return picture;
}

// The plate the player's name is typed on: dark card in a thin brass frame with rounded corners.
Picture drawNamePlate() {
    const int w = 240, h = 40;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour card{0.10f, 0.08f, 0.07f, 0.85f}, brass{0.82f, 0.64f, 0.32f, 1};
    const float radius = 8.0f;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float d = roundedRectDistance(float(x) + 0.5f, float(y) + 0.5f, w, h, radius);
            if (d > 1.0f) continue;
            Colour c = mix(card, brass, smoothstep(-2.5f, -1.0f, d));
            c.a *= smoothstep(1.0f, -0.5f, d);
            picture.at(x, y) = c;
        }
    }
    return picture;
}

// The hint button of the HUD: a brass disc lit from the top left with a darker rim; the HUD
// writes its "?" over it.
Picture drawHintButton() {
    const int size = 56;
    Picture picture(size, size, {0, 0, 0, 0});
    const Colour light{0.98f, 0.84f, 0.48f, 1}, shade{0.50f, 0.34f, 0.12f, 1};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = float(x) + 0.5f - size * 0.5f, dy = float(y) + 0.5f - size * 0.5f;
            const float r = std::hypot(dx, dy);
            if (r > size * 0.5f) continue;
            Colour c = mix(light, shade, 0.5f + (dx + dy) / float(size));
            c = mix(c, shade, smoothstep(size * 0.5f - 5.0f, size * 0.5f - 3.0f, r));
            c.a = smoothstep(size * 0.5f, size * 0.5f - 1.5f, r);
            picture.at(x, y) = c;
        }
    }
    return picture;
}

// The clock tower's room, the third location: a wall of stone blocks, the great clock's dial
// seen from behind as a round window of pale glass with its hands in shadow, and a stone floor.
Picture drawTowerRoom() {
    const int w = 1024, h = 768, floorTop = 600;
    Picture picture(w, h, {0, 0, 0, 1});
    const Colour stoneDark{0.22f, 0.22f, 0.26f, 1}, stoneLight{0.42f, 0.41f, 0.44f, 1};
    const Colour glass{0.86f, 0.82f, 0.62f, 1}, glassEdge{0.55f, 0.50f, 0.35f, 1};
    const float cx = 512.0f, cy = 300.0f;
    Random random;
    std::vector<float> shade(64 * 32);
    for (float &v : shade) v = random.unit();
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            Colour &p = picture.at(x, y);
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (y < floorTop) {
                // Blocks of 96 x 48, every other row shifted by half a block, with mortar between.
                const int row = y / 48;
                const int shifted = x + (row % 2) * 48;
                const int block = shifted / 96;
                const bool mortar = y % 48 < 3 || shifted % 96 < 3;
                p = mix(stoneDark, stoneLight, 0.3f + 0.5f * shade[size_t((row * 11 + block) % 2048)]);
                if (mortar) p = mix(p, Colour{0.12f, 0.12f, 0.14f, 1}, 0.7f);
            } else {
                const float depth = float(y - floorTop) / float(h - floorTop);
                p = mix(Colour{0.16f, 0.15f, 0.17f, 1}, Colour{0.30f, 0.29f, 0.31f, 1}, depth);
                if (std::fabs(std::remainder(fx - 512.0f, 80.0f + 60.0f * depth)) < 1.5f) p = mix(p, stoneDark, 0.8f);
            }
            // The dial window: light through the glass, twelve marks and two hands.
            const float r = std::hypot(fx - cx, fy - cy);
            if (r < 236.0f) p = glassEdge;
            if (r < 224.0f) p = mix(glass, glassEdge, r / 400.0f);
            const float a = std::atan2(fy - cy, fx - cx);
            if (r > 180.0f && r < 214.0f && std::fabs(std::remainder(a, 3.14159265f / 6.0f)) < 0.03f)
                p = {0.18f, 0.16f, 0.14f, 1};
            const auto hand = [&](float angle, float length, float width) {
                const float ux = std::cos(angle), uy = std::sin(angle);
                const float along = (fx - cx) * ux + (fy - cy) * uy;
                return along > -10.0f && along < length && std::fabs(-(fx - cx) * uy + (fy - cy) * ux) < width;
            };
            if (hand(-2.3f, 120.0f, 7.0f) || hand(-1.2f, 185.0f, 4.0f) || r < 14.0f) p = {0.15f, 0.13f, 0.12f, 1};
            // The room darkens toward its corners.
            const float vignette = std::hypot((fx - cx) / 700.0f, (fy - 384.0f) / 520.0f);
            p = mix(p, Colour{0, 0, 0, 1}, std::clamp(vignette - 0.45f, 0.0f, 0.6f));
        }
    }
    return picture;
}

// The loft's low door up to the clock tower: planks in an arched frame with an iron ring.
Picture drawTowerDoor() {
    const int w = 160, h = 260;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour frame{0.30f, 0.29f, 0.32f, 1}, plank{0.40f, 0.25f, 0.12f, 1}, plankDark{0.24f, 0.14f, 0.07f, 1};
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f - 80.0f, fy = float(y) + 0.5f;
            // An arch: a half circle of radius 80 over a rectangle.
            const float outside = fy < 80.0f ? std::hypot(fx, fy - 80.0f) - 80.0f : std::fabs(fx) - 80.0f;
            if (outside > 0.0f) continue;
            Colour c = outside > -12.0f ? frame : mix(plankDark, plank, 0.5f + 0.4f * std::sin(fy * 0.2f + fx * 0.02f));
            if (outside <= -12.0f && std::fabs(std::remainder(fx, 34.0f)) < 1.2f) c = plankDark;
            const float ring = std::hypot(fx - 36.0f, fy - 150.0f);
            if (ring > 7.0f && ring < 11.0f) c = {0.12f, 0.12f, 0.13f, 1};
            picture.at(x, y) = c;
        }
    }
    return picture;
}

// A button of the title menu: a dark wooden plate with rounded ends in a thin brass rim; its
// words are the scene's text, drawn over it.
Picture drawButton(int w, int h) {
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour wood{0.20f, 0.11f, 0.06f, 1}, woodLight{0.34f, 0.20f, 0.10f, 1}, brass{0.82f, 0.63f, 0.30f, 1};
    const float radius = float(h) * 0.5f - 2.0f;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Distance outside the plate's rounded outline (negative inside).
            const float cx = std::clamp(fx, radius + 2.0f, float(w) - radius - 2.0f);
            const float outside = std::hypot(fx - cx, fy - float(h) * 0.5f) - radius;
            if (outside > 1.0f) continue;
            Colour c = outside > -3.0f ? brass : mix(woodLight, wood, fy / float(h));
            c.a = smoothstep(1.0f, 0.0f, outside);
            picture.at(x, y) = c;
        }
    }
    return picture;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path main = out / "data" / "main", adventure = out / "data" / "adventure";
    const std::filesystem::path scenes = adventure / "data" / "scenes";
    bool ok = save(drawEmblem(512), out / "data" / "splash" / "VelmorLogoStatic.png");
    const std::filesystem::path workshop = scenes / "workshop";
    ok = save(drawLanternSheet(), workshop / "lantern.png") && ok;
    ok = saveWithHover(drawDarkLantern(), workshop / "lantern_dark.png") && ok;
    ok = save(drawGear(0.0f), workshop / "gear.png") && ok;
    for (int frame = 0; frame < 4; frame++) {
        char name[32];
        snprintf(name, sizeof name, "gear_%02d.png", frame);
        // A quarter of a tooth (45 degrees / 4) a frame: four frames turn it by one tooth.
        ok = save(drawGear(float(frame) * 11.25f), workshop / name) && ok;
    }
    ok = save(drawSpark(), out / "data" / "particles" / "spark.png") && ok;
    ok = save(drawInventoryBar(), adventure / "common" / "hud" / "inventory_bar.png") && ok;
    ok = save(drawBrassKey(), adventure / "data" / "inventory" / "brass_key.png") && ok;
    // The pinion found in the drawer, in the bar as it lay there.
    ok = save(drawGear(20.0f), adventure / "data" / "inventory" / "pinion.png") && ok;
    ok = saveWithHover(drawHintButton(), adventure / "common" / "hud" / "hint_button.png") && ok;
    ok = save(drawWorkshopBackground(), workshop / "workshop_bg.png") && ok;
    ok = saveWithHover(drawWorkbench(), workshop / "workbench.png") && ok;
    ok = saveWithHover(drawWallClock(1), workshop / "wall_clock.png") && ok;
    ok = saveWithHover(drawWallClock(2), workshop / "zz_clock" / "clock_close.png") && ok;
    ok = save(drawPendulum(), workshop / "pendulum.png") && ok;
    ok = save(drawNote(), workshop / "note.png") && ok;
    const std::filesystem::path drawer = scenes / "ho_drawer";
    ok = save(drawDrawerRoom(), drawer / "drawer_bg.png") && ok;
    ok = save(drawThimble(), drawer / "thimble.png") && ok;
    ok = save(drawLoupe(), drawer / "loupe.png") && ok;
    ok = save(drawDrawerCover(0), drawer / "cover_paper.png") && ok;
    ok = save(drawDrawerCover(1), drawer / "cover_cloth.png") && ok;
    ok = save(drawCoin(), drawer / "coin.png") && ok;
    ok = save(drawGear(20.0f), drawer / "gear.png") && ok;
    ok = save(drawSongbirdPage(), out / "data" / "spine" / "songbird" / "songbird.png") && ok;
    const std::filesystem::path title = main / "common" / "title";
    ok = save(drawTitle(), title / "title_bg.png") && ok;
    ok = saveWithHover(drawButton(280, 58), title / "button.png") && ok;
    ok = saveWithHover(drawButton(120, 44), main / "common" / "options" / "small_button.png") && ok;
    ok = saveWithHover(drawButton(120, 44), adventure / "common" / "hud" / "menu_button.png") && ok;
    ok = saveWithHover(drawNamePlate(), title / "name_plate.png") && ok;
    ok = save(drawTowerRoom(), scenes / "tower" / "tower_bg.png") && ok;
    ok = saveWithHover(drawTowerDoor(), scenes / "loft" / "tower_door.png") && ok;
    ok = save(drawGear(0.0f, 192), scenes / "loft" / "big_gear.png") && ok;
    // The guide's views of the places, with the things a page names where the scene puts them.
    const std::filesystem::path screens = out / "data" / "strategy_guide" / "screens";
    const Picture workbench = drawWorkbench(), wallClock = drawWallClock(1), lantern = drawDarkLantern();
    ok = save(drawGuideView(drawWorkshopBackground(),
                            {{&workbench, 210, 490}, {&wallClock, 170, 150}, {&lantern, 732, 134}}),
              screens / "workshop.png") &&
         ok;
    // The drawer as the scene lays it out (each prop by its top left corner), the covers over the finds.
    const Picture coin = drawCoin(), gear = drawGear(20.0f), thimble = drawThimble(), loupe = drawLoupe();
    const Picture paper = drawDrawerCover(0), cloth = drawDrawerCover(1);
    ok = save(drawGuideView(drawDrawerRoom(), {{&coin, 276, 396},
                                               {&coin, 741, 226},
                                               {&coin, 536, 566},
                                               {&gear, 188, 248},
                                               {&thimble, 858, 494},
                                               {&loupe, 552, 262},
                                               {&paper, 270, 350},
                                               {&cloth, 400, 600}}),
              screens / "drawer.png") &&
         ok;
    ok = save(drawGuideView(drawTowerRoom(), {}), screens / "tower.png") && ok;
    ok = drawLocationArt(out) && ok;
    ok = drawInterfaceArt(out) && ok;
    ok = drawTourArt(out) && ok;
    return ok ? 0 : 1;
}
