// Pictures: loading from files, memory and pixel buffers, texture sizes and formats, load modes,
// and loading on a second thread while the main thread draws.
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "GraphicsTestSupport.h"
#include "framework/resource/KResource.h"

namespace graphics_test {
namespace {

using vy::d3d9::D3D9Format;

std::vector<uint32_t> gradient(int w, int h) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8;
    return pixels;
}

// The texture size the picture reports keeps the power-of-two rules either way; the device texture
// and the divisor of u and v grow by one texel on each side that the padding would have grown.
TEST_F(GraphicsTest, TextureSizesFollowThePowerOfTwoRules) {
    EXPECT_TRUE(window()->takesAnyTextureSize());  // the OpenGL device asks for no size
    const bool nonSquare = window()->supportsNonSquareTextures();
    struct Case {
        int w, h, textureW, textureH, deviceW, deviceH;
    };
    const Case cases[] = {{100, 60, 128, nonSquare ? 64 : 128, 101, 61},
                          {64, 64, 64, 64, 64, 64},
                          {64, 33, 64, 64, 64, 34},
                          {65, 3, 128, nonSquare ? 4 : 128, 66, 4},
                          {1, 1, 1, 1, 1, 1}};
    for (const bool anySize : {true, false}) {
        const TextureSizeRule rule(anySize);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (anySize ? " any size" : " padded"));
            auto picture = solid(c.w, c.h, 0xFF00FF00u);
            EXPECT_EQ(picture->getTextureWidth(), float(c.textureW));
            EXPECT_EQ(picture->getTextureHeight(), float(c.textureH));
            const int deviceW = anySize ? c.deviceW : c.textureW, deviceH = anySize ? c.deviceH : c.textureH;
            EXPECT_EQ(picture->getUvWidth(), float(deviceW));
            EXPECT_EQ(picture->getUvHeight(), float(deviceH));
            EXPECT_EQ(deviceSide(*picture, false), uint32_t(deviceW));
            EXPECT_EQ(deviceSide(*picture, true), uint32_t(deviceH));
        }
    }
    // Render targets keep their power-of-two sides on the device.
    KGraphicD3D9 target;
    ASSERT_TRUE(target.makeRenderTarget(100, 30, true, true, false));
    EXPECT_EQ(target.getUvWidth(), 128.0f);
    EXPECT_EQ(deviceSide(target, false), 128u);
}

TEST_F(GraphicsTest, FileFormatsGiveTheirTextureFormats) {
    const auto pixels = gradient(100, 60);
    struct Case {
        const char *name;
        int fileFormat;
        bool alpha;
        D3D9Format expected;
    };
    const Case cases[] = {{"with_alpha.png", KImage::kFilePng, true, D3D9Format::A8R8G8B8},
                          {"photo.jpg", KImage::kFileJpg, false, D3D9Format::X8R8G8B8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = encode(pixels, 100, 60, c.alpha, c.fileFormat);
        ASSERT_FALSE(bytes.empty());
        KGraphicD3D9 picture;
        ASSERT_TRUE(picture.loadPictureFromMemory(c.name, bytes.data(), bytes.size(), 0));
        EXPECT_EQ(picture.getTextureFormat(), int(c.expected));
        EXPECT_EQ(picture.getWidth(), 100.0f);
        EXPECT_EQ(picture.getImage()->pixels, nullptr);  // uploaded and released
    }
}

// A DDS file of DXT5 blocks whose size is not a multiple of 4: whole blocks are uploaded and the
// texture keeps the exact size.
TEST_F(GraphicsTest, DxtPictureUploadsWholeBlocksAtExactSize) {
    const int w = 6, h = 6;
    std::vector<uint8_t> file(128 + 4 * 16, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    std::memcpy(&file[0], "DDS ", 4);
    put32(4, 124);
    put32(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put32(12, h);
    put32(16, w);
    put32(20, 4 * 16);
    put32(28, 1);
    put32(76, 32);
    put32(80, 0x4);  // four-cc
    std::memcpy(&file[84], "DXT5", 4);
    put32(108, 0x1000);
    for (int block = 0; block < 4; ++block) {
        uint8_t *b = &file[128 + block * 16];
        b[0] = b[1] = 255;  // alpha 255 everywhere
        b[8] = 0x00;
        b[9] = 0xF8;  // colour 0: pure red in 5:6:5
        b[10] = 0x00;
        b[11] = 0xF8;
    }
    KGraphicD3D9 picture;
    ASSERT_TRUE(picture.loadPictureFromMemory("blocks.dds", file.data(), file.size(), 0));
    EXPECT_EQ(picture.getTextureFormat(), int(D3D9Format::DXT5));
    EXPECT_EQ(picture.getTextureWidth(), 6.0f);
    EXPECT_EQ(picture.getTextureHeight(), 6.0f);
    picture.blitRect(0, 0, 6, 6, 20, 20);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 20, 20), 0xFF0000));
    EXPECT_TRUE(near(at(out, 25, 25), 0xFF0000));
    EXPECT_TRUE(near(at(out, 26, 26), 0x000000));
}

TEST_F(GraphicsTest, LoadModesAndBadInput) {
    const auto pixels = gradient(16, 8);
    const auto png = encode(pixels, 16, 8, true, KImage::kFilePng);
    ASSERT_FALSE(png.empty());

    // Decode only, change the pixels, then upload: the change shows.
    KGraphicD3D9 twoStep;
    ASSERT_TRUE(twoStep.loadPictureFromMemory("a.png", png.data(), png.size(), 1));
    EXPECT_EQ(twoStep.getTexture(), nullptr);
    ASSERT_NE(twoStep.getImage()->pixels, nullptr);
    twoStep.getImage()->pixels[0] = 0xFF0000FFu;
    ASSERT_TRUE(twoStep.loadPicture("ignored.png", 2));
    EXPECT_NE(twoStep.getTexture(), nullptr);
    twoStep.blitRect(0, 0, 16, 8, 0, 0);
    auto out = readPixels();
    EXPECT_TRUE(near(at(out, 0, 0), 0x0000FF));
    EXPECT_TRUE(near(at(out, 5, 3), pixels[3 * 16 + 5] & 0xFFFFFF));

    // Mode 2 with nothing decoded, mode 3, unknown extensions and damaged data fail.
    KGraphicD3D9 picture;
    EXPECT_FALSE(picture.loadPicture("ignored.png", 2));
    EXPECT_FALSE(picture.loadPictureFromMemory("a.png", png.data(), png.size(), 3));
    ASSERT_TRUE(picture.loadPictureFromMemory("a.png", png.data(), png.size(), 0));
    EXPECT_FALSE(picture.loadPicture("a.png", 3));
    EXPECT_NE(picture.getTexture(), nullptr);  // mode 3 changes nothing
    EXPECT_FALSE(picture.loadPictureFromMemory("a.xyz", png.data(), png.size(), 0));
    EXPECT_EQ(picture.getTexture(), nullptr);  // released first
    std::vector<uint8_t> damaged(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_FALSE(picture.loadPictureFromMemory("a.png", damaged.data(), damaged.size(), 0));

    // A missing file leaves the picture as it was.
    ASSERT_TRUE(picture.loadPictureFromMemory("a.png", png.data(), png.size(), 0));
    EXPECT_FALSE(picture.loadPicture("no/such/file.png", 0));
    EXPECT_NE(picture.getTexture(), nullptr);
}

TEST_F(GraphicsTest, LongPathIsCutAndPixelBuffersMayGrow) {
    // A 300-character path (two long components) is stored cut to 259 characters.
    const std::string folder = "graphics_" + std::string(150, 'd');
    const std::string name = folder + "/" + std::string(300 - folder.size() - 5, 'f') + ".png";
    ASSERT_EQ(name.size(), 300u);
    std::filesystem::create_directory(folder);
    const auto png = encode(gradient(4, 4), 4, 4, true, KImage::kFilePng);
    ASSERT_TRUE(writeFile(name, png.data(), png.size()));
    KGraphicD3D9 picture;
    ASSERT_TRUE(picture.loadPicture(name.c_str(), 0));
    EXPECT_EQ(std::string(picture.getPath()), name.substr(0, 259));
    std::filesystem::remove_all(folder);

    // Growing, then shrinking, a picture made from pixel buffers.
    for (int side : {4, 64, 2, 33}) {
        const auto pixels = gradient(side, side);
        ASSERT_TRUE(picture.loadFromPixels(pixels.data(), side, side, true, false));
        EXPECT_EQ(picture.getWidth(), float(side));
    }
    EXPECT_FALSE(picture.loadFromPixels(nullptr, 4, 4, true, false));
    EXPECT_FALSE(picture.loadFromPixels(gradient(4, 4).data(), 0, 4, true, false));
}

// Pictures loaded on a second thread while the main thread keeps drawing; the loaded pictures then
// draw correctly on the main thread, and replaced textures are released safely.
TEST_F(GraphicsTest, PicturesLoadOnASecondThreadWhileTheMainThreadDraws) {
    std::vector<uint32_t> pixels(32 * 32, 0xFF20C040u);
    const auto png = encode(pixels, 32, 32, false, KImage::kFilePng);
    ASSERT_TRUE(writeFile("graphics_thread.png", png.data(), png.size()));
    auto drawn = solid(8, 8, 0xFFFF0000u);

    constexpr int kPictures = 12;
    std::vector<std::unique_ptr<KGraphicD3D9>> loaded;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread loader([&] {
        for (int i = 0; i < kPictures; ++i) {
            auto picture = std::make_unique<KGraphicD3D9>();
            picture->setTextureQuality(true);
            if (!picture->loadPicture("graphics_thread.png", 0)) failures.fetch_add(1);
            // Reloading replaces the texture from this thread.
            if (!picture->loadPicture("graphics_thread.png", 0)) failures.fetch_add(1);
            loaded.push_back(std::move(picture));
        }
        done.store(true);
    });
    do {  // at least once: on a busy machine the loader may finish before this thread runs
        drawn->blitAlphaRect(0, 0, 8, 8, 1, 1);
        std::this_thread::yield();
    } while (!done.load());
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < kPictures; ++i) loaded[size_t(i)]->blitRect(0, 0, 32, 32, int16_t(4 * i), 40);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 10, 50), 0x20C040));
    EXPECT_TRUE(near(at(out, 2, 2), 0xFF0000));
    std::remove("graphics_thread.png");
}

}  // namespace
}  // namespace graphics_test
