#pragma once
// The ball-chain mini-game (the scene "zuma"): a chain of coloured balls rolls along a path drawn
// through the scene towards its end; the player shoots balls into it from a gun; three or more
// touching balls of one kind vanish, bombs and slow balls act on their neighbours, and balls that
// reach the end of the path are lost.
//
// The scene's elements and '#' variables describe the game: "#zuma_main_points" (the path's point
// elements), "$ball" (the ball kinds, optionally [normal kinds, special kinds]), "gun",
// "place_00" and "place_01" (the loaded and the next ball), "render" (the element in whose place
// the balls are drawn), optional "bomb" and "slow" balls and the "#zuma_..." settings, which the
// scene reads live. The script hears of the play through events (functions it declares) and
// drives it with the natives "zuma_reset" and "swap_bullets".
//
// Ownership: the scene owns its balls (the chain, the dying list, the markers, the shot and the
// gap holder) and its render drawer; balls are figure trees (VyFigure) of the kind elements, which
// the scene's pools own. Main thread only, inside the content's tick and draw.

#include "engine/content/scene/VyScene.h"
#include "engine/minigames/ballchain/VyZumaPath.h"
#include "engine/figure/VyFigure.h"

#include <memory>
#include <vector>

class VyElementDrawer;
class ZSceneGroup;

// One ball of the game: a figure of its kind element with its place on the path.
struct VyZumaBall {
    enum Type : int { kNone = 0, kNormal = 1, kSpecial = 2, kSlow = 3, kBomb = 4 };

    VyZumaBall(VyScene &scene, ZSceneElement *element);

    float drawnWidth() const { return figure->width * figure->scaleX; }
    float halfWidth() const { return drawnWidth() * 0.5f; }

    std::unique_ptr<VyFigure> figure;
    int pathIndex = -1;  // -1 while not on the path
    int type = kNone;
    int kindIndex = 0;  // in its kind list; -1 for bombs, slow balls and the gap holder
    bool dying = false;
    int lifeTicks = 0;  // dying balls: ticks until deleted
    int fadeTicks = 0;  // dying balls: ticks until they stop animating
    int previousPathIndex = 0;
    bool movingBack = false;
    float baseRotation = 0.0f;  // the element's "angle" when made
};

class VySceneZuma : public VyScene {
public:
    explicit VySceneZuma(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneZuma() override;

    // The game's step of a tick, after the scene's elements: set up, or play.
    void tickStep() override;

    // "zuma_reset": clears and sets up again; asked while the scene's own tick runs (from an
    // event), it waits for the end of that tick, so no step works on balls that went.
    void requestReset();
    // Everything back to its start values; the natives bound and the settings read.
    void reset();
    // Deletes every ball and the path; with reinitialise, reset afterwards.
    void clear(bool reinitialise);

    // ---- set-up and the chain (VyZumaChain.cpp) ----
    // Finds the elements and variables and builds the path; true once the game can run.
    bool setUp();
    bool buildPath();
    // One tick of the chain: emission, rolling, gaps closing, balls lost at the end.
    void moveChain();
    // Moves a ball to a path position (its children follow) and turns it with the path. The index
    // is held within +-kMaxPathIndex (every index beyond an end reads that end).
    void placeBall(VyZumaBall &ball, int pathIndex);
    // A speed, width or reach from the settings or the elements as a whole number of path steps,
    // held within +-kMaxPathIndex so that sums of path indexes never overflow.
    static int pathSteps(float value);
    // Destroys the run of three or more of one kind through chain index i, if there is one.
    void runCheck(int index);
    // Destroys the ball at i and what bombs and slow balls around it do.
    void destroyAround(int index);
    void updateDying();

    // ---- the gun and the shot (VyZumaShot.cpp) ----
    void fire();
    void moveShot();
    // Loads the next ball into the gun once the shot is resolved.
    void nextBall();
    // Exchanges the loaded and the next ball (no shot in flight, set up).
    void swapBullets();

    // ---- drawing (VySceneZuma.cpp) ----
    void drawBalls(float alpha);

    // Event with a ball's type, kind index and position, when the script declares it.
    void raiseBallEvent(const char *event, const VyZumaBall &ball);

    // ---- state (read by tests and the drawing) ----
    bool isSetUp = false;
    VyZumaPath path;
    std::vector<std::unique_ptr<VyZumaBall>> chain;    // index 0 the farthest back
    std::vector<std::unique_ptr<VyZumaBall>> dying;    // destroyed balls and particles playing out
    std::vector<std::unique_ptr<VyZumaBall>> markers;  // the path's point elements
    std::vector<int> markerIndexes;                    // path index of each marker
    std::unique_ptr<VyZumaBall> bullet;                // the shot in flight
    std::unique_ptr<VyZumaBall> placeholder;           // the gap holder while not in the chain
    VyZumaBall *gap = nullptr;                         // the gap holder, in the chain or not
    int insertIndex = -1;
    bool inserting = false;
    int emitIndex = kEmitIndex;
    float emitted = 0.0f;
    float bulletVelocityX = 1.0f, bulletVelocityY = 1.0f;
    int currentKind = 0, nextKind = 0;
    float slowTicks = 0.0f;
    bool destroyedThisTick = false;
    bool specialDestroyedThisTick = false;

    ZScriptArray *points = nullptr;  // of the script context
    std::vector<ZSceneElement *> ballKinds, specialKinds;
    ZSceneElement *gun = nullptr;
    ZSceneElement *place0 = nullptr;
    ZSceneElement *place1 = nullptr;
    ZSceneElement *renderElement = nullptr;
    ZSceneElement *bombElement = nullptr;
    ZSceneElement *slowElement = nullptr;
    ZSceneGroup *barriers = nullptr;

    static constexpr int kEmitIndex = 100;
    static constexpr int kMaxPathIndex = 1 << 24;

private:
    // The live setting cells ("#zuma_..."), found or created with their defaults.
    struct Settings {
        ZValue *enable, *specialChance, *bombRadius, *slowDuration, *bombChance, *slowChance, *startSpeed,
            *normalSpeedAfter, *normalSpeed, *backwardSpeed, *bulletSpeed, *ballsRotate;
        ZValue *specialParticle, *destroyingParticle, *bombParticle, *barrierParticle, *slowParticle;
        ZValue *clickIgnoreRegion;
    };
    // The insertion of a shot into the chain.
    struct Insertion {
        VyPoint hit;
        int frames = 1;
        int framesLeft = 0;
        float growth = 0.0f;
    };

    // The tick once set up, between the scene's own update and a reset asked meanwhile.
    void play();
    void readSettings();
    void bindNatives();
    void readKinds();
    void hangRenderDrawer();
    std::unique_ptr<VyZumaBall> makeBall(ZSceneElement *element, int type, int kindIndex);
    // A new ball at the emission point (chain index 0).
    void emitBall();
    // Takes the dying balls out of the chain onto the dying list (the gap holder stays).
    void buryDying();
    // One ball destroyed: its particle, its life, its event.
    void destroyBall(VyZumaBall &ball, ZValue *particle, int life, int fade, bool flatten);
    void destroyBomb(int index);
    // The shot goes in at the gap holder's place and the run there is checked.
    void finishInsertion();
    // The shot is gone (left the screen, stopped by a barrier): the gun loads again.
    void dropShot();
    void startInsertion(int nearestIndex, float distance);
    void flyInsertion();
    int chainIndexOf(const VyZumaBall *ball) const;
    bool clickIgnored() const;
    float setting(const ZValue *cell) const { return cell ? cell->numberOr0() : 0.0f; }

    Settings m_settings{};
    Insertion m_insertion;
    bool m_inUpdate = false;
    bool m_resetPending = false;
    bool m_pathRefusalLogged = false;  // a refused path is logged once until a reset
    float m_speedCarry = 0.0f;         // chain speeds below 1 pile up here until they make a pixel
    std::unique_ptr<VyElementDrawer> m_renderDrawer;
};
