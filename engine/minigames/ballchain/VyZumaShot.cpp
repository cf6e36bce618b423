// The ball-chain scene's gun and shot: firing at the pointer, the flight, barriers, the insertion
// of the shot into the chain along a curve, and loading the next ball.

#include "engine/minigames/ballchain/VySceneZuma.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/minigames/shooter/VyShooterSupport.h"

#include <algorithm>
#include <cmath>

namespace {

float distance(float ax, float ay, float bx, float by) { return std::hypot(bx - ax, by - ay); }

}  // namespace

// Fires only when no shot is in flight and a gun, a loading place and at least one ball kind
// exist. The shot starts at the gun's position and heads for the pointer. Angles run from 0 down
// the screen to 90 right, so sine gives the x part of the velocity and cosine the y part: a
// pointer level with the gun on its right gives 90 degrees and a velocity of (speed, 0).
void VySceneZuma::fire() {
    if (bullet || !gun || !place0 || ballKinds.empty()) return;
    VySceneHost *sceneHost = host();
    const float gx = gun->cells().x().numberOr0(), gy = gun->cells().y().numberOr0();
    const VyPoint pointer = sceneHost ? pointerOf(sceneHost->input()) : VyPoint{};
    const float a = sceneHost ? directionDegrees(pointer.x - gx, pointer.y - gy) : 0.0f;
    const int kind = std::clamp(currentKind, 0, static_cast<int>(ballKinds.size()) - 1);
    bullet = makeBall(ballKinds[static_cast<size_t>(kind)], VyZumaBall::kNormal, kind);
    bullet->figure->setX(gx);
    bullet->figure->setY(gy);
    // Hiding the place marks the gun as unloaded; nextBall() does nothing while it is still
    // visible.
    place0->setVisible(false);
    const float speed = setting(m_settings.bulletSpeed);
    bulletVelocityX = ZTrigTables::sinDeg(a) * speed;
    bulletVelocityY = ZTrigTables::cosDeg(a) * speed;
    raiseBallEvent("onGunFired", *bullet);
}

void VySceneZuma::dropShot() {
    bullet.reset();
    insertIndex = -1;
    nextBall();
}

// Advances the shot by one tick. While an insertion runs, the flight tests are skipped. Otherwise
// the screen bounds, the barriers and the chain are tested in that order at the position the last
// tick left, and the shot moves only when none of them ended its flight.
void VySceneZuma::moveShot() {
    if (!bullet) return;
    if (inserting) {
        if (m_insertion.framesLeft > 0) flyInsertion();
        else finishInsertion();
        return;
    }
    VyFigure &shot = *bullet->figure;
    const float r = bullet->halfWidth();
    if (shot.x < -r || shot.x > 2.0f * layout().offsetX + layout().visibleWidth + r || shot.y < -r ||
        shot.y > layout().visibleHeight + r) {
        dropShot();
        return;
    }

    if (barriers) {
        const float v = std::hypot(bulletVelocityX, bulletVelocityY);
        // The barrier test uses the shot's leading edge, not its centre: with velocity (3, 4) and
        // half-width 10 the point is (6, 8) ahead. A shot standing still is tested at its centre,
        // which avoids dividing by zero.
        const VyPoint ahead = v > 0.0f ? VyPoint{shot.x + bulletVelocityX / v * r, shot.y + bulletVelocityY / v * r}
                                       : VyPoint{shot.x, shot.y};
        for (ZSceneElement *barrier : barriers->elements()) {
            if (!barrier || !barrier->hitTest(ahead)) continue;
            if (ZSceneElement *particle = elementIn(m_settings.barrierParticle)) {
                auto spark = makeBall(particle, VyZumaBall::kNormal, 0);
                spark->figure->setX(shot.x);
                spark->figure->setY(shot.y);
                spark->dying = true;
                spark->lifeTicks = 400;
                spark->fadeTicks = 100;
                dying.push_back(std::move(spark));
            }
            // This destroys the ball that the shot reference points into, so the function has to
            // return at once.
            dropShot();
            return;
        }
    }

    // The nearest ball of the chain, the first of equally near ones, nearer than the screen is high.
    int nearest = -1;
    float best = layout().visibleHeight;
    for (size_t i = 0; i < chain.size(); i++) {
        const float d = distance(shot.x, shot.y, chain[i]->figure->x, chain[i]->figure->y);
        if (d < best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    // Only the nearest ball is tested, and it is hit when the centres are no farther apart than
    // the two half-widths together: two balls of half-width 16 touch at 32.
    if (nearest >= 0 && best <= chain[static_cast<size_t>(nearest)]->halfWidth() + r) {
        startInsertion(nearest, best);
        return;
    }
    shot.setX(shot.x + bulletVelocityX);
    shot.setY(shot.y + bulletVelocityY);
}

// Turns a hit into an insertion: a gap that starts one unit wide joins the chain beside the hit
// ball and widens while the shot flies into it. A shot of half-width 16 that hits at distance 32
// takes 3 frames, and the gap grows by about 10.67 in each.
void VySceneZuma::startInsertion(int nearestIndex, float hitDistance) {
    VyZumaBall &g = *chain[static_cast<size_t>(nearestIndex)];
    const VyFigure &shot = *bullet->figure;
    m_insertion.hit = {shot.x, shot.y};
    // A shot that lands on the ball's centre still takes a frame to go in (never a division by 0).
    m_insertion.frames = std::max(1, truncateToInt(hitDistance * 0.1f));
    m_insertion.framesLeft = m_insertion.frames;
    m_insertion.growth = 2.0f * bullet->halfWidth() / static_cast<float>(m_insertion.frames);
    gap->figure->width = 1.0f;
    gap->figure->scaleX = 1.0f;
    inserting = true;
    raiseBallEvent("onHit", g);

    const VyPoint behind = path.position(g.pathIndex - 1), ahead = path.position(g.pathIndex + 1);
    // The shot goes in on the side of the path position it is closer to, the one before or the one
    // after the hit ball. For the first ball of the chain the gap always goes after it.
    const bool before =
        nearestIndex != 0 && distance(shot.x, shot.y, behind.x, behind.y) < distance(shot.x, shot.y, ahead.x, ahead.y);
    insertIndex = before ? nearestIndex : nearestIndex + 1;
    placeBall(*gap, before ? g.pathIndex - pathSteps(g.halfWidth()) : g.pathIndex + 1);
    gap->previousPathIndex = gap->pathIndex;
    // The chain owns the gap's ball from here until finishInsertion() hands it back to the
    // placeholder.
    chain.insert(chain.begin() + insertIndex, std::move(placeholder));
}

// Moves the shot along a quadratic curve from the point of the hit to the gap. The control point
// lies one ball width to the side of the path: where the path runs right (90 degrees), it is
// straight below the gap. The gap's position is read anew on each call, so the curve follows it.
void VySceneZuma::flyInsertion() {
    gap->figure->width = gap->drawnWidth() + m_insertion.growth;
    gap->figure->scaleX = 1.0f;
    const VyPoint at = path.position(gap->pathIndex), on = path.position(gap->pathIndex + 3);
    const float phi = directionDegrees(on.x - at.x, on.y - at.y);
    const float w = bullet->drawnWidth();
    const VyPoint k{at.x + w * ZTrigTables::sinDeg(phi - 90.0f), at.y + w * ZTrigTables::cosDeg(phi - 90.0f)};
    // With 3 frames u takes the values 0, 1/3 and 2/3, never 1; finishInsertion() makes the last
    // step by placing the shot on the gap.
    const float u =
        static_cast<float>(m_insertion.frames - m_insertion.framesLeft) / static_cast<float>(m_insertion.frames);
    const float a = (1.0f - u) * (1.0f - u), b = 2.0f * u * (1.0f - u), c = u * u;
    const VyPoint &hit = m_insertion.hit;
    bullet->figure->setX(a * hit.x + b * k.x + c * gap->figure->x);
    bullet->figure->setY(a * hit.y + b * k.y + c * gap->figure->y);
    m_insertion.framesLeft--;
}

void VySceneZuma::finishInsertion() {
    // The gap is looked up again instead of relying on insertIndex; if it has left the chain, the
    // shot is dropped and the next ball loaded.
    const int index = chainIndexOf(gap);
    inserting = false;
    insertIndex = -1;
    if (index < 0 || !bullet) {
        dropShot();
        return;
    }
    bullet->type = VyZumaBall::kNormal;
    bullet->previousPathIndex = gap->pathIndex;
    placeBall(*bullet, gap->pathIndex);
    // The gap's ball must be moved out before the shot takes its slot, since the assignment would
    // otherwise destroy the ball that the next insertion needs.
    placeholder = std::move(chain[static_cast<size_t>(index)]);
    chain[static_cast<size_t>(index)] = std::move(bullet);
    runCheck(index);
    nextBall();
}

void VySceneZuma::nextBall() {
    if (!place0 || !place1 || place0->isVisible() || ballKinds.empty()) return;
    currentKind = nextKind;
    // A different kind from the last next one; with a single kind it repeats.
    const int kinds = static_cast<int>(ballKinds.size());
    if (kinds > 1) {
        const int drawn = randomBelow(kinds - 1);
        // Skips the last next kind without drawing twice: with 3 kinds and nextKind 1, a draw of 0
        // stays 0 and a draw of 1 becomes 2.
        nextKind = drawn >= nextKind ? drawn + 1 : drawn;
    }
    showKind(*this, *place0, ballKinds[static_cast<size_t>(currentKind)]);
    showKind(*this, *place1, ballKinds[static_cast<size_t>(nextKind)]);
    place0->setVisible(true);
}

void VySceneZuma::swapBullets() {
    // Refused while a shot is in flight. The places are redrawn with the kinds crossed over first,
    // and the swap then makes the indices match them.
    if (bullet || !isSetUp || !place0 || !place1) return;
    showKind(*this, *place0, ballKinds[static_cast<size_t>(nextKind)]);
    showKind(*this, *place1, ballKinds[static_cast<size_t>(currentKind)]);
    std::swap(currentKind, nextKind);
}
