// Writes the seed inputs of every fuzz target: fuzz_seeds <output folder> <source folder>.
// Each target's seeds go to <output>/<target>/: small files of each reader's format, made with
// the project's own encoders and test writers, or taken from the demo game's text sources.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/content/fuzz/FuzzSaveGame.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/app/VyGame.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "platform/pvr/PvrTexture.h"
#include "tests/engine/minigames/credits/CreditsSheet.h"
#include "tests/engine/minigames/guide/GuideXml.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestCursors.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestMatch3Level.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestSounds.h"
#include "tests/support/TestTar.h"
#include "tests/support/TestZip.h"

namespace fs = std::filesystem;

namespace {

// main sets both folders as absolute paths before it calls a seed function, so they hold whatever
// the current folder is later.
fs::path g_output;
fs::path g_source;
// Counts calls of seed(), so a file written twice under one name would count twice.
int g_written = 0;
int g_missing = 0;  // source files that were not found, or seeds not made (a seed list gone stale)

// The input of a target that reads it as choices (fuzz/FuzzSupport.h, fuzzing::Input): bytes, and
// numbers in its encoding (a small whole number in two bytes, any other as its bits).
class Choices {
public:
    // Keeps the low eight bits of the value, so counts and indices passed here have to stay within
    // 0 to 255 to be read back unchanged.
    Choices &byte(int value) {
        m_bytes += char(value);
        return *this;
    }
    // Has to mirror fuzzing::Input::number(). Whole numbers from -16 to 239 become a zero kind
    // byte and the value plus 16: 4 is written as 0, 20 and read back as 20 - 16. Everything else
    // takes five bytes: 0.5 is 200, 3F, 00, 00, 00. NaN is unequal to itself and infinity is above
    // 239, so both fall through to the raw form.
    Choices &number(float value) {
        if (value == std::floor(value) && value >= -16.0f && value <= 239.0f) {
            m_bytes += '\0';
            m_bytes += char(int(value) + 16);
            return *this;
        }
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        // 200 is the lowest kind byte that the reader takes as raw bits. The four bytes follow
        // highest first, because the reader shifts each new byte in from the right.
        m_bytes += char(200);
        for (int shift = 24; shift >= 0; shift -= 8) m_bytes += char((bits >> shift) & 0xFF);
        return *this;
    }
    // Adds no length and no terminator. The reader takes such text with rest(), which uses up the
    // input, so it must be the last thing added.
    Choices &text(const std::string &more) {
        m_bytes += more;
        return *this;
    }
    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Opening the stream truncates, so a second seed with the same target and name replaces the first.
// Names must be unique within a target.
void seed(const std::string &target, const std::string &name, const std::string &bytes) {
    const fs::path folder = g_output / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
    ++g_written;
}

// size() counts elements and is used here as a byte count, so the container must be contiguous and
// hold one-byte elements.
template <class Container>
std::string bytesOf(const Container &data) {
    return std::string(reinterpret_cast<const char *>(data.data()), data.size());
}

// A missing file is reported and counted but does not stop the run, so one run names every stale
// entry. The caller then gets an empty string and still writes a seed from it, and main returns 1
// at the end.
std::string sourceFile(const std::string &name) {
    std::ifstream in(g_source / name, std::ios::binary);
    if (!in) {
        fprintf(stderr, "fuzz_seeds: no source file %s\n", (g_source / name).c_str());
        ++g_missing;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lowest byte first, as BMP, GIF and DDS store their numbers; built by shifts, so the host's byte
// order does not matter.
void put16(std::string &b, uint32_t v) {
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void put32(std::string &b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Highest byte first, the order PNG uses for chunk lengths, checksums and picture sizes.
void putBig32(std::string &b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b += char((v >> shift) & 0xFF);
}
// Appends one PNG chunk: length, type, body, checksum. The length counts the body alone, while the
// checksum also covers the type, hence the start taken after the length and the 4 added to the
// size. The type must therefore be exactly four characters. For IEND with its empty body the
// length is 0 and the checksum runs over four bytes.
void chunk(std::string &b, const char *type, const std::string &body) {
    putBig32(b, uint32_t(body.size()));
    const size_t start = b.size();
    b += type;
    b += body;
    putBig32(b, uint32_t(crc32(0, reinterpret_cast<const Bytef *>(b.data() + start), uInt(body.size() + 4))));
}

// A picture with smooth colours, an edge and, when asked, varying alpha.
std::vector<uint32_t> picture(int width, int height, bool alpha) {
    std::vector<uint32_t> words(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha climbs from left to right and stays below 255: at width 7, column 0 gives 0,
            // column 3 gives 109 and column 6 gives 218.
            const uint32_t a = alpha ? uint32_t(x * 255 / width) : 255u;
            // Alpha sits in the top byte, and the lowest byte jumps from 20 to 200 right of the
            // diagonal, which is the edge. The opaque pixel at x 3, y 1 is 255, 90, 40, 200, or
            // 0xFF5A28C8.
            words[size_t(y) * width + x] =
                a << 24 | uint32_t(x * 30) << 16 | uint32_t(y * 40) << 8 | (x > y ? 200 : 20);
        }
    return words;
}

void pictures() {
    const struct {
        const char *target;
        int format;
    } encoded[] = {{"fuzz_picture_bmp", KImage::kFileBmp},
                   {"fuzz_picture_jpg", KImage::kFileJpg},
                   {"fuzz_picture_tga", KImage::kFileTga},
                   {"fuzz_picture_png", KImage::kFilePng},
                   {"fuzz_picture_pvr", KImage::kFilePvr}};
    for (const auto &e : encoded) {
        for (bool alpha : {false, true}) {
            // PVR gets an 8 x 8 picture, the others 7 x 5. The odd, unequal sides make a mix-up of
            // width and height, or of row lengths, show up.
            const int size = e.format == KImage::kFilePvr ? 8 : 7;
            const std::vector<uint32_t> words = picture(size, size - (e.format == KImage::kFilePvr ? 0 : 2), alpha);
            const std::vector<uint8_t> file =
                encodePicture(words.data(), size, size - (e.format == KImage::kFilePvr ? 0 : 2), alpha, e.format);
            // An empty result means that the encoder produced no file for this pair; the pair is
            // then skipped without being counted as missing.
            if (!file.empty()) seed(e.target, alpha ? "alpha" : "opaque", bytesOf(file));
        }
    }

    // BMP: 8-bit run-length data (runs, a literal, an end of row, a delta, an end of picture).
    std::string rle = "BM";
    // The file size and the reserved field stay zero. The next field is the offset of the pixel
    // data: 14 + 40 bytes of headers and 256 palette entries of 4 bytes.
    put32(rle, 0);
    put32(rle, 0);
    put32(rle, 54 + 1024);
    // The information header: its own size, width 6, height 3, one plane, 8 bits per pixel and
    // compression 1, which is RLE8. The 20 zero bytes after it are the five remaining fields; a
    // zero colour count means the full 256 entries.
    put32(rle, 40);
    put32(rle, 6);
    put32(rle, 3);
    put16(rle, 1);
    put16(rle, 8);
    put32(rle, 1);
    rle.append(20, '\0');
    // The mask keeps the fourth byte of each entry zero. Only the last entry needs it: 255 *
    // 0x010203 is 0x10100FD, one bit more than 24 bits hold.
    for (int i = 0; i < 256; ++i) put32(rle, uint32_t(i * 0x010203) & 0xFFFFFF);
    // Decoded: three pixels of 5; a literal of 7, 8, 9 with a pad byte to keep it even, which
    // fills the six-pixel row; end of row; a move by one column and one row; two pixels of 10; end
    // of picture. The length 18 is given because the data contains NUL bytes, which would
    // otherwise end the string.
    rle += std::string("\x03\x05\x00\x03\x07\x08\x09\x00\x00\x00\x00\x02\x01\x01\x02\x0A\x00\x01", 18);
    seed("fuzz_picture_bmp", "rle8", rle);

    // JPEG: progressive and grey, written by the library itself.
    std::vector<uint8_t> samples(16 * 8 * 3);
    // The steps of 5 wrap at 256. The buffer is sized for the RGB picture, 16 * 8 * 3 = 384
    // samples; a grey one has only 128.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 5);
    seed("fuzz_picture_jpg", "grey", bytesOf(libraryJpeg(16, 8, 1, JCS_GRAYSCALE, samples)));
    seed("fuzz_picture_jpg", "progressive", bytesOf(libraryJpeg(16, 8, 3, JCS_RGB, samples, true)));

    // PVR: PVRTC 2 bpp, 16 x 8 (two by two blocks), with direct and interpolated modulation.
    for (const uint64_t format : {pvr::kFormatPvrtc2Rgb, pvr::kFormatPvrtc2Rgba}) {
        pvr::Header header;
        header.pixelFormat = format;
        header.width = 16;
        header.height = 8;
        std::vector<uint8_t> file(pvr::kHeaderSize);
        pvr::writeHeader(header, file.data());
        // Each block is a modulation word and a colour word. Bit 0 of the colour word selects the
        // mode: clear in the first block (one bit per pixel), set in the other three
        // (interpolated). In those, bit 0 of the modulation word separates interpolation in both
        // directions from interpolation in one, and bit 20 chooses which one, so the last two
        // blocks differ there. Bits 31 and 15 mark opaque colours, so the second block, which has
        // both clear, is the translucent one.
        const uint32_t words[4][2] = {{0x0000FF0Fu, 0x80000000u | 31u << 16 | 0x8000u | 31u << 10},
                                      {0xAAAAAAAAu, 0x7FFF0000u | 0x3C3Cu | 1u},
                                      {0xAAAAAAABu, 0x80000000u | 0x8000u | 1u},
                                      {0xAABAAAABu, 0x8F0F0000u | 0x8F0Fu | 1u}};
        // Words are split lowest byte first by shifts, giving 4 blocks of 8 bytes, 32 bytes in
        // all.
        for (const auto &block : words)
            for (const uint32_t word : block)
                for (int i = 0; i < 4; ++i) file.push_back(uint8_t(word >> (8 * i)));
        seed("fuzz_picture_pvr", format == pvr::kFormatPvrtc2Rgb ? "pvrtc2_rgb" : "pvrtc2_rgba", bytesOf(file));
    }
    // PVR, uncompressed 16-bit and 8-bit pixels of 3 x 2: in a v3 file, and in the legacy headers
    // (44 bytes; 52 with the tag, rows bottom-up).
    const struct {
        const char *name;
        uint64_t format;
        uint32_t legacyType;
        uint32_t bytesPerPixel;
    } uncompressed[] = {{"rgba4444", pvr::kFormatRgba4444, pvr::kLegacyRgba4444, 2},
                        {"rgba5551", pvr::kFormatRgba5551, pvr::kLegacyRgba5551, 2},
                        {"rgb565", pvr::kFormatRgb565, pvr::kLegacyRgb565, 2},
                        {"la88", pvr::kFormatLa88, pvr::kLegacyLa88, 2},
                        {"a8", pvr::kFormatA8, pvr::kLegacyA8, 1},
                        {"l8", pvr::kFormatL8, pvr::kLegacyL8, 1}};
    for (const auto &u : uncompressed) {
        // Six pixels, so 12 bytes for the two-byte formats and 6 for the one-byte ones, with no
        // row padding.
        std::vector<uint8_t> pixels(3 * 2 * u.bytesPerPixel);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 41 + 7);
        pvr::Header header;
        header.pixelFormat = u.format;
        header.width = 3;
        header.height = 2;
        std::vector<uint8_t> v3(pvr::kHeaderSize);
        pvr::writeHeader(header, v3.data());
        v3.insert(v3.end(), pixels.begin(), pixels.end());
        seed("fuzz_picture_pvr", std::string(u.name), bytesOf(v3));
        for (const bool tagged : {false, true}) {
            std::vector<uint8_t> legacy(tagged ? pvr::kLegacyTaggedHeaderSize : pvr::kLegacyHeaderSize);
            const uint32_t flags = u.legacyType | (tagged ? pvr::kLegacyFlipped : 0u);
            // The legacy header as 32-bit words: header size, height before width, mipmap count,
            // flags, data size, bits per pixel and four channel masks left at zero. The tag and
            // the surface count come last because only the longer header has them.
            const uint32_t words[] = {
                uint32_t(legacy.size()), 2, 3, 1, flags, uint32_t(pixels.size()), 8 * u.bytesPerPixel, 0, 0, 0, 0,
                pvr::kLegacyTag,         1};
            // Writes as many words as the header has room for: 44 / 4 = 11 leaves out the tag and
            // the surface count, 52 / 4 = 13 takes the whole array. A larger header size would
            // read past the array.
            for (size_t w = 0; w < legacy.size() / 4; ++w)
                for (int i = 0; i < 4; ++i) legacy[w * 4 + size_t(i)] = uint8_t(words[w] >> (8 * i));
            legacy.insert(legacy.end(), pixels.begin(), pixels.end());
            seed("fuzz_picture_pvr", std::string("legacy_") + (tagged ? "tagged_" : "") + u.name, bytesOf(legacy));
        }
    }

    // GIF: a 4 x 2 image of literal codes on a 5 x 3 screen, after a graphic-control extension.
    std::string gif = "GIF89a";
    put16(gif, 5);
    put16(gif, 3);
    gif += std::string("\x81\x00\x00", 3);  // a 4-entry global table
    gif += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    // The extension's flag byte is 1, so the colour index given at its end, 0, is transparent.
    gif += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    gif += '\x2C';
    // The image starts at column 1, row 0 and is 4 x 2. It reaches the right edge of the 5 x 3
    // screen, leaving the first column and the last row uncovered.
    put16(gif, 1);
    put16(gif, 0);
    put16(gif, 4);
    put16(gif, 2);
    gif += '\x00';
    // Minimum code size 2: clear (4), indices 0 1 2 3 0 1 2 3 as 3-bit codes, end (5).
    gif += std::string("\x02\x05\x84\x88\x8C\x10\x05\x00", 8);
    gif += ';';
    seed("fuzz_picture_gif", "four_colours", gif);

    // DDS: an 8 x 8 DXT1 picture (four blocks).
    std::string dds = "DDS ";
    // The header's size without the four magic bytes, then flags, height and width.
    put32(dds, 124);
    put32(dds, 0x1007);
    put32(dds, 8);
    put32(dds, 8);
    // Pads to 128 bytes, the magic plus the header, before the pixel format is patched in: offset
    // 80 holds its flags, where 4 announces a four-character code, and offset 84 holds that code.
    dds.append(128 - dds.size(), '\0');
    dds.replace(80, 4, std::string("\x04\x00\x00\x00", 4));
    dds.replace(84, 4, "DXT1");
    // Each block has two 5-6-5 colours, 0xF800 and 0x07E0. The first is larger, which selects the
    // mode with four opaque colours. The index bytes 1B and E4 use all four, in opposite order.
    for (int block = 0; block < 4; ++block) dds += std::string("\x00\xF8\xE0\x07\x1B\x1B\xE4\xE4", 8);
    seed("fuzz_picture_dds", "dxt1", dds);
    // Keeps only the 128-byte header, so that the DXT1 blocks do not end up in front of the DXT5
    // ones.
    std::string dxt5 = dds.substr(0, 128);
    dxt5.replace(84, 4, "DXT5");
    // DXT5 puts 8 bytes of alpha before the same colour block. The alpha ends are 255 and 0, and
    // the six index bytes hold the 3-bit index 1 sixteen times, so every pixel takes the second
    // end, 0.
    for (int block = 0; block < 4; ++block)
        dxt5 += std::string("\xFF\x00\x49\x92\x24\x49\x92\x24\x00\xF8\xE0\x07\x1B\x1B\xE4\xE4", 16);
    seed("fuzz_picture_dds", "dxt5", dxt5);

    // CgBI: a 2 x 2 picture, blue first, premultiplied, raw deflate data in two chunks.
    std::string raw;
    for (int y = 0; y < 2; ++y) {
        // Each PNG row starts with a filter byte, here 0 for none, so the data is 2 * (1 + 8) = 18
        // bytes. As the colours are premultiplied, none exceeds its pixel's alpha, 0x80 or 0xFF.
        raw += '\0';
        raw += std::string("\x10\x20\x30\x80\x40\x50\x60\xFF", 8);
    }
    std::string cgbi = "\x89PNG\r\n\x1A\n";
    // The CgBI chunk has to come before IHDR, where an ordinary PNG would start with IHDR.
    chunk(cgbi, "CgBI", std::string("\x50\x00\x20\x06", 4));
    std::string header;
    putBig32(header, 2);
    putBig32(header, 2);
    // Completes the 13-byte header: 8 bits per channel, colour type 6 (colour with alpha), and
    // zero for compression, filter and interlace.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk(cgbi, "IHDR", header);
    const std::string deflated = rawDeflate(raw);
    // The cut falls at the middle byte whatever the stream holds there, so neither chunk can be
    // inflated alone and the reader has to join them.
    chunk(cgbi, "IDAT", deflated.substr(0, deflated.size() / 2));
    chunk(cgbi, "IDAT", deflated.substr(deflated.size() / 2));
    chunk(cgbi, "IEND", "");
    seed("fuzz_png_cgbi", "two_by_two", cgbi);
    const std::vector<uint32_t> words = picture(3, 3, true);
    seed("fuzz_png_cgbi", "plain_png", bytesOf(encodePicture(words.data(), 3, 3, true, KImage::kFilePng)));
}

// Cursor files of bitmap pictures of every depth and of a PNG picture.
void cursors() {
    const std::vector<uint32_t> pixels = picture(6, 5, true);
    std::vector<TestCursorPicture> all;
    // Runs through the bitmap depths; the final 0 stands for the PNG picture.
    for (int bits : {1, 4, 8, 24, 32, 0}) {
        std::vector<uint32_t> shown = pixels;
        // 1 bit holds black and one colour.
        if (bits == 1)
            for (uint32_t &p : shown) p = p >> 24 < 128 ? 0u : (p & 1 ? 0xFFFFFFFFu : 0xFF000000u);
        // The remainders keep the hotspot inside the 6 x 5 picture, a rule the cursor target traps
        // on: 24 bits gives (0, 4), 32 bits gives (2, 2).
        const TestCursorPicture one{6, 5, bits % 6, bits % 5, bits, shown};
        const std::vector<uint8_t> file = makeCursorFile({one});
        seed("fuzz_cursor", "bits" + std::to_string(bits), bytesOf(file));
        all.push_back(one);
    }
    // All six pictures in one file, so the parser has to choose between entries of equal size.
    seed("fuzz_cursor", "all", bytesOf(makeCursorFile(all)));
}

void archives() {
    const std::string path = (g_output / "pack.zip").string();
    // The entries cover a deflated file, a locked one, a stored one, a folder and one just over a
    // mebibyte. That last one is a single repeated letter, so the seed itself stays small.
    if (writeZip(path, {{"data/game.cfg", "title=Lantern\r\nwidth=1024\r\n"},
                        {"data/locked.txt", "encrypted text", "fuzz-password"},
                        {"data/stored.txt", "stored bytes", nullptr, 0},
                        {"data/folder/", ""},
                        {"data/big.bin", std::string((1 << 20) + 100, 'z')}})) {
        std::ifstream in(path, std::ios::binary);
        seed("fuzz_archive_zip", "pack",
             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // The archive was only a stepping stone in the output folder. Its stream is closed by the end
    // of the block above, before the file is removed.
    fs::remove(path);

    TarWriter tar;
    tar.folder("./");
    tar.file("./Data/Game.cfg", "title=Lantern");
    // A long name applies to the entry that follows, so this call must come straight before its
    // file. At 134 characters the name does not fit the 100-byte name field of a tar header.
    tar.longName("data/" + std::string(120, 'x') + "/long.png");
    tar.file("data/a.png", "long name");
    TarWriter::Header prefixed("f.png");
    // The prefix field holds the leading folders of a name, so the reader has to join the two
    // parts into data/fonts/f.png.
    prefixed.prefix = "data/fonts";
    tar.add(prefixed, "font page");
    tar.folder("data/sounds/");
    tar.end();
    seed("fuzz_archive_tar", "pack", tar.bytes());
}

void texts() {
    seed("fuzz_configuration", "game", sourceFile("games/demo/data/game.cfg"));
    seed("fuzz_configuration", "content", sourceFile("games/demo/data/content.cfg"));
    seed("fuzz_configuration", "kinds",
         "; comment\r\nnumber=0.750\r\ninteger=-12\r\nnoequals\r\n=empty key\r\n"
         "long=" +
             std::string(40, 'l') + "\r\n{ brace words } 1 2 3\r\n");
    seed("fuzz_inventory_list", "demo", sourceFile("games/demo/data/adventure/data/inventory/inventory.cfg"));
    seed("fuzz_inventory_list", "kinds",
         "; the kinds\r\nkey\r\nchain:group\r\ntoolbox:x\r\nlamp_s01\r\nlamp_s02\r\n"
         "key_s1\r\nx=" +
             std::string(300, 'l') + "\r\n");
    seed("fuzz_bubble_layouts", "layouts",
         "init {\n}\n;###2|4|6|0|5|1|\n;###0|8|30|3|29|1|4|29|2|\n;###7|2|2|5|0|1|1|1|3|\n;###100|2|2|\n");
    seed("fuzz_game_description", "demo", sourceFile("games/demo/game.xml"));
    ZValue values[VyGame::kOptionCount];
    // Distinct values, 0, 0.25, 0.5 and so on, so that options swapped by the reader or writer
    // would differ.
    for (int i = 0; i < VyGame::kOptionCount; ++i) values[i].setNumber(float(i) * 0.25f);
    seed("fuzz_game_options", "options", VyGame::formatOptions(values));
    seed("fuzz_fonts_cfg", "demo", sourceFile("games/demo/data/texts/fonts.cfg"));
    seed("fuzz_fonts_cfg", "aliases", "Arial=24/4\r\nTimes\r\n=1\r\n=3\r\n; comment\r\nMono=12/-2 =9 =x\r\n");
    seed("fuzz_localization", "english", sourceFile("games/demo/texts/English/Localization.xml"));
    seed("fuzz_localization", "french", sourceFile("games/demo/texts/French/Localization.xml"));
    seed("fuzz_localization", "glyph_sets", sourceFile("games/demo/data/texts/Localization.cfg"));

    std::vector<CreditsRow> credits = {{"The Game"}, {"Studio"}, {""}, {"Art", "s21"}, {""}};
    appendRows(credits, creditsNames(11));
    appendRows(credits, {{"", "", false}, {"Late", "", true, 30}, {"Thanks"}});
    seed("fuzz_credits", "roll", creditsSheet(credits));
    seed("fuzz_credits", "two_titles", creditsSheet({{"The Game"}, {"<![CDATA[A & B]]>"}}));
    seed("fuzz_strategy_guide", "guide", guideXml({{{2, 2}, {1, 0}}, {{0, 1}}, {{3, 5}, {1, 1}}}, 3));
    seed("fuzz_strategy_guide", "no_toc",
         "<xml><guide><chapter><h2>A</h2><page><ul><li>x</li></ul></page></chapter></guide></xml>");

    // The last header number, 5, equals the number of glyph lines added below; keep them in step
    // when changing the list of codes.
    std::string font = "%ktext 2 1 5\n";
    for (int c : {32, 97, 98, 87, 0xE9}) font += std::to_string(c) + " 0 0 9 19 10 20 0 1 -2\n";
    // The font target lays out its whole input as text too, so these words exercise the glyphs
    // just described.
    font += "The lantern\nglows a b W";
    seed("fuzz_font_ktext", "mono", font);

    seed("fuzz_atlas", "atlas",
         "pages=2\r\nformat=png,dds\r\nscale=0.5\r\nplain=1,2,3,4,1\r\n"
         "trimmed=10,20,30,40,2:2,3,4,5\r\nshort=7,8\r\n");
    seed("fuzz_spine_readers", "atlas", "sheet.png\nsize: 64,64\nbox\n  xy: 0, 0\n  size: 20, 10\n");
    seed("fuzz_spine_readers", "skeleton",
         "{\"skeleton\":{},\"bones\":[{\"name\":\"root\"}],\"slots\":[{\"name\":\"s\",\"bone\":\"root\","
         "\"attachment\":\"box\"}],\"skins\":{\"default\":{\"s\":{\"box\":{\"width\":20,\"height\":10}}}},"
         "\"animations\":{\"turn\":{\"bones\":{\"root\":{\"rotate\":[{\"time\":0,\"angle\":0},"
         "{\"time\":1,\"angle\":90}]}}}}}");
}

void sounds() {
    using namespace soundtest;
    std::vector<int16_t> pcm(200);
    // A sawtooth that stays between -10000 and 9999, well within 16 bits.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t((i * 331) % 20000 - 10000);
    const Bytes wav = wav16(2, 22050, pcm);
    seed("fuzz_sound", "wav16", std::string(wav.begin(), wav.end()));
    // The sound target tells the kinds apart by the leading OggS, so neither seed carries a
    // selector byte.
    const Bytes ogg = encodeOgg(1, 11025, sweep(1, 11025, 2000));
    seed("fuzz_sound", "ogg", std::string(ogg.begin(), ogg.end()));
}

}  // namespace

// A save of every value kind the base archive reads, and one cut short.
void saves() {
    VySaveArchive archive;
    archive.beginWrite();
    ZValue number;
    number.setNumber(2.5f);
    ZValue text;
    text.setText("chapter_2");
    ZValue wide;
    // Set field by field, with the type changed to match. The eight bytes all differ, so a wrong
    // byte order or a lost half would show.
    wide.integer64 = 0x0102030405060708ull;
    wide.type = ZValueType::UInt64;
    ZValue none;
    const char *name = "profile";
    const char *nothing = nullptr;
    uint64_t stamp = 1234567;
    int32_t count = 3;
    // The order of these calls is the order of the values in the archive. The null string and the
    // untouched value cover the empty cases.
    archive.serializeValue(number);
    archive.serializeString(name);
    archive.serializeUInt64(stamp);
    archive.serializeInt(count);
    archive.serializeValue(text);
    archive.serializeString(nothing);
    archive.serializeUInt64(stamp);
    archive.serializeInt(count);
    archive.serializeValue(wide);
    archive.serializeValue(none);
    const std::vector<uint8_t> &bytes = archive.bytes();
    std::string all(bytes.begin(), bytes.end());
    seed("fuzz_save_archive", "values", all);
    // Half of the same bytes, so a reader runs out of data with values still to come.
    seed("fuzz_save_archive", "short", all.substr(0, all.size() / 2));
}

// Match-3 level files: the built-in level alone, and a small board with walls, frozen and closed
// cells, spawners with a sequence and initial figures, after it.
void match3Levels() {
    seed("fuzz_match3_level", "builtin", testm3::levelFile({NSMatch3::defaultInfoTable()}));
    NSMatch3::ZInfoTable small = testm3::plainBoard(4, 3);
    // Clears every flag of this cell, while the lines below add flags to those the plain board
    // already set.
    small.cell(1, 1).flags = 0;
    small.cell(2, 1).flags |= NSMatch3::ZInfoTable::kFrozen;
    small.cell(3, 2).flags |= NSMatch3::ZInfoTable::kClosed | NSMatch3::ZInfoTable::kUnmatched;
    small.cell(0, 2).initialKind = 3;
    // A reference into the board, so the spawner must be filled in before the level file is made
    // from it.
    NSMatch3::ZInfoTable::Cell &spawner = small.cell(0, 0);
    spawner.hasSpawner = 1;
    spawner.spawnerSides = {0, 0, 1, 0};
    spawner.sequenceMode = spawner.sequenceLoop = 1;
    spawner.sequence[0] = 2;
    spawner.sequence[1] = 4;
    spawner.chances[0] = 50.0f;
    spawner.chances[1] = 25.0f;
    seed("fuzz_match3_level", "small_two", testm3::levelFile({small, NSMatch3::defaultInfoTable()}));
    // The play target builds and plays boards of the same files.
    seed("fuzz_match3_play", "builtin", testm3::levelFile({NSMatch3::defaultInfoTable()}));
    seed("fuzz_match3_play", "small_two", testm3::levelFile({small, NSMatch3::defaultInfoTable()}));
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// The player of a shooting game: n ticks, aiming at (x, y) and clicking every tenth.
void shooterTicks(Choices &input, int n, float x, float y) {
    // Every tick is a single zero byte, except that ticks 9, 19, 29 and so on write 7 and a
    // position. Over 300 ticks that makes 30 clicks.
    for (int tick = 0; tick < n; tick++) {
        // Dividing by 4 and 3 brings most screen positions into the two-byte range: x 700 becomes
        // 175. One that leaves a fraction, such as 100 / 3, or passes 239, such as 1000 / 4, is
        // written as raw bits.
        if (tick % 10 == 9) input.byte(7).number(x / 4.0f).number(y / 3.0f);
        else input.byte(0);
    }
}

// The ball chain: a path (given in screen pixels), ball sizes, settings, then the ticks.
std::string ballChain(const std::vector<std::pair<float, float>> &path,
                      const std::vector<std::pair<int, float>> &settings) {
    Choices input;
    // Counts are written as one byte ahead of their items, here and for the settings, so a list
    // may have at most 255 entries.
    input.byte(3).byte(int(path.size()));
    for (const auto &[x, y] : path) input.number(x / 4.0f).number(y / 3.0f);
    input.number(-6).number(-6).number(-6).byte(0).number(-6).number(-6);
    input.byte(int(settings.size()));
    for (const auto &[index, value] : settings) input.byte(index).number(value);
    shooterTicks(input, 300, 400, 100);
    return input.bytes();
}

// The bubble shooter: a layout line (numbers, or characters as 150 + their code), the table, the
// kinds with flags, the preset to use, settings, then the ticks.
std::string bubbleShooter(const std::vector<int> &layout, const std::vector<std::pair<int, float>> &flags,
                          const std::vector<std::pair<int, float>> &settings) {
    Choices input;
    input.byte(5).byte(int(layout.size()));
    for (int entry : layout) input.byte(entry);
    input.number(0).number(0);
    // Only the first of the four kinds carries flags. The others still write a zero count, without
    // which the reader would take the following bytes for flags.
    for (int kind = 0; kind < 4; kind++) {
        input.number(14);
        if (kind == 0) {
            input.byte(int(flags.size()));
            for (const auto &[index, value] : flags) input.byte(index).number(value);
        } else {
            input.byte(0);
        }
    }
    input.byte(2).byte(int(settings.size()));
    for (const auto &[index, value] : settings) input.byte(index).number(value);
    shooterTicks(input, 300, 220, 100);
    return input.bytes();
}

// The untangle scene: pins (in pixels), strings between them, pins moved, then a save's strings.
std::string untangle(const std::vector<std::pair<float, float>> &pins, const std::vector<std::pair<int, int>> &strings,
                     float lowAngle) {
    Choices input;
    input.byte(int(pins.size()));
    for (const auto &[x, y] : pins) input.number(x / 4.0f).number(y / 3.0f);
    input.number(4).number(4);
    input.byte(1).byte(0).number(lowAngle);
    input.byte(int(strings.size()));
    for (const auto &[a, b] : strings) input.byte(a).byte(b);
    input.byte(4);
    // Four moves, from byte 0 to (20, 30) up to byte 3 to (50, 45), all whole numbers in the short
    // form.
    for (int tick = 0; tick < 4; tick++) input.byte(tick).number(float(20 + 10 * tick)).number(float(30 + 5 * tick));
    // The same strings again, this time as the saved ones, so the save agrees with the scene.
    input.byte(int(strings.size()));
    for (const auto &[a, b] : strings) input.byte(a).byte(b);
    return input.bytes();
}

// The script numbers of the credits scene (target, templates, the settings it reads), then the sheet.
std::string creditsScene(const std::vector<float> &numbers, const std::string &sheet) {
    Choices input;
    input.number(125).number(233).number(100).number(30).number(75).number(20);
    // One bit for each number given, counted from the lowest: four numbers give 15, six give 63.
    // The mask is a single byte, so eight numbers are the limit.
    input.byte(int((1u << numbers.size()) - 1));
    for (float value : numbers) input.number(value);
    input.byte(60);
    return input.text(sheet).bytes();
}

// The guide scene's limits and page turns, then the document.
std::string guideScene(float steps, float images, const std::string &document) {
    Choices input;
    input.number(steps).number(images);
    // Each row is a byte and two numbers. Unused numbers are written as zeros to keep the rows
    // aligned: {1, 0, 0} becomes 1, 0, 16, 0, 16. No count is written, so the target has to read
    // exactly these 16 rows before the document starts; adding one here would shift the document.
    const float turns[][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0},    {3, 1, 1},          {3, 2, 0}, {2, 0, 0},
                              {3, 0, 2}, {0, 0, 0}, {3, kNaN, 0}, {3, 1e10f, -1e10f}, {1, 0, 0}, {0, 0, 0},
                              {3, 2, 5}, {2, 0, 0}, {0, 0, 0},    {1, 0, 0}};
    for (const auto &turn : turns) input.byte(int(turn[0])).number(turn[1]).number(turn[2]);
    return input.text(document).bytes();
}

// The mini-game scenes: a game played as the seed says, with one seed of damaged numbers each
// (far-away points, settings of any size, not-a-number limits).
void miniGames() {
    seed("fuzz_ballchain", "straight", ballChain({{0, 300}, {1000, 300}}, {{10, 40}}));
    seed("fuzz_ballchain", "curve", ballChain({{0, 100}, {700, 100}, {700, 400}, {100, 400}}, {{6, 5}, {8, 2}}));
    // From 16777216, which is 2 to the 24th, a float can no longer hold every whole number, so
    // small steps along this path may be lost.
    seed("fuzz_ballchain", "far_point", ballChain({{16777216, 300}, {16777300, 300}}, {}));
    seed("fuzz_ballchain", "wild_settings",
         ballChain({{0, 300}, {1000, 300}},
                   {{6, 1e30f}, {8, kNaN}, {9, -1e30f}, {2, 1e20f}, {1, kInfinity}, {10, 1e30f}}));

    const std::vector<int> preset = {1, 10, 30, 3, 29, 1, 4, 29, 2};
    seed("fuzz_bubble_shooter", "preset", bubbleShooter(preset, {}, {}));
    seed("fuzz_bubble_shooter", "random_rows", bubbleShooter({}, {{1, 1}}, {{8, -1}, {4, 4}}));
    // 247 is 150 + 97, the letter a in a place where the line has numbers.
    seed("fuzz_bubble_shooter", "bad_layout_number", bubbleShooter({0, 4, 4, 0, 0, 1, 1, 247, 2, 2, 2, 3}, {}, {}));
    seed("fuzz_bubble_shooter", "wild_settings",
         bubbleShooter(preset, {{1, 1e30f}},
                       {{0, 1e30f}, {3, kNaN}, {6, 1e20f}, {7, -1e30f}, {8, 1e30f}, {9, -1e20f}, {5, 1e-30f}}));

    const std::vector<std::pair<float, float>> square = {{100, 99}, {300, 99}, {300, 300}, {100, 300}};
    // The first two strings are the diagonals of the square and cross in its middle; the third is
    // one side. All the pins divide evenly by 4 and 3, so they take the short form.
    seed("fuzz_untangle", "square", untangle(square, {{0, 2}, {1, 3}, {0, 1}}, 10));
    seed("fuzz_untangle", "far_pins", untangle({{1e30f, 0}, {kNaN, 0}, {0, -1e30f}}, {{0, 1}, {1, 2}, {2, 0}}, kNaN));

    std::vector<CreditsRow> roll = {{"The Game"}, {"Studio"}, {""}, {"Art", "s21"}, {""}};
    appendRows(roll, creditsNames(14));
    seed("fuzz_credits_scene", "roll", creditsScene({3, 2, 40, 200}, creditsSheet(roll)));
    seed("fuzz_credits_scene", "wild_numbers",
         creditsScene({kNaN, 1e30f, kNaN, -kInfinity, 1e30f, -1e30f}, creditsSheet(roll)));

    const std::string guide = guideXml({{{2, 1}, {1, 0}, {3, 0}}, {{2, 2}, {1, 0}}, {{1, 6}}}, 3);
    seed("fuzz_guide_scene", "guide", guideScene(0, 0, guide));
    seed("fuzz_guide_scene", "small_limits", guideScene(3, 2, guide));
    seed("fuzz_guide_scene", "wild_limits", guideScene(kNaN, 1e10f, guide));
}

// The classic match-3 settings: a 4 x 4 board of three kinds (property count, then name index,
// value kind and value for each; numbers are a kind byte below 200 and the value + 16), then the
// pointer of some ticks.
void match3Settings() {
    std::vector<uint8_t> board = {7, 0, 0, 0, 17, 1, 2, 0, 2, 0, 0, 20, 3, 0, 0, 20, 4, 0, 0, 46, 6, 3, 3};
    for (uint8_t kind = 0; kind < 3; kind++)
        board.insert(board.end(), {5, 0, 2, uint8_t(1 + kind), 1, 5, 2, 0, uint8_t(17 + kind), 3, 0, 16, 4, 0, 17});
    board.insert(board.end(), {7, 4, 16});
    // Sixteen cells for the 4 x 4 board; 16 + cell % 3 is one of 0, 1, 2 in the number encoding,
    // so the kinds repeat in turn.
    for (int cell = 0; cell < 16; cell++)
        board.insert(board.end(), {4, 0, 0, uint8_t(16 + cell % 3), 1, 5, 2, 5, 3, 0, 0, 16});
    // Two bytes a tick: the first climbs from 20 to 79 while the second cycles through 40 to 46.
    for (int tick = 0; tick < 60; tick++) board.insert(board.end(), {uint8_t(20 + tick), uint8_t(40 + tick % 7)});
    seed("fuzz_match3_settings", "board", std::string(board.begin(), board.end()));
}

// The demo game's scripts, scenes and animations, with a few forms of the language they leave out.
void gameSources() {
    const std::string demo = "games/demo/data/";
    // Seeds are named by the file's stem alone, so two scripts with the same stem in different
    // folders would overwrite each other.
    for (const char *script :
         {"game.script", "scripts/task_zz.script", "adventure/common/hud/hud.script", "main/common/title/title.script",
          "adventure/data/scenes/workshop/workshop.script", "adventure/data/scenes/ho_drawer/ho_drawer.script"})
        seed("fuzz_script_compiler", fs::path(script).stem().string(), sourceFile(demo + script));
    seed("fuzz_script_compiler", "forms",
         "fun f %a {\n  while %a < 3 {\n    add %a 1\n  }\n  for #i 1 5 2 {\n    set #t_01 \"x\"\n  }\n}\n"
         "task t $e {\n  on_click {\n    call &f 1\n  }\n}\ninclude \"data/none\"\n");
    for (const char *scene :
         {"adventure/common/hud/hud.scene", "main/common/title/title.scene",
          "adventure/data/scenes/workshop/workshop.scene", "adventure/data/scenes/ho_drawer/ho_drawer.scene"})
        seed("fuzz_scene_files", fs::path(scene).stem().string(), sourceFile(demo + scene));
    seed("fuzz_object_store", "entries",
         "<?xml version=\"1.0\"?>\n<value>\n  <save_version data=\"1\"/>\n  <a data=\"1|5\"/>\n  <b data=\"2|x\"/>\n"
         "  <c.0 data=\"1|2\"/>\n  <c.299 data=\"1|3\"/>\n  <nested type=\"store\">\n    <d data=\"2|deep\"/>\n"
         "  </nested>\n  <__2061 data=\"1|1\"/>\n</value>\n");
    seed("fuzz_shader_definition", "params",
         "pshader=water.psh\r\npshader_gl=water.glsl\r\nparam float a = 0.5\r\nparam float2 b = 1,2\r\n"
         "param float4 c = 1,0,0,1\r\nparam time t = 2\r\nparam pointer p\r\nparam random r = 0,1\r\n");
    const char *lists[] = {"data/hover.cfg=1\ndata/pack/data/scenes/room/box.png=0\n",
                           "zz_box=VyScene\nroom=VyStrategyGuide\nhud=\n",
                           "data/pack/common/hud\ndata/pack/data/scenes/room\n",
                           "data/pack/data/scenes/room/box.png\n; comment\n",
                           ("data/pack/common/hud/hud\ndata/pack/data/scenes/room/room\n"
                            "data/pack/data/scenes/room/zz_box/zz_box\n"),
                           "data/sounds/click=0.5\ndata/sounds/other=2\n",
                           "atlas0\n\natlas_missing\n"};
    // The first byte is the list's index, telling the target which reader gets the rest. It is
    // built with an explicit length because index 0 is a NUL byte. The bound 7 must match the
    // array.
    for (int i = 0; i < 7; i++)
        seed("fuzz_engine_lists", "list" + std::to_string(i), std::string(1, char(i)) + lists[i]);
    seed("fuzz_anim_file", "gear_turn", sourceFile(demo + "adventure/data/scenes/workshop/gear_turn.anim"));
}

// A game save and a profile list as the content writes them.
void playerSaves() {
    FuzzSaveGame game;
    game.room()->variable("#door_open")->setNumber(1.0f);
    // The door is hidden and marked as modified, so that the save has changed state to record
    // besides the two variables.
    game.room()->findElement("door")->setVisible(false);
    game.room()->findElement("door")->bookkeeping().setModified(true);
    game.content->variableSet(1).variable("#&chapter")->value->setNumber(2.0f);
    if (!game.content->saves().saveGame()) return;
    // The save writer's thread writes the files: read them once it is done.
    game.content->saves().waitForWrites();
    // Gives an empty string for a file that cannot be opened, which the check below relies on.
    const auto read = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string save = read(game.state / "profile_Anna_pack.sav"), profiles = read(game.state / "profiles.sav");
    if (save.empty() || profiles.empty()) {
        fprintf(stderr, "fuzz_seeds: the game save or the profile list was not written\n");
        ++g_missing;
    }
    // The leading byte selects the reader: 0 for a game save, 1 for the profile list.
    seed("fuzz_game_save", "game", std::string(1, '\0') + save);
    seed("fuzz_game_save", "profiles", std::string(1, '\1') + profiles);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <output folder> <source folder>\n");
        return 2;
    }
    // Made absolute first, while relative arguments still refer to the folder the program was
    // started in.
    g_output = fs::absolute(argv[1]);
    g_source = fs::absolute(argv[2]);
    fs::create_directories(g_output);
    // The player-save seeds play a small game written into the game folder, so it becomes the data
    // path before the framework's first use fixes it.
    gameFolder();
    KSystem::initialize();
    pictures();
    cursors();
    archives();
    texts();
    sounds();
    saves();
    match3Levels();
    match3Settings();
    miniGames();
    gameSources();
    playerSaves();
    printf("fuzz_seeds: %d seed files in %s\n", g_written, g_output.c_str());
    // A run with something missing still writes the other seeds but returns 1, so a build step can
    // notice; 2 is kept for wrong usage.
    return g_missing == 0 ? 0 : 1;
}
