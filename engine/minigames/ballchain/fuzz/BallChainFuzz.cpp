// libFuzzer target for the ball-chain scene: the input gives the path's points (anywhere, now and
// then far away or not a number), the sizes of the balls, the "#zuma_..." settings and then the
// player's ticks (pointer, clicks, swaps); the scene sets up and plays for as long as the input
// lasts, with events that reset it now and then.

#include "engine/minigames/ballchain/VySceneZuma.h"
#include "engine/minigames/shooter/fuzz/ShooterFuzz.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *const kSettings[] = {"#zuma_enable",         "#zuma_special_chance",     "#zuma_bomb_radius",
                                 "#zuma_slow_duration",  "#zuma_bomb_chanse",        "#zuma_slow_chanse",
                                 "#zuma_start_speed",    "#zuma_normal_speed_after", "#zuma_normal_speed",
                                 "#zuma_backward_speed", "#zuma_bullet_speed",       "#zuma_balls_rotate"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzzing::Input input(data, size);
    static shooterfuzz::Content content;
    auto scene = shooterfuzz::newScene<VySceneZuma>(content, input, "zuma");

    std::vector<ZSceneElement *> points;
    for (int i = 0, count = input.byte() % 12; i < count; i++) {
        const std::string name = "p_" + std::to_string(i);
        const float x = input.number() * 4.0f, y = input.number() * 3.0f;
        points.push_back(&addTestElement(*scene, name.c_str(), x, y, 10, 10));
    }
    ZScriptArray *path = scene->script().newArray();
    for (ZSceneElement *point : points) {
        ZValue *cell = scene->pools().value().allocate();
        cell->setObject(point, ZValueType::Element);
        path->append(cell);
    }
    scene->variable("#zuma_main_points")->setObject(path, ZValueType::Array);
    ZSceneElement *kinds[3];
    for (int i = 0; i < 3; i++)
        kinds[i] = &shooterfuzz::element(*scene, input, ("ball_0" + std::to_string(i)).c_str(), -100, -100, "ball.png");
    // The kinds alone, or [normal kinds, special kinds].
    if (input.byte() & 1) {
        setElementArray(*scene, "#normal", {kinds[0], kinds[1]});
        setElementArray(*scene, "#special", {kinds[2]});
        ZScriptArray *both = scene->script().newArray();
        both->append(scene->variable("#normal"));
        both->append(scene->variable("#special"));
        scene->variable("$ball")->setObject(both, ZValueType::Array);
    } else {
        setElementArray(*scene, "$ball", {kinds[0], kinds[1], kinds[2]});
    }
    addTestElement(*scene, "gun", 400, 550, 40, 40, 10, "gun.png");
    addTestElement(*scene, "place_00", 400, 550, 20, 20, 10, "ball.png");
    addTestElement(*scene, "place_01", 450, 580, 20, 20, 10, "ball.png");
    addTestElement(*scene, "render", 400, 300, 800, 600, 10, "render.png");
    shooterfuzz::element(*scene, input, "bomb", -100, -100, "bomb.png");
    shooterfuzz::element(*scene, input, "slow", -100, -100, "slow.png");
    shooterfuzz::compileEvents(*scene,
                               {"onGunFired", "onHit", "onBallReachedEnd", "have_special", "first_ball_position"},
                               "fun onDestroyed %a %b %c %d {\n add #destroyed 1\n if #destroyed == 7 {\n"
                               "  call zuma_reset\n }\n}\n");
    scene->reset();
    for (int n = input.byte() % 16; n > 0; n--)
        scene->variable(kSettings[input.byte() % std::size(kSettings)])->setNumber(input.number());
    scene->variable("#zuma_enable")->setNumber(1);
    for (int tick = 0; tick < 1500 && (input.more() || tick < 100); tick++) {
        shooterfuzz::tick(content, *scene, input);
        // The points may move while the scene waits for a path it can use.
        if (!scene->isSetUp && !points.empty() && (tick & 7) == 7)
            points[input.byte() % points.size()]->cells().moveXTo(input.number() * 4.0f);
    }
    return 0;
}
