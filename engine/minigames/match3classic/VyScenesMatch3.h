#pragma once
// The classic match-3 mini-game scene. The whole board is described by the scene's script: the
// scene variable "#mg_match3Properties" holds a script function whose custom properties are the
// settings (the table element, the size, the figure kinds, the first layout, the special effects
// and the tutorial). The scene lays a grid of cells over the table element, keeps every figure in
// a pool made with the board, and draws the figures itself above the scene's elements.
//
// VyScenesMatch3.cpp: construction, the natives and the script events;
// VyScenesMatch3Settings.cpp: reading the settings; VyScenesMatch3Board.cpp: the board model
// (cells, pool, definitions, drop table) and the shape table with its two tests;
// VyScenesMatch3Rules.cpp: destroying, falling, refilling, hints and the reshuffle;
// VyScenesMatch3Play.cpp: the per-tick loop, the input, the swap and the tutorial;
// VyScenesMatch3Draw.cpp: the visuals, the screen rectangles and the drawing;
// VyScenesMatch3Effects.h/.cpp: the timed changes of figures and of the board.
//
// Ownership: the scene owns its board (cells, figure pool, definitions, drop table), every
// effect (through the figures' lists and the board list) and the particle emitters of the
// visuals. Figures, cells and definitions point at the scene's elements, which the scene owns
// through its base. Figures are never freed singly: a pool record is taken and freed in place,
// so a pointer to a figure stays a valid record for the life of the board. Main thread only.

#include "engine/content/scene/VyScene.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

struct VyInputSnapshot;

class VyParticleSystemInstance;
class VyRenderable;
class VyTexture;

class VyScenesMatch3 : public VyScene {
public:
    class Effect;
    class EffectMove;
    class EffectShake;
    class EffectImplode;
    class EffectExpand;
    class EffectRemoveFigure;
    class EffectPingPong;
    class EffectChangeFigure;
    class EffectThunderbolt;
    class EffectBomb;
    class EffectTimer;
    class EffectShakeTable;

    // Effects and callbacks keep their order and are removed while their list is walked.
    template <class T>
    using LinkedList = std::list<T>;

    // Cell type bits.
    static constexpr int kCellSource = 1;  // new figures enter here
    static constexpr int kCellWall = 2;    // nothing stands, falls or passes here
    static constexpr int kCellLocked = 4;  // no swap into it

    // Figure type bits (of definitions and figures).
    static constexpr unsigned kFixed = 1;       // never falls, never selected, never swapped
    static constexpr unsigned kBlastProof = 2;  // thunderbolt and bomb pass it by
    static constexpr unsigned kPassable = 4;    // a falling figure may enter its cell
    static constexpr unsigned kSpecial = 16;    // made by a large shape
    static constexpr unsigned kBomb = 32;
    static constexpr unsigned kThunderbolt = 64;
    static constexpr unsigned kUnselectable = 256;  // shakes when pressed; never hovered, swapped or hinted

    static constexpr int kTopLayer = 3;
    static constexpr float kDefaultMovingSpeed = 20.0f;
    static constexpr float kDefaultHintTime = 200.0f;
    static constexpr float kDefaultPingPong = 15.0f;

    // The table element's frame, taken when the settings are read. All grid geometry is in this
    // unscaled, unrotated frame.
    struct TableFrame {
        ZSceneElement *element = nullptr;
        float baseWidth = 0.0f, baseHeight = 0.0f;
        float left = 0.0f, top = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f, angle = 0.0f;
        float elementX = 0.0f, elementY = 0.0f;
    };

    struct Figure;

    struct Cell {
        bool occupied = false;
        Figure *figure = nullptr;  // the figure standing here (may outlive occupied: freed by the update)
        int column = 0, row = 0;
        float left = 0.0f, top = 0.0f;
        float centreX = 0.0f, centreY = 0.0f;
        int type = 0;  // kCell* bits
        bool inputEnabled = true;
    };

    struct FigureDefinition {
        ZSceneElement *background = nullptr;  // elements with a renderable, else null
        ZSceneElement *foreground = nullptr;
        unsigned colour = 0;
        unsigned type = 0;
        int8_t dropChance = 0;
    };

    // One image or particle source drawn over a figure.
    struct Visual {
        bool animated = false;   // foreground visuals: the sprite sheet runs with the clock
        double lastTime = -1.0;  // content clock in milliseconds; below 0 before the first frame
        int frame = 0;
        ZSceneElement *element = nullptr;
        VyRenderable *renderable = nullptr;
        std::unique_ptr<VyParticleSystemInstance> emitter;
        bool visible = false;
        float texture[4] = {};  // the texture's sub-rectangle: left, top, right, bottom
        int counter = 0;
        int duration = 0;  // 0: unlimited
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        bool emitting = false;

        Visual();
        ~Visual();
        void clear();
    };

    enum VisualSlot { kBackground = 0, kForeground = 1, kOverlay = 2 };

    struct Figure {
        bool free = true;
        bool moving = false;
        bool landed = false;
        bool destroying = false;
        Cell *cell = nullptr;
        float x = 0.0f, y = 0.0f;  // centre in the table frame
        float width = 0.0f, height = 0.0f;
        float scaleX = 1.0f, scaleY = 1.0f;
        float rotation = 0.0f;
        int layer = 0;
        unsigned colour = 0, type = 0;
        std::array<Visual, 3> visuals;
        LinkedList<std::unique_ptr<Effect>> effects;
        // Recomputed before each use (screenRect).
        float drawnWidth = 0.0f, drawnHeight = 0.0f;
        float screenX = 0.0f, screenY = 0.0f;
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
        float definitionIndex = 0.0f;
        // Grows each time the record is freed, so that a walk over its effects notices.
        uint32_t generation = 0;

        Figure();
        ~Figure();
        bool hasEffects() const { return !effects.empty(); }
    };

    // The board: the cells, the figure pool, the definitions and the drop table, with the rules
    // that only read them (the two shape tests and the "something comes down" test).
    struct Board {
        int columns = 0, rows = 0;  // no cells until the settings are read
        float cellWidth = 0.0f, cellHeight = 0.0f;
        float cellDiagonal = 0.0f, diagonalRatio = 0.0f;
        std::vector<Cell> cells;
        std::vector<FigureDefinition> definitions;
        std::vector<Figure> pool;
        std::vector<int> dropTable;

        bool onBoard(int column, int row) const { return column >= 0 && row >= 0 && column < columns && row < rows; }
        Cell *cell(int column, int row) {
            return onBoard(column, row) ? &cells[size_t(row * columns + column)] : nullptr;
        }
        const FigureDefinition *definition(int index) const {
            return index >= 0 && index < int(definitions.size()) ? &definitions[size_t(index)] : nullptr;
        }
        // Cells of columns x rows over the frame; the pool of columns x rows + 4 free figures.
        void build(const TableFrame &frame, int columnCount, int rowCount);
        // The drop table: each definition index as often as its (non-negative) drop chance.
        void buildDropTable();
        // The first definition of that colour and type, or -1.
        int findDefinition(unsigned colour, unsigned type) const;

        // The strict test: the index of the first shape that figure makes standing at (column,
        // row), or -1. A step fails off the board, on an empty cell, on the figure itself, on a
        // figure of another colour or on a moving one.
        int strictShape(const Figure &figure, int column, int row) const;
        // The removal test around a figure in its cell: every step on the board and on a figure
        // of its colour, moving or not. The shape's index, or -1.
        int removalShape(const Figure &figure) const;
        // Whether something will come down into a cell: it is a source, or going up its column
        // the first source or figure comes before any wall or fixed figure.
        bool willReceive(int column, int row) const;

    private:
        template <class Holds>
        int firstShape(int column, int row, Holds holds) const;
    };

    // A figure event of the scene's script.
    enum class Event { Droped, Click, Selected, StartDestroying, Destroyed };

    // The match-shape table: six (column, row) steps per row, each relative to the previous
    // position, the number of real steps and the special kind the shape makes.
    struct Shape {
        int8_t steps[6][2];
        int8_t stepCount;
        int8_t kind;
    };
    static constexpr int kShapeCount = 32;
    static const Shape kShapes[kShapeCount];
    // The drop-table indexes the tutorial's refills use, in order.
    static constexpr int kTutorialDrops[9] = {120, 5, 230, 501, 501, 1, 340, 120, 5};

    // A value read as a number, or the fallback when it is none.
    static float numberOr(const ZValue &value, float fallback) { return value.isNumber() ? value.number : fallback; }

    VyScenesMatch3(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VyScenesMatch3() override;

    void init() override;
    // The end of each tick, after the elements' update: the button, the settings until the board
    // exists, the tutorial's cells, the input, the cells and the hints.
    void tickStep() override;
    // The figures and the board effects, drawn over the scene's elements and its emitters.
    void drawKind(DrawStep step, ZSceneElement *element, VySceneDrawState &state) override;
    // A clean replay rebuilds the elements and the script context the board points into.
    void clearPlayState() override;

    // ---- settings (VyScenesMatch3Settings.cpp) ----
    // Reads "#mg_match3Properties" (or the value given); builds the board when its "created" is 1.
    void readSettings(const ZValue *settings);
    // Frees the whole board and sets the defaults again (match3_reset); reads the value at once
    // when one is given.
    void reset(const ZValue *settings);

    // ---- figures (VyScenesMatch3Board.cpp) ----
    // A figure of definition d in that cell (null: outside the grid), or null when the pool is
    // exhausted or d is no definition. A figure standing in the cell is freed first.
    Figure *newFigure(int definition, Cell *cell);
    // Frees a pool record: its effects go, its visuals are cleared, it is no longer hovered.
    void freeFigure(Figure &figure);
    void putIntoCell(Figure &figure, Cell &cell);
    // A figure's size from its definition's background element (scale x base size).
    static void applyDefinitionSize(Figure &figure, const FigureDefinition &definition);
    // Binds a definition's element to a visual (background, or foreground when it has one).
    void bindVisual(Figure &figure, Visual &visual, const FigureDefinition &definition, bool foreground);
    // Adds an effect to a figure (the supersede rule applied); the effect added.
    Effect *addEffect(std::unique_ptr<Effect> effect);
    Effect *addBoardEffect(std::unique_ptr<Effect> effect);
    // Marks every effect of the figure but its last one finished.
    static void supersede(Figure &figure);
    // Steps a figure's effects in order, ending and dropping finished ones.
    void stepFigureEffects(Figure &figure);
    // Ends, drops or steps the board effects (the draw does this once per frame).
    void stepBoardEffects();

    // ---- rules (VyScenesMatch3Rules.cpp) ----
    void removeShape(Figure &anchor);
    void destroyFigure(Figure &figure, unsigned specialKind);
    bool fall(Figure &figure);
    void refill(Cell &cell);
    // The figure of a move that makes the largest shape (a random one among equals), or null;
    // with no move and no empty cell left, the board is reshuffled.
    Figure *hintSearch();
    void reshuffle();
    // Swaps a figure with the figure of a neighbouring cell (by click or drag): both move, and
    // either they stay exchanged when a shape is made, or they move back.
    void swap(Figure &a, Cell &target);

    // ---- play (VyScenesMatch3Play.cpp) ----
    // Shows the selected figure (layer 2) and its swap partner (layer 1) as selected.
    void showSelection();
    void clearSelection();
    // The hint position of match3_hintPosition: the figure or null.
    Figure *hintFigure();
    void runTutorialCells();
    void skipTutorial();
    void setCellInput(int column, int row, bool enabled);

    // ---- drawing (VyScenesMatch3Draw.cpp) ----
    // The figure's drawn size and screen rectangle from its frame position.
    void screenRect(Figure &figure) const;
    void updateParticleVisuals(Figure &figure);
    void drawFigures();
    // Draws a visual as a quad of the given screen rectangle.
    void drawQuad(Visual &visual, float left, float top, float width, float height, float rotation);
    // The visual's source rectangle at the content clock.
    void visualFrame(Visual &visual);
    // The figures, then the board effects, through the engine's batch.
    void drawBoard();

    // ---- script (VyScenesMatch3.cpp) ----
    void raise(Event event, Figure &figure);
    void raiseSimple(const char *functionName);
    // The content clock in milliseconds.
    double clockMs() const;
    float pingPongValue(const ZValue *cell) const;

    // Callbacks effects run when they end (operations of the scene on the effect's figure).
    void clearSelectionOf(Figure &figure);
    void removeShapeOf(Figure &figure);
    void raiseMoveOf(Figure &figure);

    // ---- state ----
    bool created = false;
    TableFrame frame;
    Board board;
    // The settings' "movingSpeed" and "hintTime" cells, read live (a script may change them in
    // play): 20 and 200 while they are not numbers or not given.
    const ZValue *movingSpeedCell = nullptr;
    const ZValue *hintTimeCell = nullptr;
    ZValue *pingPongSpeedCell = nullptr;
    ZValue *pingPongOffsetCell = nullptr;
    float speed() const {
        return movingSpeedCell ? numberOr(*movingSpeedCell, kDefaultMovingSpeed) : kDefaultMovingSpeed;
    }
    float hintTicks() const { return hintTimeCell ? numberOr(*hintTimeCell, kDefaultHintTime) : kDefaultHintTime; }

    Figure *thunderboltFigure = nullptr;
    int selectionDefinition = -1, explosionDefinition = -1, hintSpecialDefinition = -1;
    Figure *tutorialFigures[3] = {};

    int tickCounter = 0;
    int inputLockedUntil = 0;
    float hintCounter = 0.0f;
    int destroyedCount = 0;
    bool tutorial = false;
    int tutorialPosition = 0;

    Figure *pressed = nullptr;
    Figure *selected = nullptr;
    Figure *partner = nullptr;
    Figure *hovered = nullptr;

    float localX = 0.0f, localY = 0.0f;
    float previousLocalX = 0.0f, previousLocalY = 0.0f;
    float pressX = 0.0f, pressY = 0.0f;
    bool pointerMoved = false;

    LinkedList<std::unique_ptr<Effect>> boardEffects;
    EffectShakeTable *runningShake = nullptr;
    int topLayer = kTopLayer;

private:
    void bindNatives();
    void freeBoard();
    // Forgets every figure pointer and board effect before the pool is made again.
    void forgetFigures();
    // The steps of the update (VyScenesMatch3Play.cpp).
    // The input of the tick: the host's (its pointer in game coordinates, the layout's offsets
    // included), or nothing pressed at the origin without a host.
    const VyInputSnapshot &tickInput() const;
    void takeInput(const VyInputSnapshot &input);
    void updatePointer(float x, float y);
    void hover(Cell *cell);
    void press(Cell *cell);
    void drag();
    void release(Cell *cell);
    void updateCells();
    void updateFigureInCell(Cell &cell);
    void updateHints();
    Cell *cellUnderPointer();
    // After an update or a draw: retired effects go, a reset asked for meanwhile runs.
    void finishStep();

    // Effects whose figure was freed while its list was walked; deleted at the end of the step.
    LinkedList<std::unique_ptr<Effect>> m_retired;
    // Depth of the update and draw steps running now, and a reset that waits for their end.
    int m_stepping = 0;
    bool m_pendingReset = false;
    ZValue m_pendingSettings;
};
