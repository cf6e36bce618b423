// The floor of the launch benchmarks: an SDL2 + OpenGL 3.3 program that opens a window of the demo
// game's size and clears and presents it, frame after frame, until the preload ends it; with the
// argument "picture" each frame also shows a screen-sized picture (as the demo's splash does).
// With "pictures LIST FOLDER" it holds the pictures a game held instead: LIST has one
// "PATH WIDTH HEIGHT" a line (the input replay's pictures.txt), PATH as the game opened it, found
// under FOLDER by its part below the current folder. Each is decoded and kept as a texture of its
// own size (with an alpha channel when the file has one), its decoded pixels freed once uploaded;
// each frame shows one of them over the screen, in turn. A picture missing, unreadable or of
// another size than listed ends the program with status 3 before its first present.
#include <GL/glcorearb.h>
#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

template <typename F>
F entry(const char *name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

// One line of the list: the path, then its width and height as the last two words.
struct ListedPicture {
    std::string path;
    int width = 0, height = 0;
};

bool parseListLine(const std::string &line, ListedPicture &out) {
    const size_t last = line.find_last_of(' ');
    if (last == std::string::npos || last == 0) return false;
    const size_t middle = line.find_last_of(' ', last - 1);
    if (middle == std::string::npos || middle == 0) return false;
    out.path = line.substr(0, middle);
    out.width = std::atoi(line.c_str() + middle + 1);
    out.height = std::atoi(line.c_str() + last + 1);
    return out.width > 0 && out.height > 0;
}

// The file of a listed path: its part below the current folder, under `folder`.
std::string sourceFile(const std::string &path, const std::string &folder) {
    std::string relative = path;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) {
        const std::string prefix = std::string(cwd) + "/";
        if (relative.rfind(prefix, 0) == 0) relative.erase(0, prefix.size());
    }
    while (relative.rfind("./", 0) == 0) relative.erase(0, 2);
    return folder + "/" + relative;
}

}  // namespace

int main(int argc, char **argv) {
    const bool picture = argc > 1 && std::strcmp(argv[1], "picture") == 0;
    const bool pictures = argc > 3 && std::strcmp(argv[1], "pictures") == 0;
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

    std::vector<GLuint> textures;
    if (picture || pictures) {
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
        GLuint vao = 0;
        genVertexArrays(1, &vao);
        bindVertexArray(vao);
    }
    // A texture of the given pixels (BGRA words), linear filtering, bound. Its filters are set
    // before the upload: with the default (mipmapped) one the driver makes room for a whole chain.
    auto makeTexture = [&](int width, int height, bool alpha, const void *pixels) {
        GLuint texture = 0;
        genTextures(1, &texture);
        bindTexture(GL_TEXTURE_2D, texture);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        texImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA8 : GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        textures.push_back(texture);
    };
    if (picture) {
        std::vector<uint32_t> pixels(size_t(1024) * 768);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        makeTexture(1024, 768, true, pixels.data());
    }
    if (pictures) {
        std::ifstream list(argv[2]);
        if (!list) return 3;
        for (std::string line; std::getline(list, line);) {
            if (line.empty()) continue;
            ListedPicture listed;
            if (!parseListLine(line, listed)) return 3;
            const std::string file = sourceFile(listed.path, argv[3]);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_file(&image, file.c_str())) {
                std::fprintf(stderr, "bare: cannot read %s\n", file.c_str());
                return 3;
            }
            const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
            image.format = PNG_FORMAT_BGRA;
            if (int(image.width) != listed.width || int(image.height) != listed.height) {
                std::fprintf(stderr, "bare: %s is %u x %u, listed %d x %d\n", file.c_str(), image.width, image.height,
                             listed.width, listed.height);
                png_image_free(&image);
                return 3;
            }
            std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
            if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return 3;
            makeTexture(listed.width, listed.height, alpha, pixels.data());
        }
    }
    clearColor(0, 0, 0, 1);
    for (int frame = 0; frame < 100000; ++frame) {  // the preload ends the run at its count
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (!textures.empty()) {
            bindTexture(GL_TEXTURE_2D, textures[size_t(frame) % textures.size()]);
            drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        SDL_GL_SwapWindow(window);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
