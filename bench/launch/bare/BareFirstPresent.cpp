// The floor of the launch benchmarks: an SDL2 + OpenGL 3.3 program that opens a window of the demo
// game's size and clears and presents it, frame after frame, until the preload ends it; with the
// argument "picture" each frame also shows a screen-sized picture (as the demo's splash does).
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

template <typename F>
F entry(const char *name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

int main(int argc, char **argv) {
    const bool picture = argc > 1 && std::strcmp(argv[1], "picture") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window *window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768, SDL_WINDOW_OPENGL);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return 1;
    auto clearColor = entry<PFNGLCLEARCOLORPROC>("glClearColor");
    auto clear = entry<PFNGLCLEARPROC>("glClear");
    auto createShader = entry<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = entry<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = entry<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto createProgram = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    auto attachShader = entry<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto linkProgram = entry<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    auto useProgram = entry<PFNGLUSEPROGRAMPROC>("glUseProgram");
    auto genVertexArrays = entry<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    auto bindVertexArray = entry<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    auto genTextures = entry<PFNGLGENTEXTURESPROC>("glGenTextures");
    auto bindTexture = entry<PFNGLBINDTEXTUREPROC>("glBindTexture");
    auto texImage2D = entry<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    auto texParameteri = entry<PFNGLTEXPARAMETERIPROC>("glTexParameteri");
    auto drawArrays = entry<PFNGLDRAWARRAYSPROC>("glDrawArrays");

    if (picture) {
        // A full-screen triangle pair made in the vertex stage, sampling the picture.
        const char *vs = "#version 330 core\nout vec2 t;\n"
                         "void main() { vec2 p = vec2(gl_VertexID & 1, gl_VertexID >> 1); t = vec2(p.x, 1.0 - p.y);\n"
                         "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }\n";
        const char *fs = "#version 330 core\nin vec2 t; uniform sampler2D s; out vec4 o;\n"
                         "void main() { o = texture(s, t); }\n";
        GLuint program = createProgram();
        for (auto [kind, text] : {std::pair{GLenum(GL_VERTEX_SHADER), vs}, std::pair{GLenum(GL_FRAGMENT_SHADER), fs}}) {
            GLuint shader = createShader(kind);
            shaderSource(shader, 1, &text, nullptr);
            compileShader(shader);
            attachShader(program, shader);
        }
        linkProgram(program);
        useProgram(program);
        GLuint vao = 0, texture = 0;
        genVertexArrays(1, &vao);
        bindVertexArray(vao);
        genTextures(1, &texture);
        bindTexture(GL_TEXTURE_2D, texture);
        {
            std::vector<uint32_t> pixels(size_t(1024) * 768);
            for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
            texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 768, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        }
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    clearColor(0, 0, 0, 1);
    for (int frame = 0; frame < 100000; ++frame) {  // the preload ends the run at its count
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (picture) drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
