// PVRTC 2 bpp: every block covers 8 x 4 pixels, so the two colour images have an eighth of the
// picture's width and a quarter of its height. The mode bit of the colour word decides how the
// 32-bit modulation word is read:
// - direct: one bit per pixel (pixel (x, y) of the block at bit y * 8 + x), colour A or colour B;
// - interpolated: two bits for each pixel of a checkerboard ((x ^ y) even), in row order; every
//   other pixel takes the average of its stored neighbours, which may lie in the next block. The
//   lowest bit of the word then chooses the averaging: clear, the four neighbours; set, two of them,
//   left and right when bit 20 (the low bit of the centre pixel (4, 2)) is clear, above and below
//   when it is set. A pixel that gave up its low bit this way repeats its high bit there.

#include "platform/pvr/PvrTexture.h"
#include "platform/pvr/PvrtcBlocks.h"

#include <vector>

namespace pvr {
namespace {

using namespace pvrtc;

enum class Averaging { None, FourNeighbours, LeftAndRight, AboveAndBelow };

// The modulation of one block, unpacked: a weight (0..8) for each stored pixel, and how the others
// are averaged.
struct BlockModulation {
    int weight[4][8];  // [y][x]; only stored pixels are set
    Averaging averaging;
};

BlockModulation unpackModulation(const Block &block) {
    BlockModulation m{};
    uint32_t bits = block.modulation;
    if (!block.modeBit) {
        m.averaging = Averaging::None;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x, bits >>= 1) m.weight[y][x] = (bits & 1) ? 8 : 0;
        return m;
    }
    m.averaging = Averaging::FourNeighbours;
    if (bits & 1) {
        m.averaging = (bits & (1u << 20)) ? Averaging::AboveAndBelow : Averaging::LeftAndRight;
        bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    }
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (((x ^ y) & 1) == 0) {
                m.weight[y][x] = kStandardWeights[bits & 3];
                bits >>= 2;
            }
    return m;
}

// A block with its modulation unpacked.
struct UnpackedBlock {
    Block block;
    BlockModulation modulation;
};

UnpackedBlock unpackWhole(const uint8_t *bytes) {
    UnpackedBlock unpacked;
    unpacked.block = unpackBlock(bytes);
    unpacked.modulation = unpackModulation(unpacked.block);
    return unpacked;
}

class Decoder {
public:
    Decoder(const uint8_t *data, uint32_t width, uint32_t height)
        : m_grid(width, height, 8), m_rows(data, m_grid, unpackWhole) {}

    void decode(uint32_t width, uint32_t height, uint8_t *rgba) {
        auto blockAt = [this](uint32_t bx, uint32_t by) -> const Block & { return m_rows.at(bx, by).block; };
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                int colourA[4], colourB[4];
                blendedColours(blockAt, m_grid, x, y, colourA, colourB);
                const int weight = weightAt(int(x), int(y));
                uint8_t *out = rgba + (size_t(y) * width + x) * 4;
                for (int c = 0; c < 4; ++c) out[c] = uint8_t(mix(colourA[c], colourB[c], weight));
            }
    }

private:
    const BlockModulation &modulationAt(int x, int y) { return m_rows.at(uint32_t(x) >> 3, uint32_t(y) >> 2).modulation; }

    // The stored weight of pixel (x, y) of the block grid, wrapping at its edges.
    int storedWeight(int x, int y) {
        const int gridWidth = int(m_grid.blocksX) * 8, gridHeight = int(m_grid.blocksY) * 4;
        x = (x + gridWidth) % gridWidth;
        y = (y + gridHeight) % gridHeight;
        return modulationAt(x, y).weight[y & 3][x & 7];
    }

    int weightAt(int x, int y) {
        const BlockModulation &own = modulationAt(x, y);
        if (own.averaging == Averaging::None || ((x ^ y) & 1) == 0) return own.weight[y & 3][x & 7];
        const Averaging averaging = own.averaging;
        const int left = storedWeight(x - 1, y), right = storedWeight(x + 1, y);
        const int above = storedWeight(x, y - 1), below = storedWeight(x, y + 1);
        switch (averaging) {
            case Averaging::LeftAndRight: return (left + right + 1) / 2;
            case Averaging::AboveAndBelow: return (above + below + 1) / 2;
            default: return (left + right + above + below + 2) / 4;
        }
    }

    Grid m_grid;
    BlockRows<UnpackedBlock> m_rows;
};

}  // namespace

uint64_t pvrtc2DataSize(uint32_t width, uint32_t height) { return Grid(width, height, 8).dataSize(); }

void decodePvrtc2(const uint8_t *blocks, uint32_t width, uint32_t height, uint8_t *rgba) {
    Decoder(blocks, width, height).decode(width, height, rgba);
}

}  // namespace pvr
