// libFuzzer target for the bubble shooter's settings and play: the input gives the table's size
// and place, the bubbles' sizes and flags, the settings ("#_..." and "#e_..."), a preset layout
// line of the scene's script, and then the player's ticks (pointer, clicks, swaps); the scene sets
// up and plays for as long as the input lasts, with events that ask for new rows and resets.

#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"
#include "engine/minigames/shooter/fuzz/ShooterFuzz.h"

#include <iterator>
#include <memory>
#include <string>

namespace {

const char *const kSettings[] = {"#_bullet_speed",
                                 "#_drop_speed",
                                 "#_sticky_ceiling",
                                 "#_new_bubbles_after",
                                 "#e_start_with_random_rows",
                                 "#e_special_chance",
                                 "#e_special_row",
                                 "#e_special",
                                 "#_combination",
                                 "#_minimum_rows",
                                 "#bubbleshooter_enable",
                                 "#bubbleshooter_gun_enable"};
const char *const kFlags[] = {"cannonball", "bomb", "god", "square", "gunshot_disable", "chance"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    fuzzing::Input input(data, size);
    static shooterfuzz::Content content;
    auto scene = shooterfuzz::newScene<VySceneBubbleShooter>(content, input, "bubbleshooter");
    ZStringTable &strings = ZStringTable::instance();
    {
        VyScene::Identity named = scene->identity();
        named.folder = strings.intern("data/bubble");
        scene->setIdentity(named);
    }

    // The scene's script file holds the preset layouts: one line the input writes.
    std::string line = ";###";
    for (int n = input.byte() % 24; n > 0; n--) {
        const uint8_t c = input.byte();
        line += c < 200 ? std::to_string(c % 40) + "|" : std::string(1, char(c - 150));
    }
    writeGameFile("data/bubble/bubbleshooter.script", line + "\n");

    const float width = input.number() * 4.0f + 400.0f, height = input.number() * 4.0f + 600.0f;
    ZSceneElement &table = addTestElement(*scene, "table", 220, 320, width, height);
    scene->variable("#_table")->setObject(&table, ZValueType::Element);
    ZSceneElement *kinds[4];
    for (int i = 0; i < 4; i++) {
        kinds[i] =
            &shooterfuzz::element(*scene, input, ("bubble_0" + std::to_string(i)).c_str(), -100, -100, "bubble.png");
        for (int n = input.byte() % 3; n > 0; n--)
            kinds[i]
                ->findCustomProperty(strings.intern(kFlags[input.byte() % std::size(kFlags)]), true)
                ->value.setNumber(input.number());
    }
    setElementArray(*scene, "$bubble", {kinds[0], kinds[1], kinds[2], kinds[3]});
    addTestElement(*scene, "gun", 220, 560, 40, 40, 10, "gun.png");
    addTestElement(*scene, "place_00", 220, 560, 40, 40, 10, "bubble.png");
    addTestElement(*scene, "place_01", 280, 580, 40, 40, 10, "bubble.png");
    addTestElement(*scene, "render", 400, 300, 800, 600, 10, "render.png");
    shooterfuzz::compileEvents(*scene,
                               {"onGunFired", "onBulletHit", "onBulletWallHit", "onBubbleDrop", "onBubbleDroped",
                                "onStartReset", "onReset", "onGunAddFigure"},
                               "fun onDestroyed %a %b %c %d {\n add #destroyed 1\n if #destroyed == 9 {\n"
                               "  call bubbleshooter_reset\n }\n}\nfun onNewRow {\n add #rows 1\n if #rows == 3 {\n"
                               "  call e_new_row\n }\n}\n");
    scene->variable("#_combination")->setNumber(float(input.byte() % 3) - 1.0f);
    scene->reset();
    for (int n = input.byte() % 16; n > 0; n--)
        scene->variable(kSettings[input.byte() % std::size(kSettings)])->setNumber(input.number());
    for (int tick = 0; tick < 1500 && (input.more() || tick < 100); tick++) shooterfuzz::tick(content, *scene, input);
    return 0;
}
