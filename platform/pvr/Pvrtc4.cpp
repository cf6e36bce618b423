// PVRTC 4 bpp: every 4 x 4 pixel block is 64 bits. The low word holds two modulation bits per
// pixel (pixel (x, y) of the block at bit 2 * (y * 4 + x)); the high word holds two colours and
// the modulation mode. Colour A (bits 1-15) and colour B (bits 16-31) are each either opaque
// (top bit set: red 5, green 5, blue 5 bits; blue has only 4 bits in A) or translucent (alpha 3,
// red 4, green 4, blue 4 bits; blue has only 3 bits in A). Bit 0 selects the modulation mode.
//
// The colours of all blocks form two images of a quarter of the size, each block's colour sitting
// at the block's centre; a pixel takes the bilinear blend of the four nearest block colours of
// each image (wrapping at the texture edges) and mixes the two results by its modulation value.
// Blocks are stored in Morton order, the y bit below the x bit at each level; when one side has
// more blocks, its remaining high bits sit above the interleaved ones.

#include "platform/pvr/PvrTexture.h"
#include "platform/pvr/PvrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pvr {
namespace {

struct Block {
    int a[4];  // red, green, blue at 5 bits; alpha at 4 bits
    int b[4];
    uint32_t modulation;
    bool punchThrough;
};

int expand4To5(int v) { return (v << 1) | (v >> 3); }
int expand3To5(int v) { return (v << 2) | (v >> 1); }

void unpackColourA(uint32_t word, int *c) {
    if (word & 0x8000) {
        c[0] = (word >> 10) & 31;
        c[1] = (word >> 5) & 31;
        c[2] = expand4To5((word >> 1) & 15);
        c[3] = 15;
    } else {
        c[3] = ((word >> 12) & 7) << 1;
        c[0] = expand4To5((word >> 8) & 15);
        c[1] = expand4To5((word >> 4) & 15);
        c[2] = expand3To5((word >> 1) & 7);
    }
}

void unpackColourB(uint32_t word, int *c) {
    if (word & 0x80000000u) {
        c[0] = (word >> 26) & 31;
        c[1] = (word >> 21) & 31;
        c[2] = (word >> 16) & 31;
        c[3] = 15;
    } else {
        c[3] = ((word >> 28) & 7) << 1;
        c[0] = expand4To5((word >> 24) & 15);
        c[1] = expand4To5((word >> 20) & 15);
        c[2] = expand4To5((word >> 16) & 15);
    }
}

Block unpackBlock(const uint8_t *p) {
    Block block;
    block.modulation = load32(p);
    uint32_t colours = load32(p + 4);
    unpackColourA(colours, block.a);
    unpackColourB(colours, block.b);
    block.punchThrough = (colours & 1) != 0;
    return block;
}

struct Grid {
    uint32_t blocksX;
    uint32_t blocksY;

    Grid(uint32_t width, uint32_t height)
        : blocksX(std::max<uint32_t>(width / 4, 2)), blocksY(std::max<uint32_t>(height / 4, 2)) {}

    uint32_t count() const { return blocksX * blocksY; }

    uint32_t index(uint32_t bx, uint32_t by) const {
        uint32_t shorter = std::min(blocksX, blocksY);
        uint32_t result = 0;
        uint32_t shift = 0;
        for (uint32_t bit = 1; bit < shorter; bit <<= 1, shift += 2) {
            if (by & bit) result |= 1u << shift;
            if (bx & bit) result |= 1u << (shift + 1);
        }
        uint32_t rest = (blocksX > blocksY ? bx : by) / shorter;
        return result | (rest << shift);
    }
};

// The four blocks whose colours reach pixel (x, y), with their weights out of 16.
struct Footprint {
    uint32_t block[4];
    int weight[4];
};

Footprint footprint(const Grid &grid, uint32_t x, uint32_t y) {
    const int px = int(x) - 2, py = int(y) - 2;
    const int fx = px & 3, fy = py & 3;
    const uint32_t x0 = uint32_t(px >> 2) & (grid.blocksX - 1);
    const uint32_t x1 = (x0 + 1) & (grid.blocksX - 1);
    const uint32_t y0 = uint32_t(py >> 2) & (grid.blocksY - 1);
    const uint32_t y1 = (y0 + 1) & (grid.blocksY - 1);
    return Footprint{{grid.index(x0, y0), grid.index(x1, y0), grid.index(x0, y1), grid.index(x1, y1)},
                     {(4 - fx) * (4 - fy), fx * (4 - fy), (4 - fx) * fy, fx * fy}};
}

// The two blended colours at pixel (x, y), at 8 bits per channel (red, green, blue, alpha).
void blendedColours(const std::vector<Block> &blocks, const Grid &grid, uint32_t x, uint32_t y, int *colourA,
                    int *colourB) {
    const Footprint f = footprint(grid, x, y);
    for (int c = 0; c < 4; ++c) {
        int va = 0, vb = 0;
        for (int i = 0; i < 4; ++i) {
            va += f.weight[i] * blocks[f.block[i]].a[c];
            vb += f.weight[i] * blocks[f.block[i]].b[c];
        }
        if (c < 3) {
            colourA[c] = (va >> 1) | (va >> 6);
            colourB[c] = (vb >> 1) | (vb >> 6);
        } else {
            colourA[c] = va | (va >> 4);
            colourB[c] = vb | (vb >> 4);
        }
    }
}

constexpr int kStandardWeights[4] = {0, 3, 5, 8};
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

int mix(int a, int b, int weight) { return (a * (8 - weight) + b * weight + 4) >> 3; }

std::vector<Block> unpackAll(const uint8_t *data, const Grid &grid) {
    std::vector<Block> blocks(grid.count());
    for (uint32_t i = 0; i < grid.count(); ++i) blocks[i] = unpackBlock(data + size_t(i) * 8);
    return blocks;
}

// --- encoding -----------------------------------------------------------------------------------

struct Endpoints {
    float low[4];
    float high[4];
};

// The two ends of the principal axis of a block's sixteen colours (red, green, blue, alpha).
constexpr int kFitPixels = 16;

Endpoints fitEndpoints(const float (*pixels)[4]) {
    float mean[4] = {0, 0, 0, 0};
    for (int i = 0; i < kFitPixels; ++i)
        for (int c = 0; c < 4; ++c) mean[c] += pixels[i][c] / kFitPixels;
    float cov[4][4] = {};
    for (int i = 0; i < kFitPixels; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) cov[r][c] += (pixels[i][r] - mean[r]) * (pixels[i][c] - mean[c]);
    float axis[4] = {1, 1, 1, 1};
    for (int iteration = 0; iteration < 8; ++iteration) {
        float next[4] = {0, 0, 0, 0};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) next[r] += cov[r][c] * axis[c];
        float length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2] + next[3] * next[3]);
        if (length < 1e-6f) break;
        for (int c = 0; c < 4; ++c) axis[c] = next[c] / length;
    }
    float lowT = 0, highT = 0;
    for (int i = 0; i < kFitPixels; ++i) {
        float t = 0;
        for (int c = 0; c < 4; ++c) t += (pixels[i][c] - mean[c]) * axis[c];
        lowT = std::min(lowT, t);
        highT = std::max(highT, t);
    }
    Endpoints ends;
    for (int c = 0; c < 4; ++c) {
        ends.low[c] = std::clamp(mean[c] + lowT * axis[c], 0.0f, 255.0f);
        ends.high[c] = std::clamp(mean[c] + highT * axis[c], 0.0f, 255.0f);
    }
    return ends;
}

// A block colour channel (5 bits, or 4 bits of alpha) at 8 bits.
float expandTo8(int value, bool alpha) { return alpha ? float(value * 17) : float((value << 3) | (value >> 2)); }

uint32_t quantise(float v, int levels, float step) {
    return uint32_t(std::clamp(int(std::lround(v / step)), 0, levels));
}

// Colour A in bits 0-14 of the result (to be shifted left by one).
uint32_t packColourA(const float *c) {
    if (c[3] >= 240.0f) {
        return 0x4000 | quantise(c[0], 31, 255.0f / 31) << 9 | quantise(c[1], 31, 255.0f / 31) << 4 |
               quantise(c[2], 15, 17.0f);
    }
    return quantise(c[3], 7, 34.0f) << 11 | quantise(c[0], 15, 17.0f) << 7 | quantise(c[1], 15, 17.0f) << 3 |
           quantise(c[2], 7, 255.0f / 7);
}

// Colour B in bits 0-15 of the result.
uint32_t packColourB(const float *c) {
    if (c[3] >= 240.0f) {
        return 0x8000 | quantise(c[0], 31, 255.0f / 31) << 10 | quantise(c[1], 31, 255.0f / 31) << 5 |
               quantise(c[2], 31, 255.0f / 31);
    }
    return quantise(c[3], 7, 34.0f) << 12 | quantise(c[0], 15, 17.0f) << 8 | quantise(c[1], 15, 17.0f) << 4 |
           quantise(c[2], 15, 17.0f);
}

}  // namespace

uint64_t pvrtc4DataSize(uint32_t width, uint32_t height) {
    Grid grid(width, height);
    return uint64_t(grid.blocksX) * grid.blocksY * 8;
}

void decodePvrtc4(const uint8_t *data, uint32_t width, uint32_t height, uint8_t *rgba) {
    Grid grid(width, height);
    std::vector<Block> blocks = unpackAll(data, grid);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int colourA[4], colourB[4];
            blendedColours(blocks, grid, x, y, colourA, colourB);
            const Block &own = blocks[grid.index(x >> 2, y >> 2)];
            int value = (own.modulation >> (2 * ((y & 3) * 4 + (x & 3)))) & 3;
            int weight = own.punchThrough ? kPunchThroughWeights[value] : kStandardWeights[value];
            uint8_t *out = rgba + (size_t(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) out[c] = uint8_t(mix(colourA[c], colourB[c], weight));
            if (own.punchThrough && value == 2) out[3] = 0;
        }
    }
}

// Encoding fits each block's two colours to the principal axis of its pixels, then alternates
// between choosing every pixel's modulation and refitting each block's colours by least squares
// over the pixels they reach (with the other blocks held fixed).
void encodePvrtc4(const uint8_t *bgra, uint32_t width, uint32_t height, uint8_t *data) {
    const Grid grid(width, height);
    const uint32_t gridWidth = grid.blocksX * 4, gridHeight = grid.blocksY * 4;
    // Pixels of the block grid (which may be larger than a small picture: it repeats).
    std::vector<float> wanted(size_t(gridWidth) * gridHeight * 4);
    for (uint32_t y = 0; y < gridHeight; ++y)
        for (uint32_t x = 0; x < gridWidth; ++x) {
            const uint8_t *p = bgra + (size_t(y % height) * width + (x % width)) * 4;
            float *out = &wanted[(size_t(y) * gridWidth + x) * 4];
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = p[3];
        }
    auto target = [&](uint32_t x, uint32_t y) { return &wanted[(size_t(y) * gridWidth + x) * 4]; };

    // Block colours at 8 bits per channel, kept representable by packing them after each change.
    std::vector<Endpoints> colours(grid.count());
    for (uint32_t by = 0; by < grid.blocksY; ++by)
        for (uint32_t bx = 0; bx < grid.blocksX; ++bx) {
            float pixels[kFitPixels][4];
            for (int i = 0; i < kFitPixels; ++i)
                memcpy(pixels[i], target(bx * 4 + (i & 3), by * 4 + (i >> 2)), sizeof pixels[i]);
            colours[grid.index(bx, by)] = fitEndpoints(pixels);
        }

    std::vector<Block> blocks(grid.count());
    std::vector<int> weights(size_t(gridWidth) * gridHeight);  // chosen modulation weight, 0..8
    auto packColours = [&]() {
        for (uint32_t i = 0; i < grid.count(); ++i) {
            const uint32_t word = packColourA(colours[i].low) << 1 | packColourB(colours[i].high) << 16;
            uint8_t *block = data + size_t(i) * 8;
            store32(block, 0);
            store32(block + 4, word);
            blocks[i] = unpackBlock(block);
            for (int c = 0; c < 4; ++c) {
                colours[i].low[c] = expandTo8(blocks[i].a[c], c == 3);
                colours[i].high[c] = expandTo8(blocks[i].b[c], c == 3);
            }
        }
    };
    auto chooseModulation = [&]() {
        for (uint32_t y = 0; y < gridHeight; ++y)
            for (uint32_t x = 0; x < gridWidth; ++x) {
                int colourA[4], colourB[4];
                blendedColours(blocks, grid, x, y, colourA, colourB);
                const float *goal = target(x, y);
                int best = 0;
                float bestError = 0;
                for (int value = 0; value < 4; ++value) {
                    float error = 0;
                    for (int c = 0; c < 4; ++c) {
                        const int mixed = mix(colourA[c], colourB[c], kStandardWeights[value]);
                        const float d = float(mixed) - goal[c];
                        error += d * d;
                    }
                    if (value == 0 || error < bestError) {
                        best = value;
                        bestError = error;
                    }
                }
                Block &own = blocks[grid.index(x >> 2, y >> 2)];
                own.modulation |= uint32_t(best) << (2 * ((y & 3) * 4 + (x & 3)));
                weights[size_t(y) * gridWidth + x] = kStandardWeights[best];
            }
    };
    auto refitColours = [&]() {
        for (uint32_t by = 0; by < grid.blocksY; ++by)
            for (uint32_t bx = 0; bx < grid.blocksX; ++bx) {
                const uint32_t k = grid.index(bx, by);
                float aa = 0, ab = 0, bb = 0, ae[4] = {}, be[4] = {};
                for (int dy = -2; dy < 6; ++dy)
                    for (int dx = -2; dx < 6; ++dx) {
                        const uint32_t x = (bx * 4 + dx + gridWidth) % gridWidth;
                        const uint32_t y = (by * 4 + dy + gridHeight) % gridHeight;
                        const Footprint f = footprint(grid, x, y);
                        const float m = weights[size_t(y) * gridWidth + x] / 8.0f;
                        float own = 0;
                        float rest[4] = {};
                        for (int i = 0; i < 4; ++i) {
                            const float w = f.weight[i] / 16.0f;
                            if (f.block[i] == k) {
                                own += w;
                                continue;
                            }
                            const Endpoints &other = colours[f.block[i]];
                            for (int c = 0; c < 4; ++c) rest[c] += w * ((1 - m) * other.low[c] + m * other.high[c]);
                        }
                        if (own == 0) continue;
                        const float a = own * (1 - m), b = own * m;
                        aa += a * a;
                        ab += a * b;
                        bb += b * b;
                        const float *goal = target(x, y);
                        for (int c = 0; c < 4; ++c) {
                            ae[c] += a * (goal[c] - rest[c]);
                            be[c] += b * (goal[c] - rest[c]);
                        }
                    }
                const float det = aa * bb - ab * ab;
                for (int c = 0; c < 4; ++c) {
                    float low = colours[k].low[c], high = colours[k].high[c];
                    if (std::fabs(det) > 1e-6f) {
                        low = (ae[c] * bb - be[c] * ab) / det;
                        high = (be[c] * aa - ae[c] * ab) / det;
                    } else if (aa > 1e-6f && bb <= 1e-6f) {
                        low = ae[c] / aa;
                    } else if (bb > 1e-6f && aa <= 1e-6f) {
                        high = be[c] / bb;
                    }
                    colours[k].low[c] = std::clamp(low, 0.0f, 255.0f);
                    colours[k].high[c] = std::clamp(high, 0.0f, 255.0f);
                }
            }
    };

    constexpr int kRefinements = 4;
    packColours();
    chooseModulation();
    for (int pass = 0; pass < kRefinements; ++pass) {
        refitColours();
        packColours();
        chooseModulation();
    }
    for (uint32_t i = 0; i < grid.count(); ++i) store32(data + size_t(i) * 8, blocks[i].modulation);
}

}  // namespace pvr
