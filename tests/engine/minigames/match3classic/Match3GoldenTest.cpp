// A golden frame of a classic match-3 board: a 2 x 2 board of solid figures, one of them with a
// smaller foreground centred on it, drawn into the 64 x 64 back buffer and compared whole with
// the frame expected from the cells' places.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

constexpr uint32_t kFigureColours[] = {0xFFD04020u, 0xFF20A040u, 0xFF3050E0u};
constexpr uint32_t kInner = 0xFFF0E040u;

class Match3Golden : public Match3Test {
protected:
    void SetUp() override {
        gameFolder();  // before the window: the framework fixes its data path on first use
        ASSERT_NE(objects_test::window(), nullptr) << "no OpenGL window";
        kCell = 16.0f;
        kTableX = kTableY = 32.0f;
        Match3Test::SetUp();
        objects_test::clearFrame();
    }
    void TearDown() override {
        for (VySceneImage *image : m_images) image->release();
        objects_test::engine()->unbindTexture();
    }

    VyEngine *sceneEngine() override { return objects_test::engine(); }

    // "figN": a solid square of kind N's colour; "inner": a smaller square; the table: nothing.
    VyRenderable *pictureFor(const std::string &name) override {
        VySceneImage *image = scene->pools().image().allocate();
        objects_test::Picture picture;
        if (name.rfind("fig", 0) == 0) picture = objects_test::blocks(16, 16, 1, 1, {kFigureColours[name[3] - '0']});
        else if (name == "inner") picture = objects_test::blocks(8, 8, 1, 1, {kInner});
        else return image;
        const std::string path = "data/golden/match3_" + name + ".png";
        EXPECT_TRUE(objects_test::writePicture(path, picture));
        image->setImage(*objects_test::engine(), ZStringTable::instance().intern(path.c_str()));
        image->acquire();
        m_images.push_back(image);
        return image;
    }

    static void fill(std::vector<uint32_t> &frame, int left, int top, int size, uint32_t colour) {
        for (int y = top; y < top + size; y++)
            for (int x = left; x < left + size; x++) frame[size_t(y) * objects_test::kFrame + size_t(x)] = colour;
    }

    std::vector<VySceneImage *> m_images;
};

TEST_F(Match3Golden, BoardOfFiguresWithACentredForeground) {
    element("inner", 600, 20, 8, 8);
    makeBoard({"AB", "CA"}, plainKinds(3), "set &m3.hintTime 0\nset &fig2.foreground $inner\n");
    ASSERT_TRUE(scene->created);
    scene->drawBoard();

    std::vector<uint32_t> expected = objects_test::solidFrame(0xFF000000u);
    fill(expected, 16, 16, 16, kFigureColours[0]);
    fill(expected, 32, 16, 16, kFigureColours[1]);
    fill(expected, 16, 32, 16, kFigureColours[2]);
    fill(expected, 20, 36, 8, kInner);  // C's foreground is half its size, centred
    fill(expected, 32, 32, 16, kFigureColours[0]);
    EXPECT_TRUE(objects_test::framesNear(objects_test::readFrame(), expected));
}

}  // namespace
