/*
 * Runs particle emitters tick by tick and draws them. After start, update passes a valid
 * definition to tick, which moves the emission clock, may spawn a batch and ages the live
 * particles; the children follow with the parent's position. A particle comes from the pool, is
 * set up by VyParticle::spawn and stays in m_particles until its lifetime ends, when it goes back.
 * Its position is not advanced each tick: spawn stores the starting point, velocity and random
 * fractions, and drawParticles works out place, size, turn and colour from the age alone.
 */
#include "engine/objects/VyParticleSystemInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KBatch.h"
#include "framework/graphics/KGraphic.h"

namespace {

// A damaged definition may ask for any number of particles: one spawn makes at most this many, an
// emitter keeps at most this many alive, and a pre-emission runs at most this many ticks.
constexpr int kMaxSpawnCount = 10000;
// Tested before each particle of a batch, for one emitter; its children have the same allowance of
// their own.
constexpr size_t kMaxLiveParticles = 20000;
constexpr int kMaxPreEmitTicks = 3000;

inline float lerp(float p, float q, float f) { return p + (q - p) * f; }

// A range of four read at a random fraction u and the progress f.
inline float rangeAt(const float range[4], float u, float f) {
    // u picks the point within both ranges, f blends from the first to the second. {10, 20, 30,
    // 50} at u = 0.5 gives 15 and 40; at f = 0.25 the result is 21.25.
    return lerp(lerp(range[0], range[1], u), lerp(range[2], range[3], u), f);
}

}  // namespace

// ---- VyParticle -------------------------------------------------------------------------------

bool VyParticle::spawn(VyParticleSystemInstance &instance) {
    const VyParticleSystem *definition = instance.definition();
    VyParticlePool *pool = instance.pool();
    // On false the particle stays with the caller: spawnBatch gives it back to the pool.
    if (!definition || !pool) return false;
    const VyParticleSystem &d = *definition;
    const float p = instance.progress;
    const VyDrawnElement *anchor = instance.anchor;
    const bool relative = d.relativeSize && anchor;

    // Particles are reused, so an owner size captured in an earlier life must go; a negative width
    // makes drawParticles capture again.
    ownerWidth = ownerHeight = -1.0f;
    lifetime = pool->between(d.lifeMin, d.lifeMax);
    // tick divides the age by the lifetime, so a particle is kept only with a lifetime above 0.
    if (lifetime <= 0) return false;

    if (d.shape == 1) {
        // The two radii take separate random fractions. Equal ends (10, 10) put the particles on
        // the outline; 0 and 10 fill the ellipse, more densely towards the centre.
        const float o = pool->unit(), o2 = pool->unit();
        const float a = pool->unit() * 360.0f;
        const float rx = rangeAt(d.spreadX, o, p), ry = rangeAt(d.spreadY, o2, p);
        x = rx * ZTrigTables::cosDeg(a);
        y = ry * ZTrigTables::sinDeg(a);
        // With relative sizes the spreads are factors of the anchor's base size, not units.
        if (relative) {
            x *= anchor->quad().baseWidth.numberOr0();
            y *= anchor->quad().baseHeight.numberOr0();
        }
    } else {
        float gx = lerp(d.spreadX[0], d.spreadX[2], p), ex = lerp(d.spreadX[1], d.spreadX[3], p);
        float fy = lerp(d.spreadY[0], d.spreadY[2], p), dy = lerp(d.spreadY[1], d.spreadY[3], p);
        if (relative) {
            const float w = anchor->quad().baseWidth.numberOr0(), h = anchor->quad().baseHeight.numberOr0();
            gx *= w, ex *= w, fy *= h, dy *= h;
        }
        // The inner half-sizes are at least 0.1 and the outer ones never smaller than the inner,
        // so no strip below gets a negative side.
        gx = std::max(gx, 0.1f);
        ex = std::max(ex, gx);
        fy = std::max(fy, 0.1f);
        dy = std::max(dy, fy);
        // Four strips that tile the band between the inner and the outer rectangle.
        const float l = ex + gx, h = dy - fy, w = ex - gx, k = dy + fy;
        // A random point along the summed strip areas picks a strip in proportion to its area,
        // which keeps the density even. Inner 10 by 10 and outer 20 by 20 give l = 30, h = 10, w =
        // 10, k = 30, so 300 for each strip; t = 700 falls in the third, with x from 10 to 20 and
        // y from -20 to 10.
        const float t = pool->unit() * (2.0f * l * h + 2.0f * w * k);
        if (t < l * h) {
            x = pool->unit() * l - ex;
            y = pool->unit() * h - dy;
        } else if (t < 2.0f * l * h) {
            x = ex - pool->unit() * l;
            y = dy - pool->unit() * h;
        } else if (t < 2.0f * l * h + w * k) {
            x = ex - pool->unit() * w;
            y = pool->unit() * k - dy;
        } else {
            x = pool->unit() * w - ex;
            y = dy - pool->unit() * k;
        }
    }
    // x and y are still relative to the emitter here, so this test must come before the world
    // position is added. A point exactly on the bound is refused too.
    if (std::fabs(x) >= instance.boundX || std::fabs(y) >= instance.boundY) return false;

    // World-space particles take the emitter and anchor positions once, now, and stay behind when
    // these move. drawParticles leaves both out for them; adding them there as well would count
    // them twice.
    if (d.worldSpace()) {
        x += instance.positionX;
        y += instance.positionY;
        if (anchor) {
            x += anchor->quad().x.numberOr0();
            y += anchor->quad().y.numberOr0();
        }
    }

    float angle;
    if (d.ownerDirection) {
        angle = instance.owner ? -instance.owner->quad().angle.numberOr0() : 0.0f;
    } else {
        angle = rangeAt(d.direction, pool->unit(), p);
    }
    // Spread, direction and speed are read at the emitter's progress and then fixed; size,
    // rotation and wiggle are read at each draw at the particle's own life progress.
    const float s = rangeAt(d.speed, pool->unit(), p);
    vx = ZTrigTables::cosDeg(angle) * s;
    vy = ZTrigTables::sinDeg(angle) * s;

    // The fractions are stored rather than drawn anew at each draw, so a particle keeps its place
    // within each range and does not flicker.
    sizeRandom = pool->unit();
    heightRandom = pool->unit();
    // Without the wiggle the fractions keep values from an earlier life; drawParticles reads them
    // only under the same flag.
    if (d.wiggleX) {
        wiggleAmplitudeRandomX = pool->unit();
        wigglePeriodRandomX = pool->unit();
    }
    if (d.wiggleY) {
        wiggleAmplitudeRandomY = pool->unit();
        wigglePeriodRandomY = pool->unit();
    }
    age = 0;
    lifeProgress = 0.0f;
    rotationRandom = pool->unit();
    return true;
}

// ---- VyParticleSystemInstance -----------------------------------------------------------------

float VyParticleSystemInstance::wiggleOffset(float age, float period, float amplitude) {
    // Written as a negation so that a NaN period is caught as well as 0 and negative ones.
    if (!(period > 0.0f)) return 0.0f;
    // q is the fraction of the current period. With amplitude 8 and period 100, age 0 gives -4,
    // age 25 gives 0, age 50 gives 4 and age 75 gives 0 again.
    const float q = std::fmod(age, period) / period;
    return amplitude * 2.0f * std::min(q, 1.0f - q) - amplitude / 2.0f;
}

VyParticleSystemInstance::VyParticleSystemInstance() = default;

VyParticleSystemInstance::VyParticleSystemInstance(VyParticlePool *pool, VyParticleSystem *definition)
    : templ(definition), m_pool(pool) {}

VyParticleSystemInstance::~VyParticleSystemInstance() = default;

// Looked up at each call, so an emitter without a template follows whatever definition its owner
// has at that moment.
VyParticleSystem *VyParticleSystemInstance::definition() const {
    if (templ) return templ;
    return owner ? owner->particleSystem() : nullptr;
}

int VyParticleSystemInstance::totalLiveCount() const {
    int n = liveCount();
    for (const auto &child : m_children) n += child->totalLiveCount();
    return n;
}

void VyParticleSystemInstance::returnParticles() {
    if (m_pool)
        for (VyParticle *particle : m_particles) m_pool->giveBackParticle(particle);
    // The pointers must go as soon as the particles are back, because the pool may hand them to
    // another emitter.
    m_particles.clear();
}

// Only the particles go: the clock, the limit and the running state stay, so a running emitter
// goes on spawning.
void VyParticleSystemInstance::clear() {
    returnParticles();
    for (auto &child : m_children) child->clear();
}

void VyParticleSystemInstance::start(VyDrawnElement *ownerElement, bool loop, VyScene *inScene,
                                     VyDrawnElement *anchorElement, float x, float y) {
    owner = ownerElement;
    looping = loop;
    scene = inScene;
    anchor = anchorElement;
    offsetX = x;
    offsetY = y;
    // Set even without a valid definition; update and draw test the definition themselves.
    active = running = true;
    // Position, bounds and density return to their defaults here, so a caller sets its own values
    // after start.
    positionX = positionY = 0.0f;
    boundX = boundY = kNoBound;
    density = 1.0f;
    returnParticles();

    const VyParticleSystem *d = definition();
    if (d && !d->invalid) {
        // tick counts up before it tests the sign: a delay of 3 starts at -3, and the third tick
        // reaches 0 and is the first to emit.
        frame = -(m_pool ? m_pool->between(d->delayMin, d->delayMax) : d->delayMin);
        // With 0 the first tick after the delay spawns at once instead of waiting for an interval.
        countdown = 0;
        remaining = d->limit;
        stopped = false;
        alphaFactor = 1.0f;
        if (d->duration <= 0) running = false;
    }

    // The old children's particles go back before the children go.
    for (auto &child : m_children) child->clear();
    m_children.clear();
    if (!d) return;
    for (VyParticleSystem *childDefinition : d->children()) {
        // The recursion ends because definitions form a tree. A child draws its own delay, and as
        // update does not reach it during the parent's delay, the two add up.
        m_children.push_back(std::make_unique<VyParticleSystemInstance>(m_pool, childDefinition));
        m_children.back()->start(ownerElement, loop, inScene, anchorElement, x, y);
    }
}

bool VyParticleSystemInstance::tick(int mode, const VyParticleSystem &d) {
    // Held at the largest int, since a non-looping emitter counts on for as long as it has live
    // particles.
    if (frame < INT32_MAX) frame++;
    if (frame < 0) return false;

    bool spawning = mode > 1;
    // With duration 100 and loop length 150, a looping emitter pauses from frame 100 to 149 and
    // starts again at 150. A loop length not above the duration restarts it without a pause.
    if (mode > 0 && frame >= d.duration) {
        if (!looping) {
            stopped = true;
        } else if (frame >= d.loopLength) {
            frame = 0;
        } else {
            spawning = false;
        }
    }
    // The clock is held at the start while live particles still age below. A stopped emitter stays
    // stopped, and a start delay is not cut short, as it returns above.
    if (mode <= 0) {
        frame = 0;
        countdown = 0;
        spawning = false;
    }
    // Must be set before spawnBatch, because spawn reads it for the ranges.
    progress = d.duration > 0 ? float(frame) / float(d.duration) : 0.0f;

    if (!stopped) {
        countdown--;
        // An interval of 10 spawns on every tenth tick; 0 or less spawns on each tick, one batch
        // at a time.
        if (countdown <= 0) {
            if (spawning) {
                countdown = m_pool ? m_pool->between(d.spawnInterval, d.spawnInterval2) : d.spawnInterval;
                spawnBatch(d);
            } else {
                // Held at 0 while not spawning, so the first tick that may spawn again does so at
                // once.
                countdown = 0;
            }
        }
    }

    // Ageing, from the last to the first: a dead particle's place is taken by the last one.
    for (size_t i = m_particles.size(); i-- > 0;) {
        // Particles spawned earlier in this tick are aged too: they are first drawn at age 1, and
        // a lifetime of 1 ends before any draw.
        VyParticle *particle = m_particles[i];
        particle->age++;
        if (particle->age < particle->lifetime) {
            particle->lifeProgress = float(particle->age) / float(particle->lifetime);
            continue;
        }
        // Going backwards, the particle moved into the gap has already been aged in this tick, so
        // none is skipped or aged twice.
        m_particles[i] = m_particles.back();
        m_particles.pop_back();
        if (m_pool) m_pool->giveBackParticle(particle);
    }
    // This also ends the children's updates and drawing, because update and draw return before
    // reaching them.
    if (m_particles.empty() && stopped) running = false;
    return true;
}

void VyParticleSystemInstance::spawnBatch(const VyParticleSystem &d) {
    if (!m_pool) return;
    // A count from 2 to 4 at fraction 0.5 gives 3; density 2 and multiplier 1 make it 6. A result
    // of 0 or less spawns nothing.
    const float wanted = lerp(d.count, d.count2, m_pool->unit()) * density * m_pool->multiplier();
    int n = std::min(roundToInt(wanted), kMaxSpawnCount);
    while (n > 0 && !stopped && m_particles.size() < kMaxLiveParticles) {
        n--;
        VyParticle *particle = m_pool->takeParticle();
        if (!particle) return;
        // A refused particle uses up one of the batch but none of the emitter's limit.
        if (!particle->spawn(*this)) {
            m_pool->giveBackParticle(particle);
            continue;
        }
        m_particles.push_back(particle);
        // stopped is set as the last allowed particle is taken, since a remaining of 0 by itself
        // means no limit.
        if (remaining > 0 && --remaining == 0) stopped = true;
    }
}

void VyParticleSystemInstance::update(int mode) {
    const VyParticleSystem *d = definition();
    if (!running || !d || d->invalid) return;
    if (!tick(mode, *d)) return;
    for (auto &child : m_children) {
        // Copied before the child's update, so what it spawns in this tick starts from the current
        // position.
        child->positionX = positionX;
        child->positionY = positionY;
        child->update(mode);
    }
}

void VyParticleSystemInstance::preEmit() {
    const VyParticleSystem *d = definition();
    if (!d || d->invalid) return;
    const int ticks = std::min(d->lifeMax, kMaxPreEmitTicks);
    for (int i = 0; i < ticks; i++) {
        // The result is ignored, so children advance during this emitter's start delay too, unlike
        // in update. The delay uses up part of the run: a delay of 50 with a lifeMax of 200 leaves
        // about 150 ticks of emission.
        tick(2, *d);
        for (auto &child : m_children) {
            child->positionX = positionX;
            child->positionY = positionY;
            child->update(2);
        }
    }
    for (auto &child : m_children) child->update(2);
}

void VyParticleSystemInstance::draw(float alpha, bool flag, bool preferOwnerImage) {
    const VyParticleSystem *d = definition();
    if (!running || !d || d->invalid) return;
    VyRenderable *picture = nullptr;
    bool childPrefer = preferOwnerImage;
    if (preferOwnerImage && owner && owner->renderable()) {
        picture = owner->renderable();
        // Once the owner's picture is used here, the children go back to their own pictures.
        childPrefer = false;
    } else {
        // A definition without a picture falls back to the owner's; with neither, only the
        // children are drawn.
        picture = d->picture() ? d->picture() : (owner ? owner->renderable() : nullptr);
    }
    if (picture && picture->graphic()) drawParticles(*d, *picture, alpha);
    for (auto &child : m_children) child->draw(alpha, flag, childPrefer);
}

void VyParticleSystemInstance::drawParticles(const VyParticleSystem &d, VyRenderable &picture, float alpha) {
    VyEngine *engine = picture.engine();
    if (!engine) return;
    VyTexture *texture = picture.texture();
    KGraphic *graphic = picture.graphic();
    // Captures texture and graphic by reference, so the later call binds the picture switched to.
    auto bind = [&] {
        if (texture) VyTexture::bindTexture(engine, texture, picture.blendMode);
        else engine->bindPicture(graphic, picture.blendMode);
    };
    bind();

    const bool world = d.worldSpace();
    const float baseX = offsetX + (world ? 0.0f : positionX + (anchor ? anchor->quad().x.numberOr0() : 0.0f));
    const float baseY = offsetY + (world ? 0.0f : positionY + (anchor ? anchor->quad().y.numberOr0() : 0.0f));
    const float anchorAlpha = d.anchorAlpha() && anchor ? anchor->alpha().numberOr0() : 1.0f;
    const float opacity = anchorAlpha * alphaFactor * alpha;

    // The colour source: the owner's pending colour, the owner's own colour, or the definition's.
    enum { kDefinition, kOwnerColour, kPending } colourSource = kDefinition;
    float ownerColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // A pending colour replaces all four components, alpha included, so fades and opacity have no
    // effect under it. The owner's own colour replaces only red, green and blue, and plain white
    // leaves the definition's colours in use.
    if (owner && owner->colourPending()) {
        colourSource = kPending;
        std::copy(owner->pendingColour(), owner->pendingColour() + 4, ownerColour);
    } else if (owner) {
        ownerColour[0] = owner->red().numberOr0();
        ownerColour[1] = owner->green().numberOr0();
        ownerColour[2] = owner->blue().numberOr0();
        if (ownerColour[0] != 1.0f || ownerColour[1] != 1.0f || ownerColour[2] != 1.0f) colourSource = kOwnerColour;
    }
    const float ownerWidthNow = owner ? owner->quad().baseWidth.numberOr0() : 1.0f;
    const float ownerHeightNow = owner ? owner->quad().baseHeight.numberOr0() : 1.0f;

    for (size_t i = m_particles.size(); i-- > 0;) {
        VyParticle &particle = *m_particles[i];
        const float f = particle.lifeProgress;
        const float g = float(particle.age);
        // Motion in closed form: velocity 2 and acceleration 0.1 at age 10 give 20 + 5 = 25 units
        // from the spawn point.
        float x = particle.vx * g + particle.x + baseX + d.accelX * g * g / 2.0f;
        float y = particle.vy * g + particle.y + baseY + d.accelY * g * g / 2.0f;
        if (d.wiggleX)
            x += wiggleOffset(g, rangeAt(d.wigglePeriodX, particle.wigglePeriodRandomX, f),
                              rangeAt(d.wiggleAmplitudeX, particle.wiggleAmplitudeRandomX, f));
        if (d.wiggleY)
            y += wiggleOffset(g, rangeAt(d.wigglePeriodY, particle.wigglePeriodRandomY, f),
                              rangeAt(d.wiggleAmplitudeY, particle.wiggleAmplitudeRandomY, f));

        // The quad is drawn at half the size setting: 20 gives a width of 10, before any scaling
        // by the owner.
        float width = rangeAt(d.sizeX, particle.sizeRandom, f) * 0.5f;
        float height = d.squareParticles() ? width : rangeAt(d.sizeY, particle.heightRandom, f) * 0.5f;
        if (d.relativeSize && owner) {
            // Without keepOwnerSize the size is taken anew at each draw and the particles follow
            // the owner's; with it, only while none is captured.
            if (!d.keepOwnerSize || particle.ownerWidth < 0.0f) {
                particle.ownerWidth = ownerWidthNow;
                particle.ownerHeight = ownerHeightNow;
            }
            width *= particle.ownerWidth;
            height *= particle.ownerHeight;
        }
        const float turn = rangeAt(d.rotation, particle.rotationRandom, f);

        float a = lerp(d.alpha[0], d.alpha[1], f);
        // Neither division can meet 0: f lies between 0 and 1, so each test passes only for a fade
        // above 0. With fadeOut 0.25, f = 0.9 scales alpha by 0.4. Overlapping fades multiply.
        if (f < d.fadeIn) a *= f / d.fadeIn;
        if (f > 1.0f - d.fadeOut) a *= (1.0f - f) / d.fadeOut;
        a *= opacity;

        float colour[4];
        if (colourSource == kPending) {
            std::copy(ownerColour, ownerColour + 4, colour);
        } else if (colourSource == kOwnerColour) {
            colour[0] = ownerColour[0], colour[1] = ownerColour[1], colour[2] = ownerColour[2], colour[3] = a;
        } else {
            colour[0] = lerp(d.red[0], d.red[1], f);
            colour[1] = lerp(d.green[0], d.green[1], f);
            colour[2] = lerp(d.blue[0], d.blue[1], f);
            colour[3] = a;
        }

        // The quad centred on (x, y), turned by the rotation (positive: counter-clockwise).
        const float sn = ZTrigTables::sinDeg(turn), cs = ZTrigTables::cosDeg(turn);
        // The first corner after turning about the centre. At turn 0, centre (100, 50) and size 20
        // by 10 give (90, 45), and the corners run on to (110, 45), (110, 55) and (90, 55).
        const float x0 = x - 0.5f * width * cs - 0.5f * height * sn;
        const float y0 = y - 0.5f * height * cs + 0.5f * width * sn;
        const float destination[8] = {x0,
                                      y0,
                                      x0 + width * cs,
                                      y0 - width * sn,
                                      x0 + width * cs + height * sn,
                                      y0 + height * cs - width * sn,
                                      x0 + height * sn,
                                      y0 + height * cs};

        float rect[4] = {0.0f, 0.0f, graphic->getWidth(), graphic->getHeight()};
        picture.frameRect(particle.age, rect);
        // An animation may have moved on to another picture for this particle's age.
        VyTexture *now = picture.texture();
        // The switch holds for the following particles, so a new bind is needed only when the
        // picture changes again.
        if (now != texture && now && now->graphic) {
            texture = now;
            graphic = now->graphic;
            bind();
        }
        // The corners must run in the same order as in destination, or the picture would come out
        // twisted or mirrored.
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        graphic->setBlitColor(colour[0], colour[1], colour[2], colour[3]);
        if (texture) texture->drawQuad(engine, source, destination);
        else if (engine->batch()) engine->batch()->addBlitToQuad(source, destination);
    }
    // Back to white, so that the last particle's colour does not tint a later draw of this
    // graphic.
    graphic->setBlitColor(1.0f, 1.0f, 1.0f, 1.0f);
    engine->unbindTexture();
}
