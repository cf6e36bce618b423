/*
 * Moves particle emitters between the host's pool and two slots, one running and one fading. The
 * tick in update() fills an empty running slot, advances both emitters and returns dead ones;
 * fadeOut() shifts the running one to the fading slot. Whenever a slot is refilled or emptied,
 * changed() tells the element's drawing, except in forget(). m_started outlives the emitter, so
 * one that died is not replaced by the tick until dropAndRearm() or forget() clears the flag.
 */
#include "engine/content/element/ZSceneElementEmitters.h"

#include "engine/content/element/VyElementHost.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/objects/VyParticlePool.h"

#include <algorithm>

VyParticlePool *ZSceneElementEmitters::pool() const {
    VyElementHost *host = m_element.sceneSide() ? m_element.sceneSide()->host() : nullptr;
    return host ? &host->particles() : nullptr;
}

void ZSceneElementEmitters::changed() { m_element.touchDraw(); }

void ZSceneElementEmitters::forget() {
    m_emitter = m_fading = nullptr;
    m_fadeStep = 0.0f;
    m_started = false;
}

void ZSceneElementEmitters::drop() {
    changed();
    VyParticlePool *particles = pool();
    for (VyParticleSystemInstance **held : {&m_emitter, &m_fading}) {
        if (!*held) continue;
        if (particles) particles->giveBackInstance(*held);
        *held = nullptr;
    }
}

void ZSceneElementEmitters::dropAndRearm() {
    drop();
    m_started = false;
}

void ZSceneElementEmitters::hold(VyParticleSystemInstance *instance) {
    changed();
    m_emitter = instance;
}

void ZSceneElementEmitters::startHeld() {
    changed();
    // Set before the null check: if the pool had no instance to give, update() does not ask again
    // every tick.
    m_started = true;
    if (!m_emitter) return;
    m_emitter->start(&m_element, true, m_element.scene(), &m_element, 0.0f, 0.0f);
    if (m_element.cells().emission().numberOr0() > 0.5f && m_element.cells().isActive()) m_emitter->preEmit();
}

void ZSceneElementEmitters::fadeOut(VyParticlePool &particles, float step) {
    VyParticleSystemInstance *running = m_emitter;
    if (!running) return;
    changed();
    // Only the newest fading emitter is kept: an older one goes back to the pool at once.
    if (m_fading) particles.giveBackInstance(m_fading);
    m_fading = running;
    m_emitter = nullptr;
    running->stopped = true;
    m_fadeStep = step;
}

void ZSceneElementEmitters::emitFrom(VyParticleSystemInstance *instance, ZSceneElement &source) {
    if (!instance) return;
    changed();
    m_emitter = instance;
    m_started = true;
    instance->start(&source, true, nullptr, &m_element, 0.0f, 0.0f);
}

// Leaves m_started alone. While the new emitter is held, update() takes no other; once it dies, an
// element never marked started gets its own emitter.
void ZSceneElementEmitters::restartFrom(ZSceneElement &source) {
    VyParticlePool *particles = pool();
    if (!particles) return;
    changed();
    if (m_emitter) particles->giveBackInstance(m_emitter);
    m_emitter = particles->takeInstance();
    if (m_emitter) m_emitter->start(&source, true, m_element.scene(), &m_element, 0.0f, 0.0f);
}

void ZSceneElementEmitters::update() {
    VyParticlePool *particles = pool();
    if (!particles) return;
    const VyElementScene *scene = m_element.sceneSide();
    // Returning here also skips the fading emitter, which keeps its alpha until the element shows
    // again.
    if (!m_element.isVisible() || (scene && scene->initialising())) {
        if (m_emitter) m_emitter->clear();
        return;
    }
    if (!m_started && !m_emitter && m_element.particleSystem()) {
        hold(particles->takeInstance());
        startHeld();
    }
    const ZSceneElementCells &cells = m_element.cells();
    if (m_emitter) {
        if (cells.active().numberOr0() < 0.0f) {
            m_emitter->clear();
            m_element.cells().setActive(0.0f);
        }
        // Emission becomes a whole level from 0 to 2: 0.2 gives 0, 0.6 gives 1, and 0.8 or more
        // gives 2.
        m_emitter->update(cells.isActive() ? std::clamp(roundToInt(cells.emission().numberOr0() * 2.0f), 0, 2) : 0);
        // A dead emitter goes back to the pool and the element lets go of it: the pool hands it to
        // the next user.
        if (!m_emitter->running) {
            particles->giveBackInstance(m_emitter);
            changed();
            m_emitter = nullptr;
        }
    }
    if (m_fading) {
        m_fading->update(1);
        if (m_fading->running) {
            // With a step of 0.25, a factor of 1 reaches 0 in four ticks. The emitter stays held
            // at 0 until it stops running.
            m_fading->alphaFactor = std::max(m_fading->alphaFactor - m_fadeStep, 0.0f);
        } else {
            particles->giveBackInstance(m_fading);
            changed();
            m_fading = nullptr;
        }
    }
}
