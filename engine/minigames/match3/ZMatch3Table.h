#pragma once
// One playing board of a table-driven match-3 scene: a grid of cells built from a level record,
// the figures living in it, gravity toward any of four sides with refills from the spawners, the
// player's moves, matches, hints and shuffles. The board belongs to one scene element ("match3" or
// "match3_..."): it takes that element's position, size, scale and turn every tick and draws
// itself over the element's picture (its background). It is also a script function object, so scripts read and write
// its properties and hand it to the match-3 built-ins; what it does is offered to the script
// through ten events, most of which can veto.
//
// Ownership: the scene owns its boards. A board owns its cells, its figure pool (figures are
// never freed singly: released ones wait on the free list), the prototypes and special figures
// (pool members), its detached-figure list and its drawer, which hangs in the element's extension
// slot while the board lives; it observes its element, its scene and the scene's template slots.
// Main thread only.

#include "engine/minigames/match3/ZMatch3Element.h"
#include "engine/minigames/match3/ZMatch3Field.h"
#include "engine/minigames/match3/ZMatch3Figure.h"
#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include "engine/core/base/ZValue.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class VyElementDrawer;
class VyScene;
class VySceneScript;
class ZSceneElement;

namespace NSMatch3 {

class ZTable;

using ZTemplates = std::array<ZSceneElement *, ZInfoTable::kKinds>;

// The ten script events of a board: the functions found (or made) by name in the scene's script,
// and "#e_m3_return", their answer (1 unless the script says otherwise).
struct ZEvents {
    explicit ZEvents(VySceneScript &script);

    VyScriptFunction *onSelect, *onDiselect, *onDrag, *onDrop, *onDropToBorder, *onSpawn, *onMix, *onMatch,
        *onIdleReset, *onArrowNeeded;
    ZValue *answer;
};

class ZTable : public ZElement, public VyScriptFunction {
public:
    // A candidate move of the hint: swapping cell with its neighbour in direction makes a match.
    struct Move {
        ZField *cell = nullptr;
        ZField *neighbour = nullptr;
        int size = 0;
        int direction = 0;
    };
    static constexpr int kMaxMoves = 20;
    static constexpr int kDetachedLife = 1000;

    // The board of an element of the scene; templates are the scene's kind template slots.
    ZTable(VyScene &scene, ZSceneElement &element, const ZTemplates &templates);
    ~ZTable() override;

    // The board of a script value (a function value whose object is a board), or null.
    static ZTable *of(const ZValue *value);

    // Empties the board: cells, figures, prototypes and special figures go.
    void clear();
    // Builds the board from a level record (drop side, cells, prototypes, special figures).
    void build(const ZInfoTable &level);
    void init() override;
    void start() override;
    // One tick (ZMatch3Table.cpp for the order).
    void update() override;
    // Draws every figure in draw order with the alpha.
    void draw(float drawAlpha);

    // ---- cells and directions ----
    ZField *cellAt(int column, int row) const;
    // The cell lateral and along steps from cell under the current drop side (along +1 is one
    // cell in the drop direction); null off the board or for a side outside 0..3.
    ZField *neighbour(const ZField *cell, int lateral, int along) const;
    ZField *lowCorner() const;
    ZField *highCorner() const;
    // No existing cell follows the cell in the drop direction before the board's edge.
    bool atBorder(const ZField *cell) const;

    // ---- figures ----
    ZFigure *takeFigure();
    ZFigure *makeFigure(int kind);
    ZFigure *placeFigure(ZField &cell, int kind);
    void releaseFigure(ZFigure *figure);
    // Frees the figure: released and pushed on the free list (not in the draw list any more).
    void pushFree(ZFigure *figure);
    void removeFromDrawList(ZFigure *figure);
    // Puts a figure last in the draw list (drawn over the others until the next sort).
    void raiseInDrawList(ZFigure *figure);

    // ---- gravity (ZMatch3Gravity.cpp) ----
    bool isSource(const ZField *cell) const;
    bool isFree(const ZField *cell) const;
    // Whether a figure may still come to the cell; memoised for one gravity pass.
    bool willBeFilled(const ZField *cell);
    void gravity();

    // ---- moves, matches and hints (ZMatch3Moves.cpp) ----
    int toMoveDirection(int screenDirection) const;
    ZField *moveNeighbour(const ZField *cell, int moveDirection) const;
    // The hover, the press and the drag of the tick's input (the scene's host's): a press on a
    // cell selects it or swaps it with the selected neighbour, a drag from it past the required
    // distance swaps it along the longer axis.
    void mouseInput();
    void click(ZField *cell);
    void dragMove(ZField *cell, int moveDirection);
    void trySwap(ZField &cell, ZField &target);
    bool checkSwap(ZField &cell, ZField &partner);
    bool matchSearch(ZField &cell, std::vector<ZField *> &out, ZField *partner, bool settle);
    void findMoves();
    void hintStep();
    void shuffle();
    void pulse(int column, int row, float strength, float radius);
    // The light wave from the diagonal-sweep corner.
    void fireLightSurf(float length);
    // The selection dropped, reported to the script when a figure was selected.
    void dropSelection();
    // Empties the board's figures under a new drop side; it refills from the spawners.
    void changeDropSide(float side);

    // ---- events (ZMatch3Script.cpp) ----
    bool fireFigure(VyScriptFunction *function, ZFigure *figure);
    bool fireSpawn(ZFigure *figure, ZValue &out);
    bool fireDrag(ZFigure *figure, int direction);
    bool fireMix(ZFigure *figure, ZFigure *target);
    bool fireMatch(const std::vector<ZField *> &first, const std::vector<ZField *> &second, bool afterSwap);
    void fireBoard(VyScriptFunction *function);

    // ---- script (ZMatch3Script.cpp) ----
    ZValue *getMember(const char *memberName) override;
    // An array of the elements of every resting figure of a kind, into out (an array this board
    // handed out before is refilled; arrays handed out are never freed before the script runtime).
    void getFigures(ZValue &out, int kind);
    int countByKind(int kind) const;
    // Takes the figure out of its cell for a script; it is drawn and updated for kDetachedLife
    // ticks, then released.
    void detachFigure(ZFigure &figure, float seconds);

    // ---- read by the figures, cells and effects ----
    float dropSpeed() const { return dropSpeedValue.isNumber() ? dropSpeedValue.number : 0.0f; }
    void resetIdle() { idleCount = 0; }

    VyScene &scene;
    ZSceneElement &element;
    const ZTemplates &templates;
    int tickCount = 0;
    ZField *selectedCell = nullptr;
    ZFigure *selectedFigure = nullptr;
    std::vector<ZField *> clearList;
    int columns = 0, rows = 0;
    ZValue columnsCount, rowsCount;
    ZValue dropSideValue;
    int dropSide = 2;
    std::unique_ptr<ZField[]> cells;
    std::vector<ZFigure *> prototypes;
    std::vector<ZFigure *> drawList;
    ZFigure *freeFigures = nullptr;
    ZValue dropSpeedValue;
    std::unique_ptr<ZEvents> events;
    std::vector<ZField *> landedList;
    ZValue disableInput;
    ZFigure *selectedFigureView = nullptr, *hintFigure = nullptr, *patternFigure = nullptr;
    int idleCount = 0;
    ZValue hintTime, hintDuration, hintDownArrowTime, requiredDistance;
    bool started = false;
    std::vector<Move> moves;  // the last search's candidates

    // The mouse record: where the press on the pressed cell was, in the board's own coordinates,
    // and whether the board saw the button held at its last input step (its own record: a button
    // still held when the board takes input again counts as a new press).
    float pressX = 0.0f, pressY = 0.0f;
    bool wasDown = false;
    ZField *pressedCell = nullptr;
    ZField *hoverCell = nullptr;
    float hoverFade = 1.0f;

private:
    struct Detached {
        ZFigure *figure;
        int tick;
    };

    int cellCount() const { return columns * rows; }
    void takeTransformFromElement();
    void showSelection();
    void handleLanded();
    void updateDetached();
    void sortDrawList();
    float valueOr(const ZValue &value, float fallback) const { return value.isNumber() ? value.number : fallback; }

    // An array handed to scripts and the value cells it was last filled with. Both come from the
    // script runtime's and the scene's pools, which keep them while a script may hold them.
    struct HandedOut {
        ZScriptArray *array = nullptr;
        std::vector<ZValue *> cells;
    };
    // Refills the array with the elements at(0..count-1) (null ones skipped); null when memory
    // runs out.
    ZScriptArray *fillArray(HandedOut &handed, size_t count, const std::function<ZSceneElement *(size_t)> &at);

    std::vector<std::unique_ptr<ZFigure>> m_pool;
    std::vector<Detached> m_detached;
    std::deque<HandedOut> m_handedOut;          // get_figures (kept in place as it grows)
    HandedOut m_eventArrays[2];                 // the two lists of e_m3_on_match
    std::unique_ptr<VyElementDrawer> m_drawer;  // the board over the element's picture
    void newFillGeneration();

    // willBeFilled's answers: the generation they were found in (shifted left) and the answer in
    // bit 0; only answers of the current generation count.
    std::vector<uint32_t> m_fillMemo;
    uint32_t m_fillGeneration = 1;
};

}  // namespace NSMatch3
