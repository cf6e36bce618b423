// The runtime's emblem, drawn at any size: the splash shows it at 512 x 512, the program's icon is
// the same picture small.

#include "Art.h"

namespace makeart {

Picture drawEmblem(int size) {
    Picture picture(size, size, {0, 0, 0, 0});
    const float c = size * 0.5f;
    // The shapes are laid out for 512 pixels; their soft edges stay 1.5 pixels wide at any size.
    const float k = float(size) / 512.0f;
    const Colour brass{0.80f, 0.62f, 0.30f, 1}, shade{0.45f, 0.32f, 0.14f, 1}, flame{1.0f, 0.82f, 0.38f, 1};
    const float pi = 3.14159265f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const float dx = (float(x) + 0.5f - c) / k, dy = (float(y) + 0.5f - c) / k;
            const float r = std::hypot(dx, dy);
            const float angle = std::atan2(dy, dx);
            const float edge = 1.5f / k;
            // Twelve teeth on the outer edge.
            const float tooth = std::cos(angle * 12.0f) > 0.3f ? 1.0f : 0.0f;
            const float outer = 200.0f + 26.0f * tooth;
            const float ring = smoothstep(outer + edge, outer - edge, r) * smoothstep(139.5f - edge, 139.5f + edge, r);
            if (ring > 0.0f) {
                const float light = 0.5f + 0.5f * std::cos(angle + pi * 0.75f);
                Colour metal = mix(shade, brass, light);
                metal.a = ring;
                blend(picture.at(x, y), metal);
            }
            // A teardrop flame in the middle.
            const float fy = dy + 20.0f;
            const float width = 70.0f * std::sqrt(std::max(0.0f, 1.0f - std::pow((fy + 30.0f) / 110.0f, 2.0f))) *
                                (fy < -30.0f ? (fy + 140.0f) / 110.0f : 1.0f);
            const float inside = smoothstep(width + edge, width - edge, std::fabs(dx));
            if (inside > 0.0f && fy > -140.0f && fy < 80.0f) {
                Colour f =
                    mix(flame, Colour{1.0f, 0.98f, 0.9f, 1}, smoothstep(60.0f, 0.0f, std::hypot(dx, fy + 20.0f)));
                f.a = inside;
                blend(picture.at(x, y), f);
            }
        }
    }
    return picture;
}

}  // namespace makeart
