// Pictures on a real device (headless OpenGL): texture loads, atlas pages in every page format,
// drawing a trimmed sprite through the engine batch with pixel read-back, and the reload of
// changed graphics after a data-pack switch.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyAtlas.h"
#include "engine/core/resources/VyDecodeAhead.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
// Caps of a frame's sending that nothing reaches.
constexpr int64_t kAnyPixels = int64_t(1) << 40;
constexpr double kAnyTime = 1e9;

KWindowD3D9 *window() { return testWindow(kWidth, kHeight); }

// The engine of this program, with its resource manager and batch; kept to the end.
VyEngine *engine() {
    static VyEngine *shared = [] {
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        auto *e = new VyEngine(nullptr, std::move(modules));
        e->createBatch();
        return e;
    }();
    return shared;
}

VyResources &resources() { return *engine()->module<VyResources>(); }

// A picture file of 0xAARRGGBB pixels in a KImage file format.
bool writePicture(const std::string &path, const std::vector<uint32_t> &pixels, int w, int h, int fileFormat) {
    const std::vector<uint8_t> file = encodePicture(pixels.data(), w, h, true, fileFormat);
    return !file.empty() && writeFile(path, std::string_view(reinterpret_cast<const char *>(file.data()), file.size()));
}

// A 16 x 16 DXT1 file of one colour (565: 0x4608, about 0x42C342).
bool writeDxt1(const std::string &path) {
    std::string file(4 + 124, '\0');
    auto put = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; i++) file[offset + i] = char(value >> (8 * i));
    };
    file.replace(0, 4, "DDS ");
    put(4, 124);
    put(8, 0x81007);  // caps, height, width, pixel format, linear size
    put(12, 16);
    put(16, 16);
    put(20, 128);
    put(76, 32);
    put(80, 4);  // four-character code
    file.replace(84, 4, "DXT1");
    put(108, 0x1000);
    for (int block = 0; block < 16; block++) {
        const char data[8] = {0x08, 0x46, 0x08, 0x46, 0, 0, 0, 0};
        file.append(data, 8);
    }
    return writeFile(path, file);
}

void setTime(const std::string &path, time_t seconds) {
    utimbuf times{seconds, seconds};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 8) {
    return rgbNear(actual, expected, tolerance);
}

class TextureDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window(), nullptr) << "no OpenGL window";
        ASSERT_NE(engine()->resourceManager(), nullptr);
        ASSERT_NE(engine()->batch(), nullptr);
        window()->setClearColor(0, 0, 0, 1);
        window()->setWorldView(0, 0, 0, 1, true);
    }

    static VyResourceManager &manager() { return *engine()->resourceManager(); }

    static std::vector<uint32_t> readPixels() { return readBackBuffer(kWidth, kHeight); }
    static uint32_t at(const std::vector<uint32_t> &pixels, int x, int y) {
        return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu;
    }
};

TEST_F(TextureDraw, AtlasSpriteDrawsAsIfItsMarginsWereThere) {
    // A 64 x 64 page: the sprite's stored 30 x 40 pixels at (10, 20) are red, everything around
    // them green, so any sampling outside the stored part would show.
    std::vector<uint32_t> page(64 * 64, 0xFF00FF00u);
    for (int y = 20; y < 60; y++)
        for (int x = 10; x < 40; x++) page[size_t(y) * 64 + x] = 0xFFFF0000u;
    ASSERT_TRUE(writePicture("data/atlas/draw_01.png", page, 64, 64, KImage::kFilePng));
    ASSERT_TRUE(writeFile("data/atlas/draw.map", "pages=1\nformat=png\nbox=10,20,30,40,1:2,3,4,5\n"));
    ASSERT_TRUE(writeFile("data/atlas/atlas_map.cfg", "draw\n"));
    engine()->loadAtlasMaps();
    ASSERT_EQ(resources().atlases().count(), 1);

    VyTexture *texture = resources().textureFor(*engine(), "box", true);
    ASSERT_EQ(texture->kind(), kVyResourceAtlasTexture);
    EXPECT_EQ(resources().findAtlasTextureInfo("box"), resources().atlases()[0]->sprites[0]);
    manager().acquire(texture);
    ASSERT_NE(texture->graphic, nullptr);
    EXPECT_FLOAT_EQ(texture->width, 36);
    EXPECT_FLOAT_EQ(texture->height, 48);

    const float source[8] = {0, 0, 36, 0, 36, 48, 0, 48};
    const float destination[8] = {20, 10, 56, 10, 56, 58, 20, 58};
    VyTexture::bindTexture(engine(), texture, 0);
    texture->drawQuad(engine(), source, destination);
    engine()->unbindTexture();

    const auto out = readPixels();
    // Margins 2, 3, 4, 5 of the 36 x 48 quad stay clear.
    EXPECT_TRUE(near(at(out, 21, 30), 0x000000));
    EXPECT_TRUE(near(at(out, 22, 30), 0xFF0000));
    EXPECT_TRUE(near(at(out, 51, 30), 0xFF0000));
    EXPECT_TRUE(near(at(out, 52, 30), 0x000000));
    EXPECT_TRUE(near(at(out, 35, 12), 0x000000));
    EXPECT_TRUE(near(at(out, 35, 13), 0xFF0000));
    EXPECT_TRUE(near(at(out, 35, 52), 0xFF0000));
    EXPECT_TRUE(near(at(out, 35, 53), 0x000000));
    int green = 0;
    for (uint32_t p : out)
        if ((p & 0xFF00) > 0x4000) green++;
    EXPECT_EQ(green, 0);

    manager().release(texture);
    EXPECT_EQ(texture->graphic, nullptr);
    resources().deleteAtlases();
}

TEST_F(TextureDraw, PagesLoadInEveryPictureFormat) {
    const struct {
        const char *extension;
        int fileFormat;
    } formats[] = {{"png", KImage::kFilePng},
                   {"jpg", KImage::kFileJpg},
                   {"tga", KImage::kFileTga},
                   {"dds", KImage::kFileDds},
                   {"pvr", KImage::kFilePvr}};
    VyResourceManager own(engine());
    VyTexture::registerKinds(own);
    ZArray<VyAtlas *, 0> atlases;
    own.setAtlases(&atlases);
    for (const auto &f : formats) {
        const std::string atlasName = std::string("fmt") + f.extension;
        const std::string pagePath = "data/atlas/" + atlasName + "_01." + f.extension;
        const std::vector<uint32_t> page(16 * 16, 0xFF40C040u);
        if (f.fileFormat == KImage::kFileDds) ASSERT_TRUE(writeDxt1(pagePath));
        else ASSERT_TRUE(writePicture(pagePath, page, 16, 16, f.fileFormat)) << f.extension;
        auto *atlas = atlases.append(new VyAtlas(engine()));
        atlas->name = ZStringTable::instance().intern(atlasName.c_str());
        atlas->parse((std::string("pages=1\nformat=") + f.extension + "\n" + atlasName + "=0,0,8,8,1\n").c_str());
        atlas->getPages(&own);

        VyAtlasTexture *sprite = VyAtlasTexture::get(own, atlasName.c_str());
        own.acquire(sprite);
        ASSERT_NE(sprite->graphic, nullptr) << f.extension;
        EXPECT_FLOAT_EQ(sprite->page->width, 16) << f.extension;

        window()->setWorldView(0, 0, 0, 1, true);
        const float source[8] = {0, 0, 8, 0, 8, 8, 0, 8};
        const float destination[8] = {4, 4, 12, 4, 12, 12, 4, 12};
        VyTexture::bindTexture(engine(), sprite, 0);
        sprite->drawQuad(engine(), source, destination);
        engine()->unbindTexture();
        EXPECT_TRUE(near(at(readPixels(), 8, 8), 0x40C040, 24)) << f.extension;
        own.release(sprite);
    }
    VyAtlases::deleteAtlases(atlases);
}

TEST_F(TextureDraw, BrokenPicturesLeaveNoGraphicAndLoadOnceMended) {
    ASSERT_TRUE(writeFile("pics/broken.png", "not a picture"));
    VyTexture *texture = VyTexture::get(manager(), "pics/broken.png");
    manager().acquire(texture);
    EXPECT_EQ(texture->graphic, nullptr);
    EXPECT_FALSE(texture->hasStoredTime());
    manager().release(texture);

    ASSERT_TRUE(writePicture("pics/broken.png", std::vector<uint32_t>(4 * 2, 0xFFFFFFFFu), 4, 2, KImage::kFilePng));
    manager().acquire(texture);
    ASSERT_NE(texture->graphic, nullptr);
    EXPECT_FLOAT_EQ(texture->width, 4);
    EXPECT_FLOAT_EQ(texture->height, 2);
    manager().release(texture);
    EXPECT_EQ(texture->graphic, nullptr);
    EXPECT_FLOAT_EQ(texture->width, 0);
}

TEST_F(TextureDraw, ChangedGraphicsReloadAfterAPackSwitch) {
    // Before the switch: a 4 x 4 picture and a sprite on a red page.
    ASSERT_TRUE(writePicture("pics/switch.png", std::vector<uint32_t>(16, 0xFFFF0000u), 4, 4, KImage::kFilePng));
    setTime("pics/switch.png", 1000);
    ASSERT_TRUE(writePicture("pics/idle.png", std::vector<uint32_t>(16, 0xFFFF0000u), 4, 4, KImage::kFilePng));
    ASSERT_TRUE(writePicture("data/atlas/swap_01.png", std::vector<uint32_t>(64, 0xFFFF0000u), 8, 8, KImage::kFilePng));
    ASSERT_TRUE(writeFile("data/atlas/swap.map", "pages=1\nformat=png\nswapped=0,0,8,8,1\n"));
    ASSERT_TRUE(writeFile("data/atlas/atlas_map.cfg", "swap\n"));
    engine()->loadAtlasMaps();

    VyTexture *picture = VyTexture::get(manager(), "pics/switch.png");
    VyTexture *idle = VyTexture::get(manager(), "pics/idle.png");
    VyTexture *sprite = VyAtlases::getTexture(&manager(), resources().atlases(), true, nullptr, "swapped", true);
    manager().acquire(picture);
    manager().acquire(sprite);
    ASSERT_NE(picture->graphic, nullptr);
    EXPECT_FLOAT_EQ(picture->width, 4);
    VyTexture *oldPage = resources().atlases()[0]->pages[0];
    EXPECT_EQ(oldPage->useCount(), 1);

    // The new pack holds other pictures.
    ASSERT_TRUE(writePicture("pics/switch.png", std::vector<uint32_t>(64, 0xFF0000FFu), 8, 8, KImage::kFilePng));
    setTime("pics/switch.png", 2000);
    ASSERT_TRUE(
        writePicture("data/atlas/swap_01.png", std::vector<uint32_t>(256, 0xFF0000FFu), 16, 16, KImage::kFilePng));
    setTime("data/atlas/swap_01.png", 3000);

    manager().unloadGraphics();
    EXPECT_EQ(picture->graphic, nullptr);
    EXPECT_EQ(sprite->graphic, nullptr);
    EXPECT_EQ(oldPage->useCount(), 0);
    resources().deleteAtlases();
    engine()->loadAtlasMaps();
    manager().reloadGraphics();

    ASSERT_NE(picture->graphic, nullptr);
    EXPECT_FLOAT_EQ(picture->width, 8);
    EXPECT_EQ(picture->useCount(), 1);
    EXPECT_EQ(idle->graphic, nullptr);  // not in use: nothing reloaded
    ASSERT_NE(sprite->graphic, nullptr);
    EXPECT_FLOAT_EQ(static_cast<VyAtlasTexture *>(sprite)->page->width, 16);
    EXPECT_EQ(static_cast<VyAtlasTexture *>(sprite)->page->useCount(), 1);

    window()->setWorldView(0, 0, 0, 1, true);
    const float source[8] = {0, 0, 8, 0, 8, 8, 0, 8};
    const float destination[8] = {30, 30, 38, 30, 38, 38, 30, 38};
    VyTexture::bindTexture(engine(), sprite, 0);
    sprite->drawQuad(engine(), source, destination);
    engine()->unbindTexture();
    EXPECT_TRUE(near(at(readPixels(), 34, 34), 0x0000FF));

    manager().release(sprite);
    manager().release(picture);
    resources().deleteAtlases();
}

// Pictures are decoded ahead either by the worker or on another thread (a content's build) and
// adopted; either way a load takes its decoded picture once, and a file that did not decode fails
// its load as it would have.
TEST_F(TextureDraw, PicturesDecodedAheadAreTakenOnceAtTheirLoad) {
    struct Case {
        const char *name;
        bool adopted;  // decoded on another thread and adopted; else by the worker
    } cases[] = {{"by the worker", false}, {"on another thread, adopted", true}};
    const std::vector<uint32_t> red(4 * 2, 0xFFFF0000u), blue(8 * 8, 0xFF0000FFu);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writePicture("pics/ahead.png", red, 4, 2, KImage::kFilePng));
        ASSERT_TRUE(writePicture("pics/ahead_unused.png", red, 4, 2, KImage::kFilePng));
        ASSERT_TRUE(writeFile("pics/ahead_broken.png", "not a picture"));
        VyTexture *ahead = VyTexture::get(manager(), "pics/ahead.png");
        VyTexture *unused = VyTexture::get(manager(), "pics/ahead_unused.png");
        VyTexture *broken = VyTexture::get(manager(), "pics/ahead_broken.png");
        VyDecodeAhead &decoder = resources().decodeAhead();
        const std::vector<VyTexture *> textures = {ahead, broken, ahead, unused};
        if (c.adopted) {
            std::vector<VyDecodeAhead::Decoded> decoded;
            std::thread builder([&] { decoded = VyDecodeAhead::decodeNow(textures); });
            builder.join();
            EXPECT_EQ(decoded.size(), 3u) << "a texture named twice is decoded once";
            decoder.adopt(std::move(decoded));
        } else {
            decoder.start(textures);
            decoder.wait();
        }

        // The files change after the decode: a load takes what was decoded, and only once.
        ASSERT_TRUE(writePicture("pics/ahead.png", blue, 8, 8, KImage::kFilePng));
        ASSERT_TRUE(writePicture("pics/ahead_unused.png", blue, 8, 8, KImage::kFilePng));
        manager().acquire(ahead);
        ASSERT_NE(ahead->graphic, nullptr);
        EXPECT_FLOAT_EQ(ahead->width, 4);
        const float source[8] = {0, 0, 4, 0, 4, 2, 0, 2};
        const float destination[8] = {40, 40, 48, 40, 48, 44, 40, 44};
        VyTexture::bindTexture(engine(), ahead, 0);
        ahead->drawQuad(engine(), source, destination);
        engine()->unbindTexture();
        EXPECT_TRUE(near(at(readPixels(), 44, 42), 0xFF0000)) << "the decoded picture was uploaded";
        manager().release(ahead);
        manager().acquire(ahead);
        EXPECT_FLOAT_EQ(ahead->width, 8);
        manager().release(ahead);

        // A file that did not decode ahead fails its load as it would have.
        manager().acquire(broken);
        EXPECT_EQ(broken->graphic, nullptr);
        EXPECT_FALSE(broken->hasStoredTime());
        manager().release(broken);

        // After finish nothing decoded ahead is left: the load reads the file.
        decoder.finish();
        manager().acquire(unused);
        EXPECT_FLOAT_EQ(unused->width, 8);
        manager().release(unused);
    }
}

// Pictures loaded wait in the resources' upload queue and reach the device a few per frame, oldest
// first; one drawn before its turn is uploaded by that draw and shows, and one unloaded before its
// turn leaves the queue.
TEST_F(TextureDraw, LoadedPicturesUploadAFewAFrameOrAtTheirFirstDraw) {
    VyUploadQueue &queue = resources().uploads();
    while (queue.size() > 0) queue.uploadSome(kAnyPixels, kAnyTime);
    const std::vector<uint32_t> green(4 * 4, 0xFF00FF00u);
    std::vector<VyTexture *> textures;
    for (int i = 0; i < 4; i++) {
        const std::string path = "pics/queued_" + std::to_string(i) + ".png";
        ASSERT_TRUE(writePicture(path.c_str(), green, 4, 4, KImage::kFilePng));
        VyTexture *texture = VyTexture::get(manager(), path.c_str());
        manager().acquire(texture);
        ASSERT_NE(texture->graphic, nullptr);
        EXPECT_TRUE(texture->graphic->isUploadPending()) << i;
        textures.push_back(texture);
    }
    EXPECT_EQ(queue.size(), 4u);

    const float source[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    const float destination[8] = {40, 40, 48, 40, 48, 44, 40, 44};
    VyTexture::bindTexture(engine(), textures[3], 0);
    textures[3]->drawQuad(engine(), source, destination);
    engine()->unbindTexture();
    EXPECT_TRUE(near(at(readPixels(), 44, 42), 0x00FF00)) << "drawn before its turn, the picture shows";
    EXPECT_FALSE(textures[3]->graphic->isUploadPending());

    manager().release(textures[2]);
    EXPECT_EQ(queue.size(), 3u) << "an unloaded picture leaves the queue";

    EXPECT_EQ(queue.uploadSome(2 * 4 * 4, kAnyTime), 2) << "two pictures' worth of pixels";
    EXPECT_FALSE(textures[0]->graphic->isUploadPending());
    EXPECT_FALSE(textures[1]->graphic->isUploadPending());
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.uploadSome(2 * 4 * 4, kAnyTime), 0) << "the one drawn was uploaded already";
    EXPECT_EQ(queue.size(), 0u);
    for (VyTexture *texture : {textures[0], textures[1], textures[3]}) manager().release(texture);
}

// A frame sends the pictures loaded up to a number of pixels or of milliseconds, and always one:
// a content of big pictures built while the menu shows sends one a frame, small ones go together.
TEST_F(TextureDraw, LoadedPicturesReachTheDeviceAFewPixelsOrMillisecondsAFrame) {
    VyUploadQueue &queue = resources().uploads();
    while (queue.size() > 0) queue.uploadSome(kAnyPixels, kAnyTime);
    struct Picture {
        const char *path;
        int width, height;
    } pictures[] = {{"pics/queued_big_0.png", 1024, 768},
                    {"pics/queued_big_1.png", 1024, 768},
                    {"pics/queued_small_0.png", 8, 8},
                    {"pics/queued_small_1.png", 8, 8}};
    auto loadAll = [&] {
        std::vector<VyTexture *> textures;
        for (const Picture &p : pictures) {
            VyTexture *texture = VyTexture::get(manager(), p.path);
            manager().acquire(texture);
            textures.push_back(texture);
        }
        EXPECT_EQ(queue.size(), std::size(pictures));
        return textures;
    };
    for (const Picture &p : pictures)
        ASSERT_TRUE(writePicture(p.path, std::vector<uint32_t>(size_t(p.width) * p.height, 0xFF336699u), p.width,
                                 p.height, KImage::kFilePng));
    std::vector<VyTexture *> textures = loadAll();
    EXPECT_EQ(queue.uploadSome(16 * 16, kAnyTime), 1) << "a big picture alone";
    EXPECT_EQ(queue.uploadSome(1024 * 768, kAnyTime), 1) << "the other, a screen's worth";
    EXPECT_EQ(queue.uploadSome(1024 * 768, kAnyTime), 2) << "the small ones together";
    EXPECT_EQ(queue.size(), 0u);
    for (VyTexture *texture : textures) {
        EXPECT_FALSE(texture->graphic->isUploadPending());
        manager().release(texture);
    }
    // Sending that took its time stops a frame's sending whatever the pixels left.
    textures = loadAll();
    for (size_t sent = 1; sent <= std::size(pictures); sent++) {
        EXPECT_EQ(queue.uploadSome(kAnyPixels, 0.0), 1) << "one picture, then the time is up";
        EXPECT_EQ(queue.size(), std::size(pictures) - sent);
    }
    for (VyTexture *texture : textures) manager().release(texture);
}

// Pictures decoded ahead reach the device after a frame's drawing, about a screen's worth a frame
// and always one, while no picture loaded waits for its turn; the load then takes each as it is.
TEST_F(TextureDraw, PicturesDecodedAheadReachTheDeviceBeforeTheirLoad) {
    VyUploadQueue &queue = resources().uploads();
    while (queue.size() > 0) queue.uploadSome(kAnyPixels, kAnyTime);
    struct Picture {
        const char *path;
        int width, height;
        uint32_t colour;
    } pictures[] = {{"pics/ahead_big.png", 1024, 768, 0xFFFF0000u},
                    {"pics/ahead_small_0.png", 8, 8, 0xFF00FF00u},
                    {"pics/ahead_small_1.png", 8, 8, 0xFF0000FFu}};
    std::vector<VyTexture *> textures;
    for (const Picture &p : pictures) {
        ASSERT_TRUE(writePicture(p.path, std::vector<uint32_t>(size_t(p.width) * p.height, p.colour), p.width, p.height,
                                 KImage::kFilePng));
        textures.push_back(VyTexture::get(manager(), p.path));
    }
    VyDecodeAhead &decoder = resources().decodeAhead();
    decoder.start(textures);
    decoder.wait();
    EXPECT_EQ(decoder.uploadSome(16 * 16, kAnyTime), 1) << "the big picture alone";
    EXPECT_EQ(decoder.uploadSome(16 * 16, kAnyTime), 2) << "the small ones together";
    EXPECT_EQ(decoder.uploadSome(16 * 16, kAnyTime), 0) << "nothing left to send";
    // Sending that took its time stops a frame's sending whatever the pixels left.
    decoder.start(textures);
    decoder.wait();
    EXPECT_EQ(decoder.uploadSome(1 << 30, 0.0), 1) << "one picture, then the time is up";
    EXPECT_EQ(decoder.uploadSome(1 << 30, 0.0), 1);
    EXPECT_EQ(decoder.uploadSome(1 << 30, kAnyTime), 1) << "the last one";

    // A frame whose queue sends a picture loaded leaves the pictures decoded ahead alone.
    ASSERT_TRUE(
        writePicture("pics/ahead_loaded.png", std::vector<uint32_t>(4 * 4, 0xFFFFFFFFu), 4, 4, KImage::kFilePng));
    VyTexture *loaded = VyTexture::get(manager(), "pics/ahead_loaded.png");
    ASSERT_TRUE(writePicture("pics/ahead_late.png", std::vector<uint32_t>(4 * 4, 0xFFFFFFFFu), 4, 4, KImage::kFilePng));
    VyTexture *late = VyTexture::get(manager(), "pics/ahead_late.png");
    decoder.start({late});
    decoder.wait();
    manager().acquire(loaded);
    resources().frameDrawn(*engine());
    EXPECT_FALSE(loaded->graphic->isUploadPending());
    resources().frameDrawn(*engine());
    manager().acquire(late);
    ASSERT_NE(late->graphic, nullptr);
    EXPECT_FALSE(late->graphic->isUploadPending()) << "sent by the frame after";
    manager().release(late);
    manager().release(loaded);
    decoder.start(textures);
    decoder.wait();

    for (size_t i = 0; i < textures.size(); i++) {
        SCOPED_TRACE(pictures[i].path);
        if (i == 0) decoder.uploadSome(1, kAnyTime);
        manager().acquire(textures[i]);
        ASSERT_NE(textures[i]->graphic, nullptr);
        EXPECT_FLOAT_EQ(textures[i]->width, float(pictures[i].width));
        EXPECT_EQ(textures[i]->graphic->isUploadPending(), i != 0) << "taken as it was";
        const float source[8] = {0, 0, 4, 0, 4, 4, 0, 4};
        const float destination[8] = {40, 40, 48, 40, 48, 44, 40, 44};
        VyTexture::bindTexture(engine(), textures[i], 0);
        textures[i]->drawQuad(engine(), source, destination);
        engine()->unbindTexture();
        EXPECT_TRUE(near(at(readPixels(), 44, 42), pictures[i].colour & 0xFFFFFFu));
    }
    decoder.finish();
    for (VyTexture *texture : textures) manager().release(texture);
}

// Textures the worker has not reached load the usual way, and a load never waits for a list.
TEST_F(TextureDraw, TexturesTakenBeforeTheWorkerReachesThemLoadThemselves) {
    std::vector<VyTexture *> textures;
    for (int i = 0; i < 24; i++) {
        const std::string name = "pics/race_" + std::to_string(i) + ".png";
        ASSERT_TRUE(writePicture(name, std::vector<uint32_t>(64 * 64, 0xFF00FF00u), 64, 64, KImage::kFilePng));
        textures.push_back(VyTexture::get(manager(), name.c_str()));
    }
    resources().decodeAhead().start(textures);
    for (auto it = textures.rbegin(); it != textures.rend(); ++it) {
        manager().acquire(*it);
        ASSERT_NE((*it)->graphic, nullptr);
        EXPECT_FLOAT_EQ((*it)->width, 64);
    }
    resources().decodeAhead().finish();
    for (VyTexture *texture : textures) manager().release(texture);
}

}  // namespace
