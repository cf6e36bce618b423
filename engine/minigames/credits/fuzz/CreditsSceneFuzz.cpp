// libFuzzer target for the credits scene's lines: the input gives the script numbers the scene
// reads ("#e_split_num", the speed, the offsets and limits, pausing) and the templates' sizes,
// then the rest is the credits spreadsheet; the lines are made and the roll plays.

#include "engine/core/base/ZStringTable.h"
#include "engine/minigames/credits/ZSceneCredits.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestScenes.h"

#include <iterator>
#include <memory>
#include <string>

namespace {

// The position of a name is its bit in the mask byte read below: bit 0 sets "#e_split_num", bit 5
// "#e_bottom_limit". A mask of 0x03 gives numbers to the split and the speed alone.
const char *const kNumbers[] = {"#e_split_num",         "#e_speed",     "#e_vertical_offset",
                                "#e_horizontal_offset", "#e_top_limit", "#e_bottom_limit"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The static's initialiser runs once per process, so the identifiers are registered before the
    // first scene and not again on later inputs.
    static const bool prepared = (ZStringTable::instance().registerPredefinedIdentifiers(), true);
    (void)prepared;
    if (size > (1u << 16)) return 0;
    fuzzing::Input input(data, size);
    static StandaloneContent content;
    auto scene = std::make_unique<ZSceneCredits>(content);
    {
        VyScene::Identity named = scene->identity();
        named.localName = named.fullName = ZStringTable::instance().intern("credits");
        scene->setIdentity(named);
    }
    // Input is consumed in a fixed order: six numbers, the mask, one number per set bit among the
    // lowest six, the tick count, then the sheet.
    float place[6];
    for (float &number : place) number = input.number();
    addTestElement(*scene, "e_credits_target", place[0] * 4.0f, place[1] * 3.0f, 0, 0, 7);
    addTestElement(*scene, "e_credits_title", 0, 0, place[2] * 4.0f, place[3]);
    addTestElement(*scene, "e_credits_text", 0, 0, place[4] * 4.0f, place[5]);
    const std::string script = "fun e_on_text_enter %line %text {\n add #entered 1\n}\n"
                               "fun e_on_text_leave %line %text {\n add #left 1\n}\n"
                               "fun e_on_end_credits {\n add #ended 1\n}\n";
    // Compiled before init(), which looks up the script functions.
    scene->script().compileText(script.c_str(), scene->script().topBlock, "fuzz", false);
    scene->init();
    scene->script().link();
    scene->script().runInit();
    const uint8_t set = input.byte();
    for (int i = 0; i < int(std::size(kNumbers)); i++)
        if (set & (1 << i)) scene->variable(kNumbers[i])->setNumber(input.number());
    const uint8_t ticks = input.byte();
    const std::string sheet = input.rest();
    scene->readCredits(sheet.data(), sheet.size(), "fuzz/credits.xml");
    scene->onContentLoaded();
    scene->enter();
    // With a tick byte of 3 the scene updates 12 times, and "#e_paused" is written before the
    // update at tick 6; mask bit 7 decides whether it becomes 1 or 0.
    for (int tick = 0; tick < 4 * ticks; tick++) {
        if (tick == 2 * ticks) scene->variable("#e_paused")->setNumber(set & 0x80 ? 1.0f : 0.0f);
        scene->update();
    }
    return 0;
}
