#pragma once
// A cell of a match-3 board and its spawner. A cell holds at most one figure, carries the flags of
// its level cell record, and runs the small state machine that moves a figure into it: a fall, a
// slide-in from its spawner, or one half of a player's swap. A spawner makes new figures in its
// cell, from a fixed sequence of kinds first when it has one, else at random by weighted chances.
//
// Ownership: the board owns its cells; a cell owns its spawner and observes its figure (the
// board's) and its partner cell. Main thread only.

#include "engine/minigames/match3/ZMatch3Element.h"
#include "engine/minigames/match3/ZMatch3LevelFile.h"

#include "engine/core/base/ZValue.h"

#include <array>
#include <memory>
#include <vector>

namespace NSMatch3 {

class ZField;
class ZFigure;
class ZTable;

class ZSpawner {
public:
    explicit ZSpawner(ZField &cell) : cell(cell) {}

    // Sides, sequence and chances from the record; the chances normalised to a sum of 100.
    void setup(const ZInfoTable::Cell &record);
    // Whether the spawner works under the board's drop side (any side outside 0..3 counts).
    bool servesSide() const;
    // One spawn turn of the gravity pass: a figure put into the empty cell, one cell outside it
    // against the drop direction, sliding in. False when nothing was spawned.
    bool trySpawn();
    // A figure of a kind drawn by the chances; false when every chance is 0.
    bool randomSpawn(ZPoint offset);
    // The script asked for another kind than the one spawned (below 0: another random one).
    bool replace(int kind, ZPoint offset);

    ZField &cell;
    std::array<uint8_t, 4> sides{};
    bool sequenceMode = false;
    bool sequenceLoop = false;
    std::vector<int> sequence;
    int position = 0;
    std::array<float, ZInfoTable::kKinds> chances{};
    int attempts = 0;

private:
    // Puts a figure of the kind in the cell and asks the script; see trySpawn.
    bool spawnKind(int kind, ZPoint offset);
    void slideIn(ZPoint offset);
};

class ZField : public ZElement {
public:
    enum State { kIdle = 0, kSwapping = 1, kSwapArrived = 2, kSwappingBack = 3, kSettling = 4, kLanded = 7 };

    ZField();
    ~ZField() override;

    // Flags, the initial figure and the spawner from the level's cell record.
    void setup(const ZInfoTable::Cell &record, ZTable &owner);
    // Holds f from now on; an idle cell starts settling it in.
    void attach(ZFigure *f);
    // Lets go of the figure (null when there is none); the cell becomes idle.
    ZFigure *detach();
    // Takes the source's figure; an occupied cell gives its own to the source (an exchange). With
    // settle both simply settle in, else both run a player's swap.
    void moveFigureFrom(ZField &source, bool settle);
    // Back to rest for a figure taken off the board by a script.
    void resetForDetach();

    // The cell exists, is not busy, holds no figure and is not closed.
    bool canReceive() const { return exists && !isBusy() && !figure && !closed; }
    // The cell exists, is not busy, holds an idle figure that may be selected, is not frozen and
    // is not marked.
    bool isSelectable() const;

    void update() override;

    ZTable *board = nullptr;
    bool exists = false, closed = false, frozen = false, unmatched = false;
    int column = 0, row = 0;
    ZFigure *figure = nullptr;
    float moveOffsetX = 0.0f, moveOffsetY = 0.0f;
    float moveAngle = 0.0f;
    int state = kIdle;
    std::unique_ptr<ZSpawner> spawner;
    ZField *partner = nullptr;
    int markCounter = -1;  // a cell at 0 or above takes part in nothing; re-checked when it reaches 0
    std::vector<ZField *> matchList;
    float hoverAmount = 0.0f;
    float lightCounter = 0.0f;
    float lightDuration = 10.0f;
    bool clipFlag = false;  // the figure slides in from outside and is drawn cropped to the cell
    ZValue busyTime;        // seconds the cell stays busy; -1 at rest
    bool recheckFlag = false;

private:
    void moveStep();
    void recheck();
};

}  // namespace NSMatch3
