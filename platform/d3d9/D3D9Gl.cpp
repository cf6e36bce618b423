#include "platform/d3d9/D3D9Gl.h"

#include <SDL.h>

namespace vy::d3d9 {

GlFunctions gl;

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
