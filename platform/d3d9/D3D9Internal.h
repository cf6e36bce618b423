// Private structures shared by the files of the device implementation.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9Gl.h"

namespace vy::d3d9 {

// ---------------------------------------------------------------------------------------------------
// A render, texture stage or sampler state as the index of its slot in the device's tables.

constexpr uint32_t rs(D3D9RenderState s) { return static_cast<uint32_t>(s); }
constexpr uint32_t tss(D3D9TextureStageState s) { return static_cast<uint32_t>(s); }
constexpr uint32_t ss(D3D9SamplerState s) { return static_cast<uint32_t>(s); }

// ---------------------------------------------------------------------------------------------------
// Format helpers.

inline bool isDxt(D3D9Format f) { return f == D3D9Format::DXT1 || f == D3D9Format::DXT5; }
inline bool isColor32(D3D9Format f) { return f == D3D9Format::A8R8G8B8 || f == D3D9Format::X8R8G8B8; }
inline bool isDepthFormat(D3D9Format f) {
    return f == D3D9Format::D24S8 || f == D3D9Format::D24X8 || f == D3D9Format::D16 || f == D3D9Format::D32;
}
// 0xAARRGGBB to red, green, blue, alpha in 0..1.
inline void argbToFloats(uint32_t c, float out[4]) {
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// Vertices of a primitive count.
inline uint32_t vertexCount(D3D9PrimitiveType type, uint32_t primitives) {
    switch (type) {
        case D3D9PrimitiveType::PointList: return primitives;
        case D3D9PrimitiveType::LineList: return primitives * 2;
        case D3D9PrimitiveType::LineStrip: return primitives + 1;
        case D3D9PrimitiveType::TriangleList: return primitives * 3;
        case D3D9PrimitiveType::TriangleStrip:
        case D3D9PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

// Where the parts of a vertex of a format lie, in bytes from the vertex's start, in the order the
// format puts them after the position (four floats pre-transformed, else three): the normal, the
// diffuse and specular colours, then the first two texture coordinate sets (two floats each); -1
// for a part the format has not.
struct VertexOffsets {
    int normal = -1, diffuse = -1, specular = -1;
    int texCoords[2] = {-1, -1};
};
inline VertexOffsets vertexOffsets(uint32_t fvf) {
    VertexOffsets offsets;
    uint32_t at = (fvf & D3D9FVF_XYZRHW) ? 16 : 12;
    auto take = [&at](int &offset, uint32_t bytes) {
        offset = int(at);
        at += bytes;
    };
    if (fvf & D3D9FVF_NORMAL) take(offsets.normal, 12);
    if (fvf & D3D9FVF_DIFFUSE) take(offsets.diffuse, 4);
    if (fvf & D3D9FVF_SPECULAR) take(offsets.specular, 4);
    const uint32_t texSets = (fvf >> 8) & 0xF;
    for (uint32_t t = 0; t < 2 && t < texSets; ++t) take(offsets.texCoords[t], 8);
    return offsets;
}

// Bytes per row (per row of 4x4 blocks for DXT).
uint32_t rowPitch(D3D9Format f, uint32_t width);
// Rows (block rows for DXT).
uint32_t rowCount(D3D9Format f, uint32_t height);

// ---------------------------------------------------------------------------------------------------
// A framebuffer: colour texture, its own depth-stencil buffer, and the framebuffer object.

// The back buffer may instead be the window's own framebuffer (fbo 0, no texture, its own depth and
// stencil), whose rows GL keeps bottom-up: `window` says so, and the row flip of every read, write,
// viewport and scissor rectangle of that target goes through glRow.
struct TargetGl {
    GLuint fbo = 0;
    GLuint color = 0;          // texture
    GLuint depthStencil = 0;   // renderbuffer, 24-bit depth and 8-bit stencil
    GLuint attachedDepth = 0;  // the depth-stencil renderbuffer currently attached
    uint32_t width = 0, height = 0;
    bool window = false;

    bool create(D3D9Format format, uint32_t w, uint32_t h);
    void destroy();
    void attachDepth(GLuint renderbuffer);
    // GL's y of the first row of a band of `rows` rows whose top row is `top` (top-down).
    int glRow(int top, int rows) const { return window ? int(height) - top - rows : top; }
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

// A texture's system copy: bytes that are not cleared when allocated (a whole-level write fills
// them), unlike a vector's. It takes a page more than it holds: the driver's copy of a texture is
// aligned and a little larger than the pixels, and one made at an upload then fits where the copy
// of the texture uploaded before was (a picture of 2048 x 2048 finds memory the process holds
// instead of 16 MiB of fresh pages to fault in).
class PixelCopy {
public:
    uint8_t *data() { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // A new copy of size bytes, undefined; false (and empty) when memory runs out.
    bool allocate(size_t size) {
        clear();
        bytes_.reset(new (std::nothrow) uint8_t[size + kRoomForTheDriversCopy]);
        if (!bytes_) return false;
        size_ = size;
        return true;
    }
    void clear() {
        bytes_.reset();
        size_ = 0;
    }

private:
    static constexpr size_t kRoomForTheDriversCopy = 4096;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
};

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
    // The copy of a managed texture is let go once uploaded (a later lock on the device thread reads
    // the pixels back); system-memory textures, and block-compressed ones expanded on upload, keep it.
    std::mutex mutex;
    PixelCopy data;
    bool locked = false;
    bool dirty = false;
    GLuint texture = 0;  // images: created at first upload
    TargetGl target;     // render targets
    // Counts the changes of the pixels (unlocks, read-backs), so that draws queued for merging
    // with an earlier picture of the texture are drawn first.
    std::atomic<uint32_t> version{0};

    bool isRenderTarget() const { return (desc.usage & D3D9USAGE_RENDERTARGET) != 0; }
    bool keepsCopy() const;
    // Makes `data` hold the pixels (caller holds the mutex); false when they cannot be had here.
    // With overwrite the caller is about to write every byte: a new copy is left uncleared and
    // nothing is read back.
    bool ensureData(bool overwrite = false);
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
    GLint worldView = -1, projection = -1, viewport = -1;
    GLint ambient = -1, matDiffuse = -1, matAmbient = -1, matEmissive = -1;
    GLint lightCount = -1, lightPos = -1, lightDir = -1, lightDiffuse = -1, lightAmbient = -1, lightAtten = -1;
    GLint textureFactor = -1;
    GLint targetY = -1;
    GLint constants = -1;
    int constantCount = 0;
    std::vector<int> constantRegisters;
    // Sampler uniforms by stage are set once at link time.

    // What was last sent to this program's uniforms (sent again only when it changes).
    struct Sent {
        bool valid = false;
        float viewport[4] = {};
        float targetY = 0;
        float worldView[16] = {}, projection[16] = {};
        float textureFactor[4] = {};
        std::vector<float> lighting;
        std::vector<float> constants;
    } sent;
};

// Vertex modes: bits of pre-transformed (1), lighting (2), vertex colour present (4), colour from the
// vertex (8). Each mode has a vertex stage of its own.
inline constexpr int kVertexModes = 16;

struct D3D9PixelShader::Impl {
    D3D9DeviceImpl *device = nullptr;
    PixelProgram source;
    GlProgram programs[kVertexModes];  // linked for each vertex mode at its first draw
};

// Builds and links a program: the common vertex stage, built for the vertex mode, feeding the given
// fragment program.
bool linkProgram(const PixelProgram &fragment, int mode, GlProgram *out, std::string *errors);
void destroyProgram(GlProgram *program);
// The fragment program of the fixed-function texture stages.
struct StageSetup {
    // Set in texCoordIndex for a stage with no texture bound: it reads white (1, 1, 1, 1), which its
    // program takes as a constant instead of sampling a texture.
    static constexpr uint32_t kNoTexture = 8;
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
    bool forceOffscreenBackBuffer = false;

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
    std::vector<float> constantScratch;  // the constants of the current program, gathered

    // GL objects of the device.
    GLuint vao = 0;
    // The vertices of merged draws go into a few buffers taken in turn, each filled from its start.
    // A full one is fenced and the next one taken; that one is written again once the draws that
    // read it are done (its fence), else it is given fresh storage. In steady state the driver
    // never has to allocate (and clear) storage for the frame's vertices.
    static constexpr int kStreamBuffers = 4;
    struct StreamBuffer {
        GLuint name = 0;
        size_t capacity = 0;
        GLsync fence = nullptr;  // after the last draw that reads it, set when it filled up
    };
    StreamBuffer streams[kStreamBuffers];
    int streamIndex = 0;
    size_t streamHead = 0;  // the next free byte of the current buffer
    // The last frames presented, each with a fence after its commands: a present waits until the
    // frame kMaxFrameLatency presents back is drawn, so that the program runs at most that many
    // frames ahead of the drawing, and a stream buffer, taken again kStreamBuffers fills later, is
    // found done instead of being given fresh storage (which the driver allocates and clears).
    static constexpr int kMaxFrameLatency = 3;
    GLsync frameFences[kMaxFrameLatency] = {};
    int frameFenceIndex = 0;
    GLuint samplers[D3D9_MAX_STAGES] = {};
    bool samplerDirty[D3D9_MAX_STAGES] = {};
    // Stage 0's sampler with its address modes and nearest filtering, bound in its place for draws
    // whose every pixel samples a texel's centre (texelCentred): there a filter has nothing to
    // blend, and the nearest texel gives the same colours with a quarter of the fetches (a software
    // driver spends most of a frame on those fetches).
    GLuint nearestSampler = 0;
    GLuint whiteTexture = 0, blackTexture = 0;
    std::unordered_map<std::string, GlProgram> fixedPrograms;

    // Texture unit for every texture binding outside the draw's own (uploads, copies), so that those
    // never disturb the stages' bindings.
    static constexpr int kUploadUnit = D3D9_MAX_STAGES;

    // What GL currently has (avoids redundant calls); ~0u and -1 mean unknown.
    struct GlCache {
        GLuint fbo = ~0u;
        GLuint program = ~0u;
        int viewport[4] = {-1, -1, -1, -1};
        float depthRange[2] = {-1, -1};
        GLuint arrayBuffer = ~0u;
        int activeUnit = -1;
        GLuint textures[D3D9_MAX_STAGES] = {};
        // Vertex layout: the buffer, format and stride the attributes point at.
        GLuint layoutBuffer = ~0u;
        uint32_t layoutFvf = 0, layoutStride = 0;
        uintptr_t layoutOffset = 0;
        // Fixed-function raster state, one slot each.
        int caps[5] = {-1, -1, -1, -1, -1};  // blend, depth test, stencil test, cull face, scissor test
        int blend[3] = {-1, -1, -1};         // source, destination, equation
        int depthFunc = -1, depthMask = -1;
        int stencilFunc[3] = {-1, -1, -1}, stencilOp[3] = {-1, -1, -1}, stencilMask = -1;
        int frontFace = -1, cullFace = -1, colorMask = -1;
        int scissor[4] = {-1, -1, -1, -1};
        GLuint stageZeroSampler = ~0u;
    } glCache;
    // The fixed-function program of the last draw and the stage setup it was made for.
    std::vector<uint32_t> lastStageKey;
    GlProgram *lastFixedProgram = nullptr;

    // Draws are held back and merged while consecutive ones share every state: lists of points,
    // lines or triangles of the same vertex format, with nothing set in between (stateVersion) and
    // no texture they sample changed. Their vertices are copied here and drawn in one GL call.
    // Draws from a dynamic buffer are not copied: their vertices are held back as runs of the
    // buffer's copy. A discarding lock of the buffer gives it another copy and leaves the runs
    // the one it had; any other lock that may write a run, or the buffer's release, draws first.
    uint64_t stateVersion = 0;
    static constexpr size_t kMaxPendingBytes = 8u << 20;
    // Each stream buffer holds at least this much, so that buffers are changed a few times a second
    // at most rather than at every draw.
    static constexpr size_t kMinStreamBytes = 1u << 20;
    struct Pending {
        bool active = false;
        D3D9PrimitiveType type = D3D9PrimitiveType::TriangleList;
        uint32_t fvf = 0, stride = 0, vertices = 0;
        uint64_t stateVersion = 0;
        uint32_t textureVersions[D3D9_MAX_STAGES] = {};
        // The vertices in draw order: runs of a dynamic buffer's copy (its present one while
        // source is set, else one it gave up), or of bytes, where the other draws' are copied.
        struct Run {
            const D3D9VertexBuffer::Impl *source = nullptr;
            const uint8_t *data = nullptr;  // null: in bytes from offset
            size_t offset = 0, size = 0;
        };
        std::vector<Run> runs;
        size_t size = 0;  // of all runs
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> givenUp;  // copies that buffers gave up at a discard
        // Every triangle so far maps stage 0's texels one to one onto pixels, centre on centre.
        bool texelCentred = false;
        // The draw's state filters stage 0 linearly (filtersStageZero), and what of that state
        // makes the driver build a pixel program of its own for it.
        bool filtersLinearly = false;
        std::string stateKey;
        // The whole key of the state the draws were made with, while the GL work is observed.
        std::string drawnKey;
    } pending;
    // The states drawn so far with stage 0 filtered linearly. The driver builds a program for each
    // state and each filter the first time it draws with them, which takes a software driver tens
    // of milliseconds; the first draw of a state has its program for the other filter built along
    // (a draw that covers no pixel), so that the frame which first finds texels on pixels, or off
    // them, pays for nothing of the kind.
    std::unordered_set<std::string> statesWithBothFilters;
    // The states drawn with so far, kept while the GL work is observed (d3d9ObserveGlWork).
    std::unordered_set<std::string> drawnStates;
    // Copies given up by buffers, kept for the next buffer of that length that discards while draws
    // from it are held back (at most kMaxPendingBytes of them).
    std::vector<std::vector<uint8_t>> spareCopies;

    bool onDeviceThread() const { return std::this_thread::get_id() == thread; }
    void setDefaultStates();
    void drainGraveyard();
    void bindTarget();
    void applyViewport();
    // Draws whatever is held back (before anything else touches GL or the target).
    void flush();
    // from: the dynamic buffer whose copy `vertices` points into, or null.
    D3D9Result drawVertices(D3D9PrimitiveType type, uint32_t primitiveCount, const uint8_t *vertices, uint32_t stride,
                            const D3D9VertexBuffer::Impl *from = nullptr);
    // Before a lock of bytes [offset, offset + size) of a dynamic buffer's copy: draws held back
    // from that part keep what they read.
    void keepHeldVertices(D3D9VertexBuffer::Impl &buffer, size_t offset, size_t size, bool discard);
    D3D9Result drawBuffer(D3D9PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t offset,
                          uint32_t stride, uint32_t firstVertex);
    bool canMerge(D3D9PrimitiveType type, uint32_t stride) const;
    // Whether the draw about to start filters stage 0's texture linearly in the fixed-function
    // stages, from a list of triangles, so that texelCentred can let it sample the nearest texel.
    bool filtersStageZero(D3D9PrimitiveType type) const;
    // Whether each of these triangles (count vertices of the current format) covers pixels whose
    // centres all fall on stage 0's texel centres: axis-aligned, one texel a pixel (either way
    // round), not drawn in perspective. Triangles that cover no pixel pass.
    bool texelCentred(const uint8_t *vertices, uint32_t count, uint32_t stride) const;
    void useStageZeroSampler(bool nearest);
    // The key of the GL state just applied: with whole false, what of it makes the driver build a
    // pixel program of its own for stage 0 filtered linearly, as statesWithBothFilters keeps it;
    // with whole true, every stage's texture and sampling and the vertex format as well, as
    // drawnStates keeps it.
    std::string appliedStateKey(bool whole) const;
    // Whether the draw about to be handed to the GL, made with the state whose key (whole) was
    // taken when it was applied, is the first with that state and stage 0's sampler now bound
    // (known only while the GL work is observed; false for an empty key).
    bool firstDrawOfState(const std::string &applied);
    void setLayout(GLuint buffer, uint32_t stride, uintptr_t offset);
    bool applyDrawState(std::string *errors);
    void applyRaster();
    bool applyProgramState(std::string *errors);
    D3D9Result createBackBuffer();
    bool windowCanBeBackBuffer(uint32_t width, uint32_t height) const;
    void leaveWindowIfResized();
    // Whole target to top-down rows of width * 4 bytes; a rectangle of top-down rows into a target.
    void readPixels(const TargetGl &t, uint8_t *out);
    void writePixels(TargetGl &t, int x, int y, int w, int h, const void *bits, int pitch);

    // Cached GL state setters; the capability slots of setCap.
    enum CapSlot { kCapBlend, kCapDepth, kCapStencil, kCapCull, kCapScissor };
    void bindArrayBuffer(GLuint buffer);
    void useUploadUnit();
    void forgetTextures();  // a texture name went away: the stage bindings are unknown
    void forgetBuffer(GLuint buffer);
    void setCap(int slot, GLenum cap, bool on);
    void setScissorBox(int x, int y, int w, int h);
    void setColorMask(int mask);
    void setDepthMask(bool on);
    void setStencilMask(int mask);
    void invalidateGlCache();
};

}  // namespace vy::d3d9
