/*
 * Fills the table gl with driver entry points looked up by name through SDL, and can put counting
 * wrappers in front of them. Callers go through the table's pointers, so swapping a pointer is
 * enough to route a call through its wrapper, which bumps a shared atomic counter and forwards to
 * the saved driver pointer. The table must be loaded before counting is turned on, since the
 * wrappers save whatever pointers they find there.
 */
#include "platform/d3d9/D3D9Gl.h"

#include <SDL.h>

#include <atomic>

#include "platform/d3d9/D3D9.h"

namespace vy::d3d9 {

GlFunctions gl;

namespace {

std::atomic<uint64_t> g_calls{0}, g_draws{0};

// One counting stand-in per entry point: counts, then calls the driver's.
template <int Id, typename F>
struct Counted;
// Id keeps apart the wrappers of functions with the same signature: Enable and Disable both take
// one GLenum, and without it they would share a single real pointer.
template <int Id, typename R, typename... A>
struct Counted<Id, R (*)(A...)> {
    static inline R (*real)(A...) = nullptr;
    static R call(A... args) {
        g_calls.fetch_add(1, std::memory_order_relaxed);
        return real(args...);
    }
};

enum FunctionId {
#define VY_GL_ID(UPPER, Name) kId##Name,
    VY_GL_FUNCTIONS(VY_GL_ID)
#undef VY_GL_ID
};

// A draw adds to both counters, because it goes on through the general wrapper: 3 draws and 5
// other calls give 8 calls and 3 draws.
void countedDrawArrays(GLenum mode, GLint first, GLsizei count) {
    g_draws.fetch_add(1, std::memory_order_relaxed);
    Counted<kIdDrawArrays, PFNGLDRAWARRAYSPROC>::call(mode, first, count);
}

}  // namespace

void d3d9CountGlCalls(bool on) {
#define VY_GL_SWAP(UPPER, Name)                                                                                        \
    {                                                                                                                  \
        using C = Counted<kId##Name, PFNGL##UPPER##PROC>;                                                              \
        if (on && gl.Name != &C::call) {                                                                               \
            C::real = gl.Name;                                                                                         \
            gl.Name = &C::call;                                                                                        \
        } else if (!on && gl.Name == &C::call) {                                                                       \
            gl.Name = C::real;                                                                                         \
        }                                                                                                              \
    }
    VY_GL_FUNCTIONS(VY_GL_SWAP)
#undef VY_GL_SWAP
    if (on) gl.DrawArrays = countedDrawArrays;
    else if (gl.DrawArrays == countedDrawArrays) gl.DrawArrays = Counted<kIdDrawArrays, PFNGLDRAWARRAYSPROC>::real;
}

// Each exchange reads and zeroes its counter in one step, so no increment is lost between the two;
// the pair is not one snapshot, though, and a draw on another thread may be split over two
// readings.
D3D9GlCounts d3d9TakeGlCounts() { return D3D9GlCounts{g_calls.exchange(0), g_draws.exchange(0)}; }

// A missing name does not end the loading: the later pointers are still looked up, and the missing
// one stays null. Loading again overwrites any counting wrappers in the table.
bool GlFunctions::load() {
    bool ok = true;
#define VY_GL_LOAD(UPPER, Name)                                                                                        \
    Name = reinterpret_cast<PFNGL##UPPER##PROC>(SDL_GL_GetProcAddress("gl" #Name));                                    \
    ok = ok && Name != nullptr;
    VY_GL_FUNCTIONS(VY_GL_LOAD)
#undef VY_GL_LOAD
    return ok;
}

}  // namespace vy::d3d9
