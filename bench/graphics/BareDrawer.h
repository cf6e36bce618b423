#pragma once
// The floor that the benchmarks of drawing measure against: a bare SDL2 + OpenGL 3.3 drawer with
// its own hidden 1024 x 768 window and context, one textured-quad program and one vertex buffer.
// A frame computes the same turned 32 x 32 quads on the CPU as the engine's sprites (the top-left
// quarter of a 64 x 64 sheet, turned by their index in degrees), writes them into the one vertex
// buffer it keeps for the whole run, draws them with one call, flushes and swaps. It samples the
// sheet as the engine's side does (nearest texel, or bilinear for the scene's sprites), so both
// draw the same picture. Used by bench/graphics and bench/content.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
//
// The figures are main-thread CPU time. The software GL fills pixels on threads of its own, one
// for each processor the program may use, and on the calling thread when it may use only one (as
// under taskset -c N): the fill would then count as the main thread's and push every ratio
// toward 1. benchWindow therefore asks for one fill thread (LP_NUM_THREADS=1) unless the caller
// set LP_NUM_THREADS, so a pinned run measures what an unpinned one does.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/graphics/KGraphicD3D9.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Gl.h"

namespace vy_bench {

using vy::d3d9::gl;

// The engine's side of the comparison: one hidden 1024 x 768 game window on the OpenGL renderer,
// presenting without a frame limit, made at the first call and kept; null when it could not open.
inline KWindowD3D9 *benchWindow() {
    static KWindowD3D9 *window = [] {
        setenv("LP_NUM_THREADS", "1", 0);  // before the first GL context
        KSystem::initialize();
        KSystem::rendererType = 3;
        KGraphicD3D9::installDeviceHooks();
        auto *w = new KWindowD3D9();
        w->setMaxFrameRate(-1);
        if (!w->createGameWindow(1024, 768, 32, true, "bench")) return static_cast<KWindowD3D9 *>(nullptr);
        return w;
    }();
    return window;
}

// CPU time of the calling thread (the software GL rasterises on threads of its own).
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The sheet the sprites come from: 64 x 64 half-transparent texels of scattered colours.
inline constexpr int kSheet = 64;
inline std::vector<uint32_t> sheetPixels() {
    std::vector<uint32_t> pixels(kSheet * kSheet);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x80000000u | uint32_t(i * 2654435761u >> 8);
    return pixels;
}

// Where the benchmarks put their sprites: `count` pairs (x, y), each sprite's 32 x 32 square
// having its top-left corner at (x, 0.75 y). Turned about its centre, a square reaches 6.7 pixels
// beyond its sides, so x and y lie in 10..959: every turned square stays inside the 1024 x 768
// screen and none is clipped by its edges.
inline std::vector<float> spritePositions(int count) {
    std::srand(7);
    std::vector<float> positions(size_t(count) * 2);
    for (float &p : positions) p = float(10 + std::rand() % 950);
    return positions;
}

// The bare drawer: its own window and context, a textured-quad program, one vertex buffer.
class BareDrawer {
public:
    // linear: bilinear sampling of the sheet, else the nearest texel.
    bool start(bool linear) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window_ = SDL_CreateWindow("bare", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return false;
        SDL_GL_MakeCurrent(window_, context_);
        SDL_GL_SetSwapInterval(0);
        const char *vs =
            "#version 330 core\n"
            "layout(location=0) in vec2 p; layout(location=1) in vec4 c; layout(location=2) in vec2 t;\n"
            "out vec4 vc; out vec2 vt;\n"
            "void main() { vc = c; vt = t; gl_Position = vec4(p.x / 512.0 - 1.0, 1.0 - p.y / 384.0, 0, 1); }\n";
        const char *fs = "#version 330 core\nin vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                         "void main() { o = texture(s, vt) * vc; }\n";
        program_ = gl.CreateProgram();
        for (auto [kind, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
            GLuint shader = gl.CreateShader(kind);
            gl.ShaderSource(shader, 1, &text, nullptr);
            gl.CompileShader(shader);
            gl.AttachShader(program_, shader);
            gl.DeleteShader(shader);
        }
        gl.LinkProgram(program_);
        gl.UseProgram(program_);
        gl.GenVertexArrays(1, &vao_);
        gl.BindVertexArray(vao_);
        gl.GenBuffers(1, &buffer_);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer_);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                               reinterpret_cast<const void *>(8));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void *>(12));
        gl.GenTextures(1, &texture_);
        gl.BindTexture(GL_TEXTURE_2D, texture_);
        const std::vector<uint32_t> pixels = sheetPixels();
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSheet, kSheet, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        return true;
    }
    void stop() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
    }
    void makeCurrent() { SDL_GL_MakeCurrent(window_, context_); }

    // One frame: the quads computed as the batch computes them, uploaded, drawn, shown. Answers the
    // GL calls it made.
    int frame(const std::vector<float> &positions, int sprites) {
        vertices_.resize(size_t(sprites) * 6);
        for (int i = 0; i < sprites; ++i) {
            const float x0 = positions[size_t(2 * i)] - 0.5f, y0 = positions[size_t(2 * i + 1)] * 0.75f - 0.5f;
            const float radians = float(i % 360) * 3.1415927f / 180.0f, c = std::cos(radians), s = std::sin(radians);
            const float cx = x0 + 16, cy = y0 + 16;
            const float xs[4] = {x0, x0 + 32, x0 + 32, x0}, ys[4] = {y0, y0, y0 + 32, y0 + 32};
            const float us[4] = {0, 0.5f, 0.5f, 0}, vs[4] = {0, 0, 0.5f, 0.5f};
            static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
            for (int k = 0; k < 6; ++k) {
                const int j = kOrder[k];
                const float ox = xs[j] - cx, oy = ys[j] - cy;
                vertices_[size_t(i) * 6 + size_t(k)] =
                    Vertex{cx + ox * c + oy * s, cy - ox * s + oy * c, 0xFFFFFFFFu, us[j], vs[j]};
            }
        }
        gl.Clear(GL_COLOR_BUFFER_BIT);
        // One buffer for the whole run: its storage is made again only when a frame outgrows it.
        const GLsizeiptr bytes = GLsizeiptr(vertices_.size() * sizeof(Vertex));
        if (bytes > capacity_) {
            gl.BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
            capacity_ = bytes;
        }
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices_.data());
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
        // The swap of a headless window does not hand the frame to the rasteriser; a flush does, as a
        // real window's swap would (the runtime's present flushes too).
        gl.Flush();
        SDL_GL_SwapWindow(window_);
        return 4;
    }

private:
    struct Vertex {
        float x, y;
        uint32_t color;
        float u, v;
    };
    SDL_Window *window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0, texture_ = 0;
    GLsizeiptr capacity_ = 0;
    std::vector<Vertex> vertices_;
};

// Runs the benchmark's frames, alternating: the engine's frame (engineFrame) on the context current
// at the call, then the bare drawer's frame of the same sprites on its own, sampling its sheet
// bilinearly when `linear` (as the engine's frame does). Reports main-thread CPU
// time per frame (medians) of both and their ratio, GL calls of both and GL draw calls of the
// engine per frame; afterFrame runs after each engine frame (extra counts of the caller).
// Skips with an error when the bare drawer cannot start. A fresh GL context draws its first
// frames several times slower than later ones (the driver builds and caches its drawing states),
// so both draw kWarmUpFrames untimed frames before the timed ones.
//
// Every timed frame, of either side, starts in the same state: the pixels of the frames before it
// all filled (each context has a fill thread of its own: a glFinish after each frame, untimed) and the processor's caches holding none of the
// frame's data (kColdBytes written, untimed), as after the rest of a game's frame. Without that the
// timed frames would depend on where the fill thread runs: on the same core (a pinned run) it
// fills between and during the main thread's frames and leaves its caches cold; on another core
// they stay warm. The frames with the larger working set gain the most from warm caches, so an
// unpinned run gave small frames ratios 10-15 % lower than a pinned one.
inline constexpr int kWarmUpFrames = 150;
inline constexpr size_t kColdBytes = size_t(16) << 20;
template <class EngineFrame, class AfterFrame>
void compareWithBare(benchmark::State &state, const std::vector<float> &positions, int sprites, bool linear,
                     EngineFrame &&engineFrame, AfterFrame &&afterFrame) {
    SDL_Window *engineWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext engineContext = SDL_GL_GetCurrentContext();
    BareDrawer bare;
    if (!bare.start(linear)) {
        state.SkipWithError("no bare OpenGL context");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        SDL_GL_MakeCurrent(engineWindow, engineContext);
        engineFrame();
        afterFrame();
        bare.makeCurrent();
        bare.frame(positions, sprites);
    }
    std::vector<uint8_t> other(kColdBytes);
    uint8_t stamp = 0;
    auto startCold = [&] {
        std::fill(other.begin(), other.end(), ++stamp);
        benchmark::DoNotOptimize(other.data());
    };
    vy::d3d9::d3d9CountGlCalls(true);
    std::vector<double> engineTimes, bareTimes;
    uint64_t engineCalls = 0, engineDraws = 0, bareCalls = 0;
    for (auto _ : state) {
        SDL_GL_MakeCurrent(engineWindow, engineContext);
        startCold();
        vy::d3d9::d3d9TakeGlCounts();
        double t0 = threadSeconds();
        engineFrame();
        engineTimes.push_back(threadSeconds() - t0);
        const vy::d3d9::D3D9GlCounts counts = vy::d3d9::d3d9TakeGlCounts();
        engineCalls += counts.calls;
        engineDraws += counts.draws;
        gl.Finish();
        afterFrame();
        bare.makeCurrent();
        startCold();
        t0 = threadSeconds();
        bareCalls += uint64_t(bare.frame(positions, sprites));
        bareTimes.push_back(threadSeconds() - t0);
        gl.Finish();
    }
    vy::d3d9::d3d9CountGlCalls(false);
    bare.stop();
    SDL_GL_MakeCurrent(engineWindow, engineContext);
    const double frames = double(std::max<size_t>(engineTimes.size(), 1));
    const double engineMs = median(engineTimes) * 1e3, bareMs = median(bareTimes) * 1e3;
    state.counters["cpu_ms_per_frame"] = engineMs;
    state.counters["bare_cpu_ms_per_frame"] = bareMs;
    state.counters["cpu_ratio"] = bareMs > 0 ? engineMs / bareMs : 0;
    state.counters["gl_calls_per_frame"] = double(engineCalls) / frames;
    state.counters["bare_gl_calls_per_frame"] = double(bareCalls) / frames;
    state.counters["gl_draws_per_frame"] = double(engineDraws) / frames;
}

}  // namespace vy_bench
