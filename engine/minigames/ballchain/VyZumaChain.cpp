// The ball-chain scene's set-up and its chain: the path from the point elements, emission,
// rolling, gaps closing, balls lost at the end, runs of one kind and what bombs and slow balls do.

#include "engine/minigames/ballchain/VySceneZuma.h"

#include "engine/core/base/ZMath.h"
#include "engine/minigames/shooter/VyShooterSupport.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The elements of an array value, in order; entries that are not elements are left out.
std::vector<ZSceneElement *> elementsOf(const ZScriptArray *array) {
    std::vector<ZSceneElement *> elements;
    if (!array) return elements;
    for (const ZValue *cell : *array)
        if (ZSceneElement *element = elementIn(cell)) elements.push_back(element);
    return elements;
}

}  // namespace

void VySceneZuma::readKinds() {
    const ZScriptArray *all = arrayOf(*variable("$ball"));
    if (!all || all->isEmpty()) return;
    // A first entry that is itself an array means normal kinds, then special kinds; a flat list
    // serves as both. runCheck compares only the index within a list, so a special ball of index 2
    // joins a run of normal balls of index 2, and the order of the two lists decides which kinds
    // match.
    const ZScriptArray *inner = (*all)[0] ? arrayOf(*(*all)[0]) : nullptr;
    if (inner) {
        ballKinds = elementsOf(inner);
        specialKinds = all->count() > 1 && (*all)[1] ? elementsOf(arrayOf(*(*all)[1])) : std::vector<ZSceneElement *>();
    } else {
        ballKinds = specialKinds = elementsOf(all);
    }
}

void VySceneZuma::hangRenderDrawer() {
    // A reset keeps the drawer: the render element stays where it was.
    if (!m_renderDrawer && lifecycle().updateCounter() > 1)
        m_renderDrawer = drawInPlaceOf(*this, "render", [this](float alpha) { drawBalls(alpha); });
    if (m_renderDrawer) renderElement = m_renderDrawer->element();
}

// Runs every tick until it succeeds, looking again for what was missing. The bomb and slow
// elements are optional: without a renderable one emitBall makes no such ball.
bool VySceneZuma::setUp() {
    if (!points) points = arrayOf(*variable("#zuma_main_points"));
    if (ballKinds.empty()) readKinds();
    hangRenderDrawer();
    place0 = findElement("place_00");
    place1 = findElement("place_01");
    if (place0) place0->setVisible(true);
    if (place1) place1->setVisible(true);
    gun = findElement("gun");
    if (path.length() == 0.0f && points) buildPath();

    if (!points || ballKinds.empty() || !renderElement || !gun || path.empty() || !place0 || !place1) return false;
    bombElement = findElement("bomb");
    if (bombElement && !bombElement->renderable()) bombElement = nullptr;
    slowElement = findElement("slow");
    if (slowElement && !slowElement->renderable()) slowElement = nullptr;
    // With a single kind the next ball is the same kind.
    showKind(*this, *place0, ballKinds[0]);
    showKind(*this, *place1, ballKinds[ballKinds.size() > 1 ? 1 : 0]);
    currentKind = 0;
    nextKind = ballKinds.size() > 1 ? 1 : 0;
    const ZValue *group = variable("#zuma_barriers");
    barriers = group && group->type == ZValueType::Group ? static_cast<ZSceneGroup *>(group->object) : nullptr;
    isSetUp = true;
    return true;
}

// positions and pointElements run in parallel, so a marker's point number finds its element. The
// markers are emptied before the build, so a refused path leaves none behind.
bool VySceneZuma::buildPath() {
    std::vector<VyPoint> positions;
    std::vector<ZSceneElement *> pointElements = elementsOf(points);
    for (ZSceneElement *point : pointElements)
        positions.push_back({point->cells().x().numberOr0(), point->cells().y().numberOr0()});
    markers.clear();
    markerIndexes.clear();
    if (!path.build(positions)) {
        // Tried again each tick while the scene waits, but said once.
        if (path.refusal() && !m_pathRefusalLogged) {
            m_pathRefusalLogged = true;
            KLog::error("Ball chain", "%s: the path through #zuma_main_points is refused (%s); the game waits",
                        identity().fullName ? identity().fullName : "", path.refusal());
        }
        return false;
    }
    for (const VyZumaPath::Marker &marker : path.markers()) {
        ZSceneElement *element = pointElements[static_cast<size_t>(marker.point)];
        auto figure = makeBall(element, VyZumaBall::kNone, 0);
        placeBall(*figure, marker.pathIndex);
        markers.push_back(std::move(figure));
        markerIndexes.push_back(marker.pathIndex);
        if (marker.point == 0) element->setVisible(false);
        else element->cells().setDepth(5000.0f);
    }
    return true;
}

// Truncates towards zero: 20.5 becomes 20, and 0.2 becomes 0, which is why moveChain saves up slow
// speeds.
int VySceneZuma::pathSteps(float value) { return truncateToRange(value, -kMaxPathIndex, kMaxPathIndex); }

void VySceneZuma::placeBall(VyZumaBall &ball, int pathIndex) {
    const VyPoint at = path.empty() ? VyPoint{} : path.position(pathIndex);
    ball.figure->setX(at.x);
    ball.figure->setY(at.y);
    if (setting(m_settings.ballsRotate) != 0.0f && !path.empty())
        ball.figure->setRotation(path.angle(pathIndex) + ball.baseRotation);
    ball.pathIndex = std::clamp(pathIndex, -kMaxPathIndex, kMaxPathIndex);
}

// The chances are rolled one after another, each only when the ones before failed. With 3 for each
// and all elements present, a special ball comes in 3 of 100 cases, a bomb in 2.91 and a slow ball
// in about 2.82. A ball emitted into an empty chain is a normal one.
void VySceneZuma::emitBall() {
    std::unique_ptr<VyZumaBall> ball;
    const int kinds = static_cast<int>(ballKinds.size());
    if (chain.empty()) {
        const int kind = randomBelow(kinds);
        ball = makeBall(ballKinds[static_cast<size_t>(kind)], VyZumaBall::kNormal, kind);
    } else if (!specialKinds.empty() && randomBelow(100) < setting(m_settings.specialChance)) {
        const int kind = randomBelow(static_cast<int>(specialKinds.size()));
        ball = makeBall(specialKinds[static_cast<size_t>(kind)], VyZumaBall::kSpecial, kind);
        addFigureChild(*ball->figure, elementIn(m_settings.specialParticle));
    } else if (bombElement && randomBelow(100) < setting(m_settings.bombChance)) {
        ball = makeBall(bombElement, VyZumaBall::kBomb, -1);
    } else if (slowElement && randomBelow(100) < setting(m_settings.slowChance)) {
        ball = makeBall(slowElement, VyZumaBall::kSlow, -1);
    } else {
        const int kind = randomBelow(kinds);
        ball = makeBall(ballKinds[static_cast<size_t>(kind)], VyZumaBall::kNormal, kind);
    }
    placeBall(*ball, emitIndex);
    ball->previousPathIndex = emitIndex;
    chain.insert(chain.begin(), std::move(ball));
    emitted += 1.0f;
    // The new front ball moved the others up one index, so a pending insertion point moves with
    // them.
    if (insertIndex >= 0) insertIndex++;
}

void VySceneZuma::moveChain() {
    // The speed falls in a straight line from the start speed to the normal one over the first
    // balls; slow motion holds it at 0.2. Speeds below one pixel a tick pile up until they make one.
    const float after = setting(m_settings.normalSpeedAfter), normal = setting(m_settings.normalSpeed);
    // With start speed 40, normal speed 1 and 50 balls, 25 emitted balls give 39 / 50 * 25 + 1 =
    // 20.5. An after of 0 takes the first branch and is never divided by.
    float speed =
        emitted >= after ? normal : (setting(m_settings.startSpeed) - normal) / after * (after - emitted) + normal;
    if (slowTicks > 0.0f) speed = 0.2f;
    if (speed < 1.0f) {
        // At 0.2 the carry grows to about 0.8 over four ticks and the fifth moves the chain one
        // step. What exceeds a whole step is lost, because the carry restarts at 0 and pathSteps
        // truncates.
        if (m_speedCarry + speed < 1.0f) {
            m_speedCarry += speed;
            speed = 0.0f;
        } else {
            speed += m_speedCarry;
            m_speedCarry = 0.0f;
        }
    }

    // A ball 40 wide has to pass index 140 before the next one appears at 100. The chain holds at
    // least one ball after this line, which front() below needs.
    if (chain.empty() || chain.front()->pathIndex > emitIndex + chain.front()->drawnWidth()) emitBall();

    VyZumaBall &last = *chain.front();
    last.previousPathIndex = last.pathIndex;
    placeBall(last, last.pathIndex + pathSteps(speed));

    // Each ball follows the one behind it: pushed along when touching, pulled back into a gap
    // towards a ball of its own kind, stuck to a ball that moves back.
    bool movedBack = false;
    const int backward = pathSteps(setting(m_settings.backwardSpeed));
    for (size_t i = 1; i < chain.size(); i++) {
        VyZumaBall &p = *chain[i - 1];
        VyZumaBall &c = *chain[i];
        // h is the distance at which the two balls touch, 40 for two balls 40 wide. When p has
        // just moved back its earlier index is used, so c trails it by one tick.
        const int h = pathSteps(c.halfWidth() + p.halfWidth());
        const int pAt = movedBack ? p.previousPathIndex : p.pathIndex;
        const int before = c.pathIndex;
        c.previousPathIndex = before;
        // More than 5 steps beyond touching is a gap. With h 40, p at 200 and c at 250, c is
        // pulled back to 245 at the default speed of 5 if the kinds match; otherwise it stands
        // still until the chain behind reaches it.
        if (c.pathIndex - pAt > h + 5) {
            if (c.kindIndex == p.kindIndex) {
                placeBall(c, c.pathIndex - backward);
                c.movingBack = true;
            }
        } else if (movedBack) {
            placeBall(c, pAt + h);
        } else if (path.count() >= pAt + h + emitIndex) {
            placeBall(c, pAt + h);
            // A ball that was moving back has now closed its gap, which may complete a run.
            // runCheck can take balls out, so p, c and i cannot be relied on afterwards; the loop
            // ends and the rest of the chain moves in the next tick.
            if (c.movingBack) {
                c.movingBack = false;
                runCheck(static_cast<int>(i));
                break;
            }
        } else if (&c == gap && bullet) {
            // The gap reached the end: the shot goes in at once.
            finishInsertion();
            break;
        } else {
            // A ball that would come within emitIndex steps of path.count() is lost. It leaves the
            // chain before the event is raised, so the chain is consistent while the script runs.
            // Stepping i back makes the next ball meet the same p.
            std::unique_ptr<VyZumaBall> lost = std::move(chain[i]);
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
            if (insertIndex > static_cast<int>(i)) insertIndex--;
            raiseBallEvent("onBallReachedEnd", *lost);
            i--;
            continue;
        }
        movedBack = c.pathIndex < before;
    }
    // A lone ball has nothing ahead to be pushed by: it is lost when it reaches the end itself.
    if (chain.size() == 1 && chain[0]->pathIndex + emitIndex > path.count() && chain[0].get() != gap) {
        std::unique_ptr<VyZumaBall> lost = std::move(chain[0]);
        chain.clear();
        raiseBallEvent("onBallReachedEnd", *lost);
    }
    if (slowTicks > 0.0f) slowTicks -= 1.0f;
}

void VySceneZuma::runCheck(int index) {
    if (index < 0 || index >= static_cast<int>(chain.size())) return;
    const int kind = chain[static_cast<size_t>(index)]->kindIndex;
    auto touches = [this, kind](int a, int b) {
        const VyZumaBall &x = *chain[static_cast<size_t>(a)], &y = *chain[static_cast<size_t>(b)];
        // Touching allows a tenth of slack: for a contact distance of 40, up to 44 still counts.
        const int c = pathSteps(x.halfWidth() + y.halfWidth());
        return y.kindIndex == kind && std::abs(y.pathIndex - x.pathIndex) <= c + c / 10;
    };
    int first = index, last = index;
    while (first > 0 && touches(first, first - 1)) first--;
    while (last + 1 < static_cast<int>(chain.size()) && touches(last, last + 1)) last++;
    if (last - first + 1 < 3) return;
    // destroyAround only marks balls and takes none out, so the indexes stay valid through the
    // loop; buryDying then removes the marked ones together.
    for (int i = first; i <= last; i++) destroyAround(i);
    buryDying();
}

void VySceneZuma::buryDying() {
    for (size_t i = 0; i < chain.size();) {
        if (!chain[i]->dying) {
            i++;
        } else if (chain[i].get() == gap) {
            chain[i]->dying = false;
            i++;
        } else {
            dying.push_back(std::move(chain[i]));
            chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
            if (insertIndex > static_cast<int>(i)) insertIndex--;
        }
    }
}

void VySceneZuma::destroyBall(VyZumaBall &ball, ZValue *particle, int life, int fade, bool flatten) {
    addFigureChild(*ball.figure, elementIn(particle));
    // The ball stays in the chain, marked, until buryDying. The callers skip marked balls, so none
    // is destroyed twice and two bombs in each other's reach do not set each other off without
    // end.
    ball.dying = true;
    ball.lifeTicks = life;
    ball.fadeTicks = fade;
    // Flattened across (x scale 0) or, for a bomb, along (y scale 0); children follow.
    if (flatten) ball.figure->setScaleY(0.0f);
    else ball.figure->setScaleX(0.0f);
    destroyedThisTick = true;
    if (ball.type == VyZumaBall::kSpecial) specialDestroyedThisTick = true;
    raiseBallEvent("onDestroyed", ball);
}

void VySceneZuma::destroyBomb(int index) {
    VyZumaBall &bomb = *chain[static_cast<size_t>(index)];
    destroyBall(bomb, m_settings.bombParticle, 400, 200, true);
    // The radius limits twice, by number of balls and by distance. With radius 10 and a bomb 40
    // wide, ten balls on either side are looked at and those less than 405 steps away are hit.
    const int radius = pathSteps(setting(m_settings.bombRadius));
    const float reach = bomb.drawnWidth() * setting(m_settings.bombRadius) + 5.0f;
    const int count = static_cast<int>(chain.size());
    for (int j = std::max(0, index - radius); j <= std::min(count - 1, index + radius); j++) {
        VyZumaBall &ball = *chain[static_cast<size_t>(j)];
        if (ball.dying || std::abs(ball.pathIndex - bomb.pathIndex) >= reach) continue;
        if (ball.type == VyZumaBall::kBomb) destroyBomb(j);
        else if (ball.type == VyZumaBall::kSlow) destroyAround(j);
        else if (ball.type == VyZumaBall::kNormal || ball.type == VyZumaBall::kSpecial)
            destroyBall(ball, m_settings.destroyingParticle, 300, 50, false);
    }
}

void VySceneZuma::destroyAround(int index) {
    const int count = static_cast<int>(chain.size());
    if (index < 0 || index >= count) return;
    // Looks at the ball and its two neighbours, but for index 0 at that ball alone. Neighbours
    // take part only if they are slow balls or bombs, so a run sets off one lying beside it; a
    // normal neighbour is left.
    const int from = index == 0 ? 0 : index - 1, to = index == 0 ? 0 : std::min(index + 1, count - 1);
    for (int j = from; j <= to; j++) {
        VyZumaBall &ball = *chain[static_cast<size_t>(j)];
        if (ball.dying) continue;
        if (ball.type == VyZumaBall::kSlow) {
            destroyBall(ball, m_settings.slowParticle, 300, 50, false);
            // Durations add up: two slow balls at 200 give 400 ticks.
            slowTicks += setting(m_settings.slowDuration);
        } else if (ball.type == VyZumaBall::kBomb) {
            destroyBomb(j);
        } else if (j == index && (ball.type == VyZumaBall::kNormal || ball.type == VyZumaBall::kSpecial)) {
            destroyBall(ball, m_settings.destroyingParticle, 300, 50, false);
        }
    }
}

void VySceneZuma::updateDying() {
    for (size_t i = 0; i < dying.size();) {
        VyZumaBall &ball = *dying[i];
        // A bomb animates for 200 ticks and is deleted at 400. A counter already at 0 is left
        // alone, so a ball with no life set would stay until clear.
        if (ball.fadeTicks > 0 && --ball.fadeTicks == 0) ball.figure->setActive(false);
        if (ball.lifeTicks > 0 && --ball.lifeTicks == 0) {
            dying.erase(dying.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        i++;
    }
}
