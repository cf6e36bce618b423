// Binding a scene image: the hover variant's name and data/hover.cfg, the resources it names, and
// the uses it takes and gives back.
#include <gtest/gtest.h>

#include <string>

#include "ObjectsTestSupport.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VySceneImage.h"

namespace {

using objects_test::engine;

// Installs a hover list read from a file for one test and puts the engine's own back.
class HoverList {
public:
    explicit HoverList(const char *text) : m_saved(engine()->config().hoverConfig), m_config("data/hover_test.cfg") {
        writeFile("data/hover_test.cfg", text);
        m_config.load();
        engine()->config().hoverConfig = &m_config;
    }
    ~HoverList() { engine()->config().hoverConfig = m_saved; }

private:
    VyConfiguration *m_saved;
    VyConfiguration m_config;
};

const char *hoverName(const char *image) {
    VySceneImage scene;
    scene.setImage(*engine(), image);
    return scene.hoverTexture() ? scene.hoverTexture()->name() : nullptr;
}

TEST(SceneImage, HoverVariants) {
    struct Case {
        const char *list;  // data/hover.cfg, null: no file read
        const char *image;
        const char *hover;  // null: none
    } cases[] = {
        {nullptr, "pics/door.png", "pics/door_h.png"},
        {nullptr, "pics/v1.2/door", "pics/v1_h.2/door"},  // the last '.' of the whole name
        {nullptr, "pics/plain", "pics/plain"},            // no '.': the name itself
        {"", "pics/door.png", "pics/door_h.png"},         // an empty list allows every image
        {"pics/door.png=1\n", "pics/door.png", "pics/door_h.png"},
        {"pics/door.png=1\n", "pics/wall.png", nullptr},  // listing other images only
        {"pics/door.png=0\n", "pics/door.png", nullptr},  // not above 0
        {"pics/door.png=0.5\n", "pics/door.png", "pics/door_h.png"},
    };
    for (const Case &c : cases) {
        if (c.list) {
            HoverList list(c.list);
            const char *hover = hoverName(c.image);
            EXPECT_STREQ(hover, c.hover) << c.image << " with list \"" << c.list << "\"";
        } else {
            EXPECT_STREQ(hoverName(c.image), c.hover) << c.image;
        }
    }
}

TEST(SceneImage, ResetsOnRebindAndCountsUses) {
    VySceneImage image;
    image.setImage(*engine(), "pics/uses.png");
    image.columns = 4;
    image.fps = 3;
    image.blendMode = 2;
    image.setImage(*engine(), "pics/uses2.png");
    EXPECT_EQ(image.columns, 0);
    EXPECT_EQ(image.fps, 0);
    EXPECT_EQ(image.blendMode, 0);
    EXPECT_EQ(image.kind, VyRenderable::kSceneImage);

    ZArray<const char *, 0> names;
    image.collectResourceNames(names);
    ASSERT_EQ(names.count(), 2);
    EXPECT_STREQ(names[0], "pics/uses2.png");
    EXPECT_STREQ(names[1], "pics/uses2_h.png");

    // Missing files: uses are taken and given back, nothing is shown, the rectangle is empty.
    VyTexture *texture = image.texture();
    image.acquire();
    image.acquire();
    EXPECT_EQ(texture->useCount(), 2);
    EXPECT_EQ(image.graphic(), nullptr);
    float rect[4] = {1, 1, 1, 1};
    image.frameRect(0, rect);
    for (float v : rect) EXPECT_FLOAT_EQ(v, 0);
    image.release();
    image.release();
    EXPECT_EQ(texture->useCount(), 0);
    const float corners[8] = {0, 0, 8, 0, 8, 8, 0, 8};
    image.draw(nullptr, 1, corners, corners);  // no picture: nothing, no crash

    // No name binds nothing.
    image.setImage(*engine(), nullptr);
    EXPECT_EQ(image.texture(), nullptr);
    EXPECT_EQ(image.name, nullptr);
}

}  // namespace
