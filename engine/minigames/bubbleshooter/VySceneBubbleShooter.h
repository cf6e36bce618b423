#pragma once
// The bubble-shooter mini-game (the scene "bubbleshooter"): a gun at the bottom shoots bubbles
// into a hexagonal grid laid over the table element; three or more touching bubbles of one kind
// burst, bubbles no longer hanging from the top row drop, new rows push in from the top, and a
// bubble reaching the gun's rows clears the field and starts it afresh.
//
// The scene's script gives the bubble kinds (template elements of "$bubble"), the settings ('#'
// variables, read live), optional preset layouts (";###" lines of its own script file) and
// hears of the play through events (functions it declares); natives let it reset, clear, swap the
// gun's bubbles and push a row.
//
// Ownership: the scene owns its bubbles (the field, bursting and dropping lists and the shot),
// the grid, the layouts and its render drawer; bubbles are figure trees (VyFigure) of template
// elements, which the scene's pools own. Main thread only, inside the content's tick and draw.

#include "engine/content/scene/VyScene.h"
#include "engine/minigames/bubbleshooter/VyBubbleGrid.h"
#include "engine/minigames/bubbleshooter/VyBubbleLayouts.h"
#include "engine/figure/VyFigure.h"
#include "engine/objects/VyQuadTransform.h"

#include <memory>
#include <vector>

class VyElementDrawer;

// One bubble: a figure of its template with what the play keeps of it.
struct VyBubble {
    VyBubble(VyScene &scene, ZSceneElement *templateElement, int kind);

    float x() const { return figure->x; }
    float y() const { return figure->y; }
    void moveTo(float x, float y) {
        figure->setX(x);
        figure->setY(y);
    }

    std::unique_ptr<VyFigure> figure;
    int kind = 0;  // template index
    int mark = 0;  // visit mark; the shot time of a shot; the deletion time of a bursting bubble
    bool announced = false;
    VyBubbleCell *cell = nullptr;
    float blastDistance = 0.0f;
    // The template's custom properties, read once.
    bool god = false, nodrop = false, nosticky = false, square = false;
};

class VySceneBubbleShooter : public VyScene {
public:
    explicit VySceneBubbleShooter(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneBubbleShooter() override;

    // The game's step of a tick, after the scene's elements: set up, or play.
    void tickStep() override;

    // ---- field, rows and gun (VySceneBubbleShooter.cpp) ----
    // Clears every state member and reads the settings again.
    void reset();
    // Deletes every bubble, the cells and the layouts.
    void clean();
    // "bubbleshooter_reset": clean, reset, "onReset"; asked from an event inside the scene's own
    // tick, it waits for the end of the tick.
    void requestReset();
    // Builds the grid, the first rows and the gun once every piece is there; true when ready.
    bool setUp();
    // Pushes a new row in at the top (only while nothing bursts and no clearing runs).
    void newRow();
    // Loads the next bubble into the gun after a shot, drawn by the weights below.
    void loadGun();
    // The weight of each template (out of 100) for the next bubble of the gun.
    std::vector<float> gunWeights();
    // A bubble of a kind in a cell: placed at the cell, in the field list.
    VyBubble &putBubble(VyBubbleCell &cell, int kind);
    // Exchanges the loaded and the next bubble (ready, no shot).
    void swapBubbles();
    void drawBubbles(float alpha);

    // ---- play (VyBubbleShooterPlay.cpp) ----
    void aim();
    void fire();
    void fly();
    // Puts the shot in the nearest free cell to a point as a field bubble; null (the shot flies
    // on) when no cell is free.
    VyBubble *land(float x, float y);
    // Bursts the group of three or more of the landed bubble's kind, if there is one.
    void groupCheck(VyBubble &landed);
    void bombCheck(VyBubble &landed);
    // Bubbles no longer hanging from the top row (and not nodrop) start dropping.
    void dropCheck();
    void updateDropping();
    void updateBursting();
    // Starts clearing the field (game over or "bubbleshooter_effect_reset").
    void startClearing();

    // An event with a bubble's template index and position, when the script declares it.
    void raiseBubbleEvent(const char *event, const VyBubble &bubble);

    // ---- state (read by tests and the drawing) ----
    bool ready = false;
    bool layoutsLoaded = false;
    int busy = 0;
    int resetAt = 0;
    bool clearing = false;
    ZSceneElement *renderElement = nullptr;
    ZSceneElement *gun = nullptr;
    ZSceneElement *place0 = nullptr;
    ZSceneElement *place1 = nullptr;
    ZSceneElement *table = nullptr;
    std::vector<ZSceneElement *> templates;
    int currentIndex = 0, nextIndex = 0;
    std::vector<std::unique_ptr<VyBubble>> field, bursting, dropping;
    std::unique_ptr<VyBubble> bullet;
    VyBubbleGrid grid;
    int loseIndex = 0;
    float collisionDistance = 0.0f;
    float velocityX = 0.0f, velocityY = 0.0f;
    float shotAngle = 0.0f;
    VyPoint aimPoint;
    bool cannonball = false;
    int shots = 0;
    int cooldown = 0;
    int rowCounter = 0;
    int specialPosition = -1;
    int layoutCursor = 0;
    VyBubbleLayouts layouts;

private:
    // Bounds of settings read as whole numbers: the steps a shot takes in one tick, and the
    // row modifier and special-bubble gap (both only ever compared with or added to cell counts).
    static constexpr int kMaxShotSteps = 10000;
    static constexpr int kMaxRowModifier = 1 << 20;

    struct Settings {
        ZValue *bulletSpeed, *dropSpeed, *stickyCeiling, *newBubblesAfter, *randomRows, *specialChance, *specialRow,
            *special, *combination, *table, *destroyingElement, *minimumRows, *enable, *gunEnable;
    };

    void readSettings();
    void bindNatives();
    void hangRenderDrawer();
    void loadLayouts();
    // The preset layout "#_combination" names, or null (none named, or none of that index).
    const VyBubbleLayout *presetLayout() const;
    // A random row's template for column j, or -1 for none.
    int randomRowKind(int column, int &spacing);
    // Fills rows 0..n-1 with random bubbles at the start, the outside cells included.
    void randomRows(int count);
    void fillNewRow(const std::vector<VyBubbleCell *> &row);
    // A template index no bubble flag keeps out of random rows, or -1.
    int randomPlainKind();
    // Takes a field bubble out of its cell and the field list.
    std::unique_ptr<VyBubble> takeFromField(VyBubble &bubble);
    void burst(std::unique_ptr<VyBubble> bubble);
    // The shot is resolved: no shot any more, and the gun loads.
    void shotDone();
    void newRowAfterShots();
    // Minimum rows: a new row when row "#_minimum_rows" is empty.
    void keepMinimumRows();
    bool checkGameOver();
    // The shot ends its flight this step: true when the tick's flight ends.
    bool hitCeiling(VyPoint &at);
    bool hitSide(VyPoint &at);
    void cannonballLeaves(const VyPoint &at);
    float setting(const ZValue *cell, float fallback = 0.0f) const;
    bool isZero(const ZValue *cell) const { return cell && cell->isNumber() && cell->number == 0.0f; }
    VyPoint placeCentre() const;

    Settings m_settings{};
    int m_visitMark = 0;
    int m_burstCountdown = 0;
    int m_lastBounce = -10;
    bool m_inUpdate = false;
    bool m_resetPending = false;
    bool m_sizeWarned = false;
    int m_disabledRowModifier = 0;
    std::unique_ptr<VyElementDrawer> m_renderDrawer;
};
