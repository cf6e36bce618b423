/*
 * Advances the board's timed changes a little at each step until an effect marks itself finished;
 * its end then runs the callbacks and passes any follow-up to the figure. Figure effects write
 * position, scale or kind straight into the figure, and the next draw picks these up through
 * screenRect. Thunderbolt and bomb work outwards from a cell and destroy figures around it, while
 * the board shake moves the table element itself. Effects share state through the figure's moving
 * flag, which stops a bounce, and the scene's runningShake, which keeps specials from stacking
 * shakes.
 */
#include "engine/minigames/match3classic/VyScenesMatch3Effects.h"

#include "engine/core/base/ZMath.h"
#include "framework/system/KRandom.h"

#include <algorithm>
#include <cmath>

using Effect = VyScenesMatch3::Effect;

// ---- base ----

void Effect::end() {
    if (scene && !callbacks.empty()) {
        // The list is moved out before it runs, so a callback that touches this effect's list
        // cannot disturb the loop, and a second end does not repeat the calls.
        LinkedList<Callback> run = std::move(callbacks);
        callbacks.clear();
        // The figure is checked again for each callback, because an earlier one may have freed it.
        for (Callback callback : run)
            if (figure && !figure->free) (scene->*callback)(*figure);
    }
    // A figure freed meanwhile (its record may be taken again) gets no follow-up.
    if (figure && !figure->free && followUp && !followUpStarted) {
        // Earlier effects have to give way before the new one joins the list. Moving the follow-up
        // out also leaves the pointer null, so ending twice cannot start it twice.
        if (followUp->supersedes()) supersede(*figure);
        followUpStarted = true;
        figure->effects.push_back(std::move(followUp));
    }
}

// The returned pointer is only a view: this effect owns the follow-up until end hands it to the
// figure. Since it points to the new effect, a->then(b)->then(c) runs a, b, c. A second call on
// the same effect replaces the first follow-up.
Effect *Effect::then(std::unique_ptr<Effect> next) {
    followUp = std::move(next);
    return followUp.get();
}

// ---- move ----

VyScenesMatch3::EffectMove::EffectMove(VyScenesMatch3 &scene, Figure &figure, float targetX, float targetY, float speed)
    : Effect(scene, &figure, kMove), targetX(targetX), targetY(targetY), speed(speed) {
    // Set already at construction, so a bounce on the same figure gives way even before the first
    // step of the move.
    figure.moving = true;
}

void VyScenesMatch3::EffectMove::land() {
    figure->x = targetX;
    figure->y = targetY;
    finished = true;
}

void VyScenesMatch3::EffectMove::step() {
    const float dx = targetX - figure->x, dy = targetY - figure->y;
    if (firstStep) {
        firstStep = false;
        // A speed of 0 (or a damaged one) would never arrive: the figure is put there at once.
        if (!(speed > 0.0f)) {
            land();
            return;
        }
        // Three times the steps the distance needs: 100 at speed 5 allows 60 steps instead of 20.
        // A figure that something else keeps pushing away still lands when the limit is reached.
        limit = truncateToInt(std::sqrt(dx * dx + dy * dy) / speed * 3.0f);
        counter = 0;
    }
    if (counter >= limit) {
        land();
        return;
    }
    counter++;
    figure->moving = true;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Landing within one and a half steps avoids overshooting, and also catches a distance of 0
    // before the division below.
    if (d < 1.5f * speed) {
        land();
        return;
    }
    // Share of the distance left after this step: at distance 100 and speed 5 it is 0.95, so the
    // figure stands 95 from its target.
    const float keep = (d - speed) / d;
    figure->x = targetX - keep * dx;
    figure->y = targetY - keep * dy;
}

void VyScenesMatch3::EffectMove::end() {
    // Both flags change before the callbacks run, so these find the figure at rest and landed.
    figure->moving = false;
    figure->landed = true;
    Effect::end();
}

// ---- shake ----

VyScenesMatch3::EffectShake::EffectShake(VyScenesMatch3 &scene, Figure &figure, float strength)
    : Effect(scene, &figure, kShake), remaining(truncateToInt(2.0f * strength + 1.0f)),
      stepCounter(truncateToInt(strength)), amplitude(10.0f / strength) {}

// Swings get shorter by one move each time. Strength 4 starts with remaining 9, stepCounter 4 and
// amplitude 2.5: 5 moves one way, then 8 back, 7, 6, 5, 4, 3 and 2. They sum to zero, so with a
// whole strength the figure ends where it began, provided nothing else moves it.
void VyScenesMatch3::EffectShake::step() {
    if (remaining > stepCounter) {
        figure->x += amplitude * direction;
        stepCounter++;
        return;
    }
    stepCounter = 0;
    direction = -direction;
    remaining--;
    if (remaining < 2) finished = true;
}

// ---- implode and expand ----

void VyScenesMatch3::EffectImplode::step() {
    bool shrank = false;
    // Each axis shrinks on its own until it is at 0.1 or less. From 1.0 at speed 0.25, four steps
    // reach 0 and the fifth, finding nothing to shrink, finishes.
    for (float *scale : {&figure->scaleX, &figure->scaleY})
        if (*scale > 0.1f) {
            *scale = std::max(0.0f, *scale - speed);
            shrank = true;
        }
    if (!shrank) finished = true;
}

void VyScenesMatch3::EffectExpand::step() {
    bool changed = false;
    // The sign of the step size picks growing or shrinking, and the target clamps both. From 0.5
    // to 1.0 by 0.2 gives 0.7, 0.9, 1.0, then a last step that finishes. A step size of 0, or one
    // pointing away from the target, finishes at once.
    for (float *scale : {&figure->scaleX, &figure->scaleY}) {
        if (stepSize > 0.0f && *scale < target) {
            *scale = std::min(target, *scale + stepSize);
            changed = true;
        } else if (stepSize < 0.0f && *scale > target) {
            *scale = std::max(target, *scale + stepSize);
            changed = true;
        }
    }
    if (!changed) finished = true;
}

// ---- remove ----

void VyScenesMatch3::EffectRemoveFigure::end() {
    // Raised while the figure still has its colour, type and cell, so that the event can use them.
    scene->raise(Event::Destroyed, *figure);
    // Remembered before Effect::end, whose callbacks may free or detach the figure.
    Cell *cell = figure->cell;
    Effect::end();
    // If a callback has emptied the cell already, nothing is freed a second time.
    if (cell && cell->occupied && cell->figure) {
        scene->freeFigure(*cell->figure);
        cell->occupied = false;
        cell->figure = nullptr;
    }
}

// ---- ping-pong ----

void VyScenesMatch3::EffectPingPong::step() {
    // A move owns the figure's position, so the bounce stops without putting y back.
    if (figure->moving) {
        finished = true;
        return;
    }
    if (firstStep) {
        firstStep = false;
        top = figure->y - offset;
        base = figure->y;
        // Without an upward speed the bounce would never rise to its top: no bounce.
        if (!(initialSpeed > 0.0f)) top = base;
    }
    // Positive speed rises and negative speed falls, one less each step. With base 100, offset 10
    // and speed 5, y goes 95, 91, 88; the top is lowered to 95, y falls to 103 and rises again to
    // 98 and 94. Then the top reaches 100, which ends the bounce.
    if (speed > 0.0f) {
        if (figure->y > top) {
            figure->y -= speed;
            speed -= 1.0f;
            // Out of lift below the top: this is the top of the bounce, so the next one is lower
            // and the bounces end whatever the offset.
            if (!(speed > 0.0f)) top = std::min(base, figure->y) + 5.0f;
        } else {
            speed = 0.0f;
            top += 5.0f;
        }
    } else if (figure->y < base) {
        figure->y -= speed;
        speed -= 1.0f;
    } else {
        speed = initialSpeed;
    }
    // No height is left to bounce; y is set to the base because a fall can carry it past.
    if (base <= top) {
        figure->y = base;
        finished = true;
    }
}

// ---- change figure ----

void VyScenesMatch3::EffectChangeFigure::step() {
    // Finished is set first so that an unknown definition ends the effect too, leaving the figure
    // unchanged.
    finished = true;
    const FigureDefinition *d = scene->board.definition(definition);
    if (!d) return;
    // The event goes out before the fields are overwritten, so it reports the old kind.
    scene->raise(Event::Destroyed, *figure);
    figure->colour = d->colour;
    figure->type = d->type;
    figure->definitionIndex = float(definition);
    // The size must be in place before bindVisual, which divides by the figure's width and height.
    applyDefinitionSize(*figure, *d);
    figure->scaleX = figure->scaleY = 1.0f;
    scene->bindVisual(*figure, figure->visuals[kBackground], *d, false);
    figure->destroying = figure->landed = false;
    if (d->foreground) scene->bindVisual(*figure, figure->visuals[kForeground], *d, true);
    else figure->visuals[kForeground].clear();
    if (!(d->type & kSpecial)) return;
    // Only one shake runs at a time: a further special lengthens it by 50 steps, from 25 to 75 for
    // the first. A second shake could save an already displaced table as its resting place.
    if (!scene->runningShake || scene->runningShake->finished)
        scene->runningShake =
            static_cast<EffectShakeTable *>(scene->addBoardEffect(std::make_unique<EffectShakeTable>(*scene)));
    else scene->runningShake->limit += 50;
}

// ---- thunderbolt ----

namespace {

constexpr int kDirections[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // up, right, down, left

}  // namespace

VyScenesMatch3::EffectThunderbolt::EffectThunderbolt(VyScenesMatch3 &scene, Figure *figure, Cell &cell)
    : Effect(scene, figure, kThunderbolt), cell(&cell), startTick(scene.tickCounter), endTime(scene.clockMs() + 200.0) {
    // Without a thunderbolt figure the effect finishes here and destroys nothing.
    Figure *bolt = scene.thunderboltFigure;
    if (!bolt) {
        finished = true;
        return;
    }
    bolt->visuals[kBackground].visible = true;
    Board &board = scene.board;
    for (int d = 0; d < 4; d++) {
        int c = cell.column + kDirections[d][0], r = cell.row + kDirections[d][1];
        int walked = 0;
        // The walk starts beside the cell and stops at a wall or the board's edge. Empty cells and
        // blast-proof figures do not stop it, so the beam passes over them.
        for (Cell *at = board.cell(c, r); at && !(at->type & kCellWall); at = board.cell(c, r)) {
            if (at->occupied && at->figure && !(at->figure->type & kBlastProof)) scene.destroyFigure(*at->figure, 0);
            walked++;
            c += kDirections[d][0];
            r += kDirections[d][1];
        }
        drawn[d] = walked > 0;
        // Two cells of width 64 make a length of 128; over a bolt height of 32 that is a ratio of
        // 4.
        const float length = float(walked) * (kDirections[d][0] ? board.cellWidth : board.cellHeight);
        lengthRatio[d] = bolt->height > 0.0f ? length / bolt->height : 0.0f;
    }
}

void VyScenesMatch3::EffectThunderbolt::step() {
    const double now = scene->clockMs();
    if (firstStep) {
        firstStep = false;
        // The time is counted again from the first step, so a delay after construction does not
        // shorten the beams.
        endTime = now + 200.0;
    }
    Figure *bolt = scene->thunderboltFigure;
    if (now >= endTime || !bolt) {
        finished = true;
        if (bolt) bolt->visuals[kBackground].visible = false;
        // Callbacks and follow-up go to whichever figure stands in the cell now; with an empty
        // cell neither runs.
        figure = cell->occupied ? cell->figure : nullptr;
        return;
    }
    for (int d = 0; d < 4; d++) {
        if (!drawn[d]) continue;
        // One figure serves all four beams, so it is placed, measured and drawn anew for each
        // direction.
        bolt->x = cell->centreX;
        bolt->y = cell->centreY;
        bolt->scaleX = 1.0f;
        bolt->scaleY = lengthRatio[d];
        bolt->rotation = kDirections[d][0] ? 90.0f : 0.0f;
        // The bolt is positioned by its centre: a beam 128 long is pushed 64 outwards so that it
        // starts at the cell's centre.
        const float half = bolt->height * bolt->scaleY / 2.0f;
        bolt->x += float(kDirections[d][0]) * half;
        bolt->y += float(kDirections[d][1]) * half;
        scene->screenRect(*bolt);
        Visual &visual = bolt->visuals[kBackground];
        if (visual.visible)
            scene->drawQuad(visual, bolt->left, bolt->top, bolt->drawnWidth, bolt->drawnHeight, bolt->rotation);
    }
}

// ---- bomb ----

void VyScenesMatch3::EffectBomb::step() {
    if (firstStep) {
        firstStep = false;
        const FigureDefinition *explosion = scene->board.definition(scene->explosionDefinition);
        if (cell->occupied && cell->figure) {
            Figure &bombed = *cell->figure;
            if (explosion) {
                Visual &overlay = bombed.visuals[kOverlay];
                scene->bindVisual(bombed, overlay, *explosion, false);
                overlay.duration = 50;
            }
            // Layer 2 puts the bombed figure, with its explosion overlay, over those on lower
            // layers.
            bombed.layer = 2;
        }
    }
    // Left column, right column (above, level, below), then above and below.
    static constexpr int kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1}};
    // The neighbours are struck at every one of the 100 steps, so figures that move in meanwhile
    // are hit too. Positions off the board yield no cell and are passed over.
    for (const auto &offset : kNeighbours) {
        Cell *at = scene->board.cell(cell->column + offset[0], cell->row + offset[1]);
        if (at && at->occupied && at->figure && !(at->figure->type & kBlastProof)) scene->destroyFigure(*at->figure, 0);
    }
    counter++;
    if (counter > 99) finished = true;
}

// ---- board shake ----

VyScenesMatch3::EffectShakeTable::EffectShakeTable(VyScenesMatch3 &scene) : Effect(scene, nullptr, kShakeTable) {
    // The resting place is saved before any displacement; the shake returns to it between jolts
    // and at its end.
    if (ZSceneElement *table = scene.frame.element) {
        savedX = table->cells().x().numberOr0();
        savedY = table->cells().y().numberOr0();
    }
}

void VyScenesMatch3::EffectShakeTable::step() {
    // Draws can come more often than ticks, so repeated calls within one tick are ignored.
    if (scene->tickCounter == lastTick) return;
    lastTick = scene->tickCounter;
    ZSceneElement *table = scene->frame.element;
    if (!table || steps >= limit) {
        if (table) {
            table->cells().moveTo(savedX, savedY);
        }
        finished = true;
        return;
    }
    if (displace) {
        const float angle = float(KRandom::next() % 360u);
        // A table 800 wide at scale 1 jolts by 5 in a random direction; under a width of about 150
        // the amount truncates to 0. Jolts alternate with returns to rest.
        const float amount = float(truncateToInt(scene->frame.scaleX * scene->frame.baseWidth * 0.006666667f));
        table->cells().moveTo(savedX + ZTrigTables::sinDeg(angle) * amount,
                              savedY + ZTrigTables::cosDeg(angle) * amount);
    } else {
        table->cells().moveTo(savedX, savedY);
    }
    displace = !displace;
    steps++;
}

void VyScenesMatch3::EffectShakeTable::end() {
    // A newer shake may have taken this place already, so the pointer is cleared only if it is
    // still this one.
    if (scene->runningShake == this) scene->runningShake = nullptr;
    Effect::end();
}
