// The ball-chain scene: its life cycle, settings, natives, the per-tick update, events and the
// drawing of the balls in the render element's place.

#include "engine/minigames/ballchain/VySceneZuma.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/minigames/shooter/VyShooterSupport.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"

namespace {

// Null when the calling script belongs to another kind of scene, so the natives do nothing there.
VySceneZuma *zumaOf(VySceneScript &script) { return dynamic_cast<VySceneZuma *>(script.scene()); }

void nativeReset(VySceneScript &script, int) {
    if (VySceneZuma *scene = zumaOf(script)) scene->requestReset();
}

void nativeSwapBullets(VySceneScript &script, int) {
    if (VySceneZuma *scene = zumaOf(script)) scene->swapBullets();
}

}  // namespace

// A null element is allowed and is how reset makes the gap holder; the base rotation is then 0.
VyZumaBall::VyZumaBall(VyScene &scene, ZSceneElement *element)
    : figure(makeFigure(scene, element)), baseRotation(element ? element->cells().angle().numberOr0() : 0.0f) {}

VySceneZuma::VySceneZuma(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) { reset(); }

VySceneZuma::~VySceneZuma() { clear(false); }

// Does not empty the chain, the dying list or the markers: clear does that first and then calls
// here. With isSetUp false, the next tickStep goes through setUp again.
void VySceneZuma::reset() {
    isSetUp = false;
    path.clear();
    points = nullptr;
    ballKinds.clear();
    specialKinds.clear();
    gun = place0 = place1 = renderElement = bombElement = slowElement = nullptr;
    barriers = nullptr;
    bullet.reset();
    insertIndex = -1;
    inserting = false;
    emitIndex = kEmitIndex;
    emitted = 0.0f;
    slowTicks = 0.0f;
    bulletVelocityX = bulletVelocityY = 1.0f;
    currentKind = nextKind = 0;
    destroyedThisTick = specialDestroyedThisTick = false;
    m_speedCarry = 0.0f;
    m_pathRefusalLogged = false;
    placeholder = std::make_unique<VyZumaBall>(*this, nullptr);
    // Kind -1 is no index into the ball kinds, so with it the gap holder matches no coloured ball
    // in runCheck.
    placeholder->kindIndex = -1;
    gap = placeholder.get();
    bindNatives();
    readSettings();
}

void VySceneZuma::clear(bool reinitialise) {
    // gap may point at the placeholder or at a ball in the chain, so it is dropped together with
    // them; only reset makes a new one.
    placeholder.reset();
    gap = nullptr;
    chain.clear();
    dying.clear();
    markers.clear();
    markerIndexes.clear();
    bullet.reset();
    path.clear();
    if (reinitialise) reset();
}

void VySceneZuma::bindNatives() {
    bindNative(*this, "zuma_reset", nativeReset);
    bindNative(*this, "swap_bullets", nativeSwapBullets);
}

void VySceneZuma::readSettings() {
    // The cells are kept, not their values. The names, "chanse" included, are the script variables
    // themselves; a changed spelling would read a different variable.
    Settings &s = m_settings;
    readShooterSettings(*this, VyUnsetSetting::None,
                        {{&s.enable, "#zuma_enable", 0.0f},
                         {&s.specialChance, "#zuma_special_chance", 3.0f},
                         {&s.bombRadius, "#zuma_bomb_radius", 10.0f},
                         {&s.slowDuration, "#zuma_slow_duration", 200.0f},
                         {&s.bombChance, "#zuma_bomb_chanse", 3.0f},
                         {&s.slowChance, "#zuma_slow_chanse", 3.0f},
                         {&s.startSpeed, "#zuma_start_speed", 40.0f},
                         {&s.normalSpeedAfter, "#zuma_normal_speed_after", 50.0f},
                         {&s.normalSpeed, "#zuma_normal_speed", 1.0f},
                         {&s.backwardSpeed, "#zuma_backward_speed", 5.0f},
                         {&s.bulletSpeed, "#zuma_bullet_speed", 40.0f},
                         {&s.ballsRotate, "#zuma_balls_rotate", 1.0f},
                         {&s.specialParticle, "#zuma_special_particle"},
                         {&s.destroyingParticle, "#zuma_destroying_particle"},
                         {&s.bombParticle, "#zuma_bomb_particle"},
                         {&s.barrierParticle, "#zuma_barrier_particle"},
                         {&s.slowParticle, "#zuma_slow_particle"},
                         {&s.clickIgnoreRegion, "#click_ignore_region"}});
}

std::unique_ptr<VyZumaBall> VySceneZuma::makeBall(ZSceneElement *element, int type, int kindIndex) {
    auto ball = std::make_unique<VyZumaBall>(*this, element);
    ball->type = type;
    ball->kindIndex = kindIndex;
    return ball;
}

void VySceneZuma::raiseBallEvent(const char *event, const VyZumaBall &ball) {
    raiseEvent(*this, event,
               {static_cast<float>(ball.type), static_cast<float>(ball.kindIndex), ball.figure->x, ball.figure->y});
}

int VySceneZuma::chainIndexOf(const VyZumaBall *ball) const {
    for (size_t i = 0; i < chain.size(); i++)
        if (chain[i].get() == ball) return static_cast<int>(i);
    return -1;
}

bool VySceneZuma::clickIgnored() const {
    const ZScriptArray *region = arrayOf(*m_settings.clickIgnoreRegion);
    VySceneHost *sceneHost = host();
    if (!region || !sceneHost) return false;
    const VyPoint pointer = pointerOf(sceneHost->input());
    for (const ZValue *cell : *region)
        if (const ZSceneElement *element = elementIn(cell); element && element->hitTest(pointer)) return true;
    return false;
}

void VySceneZuma::requestReset() {
    if (m_inUpdate) m_resetPending = true;
    else clear(true);
}

void VySceneZuma::tickStep() {
    bindNative(*this, "zuma_reset", nativeReset);
    m_inUpdate = true;
    if (isSetUp) play();
    else setUp();
    m_inUpdate = false;
    // An event raised during the step, such as onDestroyed, can ask for a reset while moveChain
    // still holds references into the chain; the request is carried out only here, when those are
    // gone.
    if (m_resetPending) {
        m_resetPending = false;
        clear(true);
    }
}

void VySceneZuma::play() {
    // Balls are destroyed further down the step, so the script hears of them at the start of the
    // next one: one event however many went, with 1 if a special ball was among them.
    if (destroyedThisTick) {
        VyScriptFunction *function = script().function("have_special");
        if (function && function->declaration && !function->declaration->parameters[1].isNone())
            raiseEvent(*this, "have_special", {specialDestroyedThisTick ? 1.0f : 0.0f});
        destroyedThisTick = specialDestroyedThisTick = false;
    }

    for (auto &ball : chain) ball->figure->update();
    if (!chain.empty()) {
        // The back of the vector is the ball farthest along the path. The fifth value is its
        // progress in percent: index 450 on a path of 900 gives 450 / 9 = 50.
        const VyZumaBall &first = *chain.back();
        const float count = static_cast<float>(path.count());
        raiseEvent(*this, "first_ball_position",
                   {static_cast<float>(first.type), static_cast<float>(first.kindIndex), first.figure->x,
                    first.figure->y, static_cast<float>(first.pathIndex) / (count * 0.01f), count,
                    static_cast<float>(first.pathIndex)});
    }
    for (auto &ball : dying) ball->figure->update();

    VySceneHost *sceneHost = host();
    if (gun && sceneHost) {
        const VyPoint pointer = pointerOf(sceneHost->input());
        gun->cells().turnTo(
            directionDegrees(pointer.x - gun->cells().x().numberOr0(), pointer.y - gun->cells().y().numberOr0()));
    }

    // With the default of 0 the chain, the shot, the dying balls and the clicks stand still until
    // the script enables the game; the gun still follows the pointer and the figures still update.
    if (setting(m_settings.enable) != 0.0f) {
        moveChain();
        moveShot();
        updateDying();
        // Clicks come after moveShot, so a shot fired now is first moved by it in the next tick.
        if (sceneHost && sceneHost->clickedThisTick() && !clickIgnored()) fire();
        if (sceneHost && sceneHost->input().buttonPressed[1]) swapBullets();
    }
    if (bullet) bullet->figure->update();
}

void VySceneZuma::drawBalls(float alpha) {
    if (!isSetUp) return;
    VyEngine *host = engine();
    size_t next = 0;
    if (!markers.empty()) markers[next++]->figure->draw(alpha);
    for (auto &ball : chain) {
        // Marker n is drawn just before the first ball that has reached marker n - 1, so it covers
        // the balls behind that point and lies under the ones past it. With markers at 0, 300 and
        // 600, the third covers balls below 300. next is at least 1 here, because the first marker
        // is drawn above the loop.
        while (next < markers.size() && ball->pathIndex >= markerIndexes[next - 1]) {
            markers[next++]->figure->draw(alpha);
            if (host) host->unbindTexture();
        }
        ball->figure->draw(alpha);
    }
    while (next < markers.size()) markers[next++]->figure->draw(alpha);
    for (auto &ball : dying) ball->figure->draw(alpha);
    if (bullet) bullet->figure->draw(alpha);
}
