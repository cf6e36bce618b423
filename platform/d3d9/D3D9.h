// Direct3D 9 style rendering device over OpenGL 3.3 core.
//
// A small device/texture/surface/vertex-buffer/pixel-shader interface shaped like the Direct3D 9 one the
// framework was written against, implemented on an SDL2 OpenGL context. It keeps the numeric codes the
// framework logs and compares (formats, render states, blend factors, result codes).
//
// Conventions that hold everywhere:
// - Pixel centres are at integer coordinates, as the framework expects; the half-pixel shift lives in
//   the vertex stage only.
// - Every surface is stored top-down: row 0 is the top row, for locks, read-backs and render targets.
// - 32-bit pixels are little-endian words 0xAARRGGBB (bytes B, G, R, A in memory).
// - Matrices are row-major with row vectors (a point is multiplied on the left).
// - Every render target (back buffer and render-target textures) carries its own 24-bit depth and
//   8-bit stencil buffer. Clear covers only the current viewport.
// - The back buffer is the window's own framebuffer when that can serve (same size, depth and stencil),
//   else an off-screen one copied to the window at present; nothing outside tells them apart, except
//   that on the window's own the picture is not kept across a present, whatever the swap effect.
//   Consecutive draws that share every state are merged into one GL draw.
// - All calls run on the thread that created the device, except where a comment says otherwise
//   (creating, locking, unlocking and destroying managed or system-memory textures may happen on any
//   thread; their GL upload is deferred to first use on the device thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace vy::d3d9 {

// ---------------------------------------------------------------------------------------------------
// Result codes (values as logged with %X).

using D3D9Result = uint32_t;

inline constexpr D3D9Result D3D9_OK = 0;
inline constexpr D3D9Result D3D9ERR_WASSTILLDRAWING = 0x8876021C;
inline constexpr D3D9Result D3D9ERR_OUTOFVIDEOMEMORY = 0x8876017C;
inline constexpr D3D9Result D3D9ERR_DRIVERINTERNALERROR = 0x88760827;
inline constexpr D3D9Result D3D9ERR_DEVICELOST = 0x88760868;
inline constexpr D3D9Result D3D9ERR_DEVICENOTRESET = 0x88760869;
inline constexpr D3D9Result D3D9ERR_NOTAVAILABLE = 0x8876086A;
inline constexpr D3D9Result D3D9ERR_INVALIDCALL = 0x8876086C;
inline constexpr D3D9Result D3D9ERR_OUTOFMEMORY = 0x8007000E;  // generic out of (system) memory
inline constexpr D3D9Result D3D9ERR_FAIL = 0x80004005;

inline constexpr bool d3d9Succeeded(D3D9Result r) { return static_cast<int32_t>(r) >= 0; }
inline constexpr bool d3d9Failed(D3D9Result r) { return static_cast<int32_t>(r) < 0; }

// ---------------------------------------------------------------------------------------------------
// Formats.

inline constexpr uint32_t d3d9FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

enum class D3D9Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    DXT1 = d3d9FourCC('D', 'X', 'T', '1'),
    DXT5 = d3d9FourCC('D', 'X', 'T', '5'),
};

enum class D3D9Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

enum class D3D9ResourceType : uint32_t { Surface = 1, Volume = 2, Texture = 3, VertexBuffer = 6 };

// Usage bits.
inline constexpr uint32_t D3D9USAGE_RENDERTARGET = 0x1;
inline constexpr uint32_t D3D9USAGE_DEPTHSTENCIL = 0x2;
inline constexpr uint32_t D3D9USAGE_WRITEONLY = 0x8;
inline constexpr uint32_t D3D9USAGE_DYNAMIC = 0x200;

// Lock flags.
inline constexpr uint32_t D3D9LOCK_READONLY = 0x10;
inline constexpr uint32_t D3D9LOCK_NOSYSLOCK = 0x800;
inline constexpr uint32_t D3D9LOCK_NOOVERWRITE = 0x1000;
inline constexpr uint32_t D3D9LOCK_DISCARD = 0x2000;
inline constexpr uint32_t D3D9LOCK_NO_DIRTY_UPDATE = 0x8000;

// Clear flags.
inline constexpr uint32_t D3D9CLEAR_TARGET = 0x1;
inline constexpr uint32_t D3D9CLEAR_ZBUFFER = 0x2;
inline constexpr uint32_t D3D9CLEAR_STENCIL = 0x4;

// Flexible vertex format bits.
inline constexpr uint32_t D3D9FVF_XYZ = 0x002;
inline constexpr uint32_t D3D9FVF_XYZRHW = 0x004;
inline constexpr uint32_t D3D9FVF_NORMAL = 0x010;
inline constexpr uint32_t D3D9FVF_DIFFUSE = 0x040;
inline constexpr uint32_t D3D9FVF_SPECULAR = 0x080;
inline constexpr uint32_t D3D9FVF_TEX1 = 0x100;
inline constexpr uint32_t D3D9FVF_TEX2 = 0x200;

enum class D3D9PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// ---------------------------------------------------------------------------------------------------
// Render states and their values.

enum class D3D9RenderState : uint32_t {
    ZEnable = 7,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    SpecularEnable = 29,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    TextureFactor = 60,
    Lighting = 137,
    Ambient = 139,
    ColorVertex = 141,
    NormalizeNormals = 143,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
};

enum class D3D9Blend : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
};

enum class D3D9BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

enum class D3D9Cmp : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class D3D9StencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8,
};

// Cull modes: front faces are the clockwise ones on screen.
enum class D3D9Cull : uint32_t { None = 1, CW = 2, CCW = 3 };

// ColorWriteEnable bits.
inline constexpr uint32_t D3D9COLORWRITE_RED = 0x1;
inline constexpr uint32_t D3D9COLORWRITE_GREEN = 0x2;
inline constexpr uint32_t D3D9COLORWRITE_BLUE = 0x4;
inline constexpr uint32_t D3D9COLORWRITE_ALPHA = 0x8;

// ---------------------------------------------------------------------------------------------------
// Texture stages and samplers.

enum class D3D9TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
};

enum class D3D9TextureOp : uint32_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
};

// Texture stage arguments.
inline constexpr uint32_t D3D9TA_DIFFUSE = 0;
inline constexpr uint32_t D3D9TA_CURRENT = 1;
inline constexpr uint32_t D3D9TA_TEXTURE = 2;
inline constexpr uint32_t D3D9TA_TFACTOR = 3;

enum class D3D9SamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
};

enum class D3D9TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2 };

enum class D3D9TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

inline constexpr int D3D9_MAX_STAGES = 8;
inline constexpr int D3D9_MAX_PS_CONSTANTS = 224;

// ---------------------------------------------------------------------------------------------------
// Transforms, lights, materials.

enum class D3D9TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

struct D3D9Matrix {
    float m[4][4];

    static D3D9Matrix identity();
    // this × b (row vectors: transforms by this first, then b).
    D3D9Matrix operator*(const D3D9Matrix &b) const;
};

struct D3D9ColorValue {
    float r, g, b, a;
};

struct D3D9Vector {
    float x, y, z;
};

enum class D3D9LightType : uint32_t { Point = 1, Spot = 2, Directional = 3 };

struct D3D9Light {
    D3D9LightType type = D3D9LightType::Point;
    D3D9ColorValue diffuse{};
    D3D9ColorValue specular{};
    D3D9ColorValue ambient{};
    D3D9Vector position{};
    D3D9Vector direction{};
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

struct D3D9Material {
    D3D9ColorValue diffuse{};
    D3D9ColorValue ambient{};
    D3D9ColorValue specular{};
    D3D9ColorValue emissive{};
    float power = 0.0f;
};

// Orthographic left-handed projections, z from zn to zf mapped to 0..1.
D3D9Matrix d3d9MatrixOrthoLH(float width, float height, float zn, float zf);
D3D9Matrix d3d9MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);

// ---------------------------------------------------------------------------------------------------
// Plain records.

struct D3D9Rect {
    int32_t left, top, right, bottom;
};

struct D3D9Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct D3D9LockedRect {
    int32_t pitch = 0;     // bytes from one row (or row of 4x4 blocks) to the next
    void *bits = nullptr;  // first byte of the locked rectangle
};

struct D3D9SurfaceDesc {
    D3D9Format format = D3D9Format::Unknown;
    D3D9ResourceType type = D3D9ResourceType::Surface;
    uint32_t usage = 0;
    D3D9Pool pool = D3D9Pool::Default;
    uint32_t width = 0, height = 0;
};

struct D3D9DisplayMode {
    uint32_t width = 0, height = 0;
    uint32_t refreshRate = 0;
    D3D9Format format = D3D9Format::X8R8G8B8;
};

enum class D3D9SwapEffect : uint32_t { Discard = 1, Flip = 2, Copy = 3 };

inline constexpr uint32_t D3D9PRESENT_INTERVAL_DEFAULT = 0;
inline constexpr uint32_t D3D9PRESENT_INTERVAL_ONE = 1;
inline constexpr uint32_t D3D9PRESENT_INTERVAL_IMMEDIATE = 0x80000000;
inline constexpr uint32_t D3D9PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

struct D3D9PresentParameters {
    uint32_t backBufferWidth = 0;  // 0: the window's drawable size
    uint32_t backBufferHeight = 0;
    D3D9Format backBufferFormat = D3D9Format::X8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    D3D9SwapEffect swapEffect = D3D9SwapEffect::Discard;
    bool windowed = true;
    bool enableAutoDepthStencil = true;
    D3D9Format autoDepthStencilFormat = D3D9Format::D24S8;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = D3D9PRESENT_INTERVAL_ONE;
};

// Capability bits.
inline constexpr uint32_t D3D9PTEXTURECAPS_POW2 = 0x2;
inline constexpr uint32_t D3D9PTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr uint32_t D3D9PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;

inline constexpr uint32_t D3D9CREATE_MULTITHREADED = 0x4;
inline constexpr uint32_t D3D9CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr uint32_t D3D9CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

struct D3D9Caps {
    uint32_t textureCaps = 0;  // D3D9PTEXTURECAPS_*
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t vertexProcessingCaps = 0;  // not 0: vertices are processed by the device
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxActiveLights = 0;
    uint32_t pixelShaderVersion = 0;  // 0xFFFF0000 | major << 8 | minor
    uint32_t maxPixelShaderConstants = 0;
};

struct D3D9CreationParameters {
    uint32_t behaviorFlags = 0;
};

// ---------------------------------------------------------------------------------------------------
// Resources. Every resource must be destroyed before the device that made it.

class D3D9Device;
class D3D9Texture;
struct D3D9DeviceImpl;

class D3D9Surface {
public:
    virtual ~D3D9Surface();
    D3D9Surface(const D3D9Surface &) = delete;
    D3D9Surface &operator=(const D3D9Surface &) = delete;

    D3D9SurfaceDesc getDesc() const { return desc_; }
    // rect null: the whole surface. Rows are top-down. Texture levels of managed or system-memory textures
    // may be locked from any thread, except a managed texture already drawn, whose pixels only the device
    // thread can read back (it keeps no copy once uploaded; elsewhere the lock fails); render-target textures cannot be locked (read them with
    // getRenderTargetData); the back buffer can be locked when the device was made with a lockable one.
    virtual D3D9Result lockRect(D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags) = 0;
    virtual D3D9Result unlockRect() = 0;
    // The texture this surface is level 0 of, or null.
    virtual D3D9Texture *getContainer() { return nullptr; }

protected:
    explicit D3D9Surface(const D3D9SurfaceDesc &desc) : desc_(desc) {}
    D3D9SurfaceDesc desc_;
};

class D3D9Texture {
public:
    virtual ~D3D9Texture();
    D3D9Texture(const D3D9Texture &) = delete;
    D3D9Texture &operator=(const D3D9Texture &) = delete;

    D3D9Result getLevelDesc(uint32_t level, D3D9SurfaceDesc *out) const;
    // D3D9LOCK_DISCARD on the whole level (no rect): the caller writes every byte, so the earlier
    // pixels are neither cleared nor read back and the bytes start undefined.
    D3D9Result lockRect(uint32_t level, D3D9LockedRect *out, const D3D9Rect *rect, uint32_t flags);
    D3D9Result unlockRect(uint32_t level);
    // Level 0's surface, owned by the texture (valid while the texture lives).
    D3D9Result getSurfaceLevel(uint32_t level, D3D9Surface **out);
    // Device thread: uploads the pixels written since the last upload now instead of at the next
    // draw that samples the texture. Nothing for a render target, a locked texture or one
    // already up to date.
    void preLoad();
    // Any thread: pixels were written and not uploaded yet.
    bool isUploadPending() const;

    struct Impl;
    Impl *impl() { return impl_.get(); }

private:
    friend class D3D9Device;
    explicit D3D9Texture(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class D3D9VertexBuffer {
public:
    ~D3D9VertexBuffer();
    D3D9VertexBuffer(const D3D9VertexBuffer &) = delete;
    D3D9VertexBuffer &operator=(const D3D9VertexBuffer &) = delete;

    uint32_t getLength() const;
    // offset 0 and size 0 lock the whole buffer. D3D9LOCK_DISCARD gives a fresh buffer (earlier contents
    // are undefined); D3D9LOCK_NOOVERWRITE promises not to touch vertices already drawn this frame.
    D3D9Result lock(uint32_t offset, uint32_t size, void **out, uint32_t flags);
    D3D9Result unlock();

    struct Impl;
    Impl *impl() { return impl_.get(); }

private:
    friend class D3D9Device;
    explicit D3D9VertexBuffer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class D3D9PixelShader {
public:
    ~D3D9PixelShader();
    D3D9PixelShader(const D3D9PixelShader &) = delete;
    D3D9PixelShader &operator=(const D3D9PixelShader &) = delete;

    struct Impl;
    Impl *impl() { return impl_.get(); }

private:
    friend class D3D9Device;
    explicit D3D9PixelShader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------------
// The device.

class D3D9Device {
public:
    ~D3D9Device();
    D3D9Device(const D3D9Device &) = delete;
    D3D9Device &operator=(const D3D9Device &) = delete;

    // State of the device: D3D9_OK, D3D9ERR_DEVICELOST (cannot be reset yet) or D3D9ERR_DEVICENOTRESET.
    D3D9Result testCooperativeLevel();
    // New back-buffer size, windowed or full screen (desktop-sized full screen on the SDL window),
    // presentation interval. Fails with D3D9ERR_INVALIDCALL while default-pool resources (render-target
    // textures, depth-stencil and default-pool offscreen surfaces, vertex buffers) are alive.
    D3D9Result reset(D3D9PresentParameters *params);
    // Shows the back buffer, scaled to the window's drawable when the sizes differ.
    D3D9Result present();

    D3D9Result beginScene();
    D3D9Result endScene();
    // Clears the current viewport (intersected with the scissor rectangle when scissoring is on).
    // rects are ignored (the whole viewport is cleared); colour is 0xAARRGGBB.
    D3D9Result clear(uint32_t rectCount, const D3D9Rect *rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil);

    D3D9Result setViewport(const D3D9Viewport &vp);
    D3D9Result getViewport(D3D9Viewport *out) const;
    D3D9Result setScissorRect(const D3D9Rect &rect);
    D3D9Result setTransform(D3D9TransformState state, const D3D9Matrix &m);
    D3D9Result getTransform(D3D9TransformState state, D3D9Matrix *out) const;

    D3D9Result setRenderState(D3D9RenderState state, uint32_t value);
    D3D9Result setTextureStageState(uint32_t stage, D3D9TextureStageState state, uint32_t value);
    D3D9Result setSamplerState(uint32_t sampler, D3D9SamplerState state, uint32_t value);
    D3D9Result setTexture(uint32_t stage, D3D9Texture *texture);  // null: no texture (reads as white)

    D3D9Result setLight(uint32_t index, const D3D9Light &light);
    D3D9Result lightEnable(uint32_t index, bool enable);
    D3D9Result setMaterial(const D3D9Material &material);

    D3D9Result setFVF(uint32_t fvf);
    D3D9Result setStreamSource(uint32_t stream, D3D9VertexBuffer *buffer, uint32_t offset, uint32_t stride);
    D3D9Result drawPrimitive(D3D9PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    D3D9Result drawPrimitiveUP(D3D9PrimitiveType type, uint32_t primitiveCount, const void *vertices, uint32_t stride);

    D3D9Result setPixelShader(D3D9PixelShader *shader);  // null: fixed-function stages
    D3D9Result setPixelShaderConstantF(uint32_t startRegister, const float *values, uint32_t vector4Count);
    // bytecode: ps_1_x/ps_2_x/ps_3_0 token stream, or the output of d3d9CompileShader.
    D3D9Result createPixelShader(const void *bytecode, size_t size, std::unique_ptr<D3D9PixelShader> *out,
                                 std::string *errors = nullptr);

    // levels is accepted and treated as 1. Managed and system-memory textures may be created from any
    // thread. usage D3D9USAGE_RENDERTARGET requires the default pool.
    D3D9Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3D9Format format,
                             D3D9Pool pool, std::unique_ptr<D3D9Texture> *out);
    D3D9Result createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3D9Pool pool,
                                  std::unique_ptr<D3D9VertexBuffer> *out);
    D3D9Result createOffscreenPlainSurface(uint32_t width, uint32_t height, D3D9Format format, D3D9Pool pool,
                                           std::unique_ptr<D3D9Surface> *out);
    D3D9Result createDepthStencilSurface(uint32_t width, uint32_t height, D3D9Format format, uint32_t multiSample,
                                         uint32_t multiSampleQuality, bool discard, std::unique_ptr<D3D9Surface> *out);

    // The back buffer and the automatic depth-stencil surface are owned by the device and stay valid
    // until the next reset or the device's destruction.
    D3D9Result getBackBuffer(uint32_t swapChain, uint32_t index, D3D9Surface **out);
    D3D9Result getDepthStencilSurface(D3D9Surface **out);
    // surface: the back buffer or level 0 of a render-target texture. Sets the viewport to the whole target.
    D3D9Result setRenderTarget(uint32_t index, D3D9Surface *surface);
    // null: the render target's own depth-stencil buffer.
    D3D9Result setDepthStencilSurface(D3D9Surface *surface);
    // Copies a render target into a same-sized, same-format system-memory surface (top-down rows).
    D3D9Result getRenderTargetData(D3D9Surface *renderTarget, D3D9Surface *destination);
    // Copies (and scales) between render targets / the back buffer; null rects mean whole surfaces.
    D3D9Result stretchRect(D3D9Surface *source, const D3D9Rect *sourceRect, D3D9Surface *dest, const D3D9Rect *destRect,
                           D3D9TextureFilter filter);

    D3D9Result getDeviceCaps(D3D9Caps *out) const;
    D3D9Result getCreationParameters(D3D9CreationParameters *out) const;
    uint32_t getAvailableTextureMem() const;
    const D3D9PresentParameters &presentParameters() const;
    // Renderer description (for the adapter name).
    std::string rendererName() const;

    // Test hooks. OpenGL never loses its device, so the release/restore paths are driven from here.
    // After forceDeviceLost(n), testCooperativeLevel reports D3D9ERR_DEVICELOST n times, then
    // D3D9ERR_DEVICENOTRESET until a successful reset; present reports D3D9ERR_DEVICELOST meanwhile.
    void testForceDeviceLost(int lostReports = 1);
    // The next count resets fail with D3D9ERR_DEVICELOST (the device stays not reset).
    void testFailResets(int count);
    // The next count createTexture calls fail with code (render targets only when renderTargetsOnly).
    void testFailTextureCreation(int count, D3D9Result code = D3D9ERR_OUTOFVIDEOMEMORY, bool renderTargetsOnly = false);
    // Expand DXT textures to 32 bits on upload even when the GL could sample them natively.
    void testUseSoftwareDxt(bool on);
    // From the next reset on, the back buffer is an off-screen framebuffer copied to the window at
    // present, as when the window's own cannot serve (another size, no stencil).
    void testUseOffscreenBackBuffer(bool on);
    // True when the back buffer is the window's own framebuffer (drawn into directly).
    bool drawsToWindow() const;

    D3D9DeviceImpl *impl() { return impl_.get(); }

private:
    friend class D3D9Adapter;
    explicit D3D9Device(std::unique_ptr<D3D9DeviceImpl> impl);
    std::unique_ptr<D3D9DeviceImpl> impl_;
};

// ---------------------------------------------------------------------------------------------------
// The adapter: display mode, format support, device creation.

class D3D9Adapter {
public:
    // Desktop mode of the display the window (or display 0) is on.
    static D3D9Result getAdapterDisplayMode(D3D9DisplayMode *out);
    // Support of a format as a texture (usage 0), render target (D3D9USAGE_RENDERTARGET), surface or
    // depth-stencil (D3D9USAGE_DEPTHSTENCIL): D3D9_OK or D3D9ERR_NOTAVAILABLE.
    static D3D9Result checkDeviceFormat(D3D9Format adapterFormat, uint32_t usage, D3D9ResourceType type,
                                        D3D9Format format);
    static D3D9Result checkDepthStencilMatch(D3D9Format adapterFormat, D3D9Format renderTargetFormat,
                                             D3D9Format depthStencilFormat);
    // Capabilities known without a device (a device reports the exact ones).
    static D3D9Result getDeviceCaps(D3D9Caps *out);
    // window: an SDL window created with SDL_WINDOW_OPENGL. The device creates and owns a GL 3.3 core
    // context on it and makes it current on the calling thread, which becomes the device thread.
    static D3D9Result createDevice(SDL_Window *window, uint32_t behaviorFlags, D3D9PresentParameters *params,
                                   std::unique_ptr<D3D9Device> *out);
};

// ---------------------------------------------------------------------------------------------------
// Test and benchmark hooks: counts of the GL calls the device makes (device thread only).

struct D3D9GlCounts {
    uint64_t calls = 0;  // every GL entry point
    uint64_t draws = 0;  // of which draw calls
};
// Puts a counting layer in front of the GL entry points (on) or takes it away (off); the device
// must exist (its context loads the entry points).
void d3d9CountGlCalls(bool on);
// The counts since the last call, and starts again from zero.
D3D9GlCounts d3d9TakeGlCounts();
// What the device hands to the GL that a frame trace tells apart from the program's own time:
// each draw; inside a draw, the first one with its combination of states (program, blending, depth
// and stencil, the textures' formats and sampling, the vertex format, the target), where a
// software driver builds the code for that combination; and the link of a program, which the
// device makes at the first draw that needs it.
enum class D3D9GlWork { Draw, NewState, Link };
// Calls begin before and end after each such work (device thread); null for either: none.
void d3d9ObserveGlWork(void (*begin)(D3D9GlWork), void (*end)(D3D9GlWork));

// ---------------------------------------------------------------------------------------------------
// Shader compiler (runs on any thread; needs no device).

// Compiles high-level shader source (entry point, profile "ps_2_0" and other pixel profiles) into
// bytecode for D3D9Device::createPixelShader. Register cN of a constant is register N of
// setPixelShaderConstantF; sampler sN is texture stage N. On failure returns D3D9ERR_INVALIDCALL with the
// compiler's messages in errors.
D3D9Result d3d9CompileShader(const char *source, size_t size, const char *entryPoint, const char *profile,
                             std::vector<uint8_t> *bytecode, std::string *errors);

}  // namespace vy::d3d9
