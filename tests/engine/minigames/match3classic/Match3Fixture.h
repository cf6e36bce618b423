#pragma once
// A classic match-3 scene made by the test: a table element, figure template elements, and a board
// described through the scene's script ("#mg_match3Properties") from rows of letters. The pointer
// the scene reads is the test content's input of the tick.

#include "tests/engine/content/SceneTestSupport.h"

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyInputProducer.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/minigames/match3classic/VyScenesMatch3.h"
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Collects what the scripts report; its screen is 640 x 480.
class Match3Content : public TestContent {
public:
    Match3Content() {
        changeLayout(*this, [](VyScreenLayout &layout) {
            layout.visibleWidth = 640;
            layout.visibleHeight = 480;
        });
    }
    void reportEngineError(const char *text) override { errors.emplace_back(text ? text : ""); }
    std::vector<std::string> errors;
};

// One figure kind of the test board.
struct FigureKind {
    unsigned colour = 0;
    unsigned type = 0;
    int dropChance = 1;
};

class Match3Test : public ::testing::Test {
protected:
    using Scene = VyScenesMatch3;
    using Figure = VyScenesMatch3::Figure;
    using Cell = VyScenesMatch3::Cell;

    // The board's cell size and the table's centre (a golden frame uses a smaller board).
    float kCell = 40.0f;
    float kTableX = 320.0f, kTableY = 240.0f;

    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        buildTrigTables();
        KRandom::seed(11);
        input.clear();
        pointerX = pointerY = 0.0f;
        content.setTickInput(VyInputSnapshot{});
        scene = &content.addScene<VyScenesMatch3>("", "match3_test", sceneEngine());
    }

    // The engine the scene draws with: none (pictures have no texture).
    virtual VyEngine *sceneEngine() { return nullptr; }
    // The picture an element of that name shows.
    virtual VyRenderable *pictureFor(const std::string &name) { return scene->pools().image().allocate(); }

    // An element of the scene with a picture of size x size, bound to its "$" variable.
    ZSceneElement &element(const std::string &name, float x, float y, float width, float height) {
        ZSceneElement &made =
            addTestElement(*scene, ZStringTable::instance().intern(name.c_str()), x, y, width, height);
        made.setRenderable(pictureFor(name));
        if (VyScriptVariable *bound = scene->script().variable(("$" + name).c_str()))
            bound->value->setObject(&made, ZValueType::Element);
        return made;
    }

    // The script lines that describe a board: rows of letters, 'A' the first kind, '.' an empty
    // cell, '#' a wall, '*' an empty source; a lowercase letter is that kind on a source cell.
    // extra goes before "created".
    std::string boardScript(const std::vector<std::string> &rows, const std::vector<FigureKind> &kinds,
                            const std::string &extra = "set &m3.hintTime 0\n") {
        const int columns = int(rows[0].size()), rowCount = int(rows.size());
        if (!scene->findElement("table"))
            element("table", kTableX, kTableY, kCell * float(columns), kCell * float(rowCount));
        std::string text;
        for (size_t i = 0; i < kinds.size(); i++) {
            const std::string n = std::to_string(i);
            if (!scene->findElement(("fig" + n).c_str())) element("fig" + n, 600, 20, kCell, kCell);
            text += "set &fig" + n + ".background $fig" + n + "\n";
            text += "set &fig" + n + ".foreground ?\n";
            text += "set &fig" + n + ".color " + std::to_string(kinds[i].colour) + "\n";
            text += "set &fig" + n + ".type " + std::to_string(kinds[i].type) + "\n";
            text += "set &fig" + n + ".drop_chance " + std::to_string(kinds[i].dropChance) + "\n";
            text += "set #figs[" + n + "] &fig" + n + "\n";
        }
        for (int r = 0; r < rowCount; r++)
            for (int c = 0; c < columns; c++) {
                const char letter = rows[size_t(r)][size_t(c)];
                const std::string k = "&k" + std::to_string(r * columns + c) + "x";
                int figure = -1, type = 0;
                if (letter >= 'A' && letter <= 'Z') figure = letter - 'A';
                if (letter >= 'a' && letter <= 'z') figure = letter - 'a', type = Scene::kCellSource;
                if (letter == '#') type = Scene::kCellWall;
                if (letter == '*') type = Scene::kCellSource;
                text += "set " + k + ".figure " + std::to_string(figure) + "\n";
                text += "set " + k + ".bottom 0\nset " + k + ".top 0\n";
                text += "set " + k + ".type " + std::to_string(type) + "\n";
                text += "set #flds[" + std::to_string(r * columns + c) + "] " + k + "\n";
            }
        text += "set &m3.table $table\n";
        text += "set &m3.cols " + std::to_string(columns) + "\nset &m3.rows " + std::to_string(rowCount) + "\n";
        text += "set &m3.figures #figs\nset &m3.fields #flds\n";
        text += extra;
        text += "set &m3.created 1\nset #mg_match3Properties &m3\n";
        return text;
    }

    // Compiles the scene's own script (event handlers), initialises and links the scene.
    void start(const std::string &script = "") {
        scene->script().compileText(script.c_str(), scene->script().topBlock, "test", false);
        scene->init();
        scene->script().link();
    }

    // Runs script lines once.
    void run(const std::string &text) { runScriptBlock(*scene, text); }

    // A started scene whose board is built (one update).
    void makeBoard(const std::vector<std::string> &rows, const std::vector<FigureKind> &kinds,
                   const std::string &extra = "set &m3.hintTime 0\n", const std::string &script = "") {
        for (size_t i = 0; i < kinds.size(); i++)
            if (!scene->findElement(("fig" + std::to_string(i)).c_str()))
                element("fig" + std::to_string(i), 600, 20, kCell, kCell);
        start(script);
        run(boardScript(rows, kinds, extra));
        scene->update();
    }

    // Five plain colours, each dropped as often.
    static std::vector<FigureKind> plainKinds(int count = 5) {
        std::vector<FigureKind> kinds;
        for (int i = 0; i < count; i++) kinds.push_back({unsigned(i + 1), 0, 1});
        return kinds;
    }

    Cell &cell(int column, int row) { return *scene->board.cell(column, row); }
    Figure *figureAt(int column, int row) {
        Cell &c = cell(column, row);
        return c.occupied ? c.figure : nullptr;
    }
    // The kind letters of the board now ('.' empty, '#' a wall).
    std::vector<std::string> letters() {
        std::vector<std::string> rows;
        for (int r = 0; r < scene->board.rows; r++) {
            std::string line;
            for (int c = 0; c < scene->board.columns; c++) {
                Figure *f = figureAt(c, r);
                line += f ? char('A' + int(f->definitionIndex)) : (cell(c, r).type & Scene::kCellWall) ? '#' : '.';
            }
            rows.push_back(line);
        }
        return rows;
    }

    // One update of the scene, then the next tick's input from the producer (the button as last
    // read: a press is seen by one tick only).
    void tick() {
        scene->update();
        content.setTickInput(input.takeTickAt(pointerX, pointerY));
    }
    void ticks(int n) {
        for (int i = 0; i < n; i++) tick();
    }
    // Updates until nothing moves or changes any more (at most maxTicks).
    void settle(int maxTicks = 2000) {
        for (int i = 0; i < maxTicks; i++) {
            tick();
            scene->stepBoardEffects();
            bool busy = !scene->boardEffects.empty();
            for (Figure &f : scene->board.pool)
                if (!f.free && f.cell && (f.hasEffects() || f.moving)) busy = true;
            for (Cell &c : scene->board.cells)
                if (!c.occupied && (c.type & Scene::kCellSource)) busy = true;
            if (!busy) return;
        }
    }

    // The pointer the next ticks read (game coordinates) and a reading of the primary button.
    void pointer(float x, float y, bool down) {
        pointerX = x;
        pointerY = y;
        const bool keys[VyInputSnapshot::kKeyCount] = {};
        const bool buttons[VyInputSnapshot::kButtonCount] = {down, false};
        input.record(keys, buttons, 0);
        content.setTickInput(input.takeTickAt(x, y));
    }
    // The pointer over a cell's centre, button as given.
    void pointAt(int column, int row, bool down) {
        const Cell &c = cell(column, row);
        pointer(c.centreX, c.centreY, down);
    }
    void click(int column, int row) {
        pointAt(column, row, true);
        tick();
        pointAt(column, row, false);
        tick();
    }

    float number(const char *name) { return scene->variable(name)->numberOr0(); }

    Match3Content content;
    VyInputProducer input;  // makes the ticks' input, as the engine's does
    float pointerX = 0.0f, pointerY = 0.0f;
    VyScenesMatch3 *scene = nullptr;
};
