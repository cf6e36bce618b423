// A golden frame of a table-driven match-3 board: a 3 x 3 board of solid figures of three kinds
// (one cell missing) drawn through the board element's picture into the 64 x 64 back buffer, and
// compared whole with the frame expected from the cells' places.

#include "Match3TestSupport.h"

#include "engine/content/draw/VySceneDrawState.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

constexpr uint32_t kColours[] = {0xFFD04020u, 0xFF20A040u, 0xFF3050E0u};

class Match3Golden : public Match3Test {
protected:
    void SetUp() override {
        gameFolder();  // before the window: the framework fixes its data path on first use
        ASSERT_NE(objects_test::window(), nullptr) << "no OpenGL window";
        Match3Test::SetUp();
        objects_test::clearFrame();
    }
    void TearDown() override {
        for (VySceneImage *image : m_images) image->release();
        objects_test::engine()->unbindTexture();
    }

    VyEngine *sceneEngine() override { return objects_test::engine(); }

    // Kinds 0-2 are solid squares of 16 pixels, the size of a cell.
    void dressTemplate(ZSceneElement &figure, int kind) override {
        figure.transform().setBaseSize(16.0f, 16.0f);
        if (kind > 2) return;
        VySceneImage *image = scene->pools().image().allocate();
        const std::string path = "data/golden/m3table_" + std::to_string(kind) + ".png";
        EXPECT_TRUE(objects_test::writePicture(path, objects_test::blocks(16, 16, 1, 1, {kColours[kind]})));
        image->setImage(*objects_test::engine(), ZStringTable::instance().intern(path.c_str()));
        image->acquire();
        m_images.push_back(image);
        figure.setRenderable(image);
    }

    std::vector<VySceneImage *> m_images;
};

TEST_F(Match3Golden, BoardOfSolidFiguresInTheirCells) {
    NSMatch3::ZInfoTable level = levelOf({"012", "1#0", "201"});
    NSMatch3::ZTable &board = makeScene({level}, "", 6, 10.0f, [this] {
        // The board: 48 x 48 around (32, 32), so its cells start at (8, 8).
        boardElement->cells().moveTo(32.0f, 32.0f);
        boardElement->transform().setBaseSize(48.0f, 48.0f);
    });
    tick();
    VySceneDrawState state;
    scene->view().setDrawing(&state);
    board.draw(1.0f);
    scene->view().setDrawing(nullptr);

    std::vector<uint32_t> expected = objects_test::solidFrame(0xFF000000u);
    const char *rows[] = {"012", "1#0", "201"};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            if (rows[r][c] == '#') continue;
            const uint32_t colour = kColours[rows[r][c] - '0'];
            for (int y = 8 + 16 * r; y < 24 + 16 * r; y++)
                for (int x = 8 + 16 * c; x < 24 + 16 * c; x++)
                    expected[size_t(y) * objects_test::kFrame + size_t(x)] = colour;
        }
    EXPECT_TRUE(objects_test::framesNear(objects_test::readFrame(), expected));
}

}  // namespace
