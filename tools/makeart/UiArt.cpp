// The demo game's interface pictures: the pointers (one picture per shape and the 4 x 4 sheet of
// them all), the tooltip plate's three pieces, the plain white picture the runtime draws fades
// and backdrops with, the options popup's panel, boxes, ticks, buttons, pips and their sockets,
// the panels of the pause menu and of the title's question, the HUD's message plate, the hint's
// ring and the line that strikes out a found object's name, and the hover variant of a picture
// (the same picture lit warm, with a bright rim, drawn over it while the pointer is on it).

#include "Art.h"

#include <array>
#include <functional>
#include <utility>

namespace makeart {

namespace {

struct Point {
    float x, y;
};

// Signed distance from p to a closed polygon (negative inside).
float polygonDistance(Point p, const std::vector<Point> &polygon) {
    float best = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[j], b = polygon[i];
        const float ex = b.x - a.x, ey = b.y - a.y;
        const float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        best = std::min(best, std::hypot(p.x - a.x - ex * t, p.y - a.y - ey * t));
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside ? -best : best;
}

// Distance from p to the segment a-b, less the half width r: a capsule.
float capsuleDistance(Point p, Point a, Point b, float r) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    return std::hypot(p.x - a.x - ex * t, p.y - a.y - ey * t) - r;
}

using Shape = std::function<float(Point)>;

constexpr int kPointerSize = 48;
const Colour kInk{0.10f, 0.06f, 0.03f, 1}, kBrass{0.93f, 0.76f, 0.40f, 1}, kBrassLight{1.0f, 0.93f, 0.70f, 1};

// A pointer: the shape filled with brass, lighter towards the top left, in a dark rim 2 px wide,
// with soft edges so that it reads on light and dark scenes alike.
Picture drawPointer(const Shape &shape) {
    Picture picture(kPointerSize, kPointerSize, {0, 0, 0, 0});
    for (int y = 0; y < kPointerSize; y++)
        for (int x = 0; x < kPointerSize; x++) {
            const float d = shape({float(x) + 0.5f, float(y) + 0.5f});
            if (d > 3.0f) continue;
            Colour fill = mix(kBrassLight, kBrass, float(x + y) / float(2 * kPointerSize));
            Colour c = mix(fill, kInk, smoothstep(-2.5f, -1.5f, d));
            c.a = smoothstep(3.0f, 2.0f, d);
            picture.at(x, y) = c;
        }
    return picture;
}

std::vector<Point> turned(const std::vector<Point> &points, int quarterTurns) {
    std::vector<Point> result;
    for (Point p : points) {
        for (int i = 0; i < quarterTurns; i++) p = {float(kPointerSize) - p.y, p.x};
        result.push_back(p);
    }
    return result;
}

// The shapes by pointer index: 0 the arrow (its tip is the hot spot), 1 a magnifying glass (look),
// 2, 3, 7, 6 a broad arrow up, right, down and left (the ways out of a location), 4 an open hand
// (take), 5 a cog (use, work something), 14 a barred ring (the pause after clicking about at
// random in a hidden-object scene).
std::vector<std::pair<int, Shape>> pointerShapes() {
    std::vector<std::pair<int, Shape>> shapes;
    const std::vector<Point> arrow{{3, 3}, {3, 37}, {12, 29}, {18, 43}, {25, 40}, {19, 27}, {30, 27}};
    shapes.emplace_back(0, [arrow](Point p) { return polygonDistance(p, arrow); });
    shapes.emplace_back(1, [](Point p) {
        const float ring = std::fabs(std::hypot(p.x - 19.0f, p.y - 19.0f) - 11.0f) - 2.5f;
        return std::min(ring, capsuleDistance(p, {28, 28}, {42, 42}, 3.5f));
    });
    const std::vector<Point> up{{24, 4}, {43, 24}, {31, 24}, {31, 44}, {17, 44}, {17, 24}, {5, 24}};
    const std::pair<int, int> ways[] = {{2, 0}, {3, 1}, {7, 2}, {6, 3}};
    for (const auto &[index, turns] : ways) {
        const std::vector<Point> way = turned(up, turns);
        shapes.emplace_back(index, [way](Point p) { return polygonDistance(p, way); });
    }
    shapes.emplace_back(4, [](Point p) {
        float d = capsuleDistance(p, {16, 30}, {32, 34}, 9.0f);  // the palm
        const float fingers[4][2] = {{13, 10}, {20, 6}, {27, 7}, {34, 11}};
        for (const auto &f : fingers) d = std::min(d, capsuleDistance(p, {f[0], f[1]}, {f[0] + 1.0f, 28}, 3.0f));
        return std::min(d, capsuleDistance(p, {38, 36}, {44, 24}, 3.0f));  // the thumb
    });
    shapes.emplace_back(5, [](Point p) {
        const float dx = p.x - 24.0f, dy = p.y - 24.0f;
        const float r = std::hypot(dx, dy);
        const float outer = std::cos(std::atan2(dy, dx) * 8.0f) > 0.2f ? 19.0f : 14.5f;
        return std::max(r - outer, 5.5f - r);
    });
    shapes.emplace_back(14, [](Point p) {
        const float ring = std::fabs(std::hypot(p.x - 24.0f, p.y - 24.0f) - 16.0f) - 3.5f;
        return std::min(ring, capsuleDistance(p, {13, 13}, {35, 35}, 3.5f));
    });
    return shapes;
}

// The tooltip plate's pieces, 32 px high: a dark wooden plate in a brass rim. The runtime stretches
// the middle piece along the text and puts the two ends beside it; the outermost pixel of every
// piece is left out of the drawing, so the rim starts one pixel in. The runtime keeps the text 16 px
// from the screen's right edge and puts the right end beyond it, so the ends are 8 px wide (their
// corners rounded to fit) and a tooltip at the edge stays whole.
Picture drawTooltipPiece(int width, int side) {
    const int h = 32;
    Picture picture(width, h, {0, 0, 0, 0});
    const Colour wood{0.09f, 0.05f, 0.03f, 0.96f}, rim{0.80f, 0.62f, 0.30f, 1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < width; x++) {
            const float fy = float(y) + 0.5f;
            // Distance outside the plate, which continues past the piece's open side(s).
            float fx = float(x) + 0.5f;
            const float r = side == 0 ? 12.0f : std::min(12.0f, float(width) - 2.0f);
            float cx = fx;
            if (side < 0) cx = std::max(fx, 1.0f + r);
            if (side > 0) cx = std::min(fx, float(width) - 1.0f - r);
            const float outside = std::hypot(fx - cx, std::max(std::fabs(fy - 16.0f) - (15.0f - r), 0.0f)) - r;
            if (outside > 1.0f) continue;
            Colour c = outside > -2.0f ? rim : wood;
            c.a *= smoothstep(1.0f, 0.0f, outside);
            picture.at(x, y) = c;
        }
    return picture;
}

// A plate of dark wood in a brass rim `rimWidth` wide, its corners rounded by `radius`.
Picture drawPlate(int w, int h, float radius, Colour wood, float rimWidth) {
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour rim{0.82f, 0.63f, 0.30f, 1}, dark{0.08f, 0.05f, 0.03f, 1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float outside = roundedRectDistance(float(x) - 0.5f, float(y) - 0.5f, w - 2, h - 2, radius);
            if (outside > 1.0f) continue;
            Colour c = mix(wood, dark, float(y) / float(h) * 0.4f);
            if (outside > -rimWidth) c = rim;
            c.a *= smoothstep(1.0f, 0.0f, outside);
            picture.at(x, y) = c;
        }
    return picture;
}

// The tick in an options box: a brass check mark.
Picture drawTick() {
    const std::vector<Point> mark{{8, 21}, {14, 15}, {18, 20}, {30, 7}, {35, 12}, {18, 30}};
    Picture picture(40, 40, {0, 0, 0, 0});
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            const float d = polygonDistance({float(x) + 0.5f, float(y) + 0.5f}, mark);
            if (d > 1.0f) continue;
            Colour c = kBrassLight;
            c.a = smoothstep(1.0f, -0.5f, d);
            picture.at(x, y) = c;
        }
    return picture;
}

// A pip of a volume: a small lit brass bead.
Picture drawPip() {
    Picture picture(20, 20, {0, 0, 0, 0});
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            const float r = std::hypot(float(x) - 9.5f, float(y) - 9.5f);
            if (r > 8.5f) continue;
            Colour c = mix(kBrassLight, kBrass, r / 8.0f);
            c.a = smoothstep(8.5f, 7.5f, r);
            picture.at(x, y) = c;
        }
    return picture;
}

// The socket a pip sits in: a dark hollow with a thin brass rim, so that an unlit pip still shows
// where it would be.
Picture drawPipSocket() {
    Picture picture(20, 20, {0, 0, 0, 0});
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            const float r = std::hypot(float(x) - 9.5f, float(y) - 9.5f);
            if (r > 9.5f) continue;
            Colour c = r > 7.5f ? mix(kBrass, kBrassLight, 0.3f) : Colour{0.07f, 0.04f, 0.02f, 1};
            c.a = smoothstep(9.5f, 8.5f, r);
            picture.at(x, y) = c;
        }
    return picture;
}

}  // namespace

Picture hoverOf(const Picture &picture) {
    Picture hover(picture.width, picture.height, {0, 0, 0, 0});
    constexpr int kRim = 2;
    const Colour warm{1.0f, 0.88f, 0.55f, 1};
    auto opaque = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
               picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)].a > 0.5f;
    };
    for (int y = 0; y < picture.height; y++)
        for (int x = 0; x < picture.width; x++) {
            const float a = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)].a;
            if (a <= 0.0f) continue;
            // On the rim when a pixel within kRim is see-through (or off the picture).
            bool rim = false;
            for (int dy = -kRim; dy <= kRim && !rim; dy++)
                for (int dx = -kRim; dx <= kRim && !rim; dx++)
                    rim = dx * dx + dy * dy <= kRim * kRim && !opaque(x + dx, y + dy);
            Colour c = warm;
            c.a = a * (rim ? 0.6f : 0.2f);
            hover.at(x, y) = c;
        }
    return hover;
}

namespace {

// The hint's marker, 160 x 160: a ring of warm light with a bright brass core line and a soft glow
// inside and out, and four short rays; it pulses where the hint points.
Picture drawHintRing() {
    const int size = 160;
    const float centre = size * 0.5f, radius = 56.0f;
    Picture picture(size, size, {0, 0, 0, 0});
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const float dx = float(x) + 0.5f - centre, dy = float(y) + 0.5f - centre;
            const float r = std::hypot(dx, dy), off = std::fabs(r - radius);
            const float core = smoothstep(4.0f, 1.5f, off);
            float glow = 0.55f * std::exp(-off * off / 120.0f) + 0.18f * smoothstep(radius, 0.0f, r);
            // Rays along the diagonals, beyond the ring.
            const float angle = std::atan2(dy, dx);
            const float ray = std::fabs(std::remainder(angle - 0.785398f, 1.570796f));
            if (r > radius + 6.0f && r < centre - 2.0f)
                glow = std::max(glow, 0.7f * smoothstep(0.10f, 0.0f, ray) * smoothstep(centre - 2.0f, radius + 6.0f, r));
            Colour c = mix(Colour{1.0f, 0.78f, 0.30f, glow}, Colour{1.0f, 0.97f, 0.80f, 1.0f}, core);
            c.a = std::clamp(std::max(glow, core), 0.0f, 1.0f);
            picture.at(x, y) = c;
        }
    return picture;
}

}  // namespace

bool drawInterfaceArt(const std::filesystem::path &out) {
    const std::filesystem::path pointers = out / "data" / "main" / "common" / "pointers";
    Picture sheet(kPointerSize * 4, kPointerSize * 4, {0, 0, 0, 0});
    bool ok = true;
    for (const auto &[index, shape] : pointerShapes()) {
        const Picture pointer = drawPointer(shape);
        char name[32];
        std::snprintf(name, sizeof name, "pointer_%02d.png", index);
        ok = save(pointer, pointers / name) && ok;
        for (int y = 0; y < kPointerSize; y++)
            for (int x = 0; x < kPointerSize; x++)
                sheet.at((index % 4) * kPointerSize + x, (index / 4) * kPointerSize + y) =
                    pointer.pixels[size_t(y) * kPointerSize + size_t(x)];
    }
    ok = save(sheet, pointers / "pointers.png") && ok;

    const std::filesystem::path images = out / "data" / "main" / "common" / "images";
    ok = save(Picture(8, 8, {1, 1, 1, 1}), images / "white.png") && ok;
    ok = save(drawTooltipPiece(8, -1), images / "tooltip_left.png") && ok;
    ok = save(drawTooltipPiece(8, 0), images / "tooltip_back.png") && ok;
    ok = save(drawTooltipPiece(8, 1), images / "tooltip_right.png") && ok;

    // The plate the hidden-object list is written on, in the place of the inventory bar.
    ok = save(drawPlate(640, 76, 14.0f, Colour{0.24f, 0.14f, 0.07f, 1}, 3.0f),
              out / "data" / "adventure" / "common" / "hud" / "list_plate.png") &&
         ok;

    const std::filesystem::path options = out / "data" / "main" / "common" / "options";
    const Colour wood{0.20f, 0.11f, 0.06f, 1}, box{0.10f, 0.06f, 0.03f, 1};
    ok = save(drawPlate(560, 460, 24.0f, wood, 4.0f), options / "options_panel.png") && ok;
    ok = saveWithHover(drawPlate(40, 40, 6.0f, box, 2.5f), options / "check_box.png") && ok;
    ok = save(drawTick(), options / "check_tick.png") && ok;
    ok = saveWithHover(drawPlate(40, 40, 18.0f, wood, 2.5f), options / "step_button.png") && ok;
    ok = save(drawPip(), options / "pip.png") && ok;
    ok = save(drawPipSocket(), options / "pip_socket.png") && ok;
    // The panels of the pause menu and of the title's question, and the plate of the HUD's
    // message line.
    ok = save(drawPlate(420, 320, 24.0f, wood, 4.0f),
              out / "data" / "adventure" / "common" / "pause" / "pause_panel.png") &&
         ok;
    ok = save(drawPlate(520, 240, 24.0f, wood, 4.0f),
              out / "data" / "main" / "common" / "confirm" / "confirm_panel.png") &&
         ok;
    ok = save(drawPlate(640, 48, 16.0f, Colour{0.12f, 0.07f, 0.04f, 0.92f}, 2.5f),
              out / "data" / "adventure" / "common" / "hud" / "msg_plate.png") &&
         ok;
    const std::filesystem::path hud = out / "data" / "adventure" / "common" / "hud";
    ok = save(drawHintRing(), hud / "hint_ring.png") && ok;
    // The line that strikes out a found object's name on the hidden-object list: ink of a dark
    // red, stretched along the name by the runtime, its ends and edges soft.
    Picture strike(32, 4, {0, 0, 0, 0});
    for (int y = 0; y < strike.height; y++)
        for (int x = 0; x < strike.width; x++)
            strike.at(x, y) = {0.62f, 0.10f, 0.06f, y == 0 || y == strike.height - 1 ? 0.55f : 1.0f};
    ok = save(strike, hud / "strike.png") && ok;
    // The band of warm light under the guide's contents line the pointer is on.
    Picture band(720, 30, {0, 0, 0, 0});
    for (int y = 0; y < band.height; y++)
        for (int x = 0; x < band.width; x++) {
            const float across = smoothstep(15.0f, 4.0f, std::fabs(float(y) + 0.5f - 15.0f));
            const float along = smoothstep(360.0f, 250.0f, std::fabs(float(x) + 0.5f - 360.0f));
            band.at(x, y) = {0.95f, 0.70f, 0.25f, 0.45f * across * along};
        }
    ok = save(band, out / "data" / "main" / "data" / "scenes" / "guide" / "toc_band.png") && ok;
    return ok;
}

}  // namespace makeart
