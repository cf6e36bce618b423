// Text drawn headless with a font the font tool made from DejaVu Sans at build time (16 pixels,
// 32-126 and 192-255, glyph 0 the replacement glyph). The checks read the frame back and look at
// where the ink is, rather than comparing against stored pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/KGraphicD3D9.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

KWindowD3D9 *window() { return testWindow(kWidth, kHeight); }

struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
    bool any() const { return count > 0; }
    float centreX() const { return (minX + maxX) * 0.5f; }
    float centreY() const { return (minY + maxY) * 0.5f; }
    void add(int x, int y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        ++count;
    }
};

class TextDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        savedEncoding = KTextFace::currentEncoding;
        KTextFace::currentEncoding = KTextFace::kEncodingUtf8;
        face = std::make_unique<KTrueText>();
        KFontLoader loader(face.get());
        ASSERT_TRUE(loader.load("fonts/sans16.ktext", "fonts/sans16_0.png"));
        ASSERT_NE(face->getPage(0), nullptr);
        clear();
    }
    void TearDown() override { KTextFace::currentEncoding = savedEncoding; }

    static void clear() {
        window()->setClearColor(0, 0, 0, 1);
        window()->setWorldView(0, 0, 0, 1, true);
    }
    static std::vector<uint32_t> frame() { return readBackBuffer(kWidth, kHeight); }
    // Where pixels are brighter than the threshold (in any channel), within a rectangle.
    static Ink ink(const std::vector<uint32_t> &pixels, int threshold = 40, int x1 = 0, int y1 = 0, int x2 = kWidth,
                   int y2 = kHeight) {
        Ink box;
        for (int y = std::max(0, y1); y < std::min(kHeight, y2); ++y)
            for (int x = std::max(0, x1); x < std::min(kWidth, x2); ++x) {
                const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
                const int brightest = std::max({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
                if (brightest > threshold) box.add(x, y);
            }
        return box;
    }
    // The frame as it is drawn by `draw` on a cleared screen.
    template <typename Draw>
    std::vector<uint32_t> drawn(Draw draw) {
        clear();
        draw();
        return frame();
    }
    static void save(const std::vector<uint32_t> &pixels, const char *path) {
        std::vector<uint32_t> opaque(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) opaque[i] = pixels[i] | 0xFF000000u;
        const std::vector<uint8_t> png = encodePicture(opaque.data(), kWidth, kHeight, true, KImage::kFilePng);
        if (!png.empty()) writeFile(path, std::string_view(reinterpret_cast<const char *>(png.data()), png.size()));
    }

    std::unique_ptr<KTrueText> face;
    int savedEncoding = 0;
};

TEST_F(TextDraw, SingleLineSitsWhereItIsMeasured) {
    const int height = face->getHeight();
    const float width = face->getStringWidth("Hello, world");
    ASSERT_GT(height, 10);
    ASSERT_GT(width, 60);
    const Ink box = ink(drawn([&] { face->drawString("Hello, world", 20, 30); }));
    ASSERT_TRUE(box.any());
    EXPECT_GE(box.minX, 20);
    EXPECT_LE(box.minX, 23);
    EXPECT_LE(box.maxX, 20 + int(width));
    EXPECT_GE(box.maxX, 20 + int(width) - 4);
    EXPECT_GE(box.minY, 30);
    EXPECT_LE(box.maxY, 30 + height);

    // The float form at a whole position draws the same pixels; the pen is snapped in the int form.
    EXPECT_EQ(drawn([&] { face->drawString("Hello", 20, 30); }), drawn([&] { face->drawStringF("Hello", 20, 30); }));
    EXPECT_EQ(drawn([&] { face->drawString("Hi", 20, 30); }), drawn([&] { face->drawString("Hi", 20, 30, 0.4f); }));

    // Colour and opacity reach the glyphs.
    face->setColor(1, 0, 0, 1);
    const auto red = drawn([&] { face->drawString("Hello", 20, 30); });
    face->setColor(1, 1, 1, 1);
    for (uint32_t p : red) EXPECT_LE(p >> 8 & 0xFF, 8u);
    face->setOpacity(0.5f);
    const auto dim = drawn([&] { face->drawString("Hello", 20, 30); });
    face->setOpacity(1);
    int brightest = 0;
    for (uint32_t p : dim) brightest = std::max(brightest, int(p & 0xFF));
    EXPECT_GT(brightest, 90);
    EXPECT_LT(brightest, 140);
}

TEST_F(TextDraw, RightAlignedCentredAndNumbers) {
    const Ink left = ink(drawn([&] { face->drawString("Hello", 20, 30); }));
    const Ink right = ink(drawn([&] { face->drawStringFromRight("Hello", 200, 30); }));
    ASSERT_TRUE(right.any());
    EXPECT_LE(right.maxX, 200);
    EXPECT_GE(right.maxX, 195);
    EXPECT_EQ(right.maxX - right.minX, left.maxX - left.minX);

    const Ink centred = ink(drawn([&] { face->drawStringCentered("Hello", 0, 320, 30); }));
    EXPECT_NEAR(centred.centreX(), 160.0f, 3.0f);
    const Ink centredF = ink(drawn([&] { face->drawStringCenteredF("Hello", 100.0f, 200.0f, 30.0f); }));
    EXPECT_NEAR(centredF.centreX(), 150.0f, 3.0f);

    EXPECT_EQ(drawn([&] { face->drawNumber(-1234, 20, 30); }), drawn([&] { face->drawString("-1234", 20, 30); }));
    EXPECT_EQ(drawn([&] { face->drawNumberFromRight(42, 200, 30); }),
              drawn([&] { face->drawStringFromRight("42", 200, 30); }));
    // Numbers are written in the current encoding.
    const char16_t wide[] = u"-1234";
    const auto asUtf16 = drawn([&] {
        KTextFace::currentEncoding = KTextFace::kEncodingUtf16;
        face->drawNumber(-1234, 20, 30);
    });
    const auto stringUtf16 = drawn([&] { face->drawString(wide, 20, 30); });
    EXPECT_TRUE(ink(asUtf16).any());
    EXPECT_EQ(asUtf16, stringUtf16);
    // From the right, a UTF-16 pair is still one character (here one fallback glyph).
    const char16_t pair[] = u"A\U0001F600", single[] = u"A\u0001";
    EXPECT_EQ(drawn([&] { face->drawStringFromRight(pair, 200, 30); }),
              drawn([&] { face->drawStringFromRight(single, 200, 30); }));
    KTextFace::currentEncoding = KTextFace::kEncodingUtf8;
}

TEST_F(TextDraw, ClippedTextStaysInItsBox) {
    const auto pixels = drawn([&] { face->drawStringClipped("WWWWWWWWWWWW", 50, 40, 100, 50, -3, -6); });
    const Ink inside = ink(pixels, 40, 50, 40, 100, 50);
    const Ink all = ink(pixels);
    ASSERT_TRUE(inside.any());
    EXPECT_EQ(all.count, inside.count);  // nothing outside the clip box
    EXPECT_LE(inside.minX, 51);          // the glyph cut at the left edge still shows
    EXPECT_GE(inside.maxX, 96);          // and the one cut at the right edge
    EXPECT_LE(inside.minY, 41);

    // Unclipped the same text reaches beyond the box.
    const auto free = drawn([&] { face->drawStringClippedF("WWWWWWWWWWWW", 0, 0, 320, 200, 47, 34); });
    EXPECT_GT(ink(free).maxX, 150);
}

TEST_F(TextDraw, AccentsAndTheFallbackGlyph) {
    const Ink plain = ink(drawn([&] { face->drawString("e", 20, 30); }));
    const Ink accented = ink(drawn([&] { face->drawString("\xC3\xA9", 20, 30); }));  // é
    ASSERT_TRUE(accented.any());
    EXPECT_LT(accented.minY, plain.minY);  // the accent sits above the letter
    EXPECT_TRUE(face->hasChar(0xE9));

    // The euro sign is not in the font: it draws glyph 0, the replacement glyph.
    EXPECT_FALSE(face->hasChar(0x20AC));
    const auto euro = drawn([&] { face->drawString("\xE2\x82\xAC", 20, 30); });
    EXPECT_TRUE(ink(euro).any());
    EXPECT_EQ(euro, drawn([&] { face->drawString("\x01", 20, 30); }));
    // The byte-order mark draws nothing.
    EXPECT_FALSE(ink(drawn([&] { face->drawString("\xEF\xBB\xBF", 20, 30); })).any());
}

TEST_F(TextDraw, MultilineStyles) {
    const char *text = "The quick brown fox jumps over the lazy dog again and again";
    const int left = 20, right = 200, top = 10;
    const int lineHeight = face->getHeight();
    for (int style = 0; style <= 6; ++style) {
        SCOPED_TRACE(style);
        const int height = face->getMultilineHeight(text, -1, left, right, top, style);
        const int lines = (height + 1) / lineHeight;
        ASSERT_GE(lines, 2);
        const auto pixels = drawn([&] { face->drawMultiline(text, -1, left, right, top, style); });
        const Ink all = ink(pixels);
        EXPECT_GE(all.minX, left - 1);  // a glyph may stand a pixel left of its pen ('T')
        EXPECT_LE(all.maxX, right + 1);
        EXPECT_GE(all.minY, top);
        EXPECT_LE(all.maxY, top + height);
        // Ink on every line and below none.
        for (int line = 0; line < lines; ++line)
            EXPECT_TRUE(ink(pixels, 40, 0, top + line * lineHeight, kWidth, top + (line + 1) * lineHeight).any())
                << "line " << line;
        const Ink first = ink(pixels, 40, 0, top, kWidth, top + lineHeight);
        const Ink last = ink(pixels, 40, 0, top + (lines - 1) * lineHeight, kWidth, top + lines * lineHeight);
        switch (style) {
            case 0: EXPECT_LE(first.minX, left + 2); break;
            case 1:
                EXPECT_GE(first.maxX, right - 3);
                EXPECT_GE(last.maxX, right - 3);
                break;
            case 2:
            case 6:
                EXPECT_NEAR(first.centreX(), (left + right) * 0.5f, 4.0f);
                EXPECT_NEAR(last.centreX(), (left + right) * 0.5f, 4.0f);
                break;
            default:  // justified: full lines reach the right edge, the last one does not have to
                EXPECT_LE(first.minX, left + 2);
                EXPECT_GE(first.maxX, right - 4);
                break;
        }
    }
    // A character limit draws the beginning only.
    EXPECT_EQ(drawn([&] { face->drawMultiline("abcdef", 3, 20, 200, 10, 0); }),
              drawn([&] { face->drawMultiline("abc", -1, 20, 200, 10, 0); }));
    EXPECT_FALSE(ink(drawn([&] { face->drawMultiline("abcdef", 0, 20, 200, 10, 0); })).any());
}

TEST_F(TextDraw, MultilineWithCallbackClipsToTheBox) {
    const char *text = "one two three four five six seven";
    int calls = 0;
    auto count = [](KTextFace *, void *value, int, float, float, float, float) { ++*static_cast<int *>(value); };
    const auto pixels = drawn([&] { face->drawMultilineEx(text, -1, 20, 30, 120, 60, 0, 0, -5, 0, 4, count, &calls); });
    EXPECT_EQ(calls, 3);
    const Ink all = ink(pixels);
    ASSERT_TRUE(all.any());
    EXPECT_GE(all.minY, 30);
    EXPECT_LT(all.maxY, 60);
    EXPECT_GE(all.minX, 20);
    EXPECT_LT(all.maxX, 120);
}

TEST_F(TextDraw, TextOnQuads) {
    const float w = face->getStringWidth("Hello");
    // Centred on an axis-aligned quad 200 wide and 20 high.
    const Ink centred =
        ink(drawn([&] { face->drawStringOnQuad("Hello", 40, 100, 240, 100, 240, 120, 40, 120, 0, -1, false, true); }));
    ASSERT_TRUE(centred.any());
    EXPECT_NEAR(centred.minX, 40 + (200 - w) * 0.5f, 3.0f);
    EXPECT_NEAR(centred.centreY(), 110.0f, 4.0f);
    // The same text drawn on a quad twice as wide as it is long stretches nothing. On the quad the
    // first glyph starts flush and each later one moves the offset on by its x offset, where a
    // line draws each glyph at the pen plus its own: the ink is wider by the x offsets of every
    // glyph but the last.
    const Ink flat = ink(drawn([&] { face->drawString("Hello", 20, 30); }));
    float offsets = 0.0f;
    for (const char c : std::string("Hell")) offsets += face->getGlyph(face->findGlyph(uint32_t(c)))->xOffset;
    EXPECT_NEAR(centred.maxX - centred.minX, flat.maxX - flat.minX + offsets, 1.0f);

    // Vertical text: one font height per character along the line.
    const Ink vertical =
        ink(drawn([&] { face->drawStringOnQuad("ABC", 40, 100, 240, 100, 240, 120, 40, 120, 0, -1, true, false); }));
    ASSERT_TRUE(vertical.any());
    EXPECT_LE(vertical.maxX - vertical.minX, 3 * face->getHeight());
    EXPECT_GE(vertical.maxX - vertical.minX, 2 * face->getHeight());
    EXPECT_GE(vertical.minX, 40);

    // Wrapped on a narrow quad: several lines from the top-left corner down.
    const Ink wrapped = ink(drawn([&] {
        face->drawStringOnQuad("one two three four", 40, 40, 120, 40, 120, 140, 40, 140, 0, -1, false, false, true);
    }));
    ASSERT_TRUE(wrapped.any());
    EXPECT_GE(wrapped.minX, 40);
    EXPECT_LE(wrapped.maxX, 121);
    EXPECT_GE(wrapped.maxY - wrapped.minY, 2 * face->getHeight());

    // A tilted quad: the ink follows it (the right end sits lower than the left).
    const auto tilted =
        drawn([&] { face->drawStringOnQuad("Hello world", 40, 60, 240, 120, 240, 140, 40, 80, 0, -1, false, true); });
    const Ink leftPart = ink(tilted, 40, 0, 0, 140, kHeight), rightPart = ink(tilted, 40, 140, 0, kWidth, kHeight);
    ASSERT_TRUE(leftPart.any() && rightPart.any());
    EXPECT_GT(rightPart.centreY(), leftPart.centreY() + 8);
}

// A font of coloured blocks 4 x 10 on one page: glyph 0 (code point 1, the fallback) green, 'A'
// and U+00C0 red, 'B' blue; each advances 6, and the letters have an x offset of 2.
bool loadBlockFont(KTrueText &blocks) {
    std::vector<uint32_t> page(32 * 16, 0);
    const uint32_t colours[3] = {0xFF00FF00u, 0xFFFF0000u, 0xFF0000FFu};
    for (int block = 0; block < 3; ++block)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 4; ++x) page[size_t(y) * 32 + size_t(block * 8 + x)] = colours[block];
    const std::vector<uint8_t> png = encodePicture(page.data(), 32, 16, true, KImage::kFilePng);
    const std::string description = "%ktext 2 1 4\n"
                                    "1 0 0 3 9 6 10 0 0 0\n"
                                    "65 8 0 11 9 6 10 0 2 0\n"
                                    "66 16 0 19 9 6 10 0 2 0\n"
                                    "192 8 0 11 9 6 10 0 2 0\n";
    if (!writeFile("fonts/blocks.ktext", description) ||
        !writeFile("fonts/blocks_0.png", std::string_view(reinterpret_cast<const char *>(png.data()), png.size())))
        return false;
    KFontLoader loader(&blocks);
    return loader.load("fonts/blocks.ktext", "fonts/blocks_0.png");
}

// The columns of the pixels whose colour is mostly the one channel (16 red, 8 green, 0 blue).
Ink columnsOf(const std::vector<uint32_t> &pixels, int shift) {
    Ink box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
            const int wanted = int(p >> shift & 0xFF);
            const int others = int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) - wanted;
            if (wanted >= 128 && others <= 64) box.add(x, y);
        }
    return box;
}

// On a quad 200 wide, one pixel of the line is one pixel of the offset: the first glyph starts at
// the left edge, every later one first moves the offset on by its x offset, and a line feed draws
// its (fallback) glyph and moves on like any other character.
TEST_F(TextDraw, TextOnAQuadMovesByEachGlyph) {
    KTrueText blocks;
    ASSERT_TRUE(loadBlockFont(blocks));
    struct Span {
        int shift, minX, maxX;
    };
    const struct {
        const char *text;
        std::vector<Span> spans;
    } cases[] = {
        // A at 0; A moved on by 6 + 2; B by 6 + 2 more.
        {"AAB", {{16, 40, 51}, {0, 56, 59}}},
        // A at 0; the line feed's glyph at 6 (no x offset); B at 12 + 2.
        {"A\nB", {{16, 40, 43}, {8, 46, 49}, {0, 54, 57}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto pixels =
            drawn([&] { blocks.drawStringOnQuad(c.text, 40, 100, 240, 100, 240, 120, 40, 120, 0, -1, false, false); });
        for (const Span &span : c.spans) {
            const Ink box = columnsOf(pixels, span.shift);
            ASSERT_TRUE(box.any()) << "channel " << span.shift;
            EXPECT_EQ(box.minX, span.minX) << "channel " << span.shift;
            EXPECT_EQ(box.maxX, span.maxX) << "channel " << span.shift;
            // The line is centred on the middle line: 110 - 5 down to 110 + 5.
            EXPECT_EQ(box.minY, 105);
            EXPECT_EQ(box.maxY, 114);
        }
    }

    // Vertical text centres by its characters, one font height each: four A and four U+00C0 (two
    // bytes each) both take 40 of the 200 and start at 80.
    for (const char *text : {"AAAA", "\xC3\x80\xC3\x80\xC3\x80\xC3\x80"}) {
        SCOPED_TRACE(text);
        const Ink box = columnsOf(
            drawn([&] { blocks.drawStringOnQuad(text, 40, 100, 240, 100, 240, 120, 40, 120, 0, -1, true, true); }), 16);
        ASSERT_TRUE(box.any());
        EXPECT_EQ(box.minX, 120);
        EXPECT_EQ(box.maxX, 159);
    }
}

TEST_F(TextDraw, SampleFrame) {
    // One frame with a bit of everything, kept as text_frame.png in the test folder to look at.
    const auto pixels = drawn([&] {
        face->drawString("Caf\xC3\xA9 \xC3\xA0 la cr\xC3\xA8me \xE2\x82\xAC", 10, 5);
        face->setColor(1, 0.8f, 0.3f, 1);
        face->drawMultiline("Left, right, centred and justified lines of text in a box.", -1, 10, 150, 30, 3);
        face->setColor(0.5f, 0.8f, 1, 1);
        face->drawStringOnQuad("On a quad", 170, 40, 310, 60, 300, 90, 170, 70, 0, -1, false, true);
        face->setColor(1, 1, 1, 1);
        face->drawStringClipped("Clipped text, clipped", 10, 120, 120, 132, 0, -4);
        face->drawStringFromRight("right", 310, 120);
        face->drawNumberCentered(2024, 160, 320, 150);
    });
    save(pixels, "text_frame.png");
    EXPECT_TRUE(ink(pixels).any());
}

}  // namespace

namespace {

bool copyFile(const std::string &from, const std::string &to) {
    FILE *in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE *out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    char buffer[4096];
    size_t n = 0;
    bool ok = true;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = ok && fwrite(buffer, 1, n, out) == n;
    fclose(in);
    return fclose(out) == 0 && ok;
}

bool writeText(const std::string &path, const std::string &text) {
    FILE *out = fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && ok;
}

TEST_F(TextDraw, FontOfManyPages) {
    KTrueText paged;
    KFontLoader loader(&paged);
    ASSERT_TRUE(loader.load("fonts/paged40.ktext", "fonts/paged40_0.png"));
    ASSERT_NE(paged.getPage(1), nullptr);
    EXPECT_NE(paged.getGlyph(paged.findGlyph('A'))->page, paged.getGlyph(paged.findGlyph('z'))->page);
    // Glyphs from different pages in one string: the batch changes page between them.
    const auto pixels = drawn([&] { paged.drawString("Az Az", 10, 10); });
    const float width = paged.getStringWidth("Az Az");
    const Ink all = ink(pixels);
    ASSERT_TRUE(all.any());
    EXPECT_GE(all.maxX, 10 + int(width) - 6);
    EXPECT_TRUE(ink(pixels, 40, 10, 0, 10 + int(width) / 4, kHeight).any());
}

TEST_F(TextDraw, PagesThatFailToLoad) {
    const std::string glyphLine = "65 1 1 10 10 12 16 0 0 0\n";
    // The second page is missing.
    ASSERT_TRUE(writeText("fonts/missing.ktext", "%ktext 2 2 1\n" + glyphLine));
    ASSERT_TRUE(copyFile("fonts/sans16_0.png", "fonts/missing_0.png"));
    KTrueText missing;
    EXPECT_FALSE(KFontLoader(&missing).load("fonts/missing.ktext", "fonts/missing_0.png"));
    EXPECT_NE(missing.getPage(0), nullptr);  // the pages loaded so far stay

    // Seventeen pages: the seventeenth fails although its file is there.
    ASSERT_TRUE(writeText("fonts/many.ktext", "%ktext 2 17 1\n" + glyphLine));
    for (int page = 0; page <= 16; ++page)
        ASSERT_TRUE(copyFile("fonts/sans16_0.png", "fonts/many_" + std::to_string(page) + ".png"));
    KTrueText many;
    EXPECT_FALSE(KFontLoader(&many).load("fonts/many.ktext", "fonts/many_0.png"));
    EXPECT_NE(many.getPage(15), nullptr);

    // A page that is no picture.
    ASSERT_TRUE(writeText("fonts/broken.ktext", "%ktext 2 1 1\n" + glyphLine));
    ASSERT_TRUE(writeText("fonts/broken_0.png", "not a picture"));
    KTrueText broken;
    EXPECT_FALSE(KFontLoader(&broken).load("fonts/broken.ktext", "fonts/broken_0.png"));
}

}  // namespace
