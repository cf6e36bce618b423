#pragma once
// The timed changes of the classic match-3 board: moving a figure, shaking it, shrinking it away,
// growing it, bouncing it, turning it into another kind, removing it, and the board-wide specials
// (thunderbolt lines, bomb blast, board shake). These are the board's own small effects, apart
// from the engine's effect family.
//
// An effect lives in its figure's list (stepped by the update) or in the scene's board list
// (stepped by the draw). Each may own one follow-up, which starts on the same figure when it ends
// (the figure's list then owns it), and callbacks into the scene that run when it ends. The
// figure and the scene are observed. Main thread only.

#include "engine/minigames/match3classic/VyScenesMatch3.h"

class VyScenesMatch3::Effect {
public:
    enum Kind {
        kMove = 1,
        kShake = 3,
        kImplode = 5,
        kExpand = 6,
        kRemoveFigure = 7,
        kPingPong = 8,
        kChangeFigure = 9,
        kThunderbolt = 10,
        kBomb = 11,
        kTimer = 12,
        kShakeTable = 13,
    };
    using Callback = void (VyScenesMatch3::*)(Figure &figure);

    Effect(VyScenesMatch3 &scene, Figure *figure, int kind) : figure(figure), scene(&scene), kind(kind) {}
    Effect(const Effect &) = delete;
    Effect &operator=(const Effect &) = delete;
    virtual ~Effect() = default;

    virtual void step() {}
    // Runs the callbacks on the figure, then starts the follow-up on it.
    virtual void end();

    // Sets the follow-up and hands it back, so that chains read in order.
    Effect *then(std::unique_ptr<Effect> next);
    // Kinds that, when added, end every earlier effect of their figure but the last.
    bool supersedes() const { return kind == kMove || kind == kImplode || kind == kExpand || kind == kPingPong; }

    bool finished = false;
    std::unique_ptr<Effect> followUp;
    LinkedList<Callback> callbacks;
    bool followUpStarted = false;
    Figure *figure;
    VyScenesMatch3 *scene;
    int counter = 0;
    bool firstStep = true;
    int kind;
};

class VyScenesMatch3::EffectMove : public Effect {
public:
    EffectMove(VyScenesMatch3 &scene, Figure &figure, float targetX, float targetY, float speed);
    void step() override;
    void end() override;

    float targetX, targetY, speed;
    int limit = 0;

private:
    void land();
};

class VyScenesMatch3::EffectShake : public Effect {
public:
    EffectShake(VyScenesMatch3 &scene, Figure &figure, float strength);
    void step() override;

    int remaining;  // swings left
    int stepCounter;
    float amplitude;
    float direction = 1.0f;
};

class VyScenesMatch3::EffectImplode : public Effect {
public:
    EffectImplode(VyScenesMatch3 &scene, Figure &figure, float speed)
        : Effect(scene, &figure, kImplode), speed(speed) {}
    void step() override;

    float speed;
};

class VyScenesMatch3::EffectExpand : public Effect {
public:
    EffectExpand(VyScenesMatch3 &scene, Figure &figure, float target, float stepSize)
        : Effect(scene, &figure, kExpand), target(target), stepSize(stepSize) {}
    void step() override;

    float target, stepSize;
};

class VyScenesMatch3::EffectRemoveFigure : public Effect {
public:
    EffectRemoveFigure(VyScenesMatch3 &scene, Figure &figure) : Effect(scene, &figure, kRemoveFigure) {}
    void step() override { finished = true; }
    void end() override;
};

class VyScenesMatch3::EffectPingPong : public Effect {
public:
    EffectPingPong(VyScenesMatch3 &scene, Figure &figure, float offset, float speed)
        : Effect(scene, &figure, kPingPong), offset(offset), speed(speed), initialSpeed(speed) {}
    void step() override;

    float offset, speed, initialSpeed;
    float top = 0.0f, base = 0.0f;
};

class VyScenesMatch3::EffectChangeFigure : public Effect {
public:
    EffectChangeFigure(VyScenesMatch3 &scene, Figure &figure, int definition)
        : Effect(scene, &figure, kChangeFigure), definition(definition) {}
    void step() override;

    int definition;
};

class VyScenesMatch3::EffectThunderbolt : public Effect {
public:
    // Destroys the figures on the four lines from the cell at once; the beams show for 200 ms.
    EffectThunderbolt(VyScenesMatch3 &scene, Figure *figure, Cell &cell);
    void step() override;

    Cell *cell;
    int startTick = 0;
    double endTime = 0.0;
    // Per direction (up, right, down, left): drawn, and the beam's length over the thunderbolt
    // figure's height.
    bool drawn[4] = {};
    float lengthRatio[4] = {};
};

class VyScenesMatch3::EffectBomb : public Effect {
public:
    EffectBomb(VyScenesMatch3 &scene, Figure &figure, Cell &cell) : Effect(scene, &figure, kBomb), cell(&cell) {}
    void step() override;

    Cell *cell;
};

class VyScenesMatch3::EffectTimer : public Effect {
public:
    EffectTimer(VyScenesMatch3 &scene, Figure &figure)
        : Effect(scene, &figure, kTimer), createdTick(scene.tickCounter) {}
    void step() override {
        if (scene->tickCounter >= createdTick + 100) finished = true;
    }

    int createdTick;
};

class VyScenesMatch3::EffectShakeTable : public Effect {
public:
    explicit EffectShakeTable(VyScenesMatch3 &scene);
    void step() override;
    void end() override;

    float savedX = 0.0f, savedY = 0.0f;
    int limit = 25;
    int steps = 0;
    bool displace = true;
    int lastTick = -1;
};
