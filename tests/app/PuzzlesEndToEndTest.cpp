// The untangle puzzle and the credits roll played through by the built program, each on a tiny
// game made by the test: the puzzle solved by dragging a pin (its strings seen on the screen, the
// crossing ones in their tangled look, gone once solved), the credits rolled to their end in a
// game whose only scene they are.

#include "tests/support/TinyGame.h"

namespace {

using namespace tinygame;

constexpr uint32_t kBack = 0xFF203040u;
constexpr uint32_t kString = 0xFFF0F0F0u;
constexpr uint32_t kTangled = 0xFFF02020u;

// The colour of a screenshot at a point of the 400 x 300 game, or 0 outside it; the window may
// show the game larger.
uint32_t pixelAt(const endtoend::Shot &shot, float gameX, float gameY) {
    const int x = int(gameX * float(shot.image.width) / 400.0f), y = int(gameY * float(shot.image.height) / 300.0f);
    if (x < 0 || y < 0 || x >= shot.image.width || y >= shot.image.height) return 0;
    return shot.image.pixels[size_t(y) * size_t(shot.image.width) + size_t(x)] | 0xFF000000u;
}

bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
    return true;
}

TEST(PuzzlesEndToEnd, UntangleIsSolvedByDraggingAPin) {
    TinyGame game("mg_untangle", "Untangle");
    game.write("back.png", picture(400, 300, kBack));
    game.write("pin.png", picture(16, 16, 0xFFE0C020u, true));
    game.write("string.png", picture(8, 4, kString));
    game.write("tangled.png", picture(8, 4, kTangled));
    game.write("sign.png", picture(8, 8, 0xFFFFFFFFu));
    // Four pins on a rectangle; the strings 1-3 and 2-4 cross, 1-2 runs along the top. The
    // strings lie at depth 3: over the backdrop, under the pins.
    game.write("mg_untangle.scene", element("back", "back.png", 400, 300, 200, 150, 100) +
                                        element("field", "", 400, 300, 200, 150, 50) +
                                        element("untangle_pin_01", "pin.png", 16, 16, 100, 100, 1) +
                                        element("untangle_pin_02", "pin.png", 16, 16, 300, 100, 1) +
                                        element("untangle_pin_03", "pin.png", 16, 16, 300, 250, 1) +
                                        element("untangle_pin_04", "pin.png", 16, 16, 100, 250, 1) +
                                        element("untangle_string", "string.png", 8, 4, -50, -50, 3) +
                                        element("untangle_string_tangled", "tangled.png", 8, 4, -50, -50, 3) +
                                        element("won", "sign.png", 8, 8, 390, 10, 1));
    std::string script = "init {\n"
                         "  new_untangle_string $untangle_pin_01 $untangle_pin_03\n"
                         "  new_untangle_string $untangle_pin_02 $untangle_pin_04\n"
                         "  new_untangle_string $untangle_pin_01 $untangle_pin_02\n"
                         "  set #over 0\n"
                         "  hide $won\n";
    for (const char *pin : {"01", "02", "03", "04"}) script += std::string("  enable @pin_") + pin + "\n";
    script += "}\n";
    for (const char *pin : {"01", "02", "03", "04"})
        script += std::string("action pin_") + pin + " $untangle_pin_" + pin + " {\n  on_move $field 0 0 {\n  }\n}\n";
    script += "fun on_untangle_game_over {\n  add #over 1\n  show $won\n}\n";
    game.write("mg_untangle.script", script);

    // Pin 3 dragged to the left of pin 4: 1-3 runs down the left, 2-4 along the bottom.
    const TinyGame::Run run = game.play(R"(until untangle_pin_03
wait 20
screenshot tangled
drag untangle_pin_03 20 250 10
until won
wait 20
record #over
screenshot solved
quit
)");
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    expectCleanRun(run);
    EXPECT_EQ(run.records, std::vector<std::string>{"#over=1"}) << run.log;

    const endtoend::Shot tangled(std::filesystem::path(run.shots) / "tangled");
    ASSERT_TRUE(tangled.valid());
    EXPECT_TRUE(near(pixelAt(tangled, 200, 100), kString)) << std::hex << pixelAt(tangled, 200, 100);
    // The crossing strings meet in the middle of the rectangle, both tangled.
    EXPECT_TRUE(near(pixelAt(tangled, 200, 175), kTangled)) << std::hex << pixelAt(tangled, 200, 175);
    EXPECT_TRUE(near(pixelAt(tangled, 200, 200), kBack));
    // Once solved the strings go (they are not kept): the top one's place shows the backdrop.
    const endtoend::Shot solved(std::filesystem::path(run.shots) / "solved");
    ASSERT_TRUE(solved.valid());
    EXPECT_TRUE(near(pixelAt(solved, 200, 100), kBack)) << std::hex << pixelAt(solved, 200, 100);
}

// The demo's two fonts (pictures of pages, as the demo's build made them), for the game's texts.
void copyDemoFonts(const TinyGame &game) {
    const std::string texts = std::string(VY_DEMO_GAME_DIR) + "/stage/data/texts/";
    for (const char *file : {"fonts.cfg", "font_1.ktext", "font_1_0.png", "font_2.ktext", "font_2_0.png"})
        game.writeGameFile(std::string("data/texts/") + file, readFile(texts + file));
}

// An element record drawn in a font (its text record after its name).
std::string inFont(const std::string &record, int font) {
    const size_t line = record.find('\n') + 1;
    return record.substr(0, line) + "G " + std::to_string(font) + " 1 255 255 255 0 0 0 0 0 0\n" + record.substr(line);
}

TEST(PuzzlesEndToEnd, CreditsRollToTheirEnd) {
    TinyGame game("credits", "Credits");
    game.writeGameFile("data/game.cfg", "textures.atlas=0\ntextures.atlas_format=png\nstartup=credits\n");
    game.writeGameFile("data/templates.cfg", "credits=ZSceneCredits\n");
    copyDemoFonts(game);
    game.write("sign.png", picture(8, 8, 0xFFFFFFFFu));
    // The roll starts below the screen and climbs 6 pixels a tick.
    game.write("credits.scene", element("e_credits_target", "", 0, 0, 200, 320, 5) +
                                    inFont(element("e_credits_title", "", 300, 30, -1000, -1000, 5), 1) +
                                    inFont(element("e_credits_text", "", 200, 20, -1000, -1000, 5), 2) +
                                    element("done", "sign.png", 8, 8, 390, 10, 1));
    game.write("credits.xml", R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles><Style ss:ID="s21"><Font ss:Bold="1"/></Style></Styles>
 <Worksheet ss:Name="Credits"><Table>
  <Row><Cell ss:StyleID="s21"><Data ss:Type="String">Tiny Game</Data></Cell></Row>
  <Row/>
  <Row><Cell ss:StyleID="s21"><Data ss:Type="String">Made by</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">Ada</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">Brin</Data></Cell></Row>
  <Row><Cell><Data ss:Type="String">Cato</Data></Cell></Row>
 </Table></Worksheet>
</Workbook>
)");
    game.write("credits.script", R"(init {
  set #e_speed 6
  set #ended 0
  set #entered 0
  hide $done
}
fun e_on_text_enter %line %text {
  add #entered 1
}
fun e_on_end_credits {
  add #ended 1
  show $done
}
)");
    const TinyGame::Run run = game.play("until done 1200\nwait 50\nrecord #ended\nrecord #entered\nquit\n");
    if (!headless(run)) GTEST_SKIP() << "no headless OpenGL";
    expectCleanRun(run);
    // Every line (the empty row's too) came into sight once; the end was heard once.
    EXPECT_EQ(run.records, (std::vector<std::string>{"#ended=1", "#entered=6"})) << run.log;
}

}  // namespace
