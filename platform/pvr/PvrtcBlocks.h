#pragma once
// What PVRTC 4 bpp and 2 bpp share: every block is 64 bits, a modulation word then a colour word.
// The colour word holds two colours and a mode bit. Colour A (bits 1-15) and colour B (bits
// 16-31) are each either opaque (top bit set: red 5, green 5, blue 5 bits; blue has only 4 bits in
// A) or translucent (alpha 3, red 4, green 4, blue 4 bits; blue has only 3 bits in A). Bit 0 is the
// mode: punch-through alpha at 4 bpp, interpolated modulation at 2 bpp.
//
// The colours of all blocks form two low-resolution images, each block's colour sitting at the
// block's centre; a pixel takes the bilinear blend of the four nearest block colours of each image
// (wrapping at the texture edges) and mixes the two results by its modulation weight (0..8).
// Blocks are stored in Morton order, the y bit below the x bit at each level; when one side has
// more blocks, its remaining high bits sit above the interleaved ones.

#include "platform/pvr/PvrBytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pvr::pvrtc {

struct Block {
    int a[4];  // red, green, blue at 5 bits; alpha at 4 bits
    int b[4];
    uint32_t modulation;
    bool modeBit;
};

inline int expand4To5(int v) { return (v << 1) | (v >> 3); }
inline int expand3To5(int v) { return (v << 2) | (v >> 1); }

inline void unpackColourA(uint32_t word, int *c) {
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

inline void unpackColourB(uint32_t word, int *c) {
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

inline Block unpackBlock(const uint8_t *p) {
    Block block;
    block.modulation = load32(p);
    uint32_t colours = load32(p + 4);
    unpackColourA(colours, block.a);
    unpackColourB(colours, block.b);
    block.modeBit = (colours & 1) != 0;
    return block;
}

// The block grid of a power-of-two picture: blocks of blockWidth x 4 pixels (4 at 4 bpp, 8 at
// 2 bpp), at least two blocks each way.
struct Grid {
    uint32_t blockWidth;
    uint32_t blocksX;
    uint32_t blocksY;

    Grid(uint32_t width, uint32_t height, uint32_t blockWidthPixels)
        : blockWidth(blockWidthPixels), blocksX(std::max<uint32_t>(width / blockWidthPixels, 2)),
          blocksY(std::max<uint32_t>(height / 4, 2)) {}

    uint32_t count() const { return blocksX * blocksY; }
    uint64_t dataSize() const { return uint64_t(count()) * 8; }
    // The bilinear weights of one pixel add up to this.
    int weightSum() const { return int(blockWidth) * 4; }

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

// The four blocks whose colours reach pixel (x, y), as block coordinates (corner i is column
// bx(i), row by(i)), with their weights out of Grid::weightSum().
struct Footprint {
    uint32_t x0, x1, y0, y1;
    int weight[4];
    uint32_t bx(int corner) const { return corner & 1 ? x1 : x0; }
    uint32_t by(int corner) const { return corner & 2 ? y1 : y0; }
};

inline Footprint footprint(const Grid &grid, uint32_t x, uint32_t y) {
    const int w = int(grid.blockWidth);
    const int widthShift = w == 8 ? 3 : 2;
    const int px = int(x) - w / 2, py = int(y) - 2;
    const int fx = px & (w - 1), fy = py & 3;
    const uint32_t x0 = uint32_t(px >> widthShift) & (grid.blocksX - 1);
    const uint32_t y0 = uint32_t(py >> 2) & (grid.blocksY - 1);
    return Footprint{x0,
                     (x0 + 1) & (grid.blocksX - 1),
                     y0,
                     (y0 + 1) & (grid.blocksY - 1),
                     {(w - fx) * (4 - fy), fx * (4 - fy), (w - fx) * fy, fx * fy}};
}

// The two blended colours at pixel (x, y), at 8 bits per channel (red, green, blue, alpha).
// blockAt(bx, by) gives the block at those block coordinates (a const Block &).
template <class BlockAt>
inline void blendedColours(BlockAt &&blockAt, const Grid &grid, uint32_t x, uint32_t y, int *colourA, int *colourB) {
    const Footprint f = footprint(grid, x, y);
    const Block *corner[4];
    for (int i = 0; i < 4; ++i) corner[i] = &blockAt(f.bx(i), f.by(i));
    // Sums come out at 16 (4 bpp) or 32 (2 bpp) times the 5- or 4-bit channel value.
    const int extra = grid.blockWidth == 8 ? 1 : 0;
    for (int c = 0; c < 4; ++c) {
        int va = 0, vb = 0;
        for (int i = 0; i < 4; ++i) {
            va += f.weight[i] * corner[i]->a[c];
            vb += f.weight[i] * corner[i]->b[c];
        }
        if (c < 3) {
            colourA[c] = (va >> (1 + extra)) | (va >> (6 + extra));
            colourB[c] = (vb >> (1 + extra)) | (vb >> (6 + extra));
        } else {
            colourA[c] = (va >> extra) | (va >> (4 + extra));
            colourB[c] = (vb >> extra) | (vb >> (4 + extra));
        }
    }
}

// The unpacked blocks of the block rows decoding reaches at a time. A pixel reads blocks of its
// own block row and of the rows above and below it (wrapping at the edges), so a decoder that
// walks the picture top-down needs three rows unpacked at once: the working memory is a few rows
// of blocks whatever the picture's height, not a table as large as the picture. Unpacked is what
// one block becomes, made by unpack from the block's 8 bytes.
template <class Unpacked>
class BlockRows {
public:
    using Unpack = Unpacked (*)(const uint8_t *block);

    BlockRows(const uint8_t *data, const Grid &grid, Unpack unpack) : m_data(data), m_grid(grid), m_unpack(unpack) {
        for (Row &row : m_rows) row.blocks.resize(grid.blocksX);
    }

    // Block (bx, by). Rows four apart share a slot: a reference stays good while only rows of a
    // window of three (wrapping) are asked for, as a pixel's reads are.
    const Unpacked &at(uint32_t bx, uint32_t by) {
        Row &row = m_rows[by % kRows];
        if (row.index != by) {
            row.index = by;
            for (uint32_t x = 0; x < m_grid.blocksX; ++x)
                row.blocks[x] = m_unpack(m_data + size_t(m_grid.index(x, by)) * 8);
        }
        return row.blocks[bx];
    }

private:
    // Block rows are a power of two in number, so three consecutive ones (wrapping) fall in three
    // different slots.
    static constexpr uint32_t kRows = 4;
    struct Row {
        uint32_t index = UINT32_MAX;
        std::vector<Unpacked> blocks;
    };

    const uint8_t *m_data;
    Grid m_grid;
    Unpack m_unpack;
    Row m_rows[kRows];
};

// Mixes colour A towards colour B by weight / 8.
inline int mix(int a, int b, int weight) { return (a * (8 - weight) + b * weight + 4) >> 3; }

// The weights of the four modulation values of a standard block.
constexpr int kStandardWeights[4] = {0, 3, 5, 8};

}  // namespace pvr::pvrtc
