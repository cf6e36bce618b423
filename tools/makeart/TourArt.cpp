#include "TourArt.h"

#include "Art.h"

#include <array>
#include <string>
#include <vector>

namespace makeart {

namespace {

constexpr float kPi = 3.14159265f;

const Colour kBrass{0.82f, 0.64f, 0.32f, 1}, kBrassDark{0.45f, 0.32f, 0.13f, 1}, kBrassLight{0.99f, 0.88f, 0.58f, 1};
const Colour kVelvet{0.10f, 0.20f, 0.16f, 1}, kVelvetDark{0.04f, 0.08f, 0.07f, 1};
const Colour kWalnut{0.24f, 0.14f, 0.07f, 1}, kWalnutLight{0.38f, 0.23f, 0.12f, 1};

// The four gem colours, which the match-3 boards use as their kinds: ruby, emerald, sapphire, amber.
const std::array<Colour, 4> kGemColours = {Colour{0.86f, 0.14f, 0.20f, 1}, Colour{0.12f, 0.68f, 0.36f, 1},
                                           Colour{0.20f, 0.36f, 0.92f, 1}, Colour{0.96f, 0.70f, 0.14f, 1}};

// Calls f(x, y, pixel) for every pixel, x and y at the pixel's centre.
template <typename F>
void paint(Picture &picture, F f) {
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) f(float(x) + 0.5f, float(y) + 0.5f, picture.at(x, y));
}

// Coverage of a disc's edge: 1 inside, 0 outside, a pixel and a half of soft rim.
float disc(float distance, float radius) { return smoothstep(radius + 0.75f, radius - 0.75f, distance); }

// src blended onto dst with its top left at (x, y), scaled by scale (nearest sample).
void stamp(Picture &dst, const Picture &src, float x, float y, float scale) {
    const int w = int(float(src.width) * scale), h = int(float(src.height) * scale);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            const int dx = int(x) + i, dy = int(y) + j;
            if (dx < 0 || dy < 0 || dx >= dst.width || dy >= dst.height) continue;
            const Picture &s = src;
            const Colour c = s.pixels[size_t(std::min(int(float(j) / scale), s.height - 1)) * size_t(s.width) +
                                      size_t(std::min(int(float(i) / scale), s.width - 1))];
            blend(dst.at(dx, dy), c);
        }
}

// A lit sphere of the given colour filling a size x size picture.
Picture drawSphere(int size, const Colour &colour, float alpha) {
    Picture picture(size, size, {0, 0, 0, 0});
    const float r = float(size) * 0.5f - 1.0f, c = float(size) * 0.5f;
    paint(picture, [&](float x, float y, Colour &p) {
        const float d = std::hypot(x - c, y - c);
        const float light = std::clamp(1.0f - std::hypot(x - c * 0.7f, y - c * 0.6f) / (r * 1.6f), 0.0f, 1.0f);
        Colour s = mix(mix(colour, Colour{0, 0, 0, 1}, 0.55f), colour, light * 1.4f);
        s = mix(s, Colour{1, 1, 1, 1}, smoothstep(0.78f, 0.95f, light));
        s.a = disc(d, r) * std::max(alpha, smoothstep(r * 0.6f, r, d));
        p = s;
    });
    return picture;
}

// The marbles' and the beads' colours, each with its own engraved mark so that they are told
// apart by shape and shade too: a ring, a dot, a bar across and a cross. Marbles: brass, ruby,
// sapphire and pearl; beads: teal, amber, rose and violet glass.
const std::array<Colour, 4> kMarbleColours = {kBrass, Colour{0.80f, 0.16f, 0.14f, 1}, Colour{0.16f, 0.28f, 0.80f, 1},
                                              Colour{0.88f, 0.88f, 0.84f, 1}};
const std::array<Colour, 4> kBeadColours = {Colour{0.35f, 0.8f, 0.9f, 1}, Colour{0.98f, 0.70f, 0.16f, 1},
                                            Colour{0.92f, 0.28f, 0.42f, 1}, Colour{0.52f, 0.32f, 0.90f, 1}};

// A sphere with the mark of its kind (0 ring, 1 dot, 2 bar, 3 cross) engraved at its middle: a
// dark shade of its colour, or a pale one on a dark colour.
Picture drawMarkedSphere(int size, const Colour &colour, float alpha, int mark) {
    Picture picture = drawSphere(size, colour, alpha);
    const float c = float(size) * 0.5f, s = float(size) * 0.2f, w = float(size) * 0.06f;
    const float luminance = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b;
    const Colour ink =
        luminance < 0.4f ? mix(colour, Colour{1, 1, 1, 1}, 0.75f) : mix(colour, Colour{0, 0, 0, 1}, 0.7f);
    paint(picture, [&](float x, float y, Colour &p) {
        const float dx = std::fabs(x - c), dy = std::fabs(y - c), d = std::hypot(x - c, y - c);
        float edge = 1e9f;  // distance outside the mark's shape
        if (mark == 0) edge = std::fabs(d - s) - w;
        else if (mark == 1) edge = d - s * 0.7f;
        else if (mark == 2) edge = std::max(dy - w * 1.2f, dx - s * 1.3f);
        else edge = std::min(std::max(dx - w, dy - s * 1.2f), std::max(dy - w, dx - s * 1.2f));
        const float cover = smoothstep(0.75f, -0.75f, edge);
        if (cover <= 0.0f || p.a <= 0.0f) return;
        const float a = p.a;
        p = mix(p, ink, cover * 0.9f);
        p.a = std::max(a, cover * 0.9f);
    });
    return picture;
}

// A cut gem: an octagon with a flat table in the middle, facets lit from the top left.
Picture drawGem(const Colour &colour) {
    const int size = 56;
    Picture picture(size, size, {0, 0, 0, 0});
    paint(picture, [&](float x, float y, Colour &p) {
        const float dx = x - 28.0f, dy = y - 28.0f;
        const float octagon = std::max(std::max(std::fabs(dx), std::fabs(dy)), (std::fabs(dx) + std::fabs(dy)) * 0.74f);
        if (octagon > 25.0f) return;
        const float facet = std::atan2(dy, dx);
        const bool table = octagon < 13.0f;
        const float light = table ? 0.75f : 0.45f + 0.4f * std::cos(facet + 2.4f);
        Colour c = mix(mix(colour, Colour{0, 0, 0, 1}, 0.5f), mix(colour, Colour{1, 1, 1, 1}, 0.35f), light);
        if (std::fabs(octagon - 13.0f) < 0.8f) c = mix(c, Colour{1, 1, 1, 1}, 0.35f);
        c.a = smoothstep(25.0f, 23.8f, octagon);
        p = c;
    });
    return picture;
}

// Big gear teeth: how far (x, y) is inside a gear of the given radius and tooth count at (cx, cy).
float gearInside(float x, float y, float cx, float cy, float radius, int teeth, float turn) {
    const float r = std::hypot(x - cx, y - cy);
    const float a = std::atan2(y - cy, x - cx) + turn;
    const float edge = radius + radius * 0.08f * std::clamp(std::cos(a * float(teeth)) * 2.0f, -1.0f, 1.0f);
    const float spokes =
        std::fabs(std::cos(a * 3.0f)) > 0.93f || r < radius * 0.22f || r > radius * 0.78f ? 1.0f : 0.0f;
    return edge - r > 0.0f ? spokes : 0.0f;
}

// The works' great wheels: where each stands (its middle and radius), its teeth and its shade.
// The scene turns them (elements of their own, works_gear_N.png); the backdrop keeps only faint
// wheels far behind them.
struct WorksGear {
    float x, y, radius;
    int teeth;
    float shade;
};
constexpr WorksGear kWorksGears[] = {{150, 170, 150, 18, 0.35f},
                                     {470, 110, 110, 14, 0.25f},
                                     {860, 230, 180, 22, 0.4f},
                                     {640, 430, 85, 12, 0.3f},
                                     {960, 610, 110, 14, 0.3f}};

// One of the great wheels on a transparent ground, as wide as its teeth reach.
Picture drawWorksGear(const WorksGear &gear) {
    const int size = int(gear.radius * 2.2f) + 4;
    Picture picture(size, size, {0, 0, 0, 0});
    const float c = float(size) * 0.5f;
    paint(picture, [&](float x, float y, Colour &p) {
        if (gearInside(x, y, c, c, gear.radius, gear.teeth, 0.0f) <= 0.0f) return;
        const float a = std::atan2(y - c, x - c);
        Colour metal = mix(mix(kBrassDark, kBrass, gear.shade), kBrassLight, 0.25f + 0.25f * std::sin(a + 2.3f));
        metal = mix(metal, Colour{0.10f, 0.07f, 0.04f, 1}, 0.45f);
        if (std::hypot(x - c, y - c) < gear.radius * 0.1f) metal = kBrassLight;  // the axle
        p = metal;
    });
    return picture;
}

// The light that floods the works from the dial once the great clock runs again: warm, strongest
// under the beam, gone well above the floor.
Picture drawWorksGlow() {
    Picture picture(1024, 768, {0, 0, 0, 0});
    paint(picture, [](float x, float y, Colour &p) {
        const float d = std::hypot((x - 512.0f) * 0.8f, y - 30.0f);
        p = {1.0f, 0.86f, 0.55f, 0.55f * std::exp(-d / 170.0f)};
    });
    return picture;
}

// The works behind the great dial: a warm dark chamber with faint wheels far behind (the great
// wheels are the scene's), a brass beam along the top and a plank floor.
Picture drawClockworks() {
    Picture picture(1024, 768, {0, 0, 0, 1});
    const WorksGear far[] = {
        {300, 300, 120, 16, 0.2f}, {760, 120, 100, 12, 0.2f}, {80, 560, 140, 16, 0.2f}, {560, 560, 90, 12, 0.2f}};
    paint(picture, [&](float x, float y, Colour &p) {
        p = mix(Colour{0.20f, 0.13f, 0.08f, 1}, Colour{0.07f, 0.05f, 0.04f, 1}, std::hypot(x - 512, y - 300) / 700.0f);
        for (const WorksGear &g : far)
            if (gearInside(x, y, g.x, g.y, g.radius, g.teeth, g.x * 0.01f) > 0.0f)
                p = mix(p, mix(kBrassDark, kBrass, g.shade), 0.25f);
        if (y < 40.0f) p = mix(kBrassDark, kBrass, 0.4f + 0.3f * std::sin(y * 0.2f));
        if (y > 640.0f) {
            p = mix(kWalnut, kWalnutLight, 0.4f + 0.3f * std::sin(x * 0.05f + y * 0.01f));
            if (std::fmod(y - 640.0f, 32.0f) < 2.0f) p = mix(p, Colour{0, 0, 0, 1}, 0.5f);
        }
        // A shaft of light from the dial above.
        const float shaft = std::clamp(1.0f - std::fabs(x - 512.0f - (y - 384.0f) * 0.2f) / 180.0f, 0.0f, 1.0f);
        blend(p, {1.0f, 0.85f, 0.55f, 0.12f * shaft});
    });
    return picture;
}

// A station of the works: a brass-rimmed medallion of dark velvet, with its emblem drawn by
// emblem(x, y) relative to the centre (coverage and colour).
template <typename F>
Picture drawMedallion(F emblem) {
    const int size = 160;
    Picture picture(size, size, {0, 0, 0, 0});
    paint(picture, [&](float x, float y, Colour &p) {
        const float dx = x - 80.0f, dy = y - 80.0f, r = std::hypot(dx, dy);
        if (r > 78.0f) return;
        Colour c = mix(kVelvet, kVelvetDark, r / 78.0f);
        if (r > 66.0f) c = mix(kBrassLight, kBrassDark, 0.5f + (dx + dy) / 160.0f);
        Colour e{0, 0, 0, 0};
        if (r < 64.0f) emblem(dx, dy, e);
        blend(c, e);
        c.a = disc(r, 77.5f);
        p = c;
    });
    return picture;
}

// The padlock of the lock's puzzle: its shackle over a body set with a board of gems, lined up
// three of a kind along the middle row.
Picture drawLockStation() {
    return drawMedallion([](float x, float y, Colour &e) {
        const float shackle = std::hypot(x, y + 10.0f);
        if (y < -10.0f && shackle > 20.0f && shackle < 28.0f) e = mix(kBrassLight, kBrassDark, (y + 40.0f) / 40.0f);
        if (std::fabs(x) < 36.0f && y > -12.0f && y < 44.0f) e = mix(kBrassLight, kBrassDark, (y + 12.0f) / 60.0f);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++) {
                const float gx = float(col - 1) * 20.0f, gy = 2.0f + float(row) * 14.0f;
                const float d = std::max(std::fabs(x - gx), std::fabs(y - gy)) +
                                0.4f * std::min(std::fabs(x - gx), std::fabs(y - gy));
                const int kind = row == 1 ? 1 : (row * 3 + col) % 4;
                if (d < 7.0f) e = mix(kGemColours[size_t(kind)], Colour{1, 1, 1, 1}, d < 3.0f ? 0.35f : 0.0f);
            }
    });
}

// The gem tray: a four by four board of walnut squares with a gem in each.
Picture drawGemStation() {
    return drawMedallion([](float x, float y, Colour &e) {
        if (std::fabs(x) > 42.0f || std::fabs(y) > 42.0f) return;
        const int col = std::clamp(int((x + 42.0f) / 21.0f), 0, 3), row = std::clamp(int((y + 42.0f) / 21.0f), 0, 3);
        e = (col + row) % 2 ? kWalnut : kWalnutLight;
        if (std::fabs(std::remainder(x + 42.0f, 21.0f)) < 0.8f || std::fabs(std::remainder(y + 42.0f, 21.0f)) < 0.8f)
            e = kBrassDark;
        const float gx = -31.5f + float(col) * 21.0f, gy = -31.5f + float(row) * 21.0f;
        const float d =
            std::max(std::fabs(x - gx), std::fabs(y - gy)) + 0.4f * std::min(std::fabs(x - gx), std::fabs(y - gy));
        if (d < 7.5f)
            e = mix(kGemColours[size_t((col * 3 + row * 2) % 4)], Colour{1, 1, 1, 1}, d < 3.0f ? 0.35f : 0.0f);
    });
}

// The mainspring's pins joined by coils, as its puzzle lays them: two coils still cross, glowing
// copper red.
Picture drawSpringStation() {
    return drawMedallion([](float x, float y, Colour &e) {
        const float pins[5][2] = {{-36, -22}, {30, -34}, {40, 20}, {-8, 40}, {-40, 18}};
        const int coils[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 2}, {1, 4}};
        for (int k = 0; k < 6; k++) {
            const float *a = pins[coils[k][0]], *b = pins[coils[k][1]];
            const float ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
            const float t = std::clamp(((x - a[0]) * ex + (y - a[1]) * ey) / (len * len), 0.0f, 1.0f);
            const float d = std::hypot(x - a[0] - ex * t, y - a[1] - ey * t);
            // A coil: a thin band with turns across it.
            if (d < 3.5f && std::sin(t * len * 0.9f) > -0.3f)
                e = k >= 4 ? Colour{0.90f, 0.38f, 0.22f, 1} : Colour{0.78f, 0.80f, 0.85f, 1};
        }
        for (const auto &pin : pins) {
            const float d = std::hypot(x - pin[0], y - pin[1]);
            if (d < 7.0f) e = d < 2.5f ? kVelvetDark : mix(kBrassLight, kBrassDark, d / 7.0f);
        }
    });
}

// The marble wheel: a groove winding in to the hole at the hub, a chain of marbles rolling along
// it, and the cannon at the middle.
Picture drawMarbleStation() {
    return drawMedallion([](float x, float y, Colour &e) {
        const float r = std::hypot(x, y), a = std::atan2(y, x);
        // The groove: a spiral from the rim to the hub.
        const float turns = (r + a * 9.0f / kPi) / 18.0f;
        const bool groove = r > 16.0f && r < 58.0f && std::fabs(turns - std::round(turns)) < 0.28f;
        if (groove) e = Colour{0.05f, 0.04f, 0.03f, 1};
        for (int k = 0; k < 9; k++) {
            const float t = 0.2f + float(k) * 0.42f, rr = 56.0f - t * 8.6f;
            const float mx = rr * std::cos(t), my = rr * std::sin(t);
            const float d = std::hypot(x - mx, y - my);
            const Colour &colour = kMarbleColours[size_t(k / 2 % 4)];
            if (d < 7.0f)
                e = mix(mix(colour, Colour{1, 1, 1, 1}, 0.4f), mix(colour, Colour{0, 0, 0, 1}, 0.5f), d / 7.0f);
        }
        if (r < 12.0f) e = mix(kBrassLight, kBrassDark, r / 12.0f);  // the cannon's ring
        if (std::fabs(x) < 3.5f && y > 0.0f && y < 20.0f) e = kBrass;
    });
}

// The escapement: a brass bridge with three strands of beads hanging from it in pairs of a
// colour, and the cannon below that shoots at them.
Picture drawBeadStation() {
    return drawMedallion([](float x, float y, Colour &e) {
        if (y > -46.0f && y < -38.0f && std::fabs(x) < 48.0f) e = mix(kBrassLight, kBrassDark, (y + 46.0f) / 8.0f);
        const int strands[3][4] = {{1, 1, 0, 0}, {3, 3, 2, 2}, {2, 2, 0, 0}};
        for (int strand = 0; strand < 3; strand++)
            for (int row = 0; row < 4; row++) {
                const float bx = float(strand - 1) * 28.0f + float(row % 2) * 7.0f, by = -29.0f + float(row) * 15.0f;
                const float d = std::hypot(x - bx, y - by);
                const Colour &colour = kBeadColours[size_t(strands[strand][row])];
                if (d < 7.5f)
                    e = mix(mix(colour, Colour{1, 1, 1, 1}, 0.35f), mix(colour, Colour{0, 0, 0, 1}, 0.45f), d / 7.5f);
            }
        const float cannon = std::hypot(x, y - 44.0f);
        if (cannon < 9.0f) e = mix(kBrassLight, kBrassDark, cannon / 9.0f);
        if (std::fabs(x) < 3.0f && y > 26.0f && y < 44.0f) e = kBrass;
    });
}

// The mark on a station whose puzzle is solved: a brass tick on a small disc.
Picture drawDoneMark() {
    Picture picture(48, 48, {0, 0, 0, 0});
    paint(picture, [](float x, float y, Colour &p) {
        const float r = std::hypot(x - 24.0f, y - 24.0f);
        if (r > 23.0f) return;
        Colour c = mix(Colour{0.16f, 0.42f, 0.22f, 1}, Colour{0.06f, 0.2f, 0.1f, 1}, r / 23.0f);
        if (r > 20.0f) c = kBrass;
        // The tick: two strokes.
        const auto stroke = [&](float ax, float ay, float bx, float by) {
            const float vx = bx - ax, vy = by - ay,
                        t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
            return std::hypot(x - ax - vx * t, y - ay - vy * t) < 3.2f;
        };
        if (stroke(13, 25, 21, 33) || stroke(21, 33, 36, 15)) c = kBrassLight;
        c.a = disc(r, 22.5f);
        p = c;
    });
    return picture;
}

// The backdrop every puzzle of the works shares: green velvet in a walnut frame with a brass
// inner rim, darker toward the corners.
Picture drawPanel() {
    Picture picture(1024, 768, {0, 0, 0, 1});
    paint(picture, [](float x, float y, Colour &p) {
        const float edge = std::min(std::min(x, 1024.0f - x), std::min(y, 768.0f - y));
        p = mix(kVelvet, kVelvetDark, std::hypot(x - 512.0f, y - 384.0f) / 640.0f);
        // A faint weave.
        p = mix(p, Colour{0, 0, 0, 1}, 0.06f * (std::sin(x * 1.7f) * std::sin(y * 1.7f) + 1.0f));
        if (edge < 30.0f) p = mix(kWalnutLight, kWalnut, 0.5f + 0.5f * std::sin(x * 0.07f + y * 0.05f));
        if (edge >= 30.0f && edge < 36.0f) p = mix(kBrassLight, kBrassDark, (edge - 30.0f) / 6.0f);
    });
    return picture;
}

// The escapement's field, 600 x 632: a darker inset of velvet 576 wide between two brass rails
// of 12 (the walls the beads bounce off, at the edges of the field the runtime plays in), under a
// brass bridge of 12 (its ceiling); open at the bottom, where the cannon stands.
Picture drawBeadField() {
    Picture picture(600, 632, {0, 0, 0, 0});
    paint(picture, [](float x, float y, Colour &p) {
        const bool rail = x < 12.0f || x > 588.0f, bridge = y < 12.0f;
        if (rail || bridge) {
            // Rounded bars: lit along the middle, dark at the edges.
            const float across = rail ? std::fabs(std::fmod(x, 588.0f) - 6.0f) / 6.0f : std::fabs(y - 6.0f) / 6.0f;
            p = mix(kBrassLight, kBrassDark, std::clamp(across, 0.0f, 1.0f));
            return;
        }
        // The inset darkens toward the rails and fades out toward the open bottom.
        const float side = std::min(x - 12.0f, 588.0f - x);
        p = mix(kVelvetDark, kVelvet, std::clamp(side / 120.0f, 0.0f, 1.0f) * 0.5f);
        p.a = 0.85f * smoothstep(632.0f, 520.0f, y);
    });
    return picture;
}

// The backdrop's frame alone, its velvet left clear: drawn over the credits as they roll, so that
// they pass under the frame instead of over it.
Picture drawPanelFrame() {
    Picture picture = drawPanel();
    paint(picture, [](float x, float y, Colour &p) {
        const float edge = std::min(std::min(x, 1024.0f - x), std::min(y, 768.0f - y));
        if (edge >= 36.0f) p = {0, 0, 0, 0};
    });
    return picture;
}

// A board of columns x rows cells of 64: dark walnut squares in a checker, brass lines between.
Picture drawBoard(int columns, int rows) {
    Picture picture(columns * 64, rows * 64, {0, 0, 0, 1});
    paint(picture, [](float x, float y, Colour &p) {
        const int cx = int(x) / 64, cy = int(y) / 64;
        p = (cx + cy) % 2 ? mix(kWalnut, kVelvetDark, 0.4f) : mix(kWalnutLight, kWalnut, 0.5f);
        const float fx = std::fmod(x, 64.0f), fy = std::fmod(y, 64.0f);
        if (fx < 1.5f || fy < 1.5f || fx > 62.5f || fy > 62.5f) p = mix(p, kBrass, 0.6f);
    });
    return picture;
}

// The marble wheel's groove, over the whole screen: a dark channel with brass lips along the
// path the marbles roll, ending in the hole at the hub. The runtime rolls them along a
// Catmull-Rom spline through the scene's points p_00 .. p_07 (the ends repeated, a hundred steps
// a segment), so the groove follows that same curve, not the straight lines between the points;
// the points are spaced so that the curve neither overshoots the bend nor doubles back.
Picture drawMarbleTrack() {
    Picture picture(1024, 768, {0, 0, 0, 0});
    const std::vector<std::array<float, 2>> points = {{120, 200}, {710, 200}, {840, 200}, {896, 232},
                                                      {896, 298}, {840, 330}, {710, 330}, {120, 330}};
    std::vector<std::array<float, 2>> control = {points.front()};
    control.insert(control.end(), points.begin(), points.end());
    control.push_back(points.back());
    auto spline = [](float p0, float p1, float p2, float p3, float t) {
        const float t2 = t * t, t3 = t2 * t;
        return 0.5f * (p0 * (-t + 2.0f * t2 - t3) + p1 * (2.0f - 5.0f * t2 + 3.0f * t3) +
                       p2 * (t + 4.0f * t2 - 3.0f * t3) + p3 * (-t2 + t3));
    };
    // The distance of each pixel near the curve to its nearest sample (samples under a pixel
    // apart on the bend, a few pixels on the straights, where the groove is straight anyway).
    std::vector<float> distance(size_t(1024) * 768, 1e9f);
    for (size_t segment = 0; segment + 1 < points.size(); segment++)
        for (int step = 0; step <= 100; step++) {
            const float t = float(step) / 100.0f;
            const float sx = spline(control[segment][0], control[segment + 1][0], control[segment + 2][0],
                                    control[segment + 3][0], t);
            const float sy = spline(control[segment][1], control[segment + 1][1], control[segment + 2][1],
                                    control[segment + 3][1], t);
            for (int y = std::max(0, int(sy) - 27); y <= std::min(767, int(sy) + 27); y++)
                for (int x = std::max(0, int(sx) - 27); x <= std::min(1023, int(sx) + 27); x++) {
                    float &d = distance[size_t(y) * 1024 + size_t(x)];
                    d = std::min(d, std::hypot(x + 0.5f - sx, y + 0.5f - sy));
                }
        }
    paint(picture, [&](float x, float y, Colour &p) {
        const float d = distance[size_t(y) * 1024 + size_t(x)];
        const float hole = std::hypot(x - 120.0f, y - 330.0f);
        if (d > 24.0f && hole > 30.0f) return;
        Colour c = d < 19.0f ? mix(Colour{0.05f, 0.04f, 0.03f, 1}, kVelvetDark, d / 19.0f)
                             : mix(kBrassLight, kBrassDark, (d - 19.0f) / 5.0f);
        if (hole < 30.0f) c = hole < 24.0f ? Colour{0.02f, 0.02f, 0.02f, 1} : kBrassDark;
        c.a = std::max(smoothstep(24.5f, 23.5f, d), disc(hole, 29.5f));
        p = c;
    });
    return picture;
}

// The cannon that shoots marbles and beads: a brass ring with its barrel pointing down the
// picture, the direction the puzzles turn from (they turn it toward the pointer).
Picture drawCannon() {
    Picture picture(64, 64, {0, 0, 0, 0});
    paint(picture, [](float x, float y, Colour &p) {
        const float r = std::hypot(x - 32.0f, y - 32.0f);
        const bool barrel = std::fabs(x - 32.0f) < 9.0f && y > 32.0f && y < 63.0f;
        Colour c{0, 0, 0, 0};
        if (barrel) c = mix(kBrassLight, kBrassDark, (x - 23.0f) / 18.0f);
        if (r < 20.0f) c = mix(kBrassLight, kBrassDark, r / 20.0f + (x - 32.0f) / 80.0f);
        if (r < 9.0f) c = mix(kBrassDark, Colour{0.1f, 0.08f, 0.05f, 1}, 0.5f);
        if (c.a > 0.0f) c.a = std::max(disc(r, 19.5f), float(barrel));
        p = c;
    });
    return picture;
}

// A spring's pin: a brass head with a dark socket.
Picture drawPin() {
    Picture picture(40, 40, {0, 0, 0, 0});
    paint(picture, [](float x, float y, Colour &p) {
        const float r = std::hypot(x - 20.0f, y - 20.0f);
        Colour c = mix(kBrassLight, kBrassDark, 0.5f + (x + y - 40.0f) / 50.0f);
        if (r < 6.0f) c = kBrassDark;
        c.a = disc(r, 18.0f);
        p = c;
    });
    return picture;
}

// A piece of coiled spring, tiled along a string between two pins: steel, or copper red while it
// crosses another.
Picture drawSpringTile(const Colour &metal) {
    Picture picture(24, 14, {0, 0, 0, 0});
    paint(picture, [&](float x, float y, Colour &p) {
        const float coil = std::fabs(std::fmod(x + y * 0.6f, 8.0f) - 4.0f);
        if (y < 2.0f || y > 12.0f) return;
        Colour c =
            mix(mix(metal, Colour{1, 1, 1, 1}, 0.3f), mix(metal, Colour{0, 0, 0, 1}, 0.4f), std::fabs(y - 7.0f) / 5.0f);
        c.a = smoothstep(2.6f, 1.4f, coil);
        p = c;
    });
    return picture;
}

// A w x h picture of a rounded rectangle whose pixels colour(x, y, d) paints, d being the
// distance outside the outline (negative inside); its edge is smoothed over a pixel.
template <typename F>
Picture drawRounded(int w, int h, float radius, F colour) {
    Picture picture(w, h, {0, 0, 0, 0});
    paint(picture, [&](float x, float y, Colour &p) {
        const float d = roundedRectDistance(x, y, w, h, radius);
        if (d > 1.0f) return;
        Colour c = colour(x, y, d);
        c.a = smoothstep(1.0f, 0.0f, d);
        p = c;
    });
    return picture;
}

// A plate for a short word (the puzzles' skip button): dark walnut in a thin brass rim.
Picture drawPlate(int w, int h) {
    return drawRounded(w, h, float(h) * 0.45f, [h](float, float y, float d) {
        return d > -3.0f ? kBrass : mix(kWalnutLight, kWalnut, y / float(h));
    });
}

// The guide's page: old paper, darker at its edges, in a leather margin.
Picture drawGuidePage() {
    Picture picture(1024, 768, {0, 0, 0, 1});
    paint(picture, [](float x, float y, Colour &p) {
        const float d = roundedRectDistance(x - 32.0f, y - 24.0f, 960, 720, 18.0f);
        p = Colour{0.24f, 0.08f, 0.06f, 1};
        if (d < 0.0f) {
            p = mix(Colour{0.95f, 0.89f, 0.74f, 1}, Colour{0.78f, 0.66f, 0.46f, 1}, smoothstep(-60.0f, 0.0f, d));
            p = mix(p, Colour{0.6f, 0.5f, 0.35f, 1},
                    0.025f * (std::sin(x * 0.05f + 2.0f * std::sin(y * 0.02f)) + 1.0f));
        }
    });
    return picture;
}

// The brass edge of a guide screenshot.
bool onShotFrame(float x, float y) { return std::min(std::min(x, 256.0f - x), std::min(y, 192.0f - y)) < 6.0f; }

// A screenshot of the guide: a small view of a puzzle on the velvet backdrop.
Picture drawGuideShot(const std::vector<const Picture *> &pieces, const std::vector<std::array<float, 3>> &places) {
    Picture picture(256, 192, {0, 0, 0, 1});
    paint(picture, [](float x, float y, Colour &p) {
        p = mix(kVelvet, kVelvetDark, std::hypot(x - 128.0f, y - 96.0f) / 160.0f);
        if (onShotFrame(x, y)) p = kBrass;
    });
    for (size_t i = 0; i < places.size(); i++)
        stamp(picture, *pieces[i % pieces.size()], places[i][0], places[i][1], places[i][2]);
    return picture;
}

}  // namespace

Picture drawGuideView(Picture scene, const std::vector<GuideProp> &props) {
    for (const GuideProp &prop : props) stamp(scene, *prop.picture, prop.x, prop.y, 1.0f);
    Picture picture(256, 192, kBrass);
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            if (onShotFrame(float(x) + 0.5f, float(y) + 0.5f)) continue;
            Colour sum{0, 0, 0, 0};
            for (int j = 0; j < 4; j++)
                for (int i = 0; i < 4; i++) {
                    const Colour &c = scene.pixels[size_t(std::min(y * 4 + j, scene.height - 1)) * size_t(scene.width) +
                                                   size_t(std::min(x * 4 + i, scene.width - 1))];
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                }
            picture.at(x, y) = {sum.r / 16.0f, sum.g / 16.0f, sum.b / 16.0f, 1.0f};
        }
    return picture;
}

bool drawTourArt(const std::filesystem::path &out) {
    const std::filesystem::path works = out / "data" / "adventure" / "data" / "scenes" / "clockworks";
    bool ok = save(drawClockworks(), works / "clockworks_bg.png");
    for (size_t i = 0; i < std::size(kWorksGears); i++)
        ok = save(drawWorksGear(kWorksGears[i]), works / ("works_gear_" + std::to_string(i + 1) + ".png")) && ok;
    ok = save(drawWorksGlow(), works / "works_glow.png") && ok;
    ok = saveWithHover(drawLockStation(), works / "station_lock.png") && ok;
    ok = saveWithHover(drawGemStation(), works / "station_gems.png") && ok;
    ok = saveWithHover(drawSpringStation(), works / "station_springs.png") && ok;
    ok = saveWithHover(drawMarbleStation(), works / "station_marbles.png") && ok;
    ok = saveWithHover(drawBeadStation(), works / "station_beads.png") && ok;
    ok = save(drawDoneMark(), works / "done.png") && ok;
    ok = save(drawPanel(), works / "panel_bg.png") && ok;
    ok = save(drawPanelFrame(), out / "data" / "main" / "data" / "scenes" / "credits" / "credits_frame.png") && ok;
    ok = saveWithHover(drawPlate(180, 52), works / "skip.png") && ok;
    std::vector<Picture> gems;
    for (size_t k = 0; k < kGemColours.size(); k++) {
        gems.push_back(drawGem(kGemColours[k]));
        ok = save(gems.back(), works / ("gem_" + std::to_string(k) + ".png")) && ok;
    }
    ok = save(drawBoard(6, 6), works / "board_6x6.png") && ok;
    ok = save(drawBoard(4, 4), works / "board_4x4.png") && ok;
    ok = save(drawBeadField(), works / "bead_field.png") && ok;
    std::vector<Picture> marbles, beadKinds;
    for (size_t k = 0; k < 4; k++) {
        marbles.push_back(drawMarkedSphere(32, kMarbleColours[k], 1.0f, int(k)));
        beadKinds.push_back(drawMarkedSphere(48, kBeadColours[k], 0.8f, int(k)));
        ok = save(marbles.back(), works / ("marble_" + std::to_string(k) + ".png")) && ok;
        ok = save(beadKinds.back(), works / ("bead_" + std::to_string(k) + ".png")) && ok;
    }
    const Picture cannon = drawCannon(), pin = drawPin();
    // The guide's screenshots show the cannon aimed up at the marbles and beads.
    Picture cannonAimedUp = cannon;
    for (int y = 0; y < cannon.height; y++)
        for (int x = 0; x < cannon.width; x++)
            cannonAimedUp.at(x, y) = cannon.pixels[size_t(cannon.height - 1 - y) * size_t(cannon.width) + size_t(x)];
    ok = save(cannon, works / "cannon.png") && ok;
    ok = save(drawMarbleTrack(), works / "marble_track.png") && ok;
    ok = save(pin, works / "pin.png") && ok;
    ok = save(drawSpringTile({0.75f, 0.78f, 0.82f, 1}), works / "spring.png") && ok;
    ok = save(drawSpringTile({0.85f, 0.35f, 0.2f, 1}), works / "spring_tangled.png") && ok;
    ok = save(drawGuidePage(), out / "data" / "main" / "data" / "scenes" / "guide" / "guide_bg.png") && ok;

    // The guide's screenshots, one a puzzle.
    const std::filesystem::path screens = out / "data" / "strategy_guide" / "screens";
    std::vector<std::array<float, 3>> grid;
    for (int i = 0; i < 16; i++) grid.push_back({48.0f + float(i % 4) * 40.0f, 20.0f + float(i / 4) * 40.0f, 0.65f});
    ok = save(drawGuideShot({&gems[0], &gems[1], &gems[2], &gems[3], &gems[1]}, grid), screens / "gems.png") && ok;
    // The lock's board: six by six gems, smaller, a row of three of a kind waiting to be made.
    std::vector<std::array<float, 3>> lockGrid;
    std::vector<const Picture *> lockGems;
    for (int i = 0; i < 36; i++) {
        lockGrid.push_back({44.0f + float(i % 6) * 28.0f, 12.0f + float(i / 6) * 28.0f, 0.42f});
        lockGems.push_back(&gems[size_t((i * 7 + i / 6) % 4)]);
    }
    ok = save(drawGuideShot(lockGems, lockGrid), screens / "lock.png") && ok;
    std::vector<std::array<float, 3>> chain;
    for (int i = 0; i < 9; i++)
        chain.push_back({20.0f + float(i) * 24.0f, 50.0f + 20.0f * std::sin(float(i) * 0.7f), 0.7f});
    chain.push_back({112.0f, 140.0f, 0.6f});
    ok = save(drawGuideShot({&marbles[0], &marbles[0], &marbles[2], &marbles[1], &marbles[1], &marbles[3], &marbles[2],
                             &marbles[2], &marbles[0], &cannonAimedUp},
                            chain),
              screens / "marbles.png") &&
         ok;
    // The escapement's three strands as the puzzle starts: two pairs each, hanging in a zigzag.
    std::vector<std::array<float, 3>> beads;
    std::vector<const Picture *> beadPieces;
    const int strands[3][4] = {{1, 1, 0, 0}, {3, 3, 2, 2}, {2, 2, 0, 0}};
    for (int strand = 0; strand < 3; strand++)
        for (int row = 0; row < 4; row++) {
            beads.push_back(
                {50.0f + float(strand) * 60.0f + float(row % 2) * 15.0f, 10.0f + float(row) * 26.0f, 0.62f});
            beadPieces.push_back(&beadKinds[size_t(strands[strand][row])]);
        }
    beads.push_back({112.0f, 140.0f, 0.6f});
    beadPieces.push_back(&cannonAimedUp);
    ok = save(drawGuideShot(beadPieces, beads), screens / "beads.png") && ok;
    ok = save(drawGuideShot({&pin}, {{40, 40, 0.8f}, {180, 50, 0.8f}, {60, 130, 0.8f}, {190, 140, 0.8f}}),
              screens / "springs.png") &&
         ok;
    return ok;
}

}  // namespace makeart
