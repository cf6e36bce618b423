// Figures of a kind whose template shows particles run an emitter of their own from the content's
// pool and give it back when they go; a figure record reused for a picture kind shows its picture.

#include "Match3TestSupport.h"

#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VySceneImage.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using NSMatch3::ZFigure;
using NSMatch3::ZInfoTable;
using NSMatch3::ZTable;

class Match3ParticleFigures : public Match3Test {
protected:
    static constexpr int kPoolSize = 100;

    void SetUp() override {
        gameFolder();  // before the window: the framework fixes its data path on first use
        ASSERT_NE(objects_test::window(), nullptr) << "no OpenGL window";
        Match3Test::SetUp();
        writeGameFile("data/particles/m3_glint.particles", "E 50\nL 0.5\n");
        VyResourceManager &manager = *objects_test::engine()->resourceManager();
        if (!manager.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(manager);
        m_glint = VyParticleSystem::get(manager, "data/particles/m3_glint.particles");
        ASSERT_NE(m_glint, nullptr);
        content.particles().prefill(0, kPoolSize);
    }

    // Kind 0 shows particles, the others a picture each.
    void dressTemplate(ZSceneElement &figure, int kind) override {
        if (kind == 0) {
            figure.setParticleSystem(m_glint);
            return;
        }
        VySceneImage *image = scene->pools().image().allocate();
        image->name = ZStringTable::instance().intern(("m3_gem_" + std::to_string(kind) + ".png").c_str());
        figure.setRenderable(image);
    }

    // Every figure in a cell shows what its kind shows; the figures of kind 0 (and the kind's
    // prototype) hold one emitter each, and the rest of the pool waits on the free list.
    void expectFiguresShowTheirKinds(const ZTable &board) {
        int emitters = 1;  // the prototype of kind 0
        for (int r = 0; r < board.rows; r++)
            for (int c = 0; c < board.columns; c++) {
                const ZFigure *figure = board.cellAt(c, r)->figure;
                if (!figure) continue;
                SCOPED_TRACE("figure at " + std::to_string(c) + "," + std::to_string(r));
                if (figure->kindId == 0) {
                    ASSERT_NE(figure->element.emitters().emitter(), nullptr);
                    EXPECT_TRUE(figure->element.emitters().emitter()->running);
                    EXPECT_EQ(figure->element.emitters().emitter()->owner, &figure->element);
                    emitters++;
                } else {
                    EXPECT_EQ(figure->element.emitters().emitter(), nullptr) << "a picture kind draws no stale emitter";
                    EXPECT_NE(figure->element.renderable(), nullptr);
                }
            }
        EXPECT_EQ(content.particles().freeInstances(), kPoolSize - emitters);
    }

    VyParticleSystem *m_glint = nullptr;
};

TEST_F(Match3ParticleFigures, ParticleAndPictureKindsShareFigureRecordsOverManyMatches) {
    // A 6 x 6 board fed from its top row with kinds 0-2: the random refills line up again and
    // again, so figure records go back and forth between the particle kind and the pictures.
    ZInfoTable level = levelOf({"......", "......", "......", "......", "......", "......"});
    for (int c = 0; c < 6; c++) {
        ZInfoTable::Cell &top = level.cell(c, 0);
        top.hasSpawner = 1;
        top.spawnerSides = {0, 0, 1, 0};
        for (int k = 0; k < 3; k++) top.chances[size_t(k)] = 1.0f;
    }
    ZTable &board = makeScene({level}, "fun e_m3_on_match %b %first %second %swap {\n  add #matches 1\n}\n");
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(settle());
        expectFiguresShowTheirKinds(board);
        // A new drop side empties the board; it refills from the spawners.
        runScriptLines(*scene, "drop_side match3 6\n");
        EXPECT_EQ(content.particles().freeInstances(), kPoolSize - 1) << "every figure's emitter back";
    }
    EXPECT_GT(number("#matches"), 20.0f);

    board.clear();
    EXPECT_EQ(content.particles().freeInstances(), kPoolSize) << "the prototype's emitter back too";
}

}  // namespace
