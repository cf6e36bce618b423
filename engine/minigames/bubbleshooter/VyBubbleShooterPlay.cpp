// The bubble shooter's play: aiming, firing, the shot's flight with its bounces off the walls,
// the ceiling and bubbles it cannot stick to, landing, bursting groups, bombs and cannonballs,
// dropping what no longer hangs from the top row, and clearing the field at game over.

#include "engine/minigames/bubbleshooter/VySceneBubbleShooter.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/minigames/shooter/VyShooterSupport.h"

#include <algorithm>
#include <cmath>

namespace {

// Added to differences before dividing, so a pointer straight above the gun gives a huge slope
// instead of a division by zero.
constexpr double kEpsilon = 0.000001;

float distance(float ax, float ay, float bx, float by) { return std::hypot(bx - ax, by - ay); }

// Where the line through a with slope m meets the line through b with slope n; false when they
// are parallel. Slopes near the vertical are huge, hence the double precision.
bool cut(const VyPoint &a, double m, const VyPoint &b, double n, VyPoint &out) {
    if (m == n) return false;
    // Solves a.y + m(x - a.x) = b.y + n(x - b.x) for x. With a at (0,0), m = 1 and a level line
    // through (0,10), x and y both come out as 10.
    const double x = (b.y - a.y + m * a.x - n * b.x) / (m - n);
    out.x = static_cast<float>(x);
    out.y = static_cast<float>(a.y + m * (x - a.x));
    return true;
}

}  // namespace

void VySceneBubbleShooter::aim() {
    VySceneHost *sceneHost = host();
    if (!gun || !sceneHost) return;
    const VyPoint gunAt{gun->cells().x().numberOr0(), gun->cells().y().numberOr0()};
    const VyPoint pointer = pointerOf(sceneHost->input());
    // Angles run from 0 for straight down the screen through 90 for right to 180 for straight up,
    // matching the sine for x and cosine for y used by the shot.
    float angle = directionDegrees(pointer.x - gunAt.x, pointer.y - gunAt.y);
    if (angle < 0.0f) angle += 360.0f;
    // The limits land just outside 100..260 on purpose: a pointer at 300 degrees turns the gun to
    // 260.1, and the test after the turn then still sees that the aim was out of range and keeps
    // the former aimPoint.
    if (angle > 260.0f) angle = 260.1f;
    else if (angle < 100.0f) angle = 99.9f;
    gun->cells().turnTo(angle);
    if (angle < 100.0f || angle > 260.0f) return;

    // The aim line cut with the field's top edge, or with a side edge when it meets the top
    // beyond one.
    const double m = (pointer.y - gunAt.y + kEpsilon) / (pointer.x - gunAt.x + kEpsilon);
    const double width = grid.right - grid.left, height = grid.bottom - grid.top;
    // Slopes standing in for a level and an upright edge: a field 400 wide and 600 high gives
    // about 0.0000000025 and 600000000.
    const double flat = kEpsilon / (width + kEpsilon), steep = (height + kEpsilon) / kEpsilon;
    VyPoint at;
    if (!cut(gunAt, m, {grid.left, grid.top}, flat, at)) return;
    // With the field's corner at (0,0), a gun at (200,600) and a pointer at (0,400), the slope is
    // 1 and the top is met at x = -400; the cut with the left edge gives (0,400) instead.
    if (at.x < grid.left && !cut(gunAt, m, {grid.left, grid.top}, steep, at)) return;
    if (at.x > grid.right && !cut(gunAt, m, {grid.right, grid.top}, steep, at)) return;
    aimPoint = at;
}

void VySceneBubbleShooter::fire() {
    // One shot at a time, and none while busy counts bubbles still bursting or a field being
    // cleared.
    if (cooldown > 0 || bullet || busy != 0 || !place0 || templates.empty()) return;
    const VyPoint from = placeCentre();
    bullet = std::make_unique<VyBubble>(*this, templates[static_cast<size_t>(currentIndex)], currentIndex);
    // What mark means depends on where the bubble is: the tick of firing in flight, the stamp of a
    // search on the field, and a tick that delays removal while bursting.
    bullet->mark = lifecycle().updateCounter();
    bullet->moveTo(from.x, from.y);
    // The aim line was cut from the gun's position, but the shot starts at the place's centre, so
    // the direction is worked out anew towards aimPoint.
    shotAngle = directionDegrees(aimPoint.x - from.x, aimPoint.y - from.y);
    // Sine and cosine make a step one unit long; the bullet speed sets how many steps a tick
    // takes.
    velocityX = ZTrigTables::sinDeg(shotAngle);
    velocityY = ZTrigTables::cosDeg(shotAngle);
    // The hidden place is also the sign that the gun needs loading: loadGun() returns at once
    // while it is visible.
    place0->setVisible(false);
    shots++;
    cannonball = customNumber(templates[static_cast<size_t>(currentIndex)], "cannonball") != 0.0f;
    raiseBubbleEvent("onGunFired", *bullet);
}

void VySceneBubbleShooter::shotDone() {
    bullet.reset();
    loadGun();
}

// Zero turns the rule off. newRow() clears shots only when it really adds a row, so a row refused
// while bubbles burst stays due, and updateBursting() asks again once its list is empty.
void VySceneBubbleShooter::newRowAfterShots() {
    const int after = truncateToInt(setting(m_settings.newBubblesAfter));
    if (after != 0 && shots >= after) newRow();
}

// Unlinks the bubble from its cell and passes ownership to the caller, so a reference to it stays
// valid as long as the result is kept. Erasing shifts the later bubbles down, so loops over field
// must not advance their index after a call. Returns null if the bubble is not in field.
std::unique_ptr<VyBubble> VySceneBubbleShooter::takeFromField(VyBubble &bubble) {
    if (bubble.cell) bubble.cell->bubble = nullptr;
    bubble.cell = nullptr;
    for (auto it = field.begin(); it != field.end(); ++it) {
        if (it->get() != &bubble) continue;
        std::unique_ptr<VyBubble> taken = std::move(*it);
        field.erase(it);
        return taken;
    }
    return nullptr;
}

void VySceneBubbleShooter::burst(std::unique_ptr<VyBubble> bubble) {
    if (!bubble) return;
    // Counted once per bubble; updateBursting() takes it back when the bubble has shrunk away.
    busy++;
    bursting.push_back(std::move(bubble));
}

void VySceneBubbleShooter::fly() {
    if (!bullet || !table) return;
    // Renewed each tick of flight, so the pause counts from its end. With the gun enabled, a shot
    // landing in tick T leaves 9 after that tick and 0 after T+9, and the next can go in T+10.
    cooldown = 10;
    // A shot still bouncing after 500 ticks is burst so that the gun can be loaded again.
    if (lifecycle().updateCounter() - bullet->mark > 500) {
        bullet->mark = lifecycle().updateCounter();
        burst(std::move(bullet));
        loadGun();
        return;
    }
    const float r = grid.radius, d = grid.diameter;
    const VyPoint start{bullet->x(), bullet->y()};
    // The steps move only this copy; the bullet itself follows at the end of the tick, or earlier
    // when it takes a cell.
    VyPoint at = start;
    const int steps = truncateToRange(setting(m_settings.bulletSpeed), 0, kMaxShotSteps);
    for (int step = 0; step < steps && bullet; step++) {
        at.x += velocityX;
        at.y += velocityY;
        if (cannonball) {
            // No advance after a removal, because the next bubble has moved into slot i.
            for (size_t i = 0; i < field.size();) {
                VyBubble &bubble = *field[i];
                if (!bubble.god && bubble.cell && distance(bubble.cell->x, bubble.cell->y, start.x, start.y) <= d)
                    burst(takeFromField(bubble));
                else i++;
            }
        } else {
            // The shot's contact with the field: it lands, or bounces off a bubble it cannot stick to.
            VyBubble *nearest = nullptr;
            float best = layout().visibleWidth;
            for (const auto &bubble : field) {
                const float dist = distance(bubble->x(), bubble->y(), at.x, at.y);
                if (dist < best) {
                    best = dist;
                    nearest = bubble.get();
                }
            }
            if (nearest && nearest->nosticky && best <= d) {
                // Contact renews m_lastBounce even without a bounce, so a shot still overlapping
                // the bubble is not turned back into it. After a bounce in tick 50, contact in 51
                // is ignored; the next contact in 53 bounces again.
                if (lifecycle().updateCounter() - m_lastBounce > 1) {
                    const float phi =
                        std::fmod(directionDegrees(nearest->x() - at.x, nearest->y() - at.y) + 360.0f, 360.0f);
                    if (nearest->square) {
                        // phi points from the shot to the bubble: near 0 or 180 the bubble lies
                        // below or above and the vertical speed flips, otherwise it lies beside
                        // the shot and the horizontal one does.
                        if (phi > 315.0f || phi < 45.0f || (phi > 135.0f && phi < 225.0f)) velocityY = -velocityY;
                        else velocityX = -velocityX;
                    } else {
                        // Mirrors the flight on the tangent at the contact. With the bubble
                        // straight above (phi 180), a shot flying at 170 gets 540 - 170 = 370,
                        // that is 10: down, and still to the right.
                        shotAngle = (phi + 90.0f) * 2.0f - directionDegrees(velocityX, velocityY);
                        velocityX = ZTrigTables::sinDeg(shotAngle);
                        velocityY = ZTrigTables::cosDeg(shotAngle);
                    }
                    raiseBubbleEvent("onBulletWallHit", *bullet);
                }
                m_lastBounce = lifecycle().updateCounter();
            } else if (nearest && best <= d && (best <= collisionDistance || at.y - r <= grid.top)) {
                // Touching alone does not land a shot away from the ceiling. With a diameter of
                // 40, collisionDistance is 30, so a shot passing at 35 flies on and can slip
                // through a narrow gap.
                raiseBubbleEvent("onBulletHit", *bullet);
                // Without a free cell nothing has changed and the shot keeps flying.
                if (VyBubble *landed = land(at.x, at.y)) {
                    // The group may already have taken landed off the field. The reference still
                    // holds, since bursting then owns the bubble, and bombCheck() needs only its
                    // kind and position.
                    if (field.size() >= 2) groupCheck(*landed);
                    bombCheck(*landed);
                    // After the checks, because loadGun() weighs the kinds by what is left on the
                    // field.
                    shotDone();
                    newRowAfterShots();
                    return;
                }
            }
        }
        if (at.y - r <= grid.top && hitCeiling(at)) break;
        if (at.y + r >= grid.bottom) {
            // A shot lost through the bottom leaves no bubble, but it still counts towards the
            // next new row.
            bullet.reset();
            newRowAfterShots();
            loadGun();
            return;
        }
        if ((at.x + r >= grid.right || at.x - r <= grid.left) && hitSide(at)) break;
    }
    if (bullet) bullet->moveTo(at.x, at.y);
}

// Handles a shot touching the top edge. True ends the tick's movement, either with at corrected or
// with the bullet already handed over; false lets the remaining steps run.
bool VySceneBubbleShooter::hitCeiling(VyPoint &at) {
    const float r = grid.radius;
    if (grid.top - (at.y - r) > 2.0f && !cannonball) {
        // More than two units too high: the shot is set back to two units inside the ceiling and
        // sent down.
        at.y = grid.top + 2.0f + r;
        velocityY = -velocityY;
        raiseBubbleEvent("onBulletWallHit", *bullet);
        return true;
    }
    const bool sticky = setting(m_settings.stickyCeiling) != 0.0f;
    if (!sticky && !cannonball) {
        velocityY = -velocityY;
        raiseBubbleEvent("onBulletWallHit", *bullet);
        return false;
    }
    // Stuck to the ceiling, or a cannonball that went through: it needs a free cell; without one
    // it bounces as from a plain ceiling.
    VyBubbleCell *cell = grid.nearestFree(at.x, at.y, layout().visibleWidth);
    if (!cell) {
        velocityY = -velocityY;
        return false;
    }
    if (cannonball) {
        bullet->moveTo(cell->x, cell->y);
        // The burst shows at the cell's centre. The cannonball took no cell, but bubbles it
        // removed on its way may have held others up, hence the drop check.
        burst(std::move(bullet));
        dropCheck();
    } else if (VyBubble *landed = land(at.x, at.y)) {
        // If the bomb takes landed off the field, its cell is null and groupCheck() returns at
        // once.
        bombCheck(*landed);
        if (sticky && field.size() >= 2) groupCheck(*landed);
    }
    newRowAfterShots();
    loadGun();
    return true;
}

// Handles a shot touching a side edge, with the same meaning of the result as in hitCeiling(). A
// cannonball does not bounce here but ends its flight.
bool VySceneBubbleShooter::hitSide(VyPoint &at) {
    const float r = grid.radius;
    if (at.x + r - grid.right > 1.0f && !cannonball) {
        // With the right edge at 400 and a radius of 20, a shot at 382 is 2 beyond, goes back to
        // 379 and stops for this tick.
        at.x = grid.right - 1.0f - r;
    } else if (grid.left - (at.x - r) > 1.0f) {
        if (cannonball) {
            cannonballLeaves(at);
            return true;
        }
        at.x = grid.left + 1.0f + r;
    } else {
        if (cannonball) {
            cannonballLeaves(at);
            return true;
        }
        raiseBubbleEvent("onBulletWallHit", *bullet);
        velocityX = -velocityX;
        // At most one unit over: turning round is enough, and the other steps go on.
        return false;
    }
    velocityX = -velocityX;
    raiseBubbleEvent("onBulletWallHit", *bullet);
    return true;
}

// Ends a cannonball's flight at a side. A new row that is due needs no call here, since
// updateBursting() asks for it when the last burst is gone.
void VySceneBubbleShooter::cannonballLeaves(const VyPoint &at) {
    if (VyBubbleCell *cell = grid.nearestFree(at.x, at.y, layout().visibleWidth)) bullet->moveTo(cell->x, cell->y);
    burst(std::move(bullet));
    dropCheck();
    loadGun();
}

VyBubble *VySceneBubbleShooter::land(float x, float y) {
    VyBubbleCell *cell = grid.nearestFree(x, y, layout().visibleWidth);
    if (!cell || !bullet) return nullptr;
    bullet->moveTo(cell->x, cell->y);
    bullet->cell = cell;
    // Linked before the move below, which leaves bullet null.
    cell->bubble = bullet.get();
    field.push_back(std::move(bullet));
    return field.back().get();
}

// Spreads from the landed bubble over neighbours of its kind. The vector is both the queue and the
// result: each bubble found is appended and later has its own neighbours looked at, and the stamp
// in mark keeps it from being added twice.
void VySceneBubbleShooter::groupCheck(VyBubble &landed) {
    if (!landed.cell || landed.god) return;
    const int mark = ++m_visitMark;
    std::vector<VyBubble *> group{&landed};
    landed.mark = mark;
    std::array<VyBubbleCell *, 6> around{};
    for (size_t i = 0; i < group.size(); i++) {
        const int count = grid.neighbours(*group[i]->cell, around);
        for (int k = 0; k < count; k++) {
            VyBubble *next = around[static_cast<size_t>(k)]->bubble;
            if (!next || next->kind != landed.kind || next->god || next->mark == mark) continue;
            next->mark = mark;
            group.push_back(next);
        }
    }
    // The landed bubble counts, so it needs two others of its kind.
    if (group.size() < 3) return;
    // Taken off only after the search, which still needed their cells.
    for (VyBubble *bubble : group) burst(takeFromField(*bubble));
    dropCheck();
}

void VySceneBubbleShooter::bombCheck(VyBubble &landed) {
    const float bomb = customNumber(templates[static_cast<size_t>(landed.kind)], "bomb");
    if (truncateToInt(bomb) == 0) return;
    // The bomb value is a reach in diameters, with a tenth added so that bubbles exactly at that
    // distance are included. A value of 1 with a diameter of 40 reaches 44, and the bomb itself
    // goes too at distance 0.
    const float reach = grid.diameter * bomb + grid.diameter * 0.1f;
    const float x = landed.x(), y = landed.y();
    for (size_t i = 0; i < field.size();) {
        VyBubble &bubble = *field[i];
        const float dist = distance(bubble.x(), bubble.y(), x, y);
        if (!bubble.god && dist <= reach) {
            bubble.blastDistance = dist;
            burst(takeFromField(bubble));
        } else {
            i++;
        }
    }
    // updateBursting() announces in list order, so with a destroying element the blast runs
    // outwards from the bomb.
    std::stable_sort(bursting.begin(), bursting.end(),
                     [](const auto &a, const auto &b) { return a->blastDistance < b->blastDistance; });
    dropCheck();
}

// Spreads from the bubbles in the top row over neighbours of whatever kind; what the search did
// not stamp has no hold and falls, unless it is marked nodrop.
void VySceneBubbleShooter::dropCheck() {
    const int mark = ++m_visitMark;
    std::vector<VyBubble *> hanging;
    for (int column = 0; column < grid.columns; column++) {
        VyBubble *top = grid.at(0, column)->bubble;
        if (top && top->mark != mark) {
            top->mark = mark;
            hanging.push_back(top);
        }
    }
    std::array<VyBubbleCell *, 6> around{};
    for (size_t i = 0; i < hanging.size(); i++) {
        const int count = grid.neighbours(*hanging[i]->cell, around);
        for (int k = 0; k < count; k++) {
            VyBubble *next = around[static_cast<size_t>(k)]->bubble;
            if (next && next->mark != mark) {
                next->mark = mark;
                hanging.push_back(next);
            }
        }
    }
    for (size_t i = 0; i < field.size();) {
        VyBubble &bubble = *field[i];
        if (bubble.mark == mark || bubble.nodrop) {
            i++;
            continue;
        }
        // Falling bubbles are not counted in busy, so they do not hold up the next shot or row.
        dropping.push_back(takeFromField(bubble));
        raiseBubbleEvent("onBubbleDrop", *dropping.back());
    }
}

void VySceneBubbleShooter::updateDropping() {
    if (!table) return;
    // The table's position is its centre, so this is the lower edge less one radius.
    const float floor = table->cells().y().numberOr0() + (grid.bottom - grid.top) * 0.5f - grid.radius;
    for (size_t i = 0; i < dropping.size();) {
        VyBubble &bubble = *dropping[i];
        if (bubble.y() < floor) {
            // Tested before the move, so the last step may pass the floor: with a floor of 580 and
            // a speed of 20, a bubble at 575 goes to 595 and is removed in the next tick.
            bubble.moveTo(bubble.x(), bubble.y() + setting(m_settings.dropSpeed));
            i++;
            continue;
        }
        // Held here so that it outlives the erase and can be named in the event.
        std::unique_ptr<VyBubble> gone = std::move(dropping[i]);
        dropping.erase(dropping.begin() + static_cast<std::ptrdiff_t>(i));
        raiseBubbleEvent("onBubbleDroped", *gone);
    }
}

// Works in three stages: announce, shrink, remove. With a destroying element one bubble is
// announced per pass and the pass ends there, so shrinking waits until the whole list is
// announced; without one both happen in the same pass.
void VySceneBubbleShooter::updateBursting() {
    if (m_burstCountdown > 0) {
        m_burstCountdown--;
        return;
    }
    ZSceneElement *destroying = elementIn(m_settings.destroyingElement);
    for (const auto &bubble : bursting) {
        if (bubble->announced) continue;
        bubble->announced = true;
        raiseBubbleEvent("onDestroyed", *bubble);
        if (destroying) {
            addFigureChild(*bubble->figure, destroying);
            bubble->mark = lifecycle().updateCounter();
            // Leaves one tick idle between two announcements: in ticks 10, 12, 14 and so on.
            m_burstCountdown = 1;
            return;
        }
    }
    const bool hadBubbles = !bursting.empty();
    for (const auto &bubble : bursting) {
        VyFigure &figure = *bubble->figure;
        if (!figure.active) continue;
        figure.setScaleX(figure.scaleX - 0.01f);
        figure.setScaleY(figure.scaleY - 0.01f);
        // Renewed while the figure shrinks, so the bubble stays listed for at least 1000 ticks
        // after its last shrink, though busy is lowered as soon as it turns inactive.
        bubble->mark = lifecycle().updateCounter() + 1000;
        if (figure.scaleX <= 0.0f && figure.scaleY <= 0.0f) {
            figure.setActive(false);
            busy--;
        }
    }
    for (size_t i = 0; i < bursting.size();) {
        if (bursting[i]->mark >= lifecycle().updateCounter()) {
            i++;
            continue;
        }
        // One that shrank away was already taken off the count above.
        if (bursting[i]->figure->active) busy--;
        bursting.erase(bursting.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (hadBubbles && bursting.empty()) newRowAfterShots();
}

// Moves the bubbles from cells into bursting, last cell first, and leaves the actual reset to
// checkGameOver() 200 ticks later.
void VySceneBubbleShooter::startClearing() {
    if (clearing) return;
    raiseEvent(*this, "onStartReset", {});
    ZSceneElement *destroying = elementIn(m_settings.destroyingElement);
    const auto &cells = grid.cells();
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        VyBubble *bubble = (*it)->bubble;
        if (!bubble) continue;
        std::unique_ptr<VyBubble> taken = takeFromField(*bubble);
        // Marked as announced so that updateBursting() neither raises onDestroyed nor pauses for
        // it, and the whole field shrinks together.
        taken->announced = true;
        taken->mark = lifecycle().updateCounter() + 1000;
        if (destroying) addFigureChild(*taken->figure, destroying);
        burst(std::move(taken));
    }
    // One more than the bubbles account for. It is not taken back until reset() zeroes busy, which
    // keeps shots and new rows out in the meantime.
    busy++;
    field.clear();
    resetAt = lifecycle().updateCounter() + 200;
    clearing = true;
}

// Starts the clearing when a bubble sits in a cell from loseIndex on, and finishes it in a later
// tick. True means the game was reset in this call, so the caller must not go on to fire.
bool VySceneBubbleShooter::checkGameOver() {
    if (!clearing) {
        const auto &cells = grid.cells();
        // The row modifier can push loseIndex below zero, which then means the first cell.
        for (size_t i = static_cast<size_t>(std::max(loseIndex, 0)); i < cells.size(); i++) {
            if (cells[i]->bubble) {
                startClearing();
                break;
            }
        }
        return false;
    }
    if (!field.empty() || lifecycle().updateCounter() < resetAt) return false;
    // clean() comes first because reset() does not empty the field, bursting and dropping lists.
    clean();
    reset();
    raiseEvent(*this, "onReset", {});
    return true;
}
