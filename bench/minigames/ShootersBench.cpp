// One tick of the shooting mini-games at their largest: a ball chain of 50 and 200 balls rolling
// along a long path, and a bubble field of 10 and 20 full rows, each with a shot in flight (it
// stays where it is, so every tick looks for its contact over the whole chain or field). Compare
// the two sizes of each for the growth.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/minigames/ballchain/VySceneZuma.h"
#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KRandom.h"
#include "tests/support/TestScenes.h"

namespace {

// Each benchmark builds a scene from a few named elements, lets it run some untimed ticks, then
// writes the load straight into the scene's own lists, so a full chain or field stands there
// without being played up to. prepare() comes ahead of the scene in both, as it sets up the string
// table, the trig tables and the layout. The timed loops then tick that one state over and over,
// without building it again.
ZSceneElement &addElement(VyScene &scene, const char *name, float x, float y, float w, float h, bool picture = true) {
    return addTestElement(scene, name, x, y, w, h, 0.0f, picture ? name : nullptr);
}

// The fixed seed makes the random draws repeat from run to run. The visible width of 8000 takes in
// the ball path, whose points run from x 0 to 6000.
void prepare(StandaloneContent &content) {
    ZStringTable::instance().registerPredefinedIdentifiers();
    buildTrigTables();
    KRandom::seed(3);
    changeLayout(content, [](VyScreenLayout &layout) {
        layout.visibleWidth = layout.wideScreenWidth = 8000;
        layout.visibleHeight = 2000;
    });
}

void BM_BallChainTick(benchmark::State &state) {
    const int balls = static_cast<int>(state.range(0));
    StandaloneContent content;
    prepare(content);
    VySceneZuma scene(content);
    ZSceneElement &a = addElement(scene, "p_00", 0, 200, 1, 1, false);
    ZSceneElement &b = addElement(scene, "p_01", 3000, 400, 1, 1, false);
    ZSceneElement &c = addElement(scene, "p_02", 6000, 200, 1, 1, false);
    setElementArray(scene, "#zuma_main_points", {&a, &b, &c});
    setElementArray(scene, "$ball",
                    {&addElement(scene, "ball_00", -50, -50, 20, 20), &addElement(scene, "ball_01", -50, -50, 20, 20),
                     &addElement(scene, "ball_02", -50, -50, 20, 20)});
    addElement(scene, "gun", 3000, 1500, 40, 40);
    addElement(scene, "place_00", 3000, 1500, 20, 20);
    addElement(scene, "place_01", 3040, 1500, 20, 20);
    addElement(scene, "render", 4000, 1000, 8000, 2000);
    // The reset and the three ticks come first, so that nothing the scene does in them can
    // overwrite the variables, emitIndex and chain set below.
    scene.reset();
    for (int i = 0; i < 3; i++) scene.update();
    scene.variable("#zuma_enable")->setNumber(1);
    scene.variable("#zuma_normal_speed")->setNumber(0);
    scene.variable("#zuma_normal_speed_after")->setNumber(0);
    scene.emitIndex = 2 * VySceneZuma::kEmitIndex;
    for (int i = 0; i < balls; i++) {
        // The balls take the kinds in turn, so ballKinds needs at least three entries.
        auto ball = std::make_unique<VyZumaBall>(scene, scene.ballKinds[static_cast<size_t>(i % 3)]);
        ball->type = VyZumaBall::kNormal;
        ball->kindIndex = i % 3;
        // Balls sit 20 indices apart from emitIndex on: the last of 50 lies 49 * 20 = 980 past it,
        // the last of 200 lies 3980 past it. Placing comes before push_back, which leaves this
        // pointer null.
        scene.placeBall(*ball, scene.emitIndex + i * 20);
        scene.chain.push_back(std::move(ball));
    }
    scene.bullet = std::make_unique<VyZumaBall>(scene, scene.ballKinds[0]);
    scene.bullet->figure->setX(3000);
    scene.bullet->figure->setY(1200);
    scene.bulletVelocityX = scene.bulletVelocityY = 0.0f;
    for (auto _ : state) scene.update();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * balls);
}
BENCHMARK(BM_BallChainTick)->Arg(50)->Arg(200);

void BM_BubbleFieldTick(benchmark::State &state) {
    const int rows = static_cast<int>(state.range(0));
    StandaloneContent content;
    prepare(content);
    VySceneBubbleShooter scene(content);
    {
        VyScene::Identity named = scene.identity();
        named.localName = named.fullName = ZStringTable::instance().intern("bubbleshooter");
        scene.setIdentity(named);
    }
    // A table of 10 columns and 30 rows of bubbles 40 wide; the gun below the lowest row.
    ZSceneElement &table = addElement(scene, "table", 220, 560, 400, 30 * 34.65f + 40, false);
    scene.variable("#_table")->setObject(&table, ZValueType::Element);
    setElementArray(scene, "$bubble",
                    {&addElement(scene, "bubble_00", -50, -50, 40, 40),
                     &addElement(scene, "bubble_01", -50, -50, 40, 40),
                     &addElement(scene, "bubble_02", -50, -50, 40, 40)});
    addElement(scene, "gun", 220, 1080, 40, 40);
    addElement(scene, "place_00", 220, 1080, 40, 40);
    addElement(scene, "place_01", 260, 1080, 40, 40);
    addElement(scene, "render", 400, 600, 800, 1200);
    // The grid and the templates are used only after these untimed ticks.
    for (int i = 0; i < 4; i++) scene.update();
    // Fills the free cells of the first rows, with the kind shifting by one per row: row 0 starts
    // 0, 1, 2 and row 1 starts 1, 2, 0. Cells that are outside or already hold a bubble are left
    // alone.
    for (const auto &cell : scene.grid.cells())
        if (cell->row < rows && !cell->outside && !cell->bubble) scene.putBubble(*cell, (cell->row + cell->column) % 3);
    scene.bullet = std::make_unique<VyBubble>(scene, scene.templates[0], 0);
    scene.bullet->moveTo(220, 1000);
    scene.velocityX = scene.velocityY = 0.0f;
    for (auto _ : state) {
        // The mark is taken afresh from the update counter ahead of each tick, not once before the
        // loop.
        scene.bullet->mark = scene.lifecycle().updateCounter();
        scene.update();
    }
    // Counts the bubbles really in the field, since cells marked outside make it differ from rows
    // * 10.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(scene.field.size()));
}
BENCHMARK(BM_BubbleFieldTick)->Arg(10)->Arg(20);

}  // namespace
