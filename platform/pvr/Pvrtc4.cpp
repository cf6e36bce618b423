// PVRTC 4 bpp: every 4 x 4 pixel block holds two modulation bits per pixel in its modulation word
// (pixel (x, y) of the block at bit 2 * (y * 4 + x)). The mode bit selects punch-through alpha:
// modulation value 2 then mixes half and half and makes the pixel transparent.

#include "platform/pvr/PvrTexture.h"
#include "platform/pvr/PvrBytes.h"
#include "platform/pvr/PvrtcBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pvr {
namespace {

using namespace pvrtc;

// Weights run from 0 (all colour A) to 8 (all colour B). Values 1 and 2 give the same even mix
// here; decodePvrtc4 tells them apart by clearing alpha for 2.
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

// --- encoding -----------------------------------------------------------------------------------

struct Endpoints {
    // Becomes colour A of the block, the end that modulation weight 0 selects; high becomes colour
    // B.
    float low[4];
    float high[4];
};

// The two ends of the principal axis of a block's sixteen colours (red, green, blue, alpha).
constexpr int kFitPixels = 16;

// Finds the direction in which the colours spread most, by power iteration on their covariance,
// then projects each pixel on it and keeps the two extremes. This is only a starting guess, as it
// ignores the blending with neighbouring blocks.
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
        // A block of one flat colour has no covariance. Stopping here avoids a division by zero,
        // and both ends then come out as the mean.
        if (length < 1e-6f) break;
        for (int c = 0; c < 4; ++c) axis[c] = next[c] / length;
    }
    // Positions along the axis are measured from the mean, which is 0, so starting there cannot
    // hide an extreme.
    float lowT = 0, highT = 0;
    for (int i = 0; i < kFitPixels; ++i) {
        float t = 0;
        for (int c = 0; c < 4; ++c) t += (pixels[i][c] - mean[c]) * axis[c];
        lowT = std::min(lowT, t);
        highT = std::max(highT, t);
    }
    Endpoints ends;
    for (int c = 0; c < 4; ++c) {
        // An end of the axis can lie outside the range of a byte even though the pixels do not.
        ends.low[c] = std::clamp(mean[c] + lowT * axis[c], 0.0f, 255.0f);
        ends.high[c] = std::clamp(mean[c] + highT * axis[c], 0.0f, 255.0f);
    }
    return ends;
}

// A block colour channel (5 bits, or 4 bits of alpha) at 8 bits.
float expandTo8(int value, bool alpha) { return alpha ? float(value * 17) : float((value << 3) | (value >> 2)); }

// Rounds to the nearest step and limits the result to 0..levels, so it cannot spill into the
// neighbouring bit field: 100 with step 17 gives 6, which stands for 102.
uint32_t quantise(float v, int levels, float step) {
    return uint32_t(std::clamp(int(std::lround(v / step)), 0, levels));
}

// Colour A in bits 0-14 of the result (to be shifted left by one).
uint32_t packColourA(const float *c) {
    // The top bit marks an opaque colour, which spends its bits on finer red, green and blue.
    // Otherwise three bits hold alpha in steps of 34, reaching at most 7 * 34 = 238, so values
    // from 240 up take the opaque form.
    if (c[3] >= 240.0f) {
        return 0x4000 | quantise(c[0], 31, 255.0f / 31) << 9 | quantise(c[1], 31, 255.0f / 31) << 4 |
               quantise(c[2], 15, 17.0f);
    }
    return quantise(c[3], 7, 34.0f) << 11 | quantise(c[0], 15, 17.0f) << 7 | quantise(c[1], 15, 17.0f) << 3 |
           quantise(c[2], 7, 255.0f / 7);
}

// Colour B in bits 0-15 of the result.
uint32_t packColourB(const float *c) {
    // Same choice as in packColourA, but with one more bit for blue. The two colours of a block
    // choose separately, so one may be opaque and the other not.
    if (c[3] >= 240.0f) {
        return 0x8000 | quantise(c[0], 31, 255.0f / 31) << 10 | quantise(c[1], 31, 255.0f / 31) << 5 |
               quantise(c[2], 31, 255.0f / 31);
    }
    return quantise(c[3], 7, 34.0f) << 12 | quantise(c[0], 15, 17.0f) << 8 | quantise(c[1], 15, 17.0f) << 4 |
           quantise(c[2], 15, 17.0f);
}

}  // namespace

uint64_t pvrtc4DataSize(uint32_t width, uint32_t height) { return Grid(width, height, 4).dataSize(); }

void decodePvrtc4(const uint8_t *data, uint32_t width, uint32_t height, uint8_t *rgba) {
    const Grid grid(width, height, 4);
    BlockRows<Block> rows(data, grid, unpackBlock);
    auto blockAt = [&rows](uint32_t bx, uint32_t by) -> const Block & { return rows.at(bx, by); };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int colourA[4], colourB[4];
            blendedColours(blockAt, grid, x, y, colourA, colourB);
            const Block &own = rows.at(x >> 2, y >> 2);
            // Pixel (5, 6) lies in block (1, 1) at (1, 2), so its value sits at bit 2 * (2 * 4 +
            // 1) = 18.
            int value = (own.modulation >> (2 * ((y & 3) * 4 + (x & 3)))) & 3;
            int weight = own.modeBit ? kPunchThroughWeights[value] : kStandardWeights[value];
            uint8_t *out = rgba + (size_t(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) out[c] = uint8_t(mix(colourA[c], colourB[c], weight));
            // Must come after the mix, which has just written a blended alpha.
            if (own.modeBit && value == 2) out[3] = 0;
        }
    }
}

// Encoding fits each block's two colours to the principal axis of its pixels, then alternates
// between choosing every pixel's modulation and refitting each block's colours by least squares
// over the pixels they reach (with the other blocks held fixed).
void encodePvrtc4(const uint8_t *bgra, uint32_t width, uint32_t height, uint8_t *data) {
    const Grid grid(width, height, 4);
    const uint32_t gridWidth = grid.blocksX * 4, gridHeight = grid.blocksY * 4;
    // Pixels of the block grid (which may be larger than a small picture: it repeats).
    std::vector<float> wanted(size_t(gridWidth) * gridHeight * 4);
    for (uint32_t y = 0; y < gridHeight; ++y)
        for (uint32_t x = 0; x < gridWidth; ++x) {
            // Reorders blue, green, red to red, green, blue, and wraps small pictures: with a
            // width of 4 in a grid of 8, column 5 repeats column 1.
            const uint8_t *p = bgra + (size_t(y % height) * width + (x % width)) * 4;
            float *out = &wanted[(size_t(y) * gridWidth + x) * 4];
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = p[3];
        }
    // Four floats, red first, for a pixel of the grid; coordinates must already lie inside it.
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
    auto blockAt = [&](uint32_t bx, uint32_t by) -> const Block & { return blocks[grid.index(bx, by)]; };
    std::vector<int> weights(size_t(gridWidth) * gridHeight);  // chosen modulation weight, 0..8
    // Rounds the colours to what the format can store and reads them back, so that the next steps
    // work with the colours a decoder will see. It also resets the modulation of each block to
    // zero, which chooseModulation relies on.
    auto packColours = [&]() {
        for (uint32_t i = 0; i < grid.count(); ++i) {
            // Colour A is shifted past bit 0, the mode bit. That bit stays clear, so the encoder
            // uses the standard weights and not punch-through.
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
    // Tries the four modulation values for each pixel and keeps the one with the smallest squared
    // error over red, green, blue and alpha. Must run after packColours, as it mixes the unpacked
    // block colours.
    auto chooseModulation = [&]() {
        for (uint32_t y = 0; y < gridHeight; ++y)
            for (uint32_t x = 0; x < gridWidth; ++x) {
                int colourA[4], colourB[4];
                blendedColours(blockAt, grid, x, y, colourA, colourB);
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
                    // The first value is taken whatever its error, which gives bestError a real
                    // starting point; on a tie the lower value stays.
                    if (value == 0 || error < bestError) {
                        best = value;
                        bestError = error;
                    }
                }
                Block &own = blocks[grid.index(x >> 2, y >> 2)];
                // The bits are only ORed in, so the word must be zero beforehand; without the
                // reset in packColours, old and new values would merge.
                own.modulation |= uint32_t(best) << (2 * ((y & 3) * 4 + (x & 3)));
                weights[size_t(y) * gridWidth + x] = kStandardWeights[best];
            }
    };
    // Solves for each block the two colours that best reproduce the pixels around it, given the
    // weights last chosen. Results are stored at once, so blocks handled later already see the
    // refitted colours of earlier ones.
    auto refitColours = [&]() {
        for (uint32_t by = 0; by < grid.blocksY; ++by)
            for (uint32_t bx = 0; bx < grid.blocksX; ++bx) {
                const uint32_t k = grid.index(bx, by);
                float aa = 0, ab = 0, bb = 0, ae[4] = {}, be[4] = {};
                // Covers the block and two pixels on each side, 8 x 8 in all. The grid is at least
                // that large, so wrapping does not visit a pixel twice.
                for (int dy = -2; dy < 6; ++dy)
                    for (int dx = -2; dx < 6; ++dx) {
                        // Adding the grid width first keeps the left edge in range: block 0 with
                        // dx = -2 in a grid of 8 gives column 6.
                        const uint32_t x = (bx * 4 + dx + gridWidth) % gridWidth;
                        const uint32_t y = (by * 4 + dy + gridHeight) % gridHeight;
                        const Footprint f = footprint(grid, x, y);
                        const float m = weights[size_t(y) * gridWidth + x] / 8.0f;
                        // Splits the pixel's colour into this block's share and what the other
                        // blocks contribute; only the remainder of the goal is left for this block
                        // to explain.
                        float own = 0;
                        float rest[4] = {};
                        for (int i = 0; i < 4; ++i) {
                            const float w = float(f.weight[i]) / float(grid.weightSum());
                            const uint32_t block = grid.index(f.bx(i), f.by(i));
                            if (block == k) {
                                own += w;
                                continue;
                            }
                            const Endpoints &other = colours[block];
                            for (int c = 0; c < 4; ++c) rest[c] += w * ((1 - m) * other.low[c] + m * other.high[c]);
                        }
                        // This block does not influence such a pixel, so it would add nothing to
                        // the sums.
                        if (own == 0) continue;
                        // The pixel is modelled as a * low + b * high + rest. With own = 0.5 and a
                        // weight of 2 out of 8, a is 0.375 and b is 0.125.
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
                // Determinant of the two normal equations, aa * low + ab * high = ae and ab * low
                // + bb * high = be. It nears zero when the pixels do not tell the two colours
                // apart.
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
                    // Least squares may overshoot the byte range, so the result is limited before
                    // it is packed or used by the next block.
                    colours[k].low[c] = std::clamp(low, 0.0f, 255.0f);
                    colours[k].high[c] = std::clamp(high, 0.0f, 255.0f);
                }
            }
    };

    constexpr int kRefinements = 4;
    // The first round needs packed colours before weights can be chosen, and refitting needs those
    // weights. Each pass ends with chooseModulation, so the final modulation belongs to the
    // colours already written to data.
    packColours();
    chooseModulation();
    for (int pass = 0; pass < kRefinements; ++pass) {
        refitColours();
        packColours();
        chooseModulation();
    }
    // packColours left zero in the first word of each block, so the modulation is filled in here;
    // the colour words after it are already final.
    for (uint32_t i = 0; i < grid.count(); ++i) store32(data + size_t(i) * 8, blocks[i].modulation);
}

}  // namespace pvr
