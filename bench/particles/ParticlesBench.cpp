// An emitter holding 10,000 live particles (100 a tick, each living 100 ticks): the CPU time of one
// tick of it, and of drawing it into a hidden window (with the present), with the draw calls each
// frame needs. Run with SDL_VIDEODRIVER=offscreen where there is no display.
//
// The tick's floor is the same emitter written as a plain loop over arrays of the particles'
// fields, drawing from a generator of its own without a lock; both are timed in the same
// iteration, one after the other, and the counter "ratio" is the emitter's time over the floor's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "framework/graphics/KBatchD3D9.h"
#include "framework/system/KRandom.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"

namespace {

// Times a particle emitter against a hand-written equivalent, and times its drawing separately.
// setup() makes the window, engine and particle definition once, and both benchmarks share them.
// Running and FloorEmitter each keep a reference or pointer to that definition and tick 100 times
// on construction, so the timed loops start with a full load. The tick benchmark then advances
// both in turn, while the drawing benchmark never advances its emitter and so draws the same
// particles every frame.
constexpr const char *kDefinition =
    "Q 0 0 1 0\nE 100\nC 100\nL 1\nH 1\nS 200 300\nT 150 200\nD 0 360\nV 20 60\nW 0 1\nX 8 16 : 2 4\n"
    "N 0 360\nR 255 128\nG 200 60\nA 255 0\nF 0.1 0.3\nTSX 4 8\nTFX 0.5 1\nI dot.png\n";

// Both pointers stay null when no window can be opened. The benchmarks test engine before they
// touch definition.
struct Setup {
    VyEngine *engine = nullptr;
    VyParticleSystem *definition = nullptr;
};

Setup &setup() {
    static Setup shared = [] {
        Setup s;
        gameFolder();
        if (!testWindow(1024, 768)) return s;
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        s.engine = new VyEngine(nullptr, std::move(modules));
        s.engine->createBatch();
        VyParticleSystem::registerKind(*s.engine->resourceManager());
        // The picture is opaque white. It and the definition that names it must be on disk before
        // get() and acquireImages() below ask for them.
        std::vector<uint32_t> dot(16 * 16, 0xFFFFFFFFu);
        const std::vector<uint8_t> png = encodePicture(dot.data(), 16, 16, true, 3);
        writeGameFile("data/particles/dot.png", std::string(png.begin(), png.end()));
        writeGameFile("data/particles/bench.particles", kDefinition);
        s.definition = VyParticleSystem::get(*s.engine->resourceManager(), "data/particles/bench.particles");
        s.definition->acquireImages();
        return s;
    }();
    return shared;
}

// An emitter run until it holds its steady 10,000 particles.
struct Running {
    // The pool is declared before the instance that holds its address, so it is built first and
    // destroyed last.
    VyParticlePool pool;
    VyDrawnElement anchor;
    VyParticleSystemInstance instance{&pool};

    explicit Running(VyParticleSystem *definition) {
        pool.prefill();
        // The definition and the anchor, at the middle of the 1024 x 768 window, are set before
        // start(), which is given the anchor.
        instance.templ = definition;
        anchor.placeQuad(512, 384);
        instance.start(nullptr, true, nullptr, &anchor, 0, 0);
        for (int tick = 0; tick < 100; tick++) instance.update(2);
    }
};

// The floor: the emitter's tick (spawn with the same draws and maths, then age) over arrays.
class FloorEmitter {
public:
    explicit FloorEmitter(const VyParticleSystem &definition) : m_d(definition) {
        // The loop variable hides the method of the same name, hence this->.
        for (int tick = 0; tick < 100; tick++) this->tick();
    }

    void tick() {
        const VyParticleSystem &d = m_d;
        // The frame wraps to 0 on reaching loopLength: with 100 it runs 98, 99, 0. A loopLength of
        // 0 lets it count on, and a duration of 0 keeps the progress at 0 instead of dividing by
        // it.
        m_frame = m_frame + 1 >= d.loopLength && d.loopLength > 0 ? 0 : m_frame + 1;
        m_progress = d.duration > 0 ? float(m_frame) / float(d.duration) : 0.0f;
        // The countdown starts at 0, so the first tick spawns. An interval of 3 then spawns on
        // every third tick, and an interval of 1 on every tick.
        if (--m_countdown <= 0) {
            m_countdown = between(d.spawnInterval, d.spawnInterval2);
            int n = int(std::lround(lerp(d.count, d.count2, unit())));
            while (n-- > 0) spawn();
        }
        // Going backwards matters: removeAt() moves the last particle into the gap, and that one
        // has already been aged this tick, so none is skipped or aged twice. New particles are
        // aged in their birth tick too, so a lifetime of 3 ends on the third tick, counting that
        // one.
        for (size_t i = m_age.size(); i-- > 0;) {
            if (++m_age[i] < m_lifetime[i]) {
                m_lifeProgress[i] = float(m_age[i]) / float(m_lifetime[i]);
                continue;
            }
            removeAt(i);
        }
    }
    size_t liveCount() const { return m_age.size(); }

private:
    static float lerp(float p, float q, float f) { return p + (q - p) * f; }
    // Picks by u within the start range (first two values) and the end range (last two), then
    // blends the two by f. For {0, 10, 20, 40} with u and f at 0.5 this gives 5 and 30, then 17.5.
    static float rangeAt(const float range[4], float u, float f) {
        return lerp(lerp(range[0], range[1], u), lerp(range[2], range[3], u), f);
    }
    // The factor is 2 to the power -32. The largest draws round up when converted to float, so the
    // result can be exactly 1.
    float unit() { return float(m_random()) * 2.3283064e-10f; }
    int between(int a, int b) { return randomIntFrom(m_random(), a, b); }

    void spawn() {
        const VyParticleSystem &d = m_d;
        const float p = m_progress;
        const int lifetime = between(d.lifeMin, d.lifeMax);
        // Leaves before anything is pushed, so the arrays keep equal lengths.
        if (lifetime <= 0) return;
        float x, y;
        if (d.shape == 1) {
            const float o = unit(), o2 = unit(), a = unit() * 360.0f;
            x = rangeAt(d.spreadX, o, p) * ZTrigTables::cosDeg(a);
            y = rangeAt(d.spreadY, o2, p) * ZTrigTables::sinDeg(a);
        } else {
            // Picks a point evenly in the frame between an inner and an outer rectangle, given by
            // half-sizes. Four bands that do not overlap make up the frame, and t chooses one by
            // area. With gx 1, ex 2, fy 1 and dy 3 the bands are 3 x 2 and 1 x 4, twice each: 20
            // in all, which is the outer 24 less the inner 4. The clamps keep every band's size
            // from going negative.
            const float gx = std::max(lerp(d.spreadX[0], d.spreadX[2], p), 0.1f);
            const float ex = std::max(lerp(d.spreadX[1], d.spreadX[3], p), gx);
            const float fy = std::max(lerp(d.spreadY[0], d.spreadY[2], p), 0.1f);
            const float dy = std::max(lerp(d.spreadY[1], d.spreadY[3], p), fy);
            const float l = ex + gx, h = dy - fy, w = ex - gx, k = dy + fy;
            const float t = unit() * (2.0f * l * h + 2.0f * w * k);
            if (t < l * h) x = unit() * l - ex, y = unit() * h - dy;
            else if (t < 2.0f * l * h) x = ex - unit() * l, y = dy - unit() * h;
            else if (t < 2.0f * l * h + w * k) x = ex - unit() * w, y = unit() * k - dy;
            else x = unit() * w - ex, y = dy - unit() * k;
        }
        const float angle = rangeAt(d.direction, unit(), p), speed = rangeAt(d.speed, unit(), p);
        m_x.push_back(x);
        m_y.push_back(y);
        m_vx.push_back(ZTrigTables::cosDeg(angle) * speed);
        m_vy.push_back(ZTrigTables::sinDeg(angle) * speed);
        m_sizeRandom.push_back(unit());
        m_heightRandom.push_back(unit());
        m_wiggle.push_back(d.wiggleX ? unit() + unit() : 0.0f);
        // Adds to the entry just pushed, so the array still grows by one per particle.
        m_wiggle.back() += d.wiggleY ? unit() + unit() : 0.0f;
        m_rotationRandom.push_back(unit());
        m_age.push_back(0);
        m_lifetime.push_back(lifetime);
        m_lifeProgress.push_back(0.0f);
    }

    // Fills the gap with the last particle, so removal costs the same at any index but order is
    // lost: ages 5, 9, 7 without the first become 7, 9. A field pushed in spawn() must also be
    // listed here, or the indices drift apart.
    void removeAt(size_t i) {
        for (std::vector<float> *field : {&m_x, &m_y, &m_vx, &m_vy, &m_sizeRandom, &m_heightRandom, &m_wiggle,
                                          &m_rotationRandom, &m_lifeProgress}) {
            (*field)[i] = field->back();
            field->pop_back();
        }
        for (std::vector<int> *field : {&m_age, &m_lifetime}) {
            (*field)[i] = field->back();
            field->pop_back();
        }
    }

    const VyParticleSystem &m_d;
    std::mt19937 m_random{1};
    int m_frame = 0, m_countdown = 0;
    float m_progress = 0.0f;
    std::vector<float> m_x, m_y, m_vx, m_vy, m_sizeRandom, m_heightRandom, m_wiggle, m_rotationRandom, m_lifeProgress;
    std::vector<int> m_age, m_lifetime;
};

void BM_ParticleTick(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    Setup &s = setup();
    if (!s.engine) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Running running(s.definition);
    FloorEmitter floor(*s.definition);
    Clock::duration ours{}, bare{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        running.instance.update(2);
        const Clock::time_point middle = Clock::now();
        floor.tick();
        bare += Clock::now() - middle;
        ours += middle - start;
        // Only the emitter's time is reported to the library, so the floor's share of the
        // iteration stays out of the result.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["live_particles"] = double(running.instance.liveCount());
    state.counters["floor_live"] = double(floor.liveCount());
    const double floorSeconds = std::chrono::duration<double>(bare).count();
    state.counters["floor_us"] = floorSeconds * 1e6 / double(state.iterations());
    state.counters["ratio"] = floorSeconds > 0 ? std::chrono::duration<double>(ours).count() / floorSeconds : 0.0;
}
BENCHMARK(BM_ParticleTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State &state) {
    Setup &s = setup();
    if (!s.engine) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    Running running(s.definition);
    KWindowD3D9 *window = testWindow(1024, 768);
    // The result is dropped: the call is there so that the count taken after the loop covers the
    // loop's frames alone.
    KBatchD3D9::takeDrawCallCount();
    int64_t frames = 0;
    for (auto _ : state) {
        running.instance.draw(1.0f);
        window->flipBackBuffer(false);
        ++frames;
    }
    state.counters["live_particles"] = double(running.instance.liveCount());
    state.counters["draw_calls_per_frame"] = double(KBatchD3D9::takeDrawCallCount()) / double(frames ? frames : 1);
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMillisecond);

}  // namespace
