// Cursor files: bitmap pictures of every depth with their masks, PNG pictures, the choice of the
// largest picture, files read through the data folder with '\' separators, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resources/VyCursorImage.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestCursors.h"

namespace {

// A 5 x 3 pointer: red, green and blue rows with a transparent corner and a clear right column.
std::vector<uint32_t> pointerPixels() {
    // Row by row from the top, so pixel (x, y) is element y * 5 + x and the corner (4, 0) is
    // element 4. The values are 0xAARRGGBB.
    return {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0x00000000u, 0x00000000u,  //
            0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0x00000000u,  //
            0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0x00000000u};
}

// With bits 0 the picture is stored as a PNG instead of a bitmap. The default hotspot (1, 2) lies
// inside the 5 x 3 picture and has unequal parts, so x and y swapped would show.
TestCursorPicture pointer(int bits, int hotspotX = 1, int hotspotY = 2) {
    return TestCursorPicture{5, 3, hotspotX, hotspotY, bits, pointerPixels()};
}

// The name passed here comes back in the log line for a damaged file, which
// DamagedFilesGiveALogLineAndNoPicture looks for.
bool parse(const std::vector<uint8_t> &file, VyCursorImage &out) {
    return VyCursorImage::parse(file.data(), file.size(), "test.cur", out);
}

TEST(CursorImage, EveryPictureKindGivesThePixelsAndHotspot) {
    // Two colours and black fit 1 bit only as black and one colour: a picture of its own.
    const std::vector<uint32_t> twoTone = {0xFFFFFFFFu, 0x00000000u, 0xFF000000u, 0xFFFFFFFFu};
    const struct Case {
        const char *what;
        TestCursorPicture picture;
    } cases[] = {
        {"32 bits with alpha", pointer(32)},
        {"24 bits and the mask", pointer(24)},
        {"8 bits", pointer(8)},
        {"4 bits", pointer(4)},
        {"1 bit", TestCursorPicture{2, 2, 0, 1, 1, twoTone}},
        {"a PNG picture", pointer(0, 4, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VyCursorImage image;
        // An ASSERT ends the whole test, so after one kind fails to parse the kinds below it are
        // not tried; the trace names the one that failed.
        ASSERT_TRUE(parse(makeCursorFile({c.picture}), image));
        EXPECT_EQ(image.width, c.picture.width);
        EXPECT_EQ(image.height, c.picture.height);
        EXPECT_EQ(image.hotspotX, c.picture.hotspotX);
        EXPECT_EQ(image.hotspotY, c.picture.hotspotY);
        EXPECT_EQ(image.pixels, c.picture.pixels);
    }
}

TEST(CursorImage, ThirtyTwoBitsWithoutAlphaTakeTheMask) {
    // All alpha 0: the mask decides, and a masked colour (the screen inverted) shows black.
    std::vector<uint8_t> file = makeCursorFile({pointer(32)});
    // First pixel byte of a file with one 32 bit picture: 6 bytes of file header, 16 of its one
    // directory entry and 40 of bitmap header, 62 in all.
    const size_t pixels = 6 + 16 + 40;
    // A pixel is stored blue, green, red, alpha, so byte 3 of each of the 15 is its alpha. At 5 *
    // 4 = 20 bytes a row needs no padding, which lets one index run through all rows.
    for (size_t i = 0; i < 15; i++) file[pixels + i * 4 + 3] = 0;
    // Under the mask: the corner at (4, 0) becomes a colour to invert.
    const size_t topRowStart = pixels + 2 * 5 * 4;  // rows run bottom-up
    // The blue byte of pixel (4, 0), at 102 + 16 = 118. The mask bit is set there already because
    // the corner is transparent; a colour other than black under a set bit means invert the
    // screen.
    file[topRowStart + 4 * 4] = 0x40;
    VyCursorImage image;
    ASSERT_TRUE(parse(file, image));
    std::vector<uint32_t> expected = pointerPixels();
    // The neighbour at (3, 0) is masked too but its colour stayed 0, so it remains transparent and
    // just this element differs.
    expected[4] = 0xFF000000u;
    EXPECT_EQ(image.pixels, expected);
}

TEST(CursorImage, TheLargestPictureIsShown) {
    // 64 pixels against 15, and placed between the two small pictures, so taking the first or the
    // last entry would fail. Its hotspot (7, 7) would lie outside either of the others.
    TestCursorPicture big{8, 8, 7, 7, 0, std::vector<uint32_t>(64, 0xFF123456u)};
    VyCursorImage image;
    ASSERT_TRUE(parse(makeCursorFile({pointer(32), big, pointer(8)}), image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.hotspotX, 7);
    EXPECT_EQ(image.pixels, big.pixels);
}

TEST(CursorImage, FilesComeFromTheDataFolderWithBackslashes) {
    const std::vector<uint8_t> file = makeCursorFile({pointer(24)});
    // Written with a capital P and loaded below with a small one, so the name differs in letter
    // case as well as in its separators.
    writeGameFile("cursors/Pointer_03.cur", std::string(file.begin(), file.end()));
    VyCursorImage image;
    EXPECT_TRUE(VyCursorImage::load("cursors\\pointer_03.cur", image));
    EXPECT_EQ(image.pixels, pointerPixels());

    LogCapture log;
    EXPECT_FALSE(VyCursorImage::load("cursors\\pointer_04.cur", image));  // missing: no line
    // The path itself contains the word, so a line that names the missing file would be caught
    // here too.
    EXPECT_EQ(log.text().find("cursor"), std::string::npos);
}

TEST(CursorImage, DamagedFilesGiveALogLineAndNoPicture) {
    const std::vector<uint8_t> good = makeCursorFile({pointer(8)});
    const size_t entry = 6, bitmap = 6 + 16;
    // Copies the good file and overwrites bytes from offset at. The bytes must fit inside the
    // file, as nothing here grows it. Numbers are little-endian: {0x2C, 1, 0, 0} is 0x012C = 300.
    auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        for (size_t i = 0; i < bytes.size(); i++) file[at + i] = bytes[i];
        return file;
    };
    // Each case breaks one field and leaves the rest good, so the expected line tells which check
    // answered. A bitmap's height counts colour and mask rows together: the 3 rows are stored as
    // 6, which makes 5 odd, -6 top-down, and 12 a claim of 6 rows where there is data for 3.
    // Hotspot x 5 is one past the last column.
    const struct Case {
        const char *what;
        std::vector<uint8_t> file;
        const char *line;
    } cases[] = {
        {"a header cut short", {0, 0, 2, 0}, "header is cut short"},
        {"an icon file", with(2, {1, 0}), "not a cursor file"},
        {"no picture", with(4, {0, 0}), "holds no picture"},
        {"more entries than the file holds", with(4, {200, 0}), "directory runs past"},
        {"a picture past the end", with(entry + 8, {0xFF, 0xFF, 0, 0}), "outside the file"},
        {"a picture over the directory", with(entry + 12, {6, 0, 0, 0}), "outside the file"},
        {"an offset that wraps", with(entry + 12, {0xF0, 0xFF, 0xFF, 0xFF}), "outside the file"},
        {"a bitmap header of 12 bytes", with(bitmap, {12, 0, 0, 0}), "wrong size"},
        {"a bitmap 0 pixels wide", with(bitmap + 4, {0, 0, 0, 0}), "1 to 256 pixels wide"},
        {"a bitmap 300 pixels wide", with(bitmap + 4, {0x2C, 1, 0, 0}), "1 to 256 pixels wide"},
        {"a negative width", with(bitmap + 4, {0xFB, 0xFF, 0xFF, 0xFF}), "1 to 256 pixels wide"},
        {"an odd height", with(bitmap + 8, {5, 0, 0, 0}), "colour and mask rows"},
        {"rows top-down", with(bitmap + 8, {0xFA, 0xFF, 0xFF, 0xFF}), "colour and mask rows"},
        {"7 bits", with(bitmap + 14, {7, 0}), "unknown pixel depth"},
        {"compressed", with(bitmap + 16, {1, 0, 0, 0}), "compressed"},
        {"a palette of 300 colours", with(bitmap + 32, {0x2C, 1, 0, 0}), "palette is too large"},
        {"more rows than the data", with(bitmap + 8, {12, 0, 0, 0}), "run past its data"},
        {"a hotspot outside", with(entry + 4, {5, 0}), "hotspot lies outside"},
        {"a damaged PNG", with(bitmap, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}), "PNG picture"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A capture for each case, so that a line from an earlier case cannot satisfy the searches
        // below.
        LogCapture log;
        VyCursorImage image;
        EXPECT_FALSE(parse(c.file, image));
        EXPECT_TRUE(image.pixels.empty());
        const std::string text = log.text();
        EXPECT_NE(text.find("Resource: cursor test.cur is damaged: "), std::string::npos) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_NE(text.find(", ERROR"), std::string::npos) << text;
    }
}

// Every prefix and every byte flipped of both picture kinds: no read past the end (the sanitizer
// builds watch), and a picture that parses holds all its pixels.
TEST(CursorImage, CutAndFlippedFilesNeverReadPastTheEnd) {
    LogCapture quiet;
    // The first file has a palette and a mask; the second has two entries, a PNG and a bitmap, so
    // damage can also change which picture is chosen.
    for (const std::vector<uint8_t> &good : {makeCursorFile({pointer(4)}), makeCursorFile({pointer(0), pointer(32)})}) {
        for (size_t n = 0; n < good.size(); n++) {
            // A copy of just n bytes, so that a read past the end leaves its allocation and a
            // sanitizer can see it; a shorter length over the good file would hide it. The first
            // turn passes an empty file.
            const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
            VyCursorImage image;
            if (parse(cut, image)) {
                EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
            }
        }
        for (size_t i = 0; i < good.size(); i++) {
            std::vector<uint8_t> flipped = good;
            // Turns over all eight bits, so the byte is certain to change: 0x00 becomes 0xFF. A
            // file may still parse, for instance when the byte was a colour, and then the picture
            // must be consistent.
            flipped[i] ^= 0xFF;
            VyCursorImage image;
            if (parse(flipped, image)) {
                EXPECT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
                EXPECT_LT(image.hotspotX, image.width);
                EXPECT_LT(image.hotspotY, image.height);
            }
        }
    }
}

}  // namespace
