// The pictures of the ways between the demo's locations and of the loft: the loft's room under
// the roof, the ladder up from the workshop, the hatch down through a floor, and the hands of the
// wall clock and of its close-up (each drawn pointing up from the pin it turns on).

#include "Art.h"

namespace makeart {

namespace {

// The loft: boards of the roof slanting down to both sides, a round window in the gable, the
// floor of wide planks and a warm light from the middle that fades toward the corners.
Picture drawLoftRoom() {
    const int w = 1024, h = 768, floorTop = 560;
    Picture picture(w, h, {0, 0, 0, 1});
    const Colour board{0.30f, 0.19f, 0.11f, 1}, boardLight{0.46f, 0.30f, 0.17f, 1}, beam{0.18f, 0.11f, 0.06f, 1};
    const float wx = 512.0f, wy = 200.0f;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Colour &p = picture.at(x, y);
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (y < floorTop) {
                // The gable wall between the two roof slopes, boards standing upright.
                const float slope = std::fabs(fx - 512.0f) * 0.75f;
                if (fy > slope - 40.0f) {
                    p = mix(board, boardLight, grain(fy, fx, 1.0f) * 0.7f);
                    if (std::fmod(fx, 64.0f) < 3.0f) p = mix(p, beam, 0.8f);
                } else {
                    // The roof's underside, boards running along the slope.
                    const float along = (fy + std::fabs(fx - 512.0f) * 0.75f) * 0.6f;
                    p = mix(beam, board, 0.4f + 0.3f * grain(along, fx * 0.2f, 3.0f));
                    if (std::fmod(along, 40.0f) < 2.5f) p = mix(p, beam, 0.9f);
                }
                // The rafters over the slopes' edge.
                if (std::fabs(fy - (slope - 40.0f)) < 9.0f) p = beam;
                // The round window: night sky in a wooden ring with a cross.
                const float r = std::hypot(fx - wx, fy - wy);
                if (r < 70.0f) p = beam;
                if (r < 62.0f) {
                    p = mix(Colour{0.10f, 0.12f, 0.28f, 1}, Colour{0.22f, 0.20f, 0.38f, 1}, (fy - wy + 62.0f) / 124.0f);
                    if (std::fabs(fx - wx) < 3.0f || std::fabs(fy - wy) < 3.0f) p = beam;
                }
            } else {
                const float depth = float(y - floorTop) / float(h - floorTop);
                p = mix(Colour{0.24f, 0.15f, 0.08f, 1}, Colour{0.40f, 0.26f, 0.14f, 1}, depth);
                p = mix(p, boardLight, 0.25f * grain(fx * 0.3f, fy * 3.0f, 5.0f));
                if (std::fabs(std::remainder(fx - 512.0f, 90.0f + 90.0f * depth)) < 1.5f) p = mix(p, beam, 0.8f);
            }
            // Warm light in the middle, darker corners.
            const float glow = std::exp(-std::hypot(fx - 512.0f, fy - 430.0f) / 380.0f);
            p = mix(p, Colour{0.95f, 0.72f, 0.40f, 1}, 0.18f * glow);
            const float vignette = std::hypot((fx - 512.0f) / 720.0f, (fy - 400.0f) / 560.0f);
            p = mix(p, Colour{0, 0, 0, 1}, std::clamp(vignette - 0.40f, 0.0f, 0.65f));
        }
    return picture;
}

// A wooden ladder leaning on the wall: two rails and eight rungs.
Picture drawLadder() {
    const int w = 90, h = 440;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour wood{0.42f, 0.27f, 0.14f, 1}, shade{0.24f, 0.14f, 0.07f, 1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const bool rail = fx < 14.0f || fx > float(w) - 14.0f;
            const bool rung = fx >= 10.0f && fx <= float(w) - 10.0f && std::fmod(fy + 20.0f, 55.0f) < 10.0f;
            if (!rail && !rung) continue;
            Colour c = mix(shade, wood, 0.4f + 0.5f * grain(fx * 3.0f, fy * 0.5f, 2.0f));
            if (rail && (fx < 3.0f || fx > float(w) - 3.0f)) c = shade;
            picture.at(x, y) = c;
        }
    return picture;
}

// A trap door in the floor, seen from above at a slant: planks in a dark frame with an iron ring.
Picture drawHatch() {
    const int w = 160, h = 64;
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour wood{0.36f, 0.23f, 0.12f, 1}, frame{0.12f, 0.07f, 0.04f, 1}, iron{0.25f, 0.25f, 0.27f, 1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // A trapezoid, narrower at the back.
            const float inset = (1.0f - fy / float(h)) * 14.0f;
            if (fx < inset || fx > float(w) - inset) continue;
            Colour c = mix(frame, wood, 0.5f + 0.4f * grain(fx, fy * 2.0f, 4.0f));
            if (std::fmod(fx - inset, 36.0f) < 2.0f) c = frame;
            if (fy < 5.0f || fy > float(h) - 5.0f || fx < inset + 5.0f || fx > float(w) - inset - 5.0f) c = frame;
            const float ring = std::fabs(std::hypot((fx - 80.0f) * 0.8f, fy - 34.0f) - 8.0f);
            if (ring < 2.0f) c = iron;
            picture.at(x, y) = c;
        }
    return picture;
}

// A clock hand pointing up: a dark blade with a pointed tip and a round end over its pin, which
// sits `pin` pixels above the bottom edge.
Picture drawHand(int w, int h, int pin) {
    Picture picture(w, h, {0, 0, 0, 0});
    const Colour ink{0.10f, 0.08f, 0.07f, 1};
    const float cx = float(w) * 0.5f, pinY = float(h - pin);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Half width: full along the blade, narrowing to a point over the top fifth.
            const float tip = std::clamp(fy / (float(h) * 0.2f), 0.0f, 1.0f);
            const float half = (float(w) * 0.5f - 1.0f) * tip * (fy < pinY ? 0.55f : 0.0f);
            const float blade = smoothstep(half + 0.8f, half - 0.8f, std::fabs(fx - cx));
            const float round = smoothstep(float(w) * 0.5f, float(w) * 0.5f - 1.5f, std::hypot(fx - cx, fy - pinY));
            const float a = std::max(blade, round);
            if (a <= 0.0f) continue;
            Colour c = ink;
            c.a = a;
            picture.at(x, y) = c;
        }
    return picture;
}

}  // namespace

bool drawLocationArt(const std::filesystem::path &out) {
    const std::filesystem::path scenes = out / "data" / "adventure" / "data" / "scenes";
    bool ok = save(drawLoftRoom(), scenes / "loft" / "loft_bg.png");
    ok = saveWithHover(drawHatch(), scenes / "loft" / "hatch.png") && ok;
    ok = saveWithHover(drawLadder(), scenes / "workshop" / "ladder.png") && ok;
    ok = save(drawHand(16, 92, 10), scenes / "workshop" / "zz_clock" / "minute_hand.png") && ok;
    ok = save(drawHand(20, 64, 10), scenes / "workshop" / "zz_clock" / "hour_hand.png") && ok;
    ok = save(drawHand(8, 46, 5), scenes / "workshop" / "minute_hand.png") && ok;
    ok = save(drawHand(10, 32, 5), scenes / "workshop" / "hour_hand.png") && ok;
    return ok;
}

}  // namespace makeart
