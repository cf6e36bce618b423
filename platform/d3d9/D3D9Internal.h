// Private structures shared by the files of the device implementation.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Gl.h"

namespace vy::d3d9 {

// ---------------------------------------------------------------------------------------------------
// Format helpers.

inline bool isDxt(D3D9Format f) { return f == D3D9Format::DXT1 || f == D3D9Format::DXT5; }
inline bool isColor32(D3D9Format f) { return f == D3D9Format::A8R8G8B8 || f == D3D9Format::X8R8G8B8; }
inline bool isDepthFormat(D3D9Format f) {
    return f == D3D9Format::D24S8 || f == D3D9Format::D24X8 || f == D3D9Format::D16 || f == D3D9Format::D32;
}
// Bytes per row (per row of 4x4 blocks for DXT).
uint32_t rowPitch(D3D9Format f, uint32_t width);
// Rows (block rows for DXT).
uint32_t rowCount(D3D9Format f, uint32_t height);

// ---------------------------------------------------------------------------------------------------
// A framebuffer: colour texture, its own depth-stencil buffer, and the framebuffer object.

struct TargetGl {
    GLuint fbo = 0;
    GLuint color = 0;          // texture
    GLuint depthStencil = 0;   // renderbuffer, 24-bit depth and 8-bit stencil
    GLuint attachedDepth = 0;  // the depth-stencil renderbuffer currently attached
    uint32_t width = 0, height = 0;

    bool create(D3D9Format format, uint32_t w, uint32_t h);
    void destroy();
    void attachDepth(GLuint renderbuffer);
};

// GL names released from another thread, deleted by the device thread.
struct GlGraveyard {
    std::mutex mutex;
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    std::vector<GLuint> renderbuffers;
};

// ---------------------------------------------------------------------------------------------------
// Textures and surfaces.

class TextureLevelSurface final : public D3D9Surface {
public:
    TextureLevelSurface(D3D9Texture *owner, const D3D9SurfaceDesc &desc) : D3D9Surface(desc), owner_(owner) {}
    D3D9Result lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) override;
    D3D9Result unlockRect() override;
    D3D9Texture *getContainer() override { return owner_; }

private:
    D3D9Texture *owner_;
};

struct D3D9Texture::Impl {
    D3D9DeviceImpl *device = nullptr;
    D3D9SurfaceDesc desc;
    std::unique_ptr<TextureLevelSurface> level0;

    // System copy of level 0 (not for render targets). Written between lock and unlock by any thread;
    // uploaded by the device thread at first use after an unlock.
    std::mutex mutex;
    std::vector<uint8_t> data;
    bool locked = false;
    bool dirty = false;
    GLuint texture = 0;  // images: created at first upload
    TargetGl target;     // render targets

    bool isRenderTarget() const { return (desc.usage & D3D9USAGE_RENDERTARGET) != 0; }
    // Device thread: the GL texture to sample, uploading the system copy when it changed.
    GLuint glTexture();
};

class BackBufferSurface final : public D3D9Surface {
public:
    BackBufferSurface(D3D9DeviceImpl *device, const D3D9SurfaceDesc &desc) : D3D9Surface(desc), device_(device) {}
    ~BackBufferSurface() override;
    D3D9Result lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) override;
    D3D9Result unlockRect() override;

    TargetGl target;

private:
    D3D9DeviceImpl *device_;
    std::vector<uint8_t> lockData_;
    bool locked_ = false;
    bool readOnly_ = false;
};

class PlainSurface final : public D3D9Surface {
public:
    PlainSurface(D3D9DeviceImpl *device, const D3D9SurfaceDesc &desc);
    ~PlainSurface() override;
    D3D9Result lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) override;
    D3D9Result unlockRect() override;

    std::vector<uint8_t> data;

private:
    D3D9DeviceImpl *device_;
    bool locked_ = false;
};

class DepthStencilSurface final : public D3D9Surface {
public:
    DepthStencilSurface(D3D9DeviceImpl *device, const D3D9SurfaceDesc &desc, GLuint renderbuffer, bool owned);
    ~DepthStencilSurface() override;
    D3D9Result lockRect(D3D9LockedRect *, const D3D9Rect *, uint32_t) override { return D3D9ERR_INVALIDCALL; }
    D3D9Result unlockRect() override { return D3D9ERR_INVALIDCALL; }

    GLuint renderbuffer;

private:
    D3D9DeviceImpl *device_;
    bool owned_;
};

// Where a surface renders to, or null when it cannot be a render target.
TargetGl *targetOf(D3D9Surface *surface);

// ---------------------------------------------------------------------------------------------------
// Vertex buffers.

struct D3D9VertexBuffer::Impl {
    D3D9DeviceImpl *device = nullptr;
    uint32_t length = 0, usage = 0, fvf = 0;
    D3D9Pool pool = D3D9Pool::Default;
    GLuint buffer = 0;
    std::vector<uint8_t> shadow;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0, lockFlags = 0;
};

// ---------------------------------------------------------------------------------------------------
// Pixel programs: a GLSL 330 fragment shader with what it needs from the vertex stage and the device.

struct PixelProgram {
    struct Input {
        std::string name;      // GLSL input variable
        int components = 4;    // 1..4 floats
        std::string semantic;  // "COLOR0", "COLOR1", "TEXCOORD0".."TEXCOORD7"
    };
    struct Sampler {
        std::string name;
        int stage = 0;
    };
    std::string glsl;
    std::vector<Input> inputs;
    std::vector<Sampler> samplers;
    std::string constantArray;           // uniform vec4 array, or empty
    std::vector<int> constantRegisters;  // register of each element of that array
};

std::vector<uint8_t> serializeProgram(const PixelProgram &program);
bool parseProgram(const uint8_t *data, size_t size, PixelProgram *out);
// D3D pixel shader token stream to a program; false with a message when it cannot be translated.
bool translateBytecode(const uint8_t *data, size_t size, PixelProgram *out, std::string *errors);
bool looksLikeProgramBlob(const uint8_t *data, size_t size);

struct GlProgram {
    GLuint program = 0;
    // Uniform locations of the common vertex stage.
    GLint worldView = -1, projection = -1, mode = -1, viewport = -1;
    GLint ambient = -1, matDiffuse = -1, matAmbient = -1, matEmissive = -1;
    GLint lightCount = -1, lightPos = -1, lightDir = -1, lightDiffuse = -1, lightAmbient = -1, lightAtten = -1;
    GLint textureFactor = -1;
    GLint constants = -1;
    int constantCount = 0;
    std::vector<int> constantRegisters;
    // Sampler uniforms by stage are set once at link time.
};

struct D3D9PixelShader::Impl {
    D3D9DeviceImpl *device = nullptr;
    PixelProgram source;
    GlProgram program;
};

// Builds and links a program: the common vertex stage feeding the given fragment program.
bool linkProgram(const PixelProgram &fragment, GlProgram *out, std::string *errors);
void destroyProgram(GlProgram *program);
// The fragment program of the fixed-function texture stages.
struct StageSetup {
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, texCoordIndex;
};
PixelProgram fixedFunctionProgram(const std::vector<StageSetup> &stages);

// ---------------------------------------------------------------------------------------------------
// The device.

struct D3D9DeviceImpl {
    SDL_Window *window = nullptr;
    void *context = nullptr;  // SDL_GLContext
    std::thread::id thread;
    uint32_t behaviorFlags = 0;
    D3D9PresentParameters params;
    D3D9Caps caps;
    bool nativeDxt = false;
    std::string renderer;

    std::unique_ptr<BackBufferSurface> backBuffer;
    std::unique_ptr<DepthStencilSurface> autoDepth;
    D3D9Surface *renderTarget = nullptr;
    D3D9Surface *depthSurface = nullptr;

    GlGraveyard graveyard;
    std::atomic<int> defaultPoolResources{0};

    // Test hooks.
    int lostReports = 0;
    bool lost = false;
    int failResets = 0;
    std::atomic<int> failTextures{0};
    D3D9Result failTextureCode = D3D9ERR_OUTOFVIDEOMEMORY;
    bool failRenderTargetsOnly = false;

    bool inScene = false;

    // Device state.
    D3D9Viewport viewport;
    D3D9Rect scissor{0, 0, 0, 0};
    uint32_t renderStates[256] = {};
    uint32_t stageStates[D3D9_MAX_STAGES][32] = {};
    uint32_t samplerStates[D3D9_MAX_STAGES][16] = {};
    D3D9Texture *textures[D3D9_MAX_STAGES] = {};
    D3D9Matrix world, view, projection;
    D3D9Light lights[8];
    bool lightOn[8] = {};
    D3D9Material material;
    uint32_t fvf = 0;
    D3D9VertexBuffer *stream = nullptr;
    uint32_t streamOffset = 0, streamStride = 0;
    D3D9PixelShader *pixelShader = nullptr;
    float psConstants[D3D9_MAX_PS_CONSTANTS][4] = {};

    // GL objects of the device.
    GLuint vao = 0;
    GLuint upBuffer = 0;  // vertices of drawPrimitiveUP
    GLuint samplers[D3D9_MAX_STAGES] = {};
    bool samplerDirty[D3D9_MAX_STAGES] = {};
    GLuint whiteTexture = 0, blackTexture = 0;
    std::unordered_map<std::string, GlProgram> fixedPrograms;

    // What GL currently has (avoids redundant calls).
    struct {
        GLuint fbo = ~0u;
        GLuint program = ~0u;
        int viewport[4] = {-1, -1, -1, -1};
        float depthRange[2] = {-1, -1};
        bool rasterValid = false;  // cleared by operations that change masks, scissor or blending behind draws
        uint32_t raster[22] = {};
    } glCache;
    // The fixed-function program of the last draw and the stage setup it was made for.
    std::vector<uint32_t> lastStageKey;
    GlProgram *lastFixedProgram = nullptr;

    bool onDeviceThread() const { return std::this_thread::get_id() == thread; }
    void setDefaultStates();
    void drainGraveyard();
    void bindTarget();
    void applyViewport();
    D3D9Result draw(D3D9PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t offset, uint32_t stride,
                    uint32_t firstVertex);
    bool applyDrawState(std::string *errors);
    void applyRaster();
    bool applyProgramState(std::string *errors);
    D3D9Result createBackBuffer();
};

}  // namespace vy::d3d9
