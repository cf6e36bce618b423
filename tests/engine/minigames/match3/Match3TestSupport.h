#pragma once
// A table-driven match-3 scene made by a test: a board element of 3 x 3 (or more) cells of 30
// pixels, figure templates for kinds 0-5, the level written to the scene's folder, and the
// scene's script compiled from a text. Boards tick directly, without a content around them.

#include "engine/minigames/match3/ZMatch3.h"

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KRandom.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/support/TestMatch3Level.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class Match3Test : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
    }

    static constexpr float kCell = 30.0f;

    // Builds the scene: the level file (none: the built-in level), the script, the elements, then
    // init and the content-loaded step. The board's drop speed is set unless keepSpeed.
    NSMatch3::ZTable &makeScene(const std::vector<NSMatch3::ZInfoTable> &levels, const std::string &scriptText = "",
                                int kinds = 6, float dropSpeed = 10.0f,
                                const std::function<void()> &beforeInit = nullptr) {
        KRandom::seed(1234);
        const std::string folder = folderOf();
        if (!levels.empty()) writeGameFile(folder + "/m3.m3bin", testm3::levelFile(levels));
        newScene();
        const int columns = levels.empty() ? 9 : levels[0].columns;
        const int rows = levels.empty() ? 9 : levels[0].rows;
        boardElement = add("match3", 200.0f, 150.0f, kCell * float(columns), kCell * float(rows));
        for (int k = 0; k < kinds; k++) {
            ZSceneElement *figure = add(("figure_" + std::to_string(k)).c_str(), -500.0f, -500.0f, 20.0f, 20.0f);
            figure->findCustomProperty("value", true)->value.setNumber(float(k));
            figure->setVisible(false);
            dressTemplate(*figure, k);
        }
        if (beforeInit) beforeInit();
        VySceneScript &script = scene->script();
        script.compileText(scriptText.c_str(), script.topBlock, "test", false);
        script.link();
        script.runInit();
        scene->init();
        NSMatch3::ZTable &board = *scene->boards.front();
        board.dropSpeedValue.setNumber(dropSpeed);
        scene->onContentLoaded();
        return board;
    }

    // The engine the scene draws with (none: the scene is not drawn), and a picture for the
    // template of a kind.
    virtual VyEngine *sceneEngine() { return nullptr; }
    virtual void dressTemplate(ZSceneElement &, int) {}

    // An empty match-3 scene "m3" in the test's folder, added to the content.
    void newScene() { scene = &content.addScene<NSMatch3::ZMatch3>(folderOf(), "m3", sceneEngine()); }

    ZSceneElement *add(const char *name, float x, float y, float w, float h) {
        return &addTestElement(*scene, name, x, y, w, h);
    }

    // The boards' ticks (the scene's own tick is not needed by the boards).
    // A board of three by three for the pointer: its top-left corner is at (200 - 45, 150 - 45)
    // and cell (1, 1) is centred at (200, 150).
    NSMatch3::ZTable &pointerBoard() {
        NSMatch3::ZTable &board = makeScene({levelOf({"342", "203", "010"})});
        boardElement->update(nullptr);
        return board;
    }

    // One tick whose input the producer makes as the content would hand it over: the primary
    // button down or up, the pointer at (x, y).
    void pointerTick(VyInputProducer &input, float x, float y, bool down) {
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool buttons[VyInputSnapshot::kButtonCount] = {down, false};
        input.record(keys, buttons, 0);
        content.setTickInput(input.takeTickAt(x, y));
        tick();
    }

    void tick(int n = 1) {
        for (int i = 0; i < n; i++)
            for (auto &board : scene->boards)
                if (board->element.isVisible()) board->update();
    }

    // Ticks until no cell moves and nothing is busy (bounces may still swing) (at most limit ticks); false if it never rests.
    // A cell whose figure arrived rests for a tick before the next gravity pass moves it on: the
    // board counts as settled after three quiet ticks.
    bool settle(int limit = 2000) {
        int quiet = 0;
        for (int i = 0; i < limit; i++) {
            tick();
            quiet = atRest() ? quiet + 1 : 0;
            if (quiet == 3) return true;
        }
        return false;
    }

    bool atRest() const {
        for (auto &board : scene->boards) {
            if (board->isBusy() || !board->clearList.empty() || !board->landedList.empty()) return false;
            for (int r = 0; r < board->rows; r++)
                for (int c = 0; c < board->columns; c++) {
                    const NSMatch3::ZField *cell = board->cellAt(c, r);
                    if (cell->state != NSMatch3::ZField::kIdle || cell->isBusy()) return false;
                }
        }
        return true;
    }

    // The kinds on the board, one text row per board row: the kind digit, '.' for an empty cell.
    static std::string layout(const NSMatch3::ZTable &board) {
        std::string text;
        for (int r = 0; r < board.rows; r++) {
            if (r) text += '/';
            for (int c = 0; c < board.columns; c++) {
                const NSMatch3::ZField *cell = board.cellAt(c, r);
                text += cell->figure ? char('0' + cell->figure->kindId) : '.';
            }
        }
        return text;
    }

    // A level of the given rows of kind digits ('.' an existing empty cell, '#' no cell).
    static NSMatch3::ZInfoTable levelOf(const std::vector<std::string> &rows) {
        NSMatch3::ZInfoTable t = testm3::plainBoard(int(rows[0].size()), int(rows.size()), 6);
        for (size_t r = 0; r < rows.size(); r++)
            for (size_t c = 0; c < rows[r].size(); c++) {
                NSMatch3::ZInfoTable::Cell &cell = t.cell(int(c), int(r));
                if (rows[r][c] == '#') cell.flags = 0;
                else if (rows[r][c] != '.') cell.initialKind = rows[r][c] - '0';
            }
        return t;
    }

    float number(const char *variable) {
        VyScriptVariable *v = scene->script().variable(variable);
        return v && v->value && v->value->isNumber() ? v->value->number : -999.0f;
    }

    NSMatch3::ZMatch3 *scene = nullptr;
    ZSceneElement *boardElement = nullptr;
};
