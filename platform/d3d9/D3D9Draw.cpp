// Drawing on the device thread: the cache of what GL has, the device state applied to GL, and the
// draws held back to be merged into one.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3D9Internal.h"

namespace vy::d3d9 {

namespace {

// Both stay null until d3d9ObserveGlWork is called, and then nothing is reported.
void (*g_workBegin)(D3D9GlWork) = nullptr;
void (*g_workEnd)(D3D9GlWork) = nullptr;

// Both callbacks are needed: with only one set there is no observer, so a begin is not reported
// without its end.
bool observed() { return g_workBegin && g_workEnd; }

// Tells the observer of the GL work (if any) when a piece of it begins and ends.
class ObservedWork {
public:
    // Whether to report is settled once, here, so the destructor sends an end exactly when a begin
    // was sent.
    explicit ObservedWork(D3D9GlWork work, bool on = true) : work_(work), on_(on && observed()) {
        if (on_) g_workBegin(work_);
    }
    ~ObservedWork() {
        if (on_) g_workEnd(work_);
    }
    // A copy would send a second end for one begin.
    ObservedWork(const ObservedWork &) = delete;
    ObservedWork &operator=(const ObservedWork &) = delete;

private:
    D3D9GlWork work_;
    bool on_;
};

// newState: the first draw with its combination of states.
void drawArrays(GLenum mode, GLint first, GLsizei count, bool newState) {
    // Locals are destroyed in reverse order, so NewState both begins and ends inside Draw, around
    // the same GL call.
    ObservedWork draw(D3D9GlWork::Draw);
    ObservedWork building(D3D9GlWork::NewState, newState);
    gl.DrawArrays(mode, first, count);
}

// There is no default case: a value outside the list drops out of the switch and blends as GL_ONE.
GLenum glBlend(uint32_t b) {
    switch (D3D9Blend(b)) {
        case D3D9Blend::Zero: return GL_ZERO;
        case D3D9Blend::One: return GL_ONE;
        case D3D9Blend::SrcColor: return GL_SRC_COLOR;
        case D3D9Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case D3D9Blend::SrcAlpha: return GL_SRC_ALPHA;
        case D3D9Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case D3D9Blend::DestAlpha: return GL_DST_ALPHA;
        case D3D9Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case D3D9Blend::DestColor: return GL_DST_COLOR;
        case D3D9Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case D3D9Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    }
    return GL_ONE;
}

// Add and any value not listed here both give GL_FUNC_ADD.
GLenum glBlendOp(uint32_t op) {
    switch (D3D9BlendOp(op)) {
        case D3D9BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case D3D9BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case D3D9BlendOp::Min: return GL_MIN;
        case D3D9BlendOp::Max: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum glCompare(uint32_t c) {
    switch (D3D9Cmp(c)) {
        case D3D9Cmp::Never: return GL_NEVER;
        case D3D9Cmp::Less: return GL_LESS;
        case D3D9Cmp::Equal: return GL_EQUAL;
        case D3D9Cmp::LessEqual: return GL_LEQUAL;
        case D3D9Cmp::Greater: return GL_GREATER;
        case D3D9Cmp::NotEqual: return GL_NOTEQUAL;
        case D3D9Cmp::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// The Sat operations stop at the ends of the range and the plain ones wrap: in an 8-bit stencil,
// 255 goes to 255 with IncrSat and to 0 with Incr. Unlisted values keep the stored one.
GLenum glStencilOperation(uint32_t op) {
    switch (D3D9StencilOp(op)) {
        case D3D9StencilOp::Zero: return GL_ZERO;
        case D3D9StencilOp::Replace: return GL_REPLACE;
        case D3D9StencilOp::IncrSat: return GL_INCR;
        case D3D9StencilOp::DecrSat: return GL_DECR;
        case D3D9StencilOp::Invert: return GL_INVERT;
        case D3D9StencilOp::Incr: return GL_INCR_WRAP;
        case D3D9StencilOp::Decr: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// Any mode without a case here, Clamp among them, repeats the edge texel.
GLint glAddress(uint32_t a) {
    switch (D3D9TextureAddress(a)) {
        case D3D9TextureAddress::Wrap: return GL_REPEAT;
        case D3D9TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
        case D3D9TextureAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_CLAMP_TO_EDGE;
    }
}

GLenum glPrimitive(D3D9PrimitiveType type) {
    switch (type) {
        case D3D9PrimitiveType::PointList: return GL_POINTS;
        case D3D9PrimitiveType::LineList: return GL_LINES;
        case D3D9PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case D3D9PrimitiveType::TriangleList: return GL_TRIANGLES;
        case D3D9PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case D3D9PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

}  // namespace

// To be used when GL's state may no longer match what is remembered. It sends nothing itself: it
// makes the next draws send their state again.
void D3D9DeviceImpl::invalidateGlCache() {
    glCache = GlCache{};
    forgetTextures();
    // Uniform values are remembered per program, outside glCache, so they need marking of their
    // own. The next use of a program marked here sends its uniforms without comparing.
    for (auto &[key, program] : fixedPrograms) program.sent.valid = false;
    if (pixelShader)
        for (GlProgram &program : pixelShader->impl()->programs) program.sent.valid = false;
}

// Deletes the textures whose names were queued in the graveyard. It may flush, so a caller must
// not be part-way through recording a held draw.
void D3D9DeviceImpl::drainGraveyard() {
    std::vector<GLuint> names;
    {
        // Taken out under the lock, deleted outside it: GL calls never run while it is held.
        std::lock_guard lock(graveyard.mutex);
        if (graveyard.textures.empty()) return;
        names.swap(graveyard.textures);
    }
    // Draws held back may still sample these textures; they have to reach GL before the names are
    // deleted.
    flush();
    gl.DeleteTextures(GLsizei(names.size()), names.data());
    // GL unbinds a deleted texture from the current context and may hand its name out again. A
    // remembered name could then match a different texture and its bind would be skipped.
    forgetTextures();
}

// Vertex attributes do not follow this binding: GL notes the buffer when an attribute pointer is
// set. setLayout therefore remembers its own buffer separately.
void D3D9DeviceImpl::bindArrayBuffer(GLuint buffer) {
    if (glCache.arrayBuffer == buffer) return;
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    glCache.arrayBuffer = buffer;
}

// Binding a texture for upload on this unit leaves the bindings of the drawing stages, and what
// the cache says of them, untouched.
void D3D9DeviceImpl::useUploadUnit() {
    if (glCache.activeUnit == kUploadUnit) return;
    gl.ActiveTexture(GLenum(GL_TEXTURE0 + kUploadUnit));
    glCache.activeUnit = kUploadUnit;
}

void D3D9DeviceImpl::forgetTextures() {
    // The mark for unknown is ~0u and not 0, because 0 is a real binding in GL (no texture).
    for (GLuint &name : glCache.textures) name = ~0u;
}

void D3D9DeviceImpl::forgetBuffer(GLuint buffer) {
    if (glCache.arrayBuffer == buffer) glCache.arrayBuffer = ~0u;
    // The layout has to be forgotten as well: a new buffer may be given the same name, and
    // setLayout would then take the old attribute pointers for its own.
    if (glCache.layoutBuffer == buffer) glCache.layoutBuffer = ~0u;
}

// A slot holds 0 or 1 once it has been sent; any other value matches neither and forces the call.
// appliedStateKey reads these slots, so they must change only together with GL.
void D3D9DeviceImpl::setCap(int slot, GLenum cap, bool on) {
    if (glCache.caps[slot] == int(on)) return;
    if (on) gl.Enable(cap);
    else gl.Disable(cap);
    glCache.caps[slot] = int(on);
}

// Takes GL's rows, so a caller converts a Direct3D top row first. The size must not be negative,
// which GL refuses with an error.
void D3D9DeviceImpl::setScissorBox(int x, int y, int w, int h) {
    const int box[4] = {x, y, w, h};
    if (std::memcmp(box, glCache.scissor, sizeof box) == 0) return;
    gl.Scissor(x, y, w, h);
    std::memcpy(glCache.scissor, box, sizeof box);
}

// The mask is kept as one int of D3D9COLORWRITE bits, so a single comparison covers all four
// channels. glClear obeys this mask as well as draws do.
void D3D9DeviceImpl::setColorMask(int mask) {
    if (glCache.colorMask == mask) return;
    gl.ColorMask(mask & D3D9COLORWRITE_RED ? GL_TRUE : GL_FALSE, mask & D3D9COLORWRITE_GREEN ? GL_TRUE : GL_FALSE,
                 mask & D3D9COLORWRITE_BLUE ? GL_TRUE : GL_FALSE, mask & D3D9COLORWRITE_ALPHA ? GL_TRUE : GL_FALSE);
    glCache.colorMask = mask;
}

void D3D9DeviceImpl::setDepthMask(bool on) {
    if (glCache.depthMask == int(on)) return;
    gl.DepthMask(on ? GL_TRUE : GL_FALSE);
    glCache.depthMask = int(on);
}

void D3D9DeviceImpl::setStencilMask(int mask) {
    if (glCache.stencilMask == mask) return;
    gl.StencilMask(GLuint(mask));
    glCache.stencilMask = mask;
}

// Makes the render target's framebuffer current and settles its depth attachment. Without a target
// it leaves the binding as it is.
void D3D9DeviceImpl::bindTarget() {
    TargetGl *t = targetOf(renderTarget);
    if (!t) return;
    if (glCache.fbo != t->fbo) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        glCache.fbo = t->fbo;
    }
    if (t->window) return;  // the window's framebuffer has its own depth and stencil, for good
    // Every target keeps its own depth and stencil unless a separate surface that covers it is set.
    GLuint depth = t->depthStencil;
    // autoDepth is left out because it stands for the back buffer's own depth buffer; with it set,
    // each target uses the one it has.
    if (depthSurface && depthSurface != autoDepth.get()) {
        auto *ds = static_cast<DepthStencilSurface *>(depthSurface);
        // A surface smaller than the target in either direction is passed over: a 1024x768 target
        // with a 512x512 depth surface set keeps its own.
        if (ds->getDesc().width >= t->width && ds->getDesc().height >= t->height) depth = ds->renderbuffer;
    }
    // This runs even when the framebuffer was already bound, since the depth surface can change
    // while the target stays the same.
    t->attachDepth(depth);
}

void D3D9DeviceImpl::applyViewport() {
    TargetGl *t = targetOf(renderTarget);
    int v[4] = {int(viewport.x), int(viewport.y), int(viewport.width), int(viewport.height)};
    // The viewport counts rows from the top of the target and GL from its own row 0; glRow
    // converts using the height too. The cache compares the converted box, so changing to a target
    // with other rows sends it again.
    if (t) v[1] = t->glRow(v[1], v[3]);
    if (std::memcmp(v, glCache.viewport, sizeof v) != 0) {
        gl.Viewport(v[0], v[1], v[2], v[3]);
        std::memcpy(glCache.viewport, v, sizeof v);
    }
    if (glCache.depthRange[0] != viewport.minZ || glCache.depthRange[1] != viewport.maxZ) {
        gl.DepthRange(viewport.minZ, viewport.maxZ);
        glCache.depthRange[0] = viewport.minZ;
        glCache.depthRange[1] = viewport.maxZ;
    }
}

// Leaves framebuffer 0 bound without telling the cache, so a caller must set glCache.fbo to ~0u
// before the next bindTarget.
bool D3D9DeviceImpl::windowCanBeBackBuffer(uint32_t width, uint32_t height) const {
    // The window has only the size, depth, stencil and alpha it was made with: another size or a
    // missing buffer keep the back buffer off-screen. A copy swap draws into the window too: its
    // picture is not kept across a present, which the framework never needs (it draws every frame
    // whole, as it must with the discard swap it uses in a window).
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    if (uint32_t(dw) != width || uint32_t(dh) != height) return false;
    // The size queries below answer for the framebuffer that is bound, hence the bind.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint depth = 0, stencil = 0, alpha = 0;
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                           &stencil);
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    // A GL error also answers no, and the back buffer is then made off-screen. Alpha counts only
    // for A8R8G8B8; 24 bits of depth and 8 of stencil are asked for whatever depth format the
    // parameters name.
    const bool ok = gl.GetError() == GL_NO_ERROR && depth >= 24 && stencil >= 8 &&
                    (params.backBufferFormat != D3D9Format::A8R8G8B8 || alpha >= 8);
    return ok && !forceOffscreenBackBuffer;
}

void D3D9DeviceImpl::leaveWindowIfResized() {
    // The window changed size behind the device's back (a mode change settling late): the frames
    // until the next reset are drawn off-screen at the back buffer's size and scaled at present.
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    TargetGl &t = backBuffer->target;
    if (uint32_t(dw) == t.width && uint32_t(dh) == t.height) return;
    const D3D9SurfaceDesc desc = backBuffer->getDesc();
    TargetGl offscreen;
    // Creating the target may bind textures; on the upload unit that does not disturb the stages.
    useUploadUnit();
    // Built in a local first, so that a failure leaves the present target in use.
    if (!offscreen.create(desc.format, desc.width, desc.height)) return;
    t = offscreen;
    // The depth surface holds a copy of the renderbuffer's name, which has to follow the new
    // target.
    if (autoDepth) autoDepth->renderbuffer = t.depthStencil;
    // The framebuffer and texture bindings may have changed during creation, so both are looked on
    // as unknown.
    glCache.fbo = ~0u;
    forgetTextures();
    // canMerge compares this number: the next draw starts a new batch and passes through
    // bindTarget, which finds the new framebuffer.
    ++stateVersion;
}

// Makes the back buffer and its depth surface from params, writing back the size and format it
// settled on. On failure both surfaces are left null.
D3D9Result D3D9DeviceImpl::createBackBuffer() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // A size of 0 means the window's drawable size, taken as at least 1 so that a window with no
    // area still gives a valid target.
    if (params.backBufferWidth == 0) params.backBufferWidth = uint32_t(std::max(dw, 1));
    if (params.backBufferHeight == 0) params.backBufferHeight = uint32_t(std::max(dh, 1));
    // Only A8R8G8B8 keeps its alpha; every other format becomes X8R8G8B8. This comes before
    // windowCanBeBackBuffer, which reads the format to decide whether alpha is needed.
    if (params.backBufferFormat != D3D9Format::A8R8G8B8) params.backBufferFormat = D3D9Format::X8R8G8B8;
    D3D9SurfaceDesc desc;
    desc.format = params.backBufferFormat;
    desc.usage = D3D9USAGE_RENDERTARGET;
    desc.width = params.backBufferWidth;
    desc.height = params.backBufferHeight;
    // The old pair goes before the new one is made, so their memory is not needed at the same
    // time. The depth surface goes first because it refers to the back buffer's depth buffer.
    autoDepth.reset();
    backBuffer.reset();
    glCache.fbo = ~0u;
    backBuffer = std::make_unique<BackBufferSurface>(this, desc);
    if (windowCanBeBackBuffer(desc.width, desc.height)) {
        TargetGl &t = backBuffer->target;
        // The window branch creates no GL objects: the target only records the size and that it is
        // the window.
        t.window = true;
        t.width = desc.width;
        t.height = desc.height;
    } else if (!backBuffer->target.create(desc.format, desc.width, desc.height)) {
        backBuffer.reset();
        return D3D9ERR_OUTOFVIDEOMEMORY;
    }
    // Unknown again, because the window check bound framebuffer 0 and creating a target may have
    // bound another.
    glCache.fbo = ~0u;
    D3D9SurfaceDesc depthDesc = desc;
    depthDesc.format = params.autoDepthStencilFormat;
    depthDesc.usage = D3D9USAGE_DEPTHSTENCIL;
    // This surface carries the name of the depth buffer that belongs to the back buffer's target;
    // it does not get one of its own.
    autoDepth = std::make_unique<DepthStencilSurface>(this, depthDesc, backBuffer->target.depthStencil, false);
    return D3D9_OK;
}

// Brings GL to the device's present state, sending only differences. The graveyard comes first
// because draining it wipes the texture cache that applyProgramState fills. False means that the
// program could not be linked; what was sent before that stays sent and cached.
bool D3D9DeviceImpl::applyDrawState(std::string *errors) {
    drainGraveyard();
    bindTarget();
    applyViewport();
    applyRaster();
    return applyProgramState(errors);
}

// The settings of a test or blend that is off are not sent. The cache keeps what GL really has,
// and the difference goes out when the test is switched on again.
void D3D9DeviceImpl::applyRaster() {
    const uint32_t *r = renderStates;
    // The slot is written only after the call, so it names what GL has been given.
    auto send = [](int &slot, int value, auto &&call) {
        if (slot == value) return;
        call();
        slot = value;
    };
    const bool blend = r[rs(D3D9RenderState::AlphaBlendEnable)] != 0;
    setCap(kCapBlend, GL_BLEND, blend);
    if (blend) {
        const GLenum src = glBlend(r[rs(D3D9RenderState::SrcBlend)]), dst = glBlend(r[rs(D3D9RenderState::DestBlend)]);
        // The two factors travel in one GL call, so a change in either sends both.
        if (glCache.blend[0] != int(src) || glCache.blend[1] != int(dst)) {
            gl.BlendFunc(src, dst);
            glCache.blend[0] = int(src);
            glCache.blend[1] = int(dst);
        }
        const GLenum op = glBlendOp(r[rs(D3D9RenderState::BlendOp)]);
        send(glCache.blend[2], int(op), [&] { gl.BlendEquation(op); });
    }
    const bool depthTest = r[rs(D3D9RenderState::ZEnable)] != 0;
    setCap(kCapDepth, GL_DEPTH_TEST, depthTest);
    if (depthTest) {
        const GLenum f = glCompare(r[rs(D3D9RenderState::ZFunc)]);
        send(glCache.depthFunc, int(f), [&] { gl.DepthFunc(f); });
    }
    // GL writes no depth while the test is off, so ZWriteEnable counts only together with ZEnable.
    // The mask then has one value for all draws without the test, which keeps appliedStateKey from
    // telling them apart.
    setDepthMask(depthTest && r[rs(D3D9RenderState::ZWriteEnable)]);
    const bool stencil = r[rs(D3D9RenderState::StencilEnable)] != 0;
    setCap(kCapStencil, GL_STENCIL_TEST, stencil);
    if (stencil) {
        // Cut to 8 bits: a mask of 0xFFFFFFFF becomes 255, and equal settings compare equal.
        // Function, reference and mask go out in one call, so they are compared together.
        const int func[3] = {int(glCompare(r[rs(D3D9RenderState::StencilFunc)])),
                             int(r[rs(D3D9RenderState::StencilRef)] & 0xFF),
                             int(r[rs(D3D9RenderState::StencilMask)] & 0xFF)};
        if (std::memcmp(func, glCache.stencilFunc, sizeof func) != 0) {
            gl.StencilFunc(GLenum(func[0]), func[1], GLuint(func[2]));
            std::memcpy(glCache.stencilFunc, func, sizeof func);
        }
        const int op[3] = {int(glStencilOperation(r[rs(D3D9RenderState::StencilFail)])),
                           int(glStencilOperation(r[rs(D3D9RenderState::StencilZFail)])),
                           int(glStencilOperation(r[rs(D3D9RenderState::StencilPass)]))};
        if (std::memcmp(op, glCache.stencilOp, sizeof op) != 0) {
            gl.StencilOp(GLenum(op[0]), GLenum(op[1]), GLenum(op[2]));
            std::memcpy(glCache.stencilOp, op, sizeof op);
        }
        setStencilMask(int(r[rs(D3D9RenderState::StencilWriteMask)] & 0xFF));
    }
    // Front faces are clockwise on screen. Targets stored top-down show GL their rows upside down,
    // which turns clockwise into counter-clockwise; the window's own rows are bottom-up as GL's.
    const D3D9Cull cull = D3D9Cull(r[rs(D3D9RenderState::CullMode)]);
    // Any other value, None included, draws both sides.
    const bool culling = cull == D3D9Cull::CW || cull == D3D9Cull::CCW;
    setCap(kCapCull, GL_CULL_FACE, culling);
    if (culling) {
        const TargetGl *t = targetOf(renderTarget);
        // With CCW culling on an off-screen target, a triangle clockwise on screen reaches GL
        // counter-clockwise: GL_CCW makes it a front face and GL_BACK spares it. In the window it
        // stays clockwise, so GL_CW makes it the front.
        const GLenum front = t && t->window ? GL_CW : GL_CCW;
        send(glCache.frontFace, int(front), [&] { gl.FrontFace(front); });
        const GLenum face = cull == D3D9Cull::CW ? GL_FRONT : GL_BACK;
        send(glCache.cullFace, int(face), [&] { gl.CullFace(face); });
    }
    setColorMask(int(r[rs(D3D9RenderState::ColorWriteEnable)] & 0xF));
    const bool scissoring = r[rs(D3D9RenderState::ScissorTestEnable)] != 0;
    setCap(kCapScissor, GL_SCISSOR_TEST, scissoring);
    if (scissoring) {
        const TargetGl *t = targetOf(renderTarget);
        // An inverted rectangle, such as top 30 and bottom 10, becomes height 0, which draws
        // nothing, instead of a negative size that GL would refuse. The height is worked out first
        // because glRow needs it.
        const int h = std::max(0, scissor.bottom - scissor.top);
        setScissorBox(scissor.left, t ? t->glRow(scissor.top, h) : scissor.top,
                      std::max(0, scissor.right - scissor.left), h);
    }
}

// Picks the program for the pixel shader or the texture stages, linking it on first use, then
// sends the uniforms that differ from the program's last ones, then binds textures and samplers.
// It returns false only when linking fails.
bool D3D9DeviceImpl::applyProgramState(std::string *errors) {
    const uint32_t *r = renderStates;
    // The vertex stage is built for each mode, so that the driver runs only what the mode needs.
    bool pretransformed = (fvf & D3D9FVF_XYZRHW) != 0;
    // Vertices with XYZRHW are already on screen and are not lit, whatever the render state says.
    bool lighting = !pretransformed && r[rs(D3D9RenderState::Lighting)] != 0;
    // Four bits name the vertex stage. Untransformed vertices with a diffuse colour, lighting and
    // ColorVertex give 2 + 4 + 8 = 14; pretransformed ones with the same settings give 1 + 4 + 8 =
    // 13. Bits 1 and 2 exclude each other, so 14 is the highest value used as an index into the
    // shader's programs.
    int mode = (pretransformed ? 1 : 0) | (lighting ? 2 : 0) | ((fvf & D3D9FVF_DIFFUSE) ? 4 : 0) |
               (r[rs(D3D9RenderState::ColorVertex)] ? 8 : 0);
    GlProgram *program = nullptr;
    int stageCount = 0;
    std::vector<int> samplerStages;
    if (pixelShader) {
        D3D9PixelShader::Impl &ps = *pixelShader->impl();
        program = &ps.programs[mode];
        if (!program->program) {
            ObservedWork link(D3D9GlWork::Link);
            if (!linkProgram(ps.source, mode, program, errors)) return false;
            // No UseProgram is sent for a program just linked: this relies on linkProgram leaving
            // it in use.
            glCache.program = program->program;
        }
        // A shader's samplers are bound whether or not a texture is set at their stage.
        for (const auto &s : ps.source.samplers) samplerStages.push_back(s.stage);
    } else {
        std::vector<StageSetup> stages;
        // Seven words for each active stage, then the mode: two stages make 15 words. StageSetup
        // is copied in as raw bytes, so it must stay exactly seven 32-bit words; another field
        // needs every 7 here changed.
        uint32_t key[D3D9_MAX_STAGES * 7 + 1];
        for (int s = 0; s < D3D9_MAX_STAGES; ++s) {
            const uint32_t *st = stageStates[s];
            // The first disabled stage ends the chain, so the stages in use are consecutive from
            // 0.
            if (D3D9TextureOp(st[tss(D3D9TextureStageState::ColorOp)]) == D3D9TextureOp::Disable) break;
            // An untextured stage (veils, rectangles, lines) samples nothing: the driver fills
            // those shapes without a texture fetch per pixel.
            const bool untextured = !textures[s];
            // Only the low three bits of the coordinate index are kept. kNoTexture shares that
            // word, so a stage with and without a texture gets different keys and different
            // programs.
            StageSetup setup{st[tss(D3D9TextureStageState::ColorOp)],
                             st[tss(D3D9TextureStageState::ColorArg1)],
                             st[tss(D3D9TextureStageState::ColorArg2)],
                             st[tss(D3D9TextureStageState::AlphaOp)],
                             st[tss(D3D9TextureStageState::AlphaArg1)],
                             st[tss(D3D9TextureStageState::AlphaArg2)],
                             (st[tss(D3D9TextureStageState::TexCoordIndex)] & 7) |
                                 (untextured ? StageSetup::kNoTexture : 0)};
            std::memcpy(&key[stages.size() * 7], &setup, sizeof setup);
            stages.push_back(setup);
            if (!untextured) samplerStages.push_back(s);
        }
        stageCount = int(stages.size());
        // With no stage active the key is the mode alone, which still finds or links a program.
        key[stages.size() * 7] = uint32_t(mode);
        size_t keySize = stages.size() * 7 + 1;
        // Successive draws often use the same stages; comparing words with the last key saves
        // building a string and searching the map.
        if (lastFixedProgram && lastStageKey.size() == keySize &&
            std::equal(lastStageKey.begin(), lastStageKey.end(), key)) {
            program = lastFixedProgram;
        } else {
            std::string mapKey(reinterpret_cast<const char *>(key), keySize * sizeof(uint32_t));
            auto it = fixedPrograms.find(mapKey);
            if (it == fixedPrograms.end()) {
                // Linked into a local and stored only on success, so a failed link leaves no entry
                // and is tried again at the next draw.
                GlProgram linked;
                ObservedWork link(D3D9GlWork::Link);
                if (!linkProgram(fixedFunctionProgram(stages), mode, &linked, errors)) return false;
                glCache.program = linked.program;
                it = fixedPrograms.emplace(mapKey, linked).first;
            }
            program = &it->second;
            // This points into fixedPrograms. Code that removes entries must clear
            // lastFixedProgram too, or the shortcut above would use a dead program.
            lastFixedProgram = program;
            lastStageKey.assign(key, key + keySize);
        }
    }
    (void)stageCount;
    if (glCache.program != program->program) {
        gl.UseProgram(program->program);
        glCache.program = program->program;
    }
    // GL keeps uniform values in each program object, so the record of what was sent belongs to
    // the program and outlives a change to another.
    GlProgram::Sent &sent = program->sent;
    // Read before valid is set: on a program's first use, or after invalidateGlCache marked it,
    // everything is sent without comparing.
    const bool all = !sent.valid;
    sent.valid = true;
    // A negative location means that the program has no such uniform. Otherwise the four floats
    // are sent when they differ bit for bit, or when everything is due.
    auto send4 = [all](GLint location, float *cache, const float *values, auto &&call) {
        if (location < 0 || (!all && std::memcmp(cache, values, sizeof(float) * 4) == 0)) return;
        std::memcpy(cache, values, sizeof(float) * 4);
        call();
    };

    // Vertex stage uniforms.
    const float vp[4] = {float(viewport.x), float(viewport.y), float(std::max(1u, viewport.width)),
                         float(std::max(1u, viewport.height))};
    send4(program->viewport, sent.viewport, vp, [&] { gl.Uniform4fv(program->viewport, 1, vp); });
    const TargetGl *target = targetOf(renderTarget);
    // The vertex stage is told which way up the target stores its rows: 1 for the window, -1 for
    // off-screen targets, in step with the front face chosen in applyRaster.
    const float targetY = target && target->window ? 1.0f : -1.0f;
    if (all || sent.targetY != targetY) {
        gl.Uniform1f(program->targetY, targetY);
        sent.targetY = targetY;
    }
    if (!pretransformed) {
        // Vertices are row vectors, so world is on the left and applies first.
        D3D9Matrix worldView = world * view;
        if (all || std::memcmp(sent.worldView, worldView.m, sizeof sent.worldView) != 0) {
            // Not transposed: rows of a row-vector matrix, read by GL as columns, give the same
            // product with the vertex on the other side.
            gl.UniformMatrix4fv(program->worldView, 1, GL_FALSE, &worldView.m[0][0]);
            std::memcpy(sent.worldView, worldView.m, sizeof sent.worldView);
        }
        if (all || std::memcmp(sent.projection, projection.m, sizeof sent.projection) != 0) {
            gl.UniformMatrix4fv(program->projection, 1, GL_FALSE, &projection.m[0][0]);
            std::memcpy(sent.projection, projection.m, sizeof sent.projection);
        }
    }
    if (lighting) {
        // Everything lighting sends, in one block: ambient, material, count, then the lights.
        float block[4 * 4 + 1 + 5 * 8 * 4] = {};
        // Four colours take floats 0 to 15 and the light count float 16. Five arrays of 8 lights
        // with 4 floats follow from 17, 49, 81, 113 and 145, ending at 177. Unused slots stay
        // zero, so the comparison below is not upset by leftovers.
        float *ambient = block, *matDiffuse = block + 4, *matAmbient = block + 8, *matEmissive = block + 12;
        float *pos = block + 17, *dir = pos + 32, *diffuse = dir + 32, *amb = diffuse + 32, *atten = amb + 32;
        argbToFloats(r[rs(D3D9RenderState::Ambient)], ambient);
        // Copies four floats starting at r, so the colour's r, g, b and a must lie next to each
        // other.
        std::memcpy(matDiffuse, &material.diffuse.r, sizeof(float) * 4);
        std::memcpy(matAmbient, &material.ambient.r, sizeof(float) * 4);
        std::memcpy(matEmissive, &material.emissive.r, sizeof(float) * 4);
        int count = 0;
        for (int i = 0; i < 8; ++i) {
            // Lights that are on are packed to the front: with only lights 0 and 3 on, they fill
            // slots 0 and 1 and count is 2.
            if (!lightOn[i]) continue;
            const D3D9Light &l = lights[i];
            const D3D9Vector &p = l.position;
            const D3D9Vector &d = l.direction;
            bool directional = l.type == D3D9LightType::Directional;
            float *lp = pos + count * 4, *ld = dir + count * 4;
            // Into view space (row vectors: v × view).
            for (int c = 0; c < 3; ++c) {
                // A position takes the view's translation in row 3; a direction below does not,
                // and is negated so that it points against the light's travel.
                lp[c] = p.x * view.m[0][c] + p.y * view.m[1][c] + p.z * view.m[2][c] + view.m[3][c];
                ld[c] = -(d.x * view.m[0][c] + d.y * view.m[1][c] + d.z * view.m[2][c]);
            }
            float len = std::sqrt(ld[0] * ld[0] + ld[1] * ld[1] + ld[2] * ld[2]);
            // A direction of zero length is left at zero, which avoids dividing by zero.
            for (int c = 0; c < 3 && len > 0.0f; ++c) ld[c] /= len;
            // The fourth component tells the two kinds apart: 0 for a directional light, 1 for one
            // with a position.
            lp[3] = directional ? 0.0f : 1.0f;
            ld[3] = 0.0f;
            std::memcpy(diffuse + count * 4, &l.diffuse.r, sizeof(float) * 4);
            std::memcpy(amb + count * 4, &l.ambient.r, sizeof(float) * 4);
            atten[count * 4 + 0] = l.attenuation0;
            atten[count * 4 + 1] = l.attenuation1;
            atten[count * 4 + 2] = l.attenuation2;
            atten[count * 4 + 3] = l.range;
            ++count;
        }
        // The count is part of the block so that a change in it alone also causes a send.
        block[16] = float(count);
        // The size differs while nothing has been sent, when the vector is empty; testing it first
        // keeps memcmp from reading past its end.
        if (all || sent.lighting.size() != std::size(block) ||
            std::memcmp(sent.lighting.data(), block, sizeof block) != 0) {
            sent.lighting.assign(std::begin(block), std::end(block));
            gl.Uniform4fv(program->ambient, 1, ambient);
            gl.Uniform4fv(program->matDiffuse, 1, matDiffuse);
            gl.Uniform4fv(program->matAmbient, 1, matAmbient);
            gl.Uniform4fv(program->matEmissive, 1, matEmissive);
            gl.Uniform1i(program->lightCount, count);
            // GL's uniform arrays need only the lights in use. When more are switched on the block
            // differs, and all of them are sent.
            if (count) {
                gl.Uniform4fv(program->lightPos, count, pos);
                gl.Uniform4fv(program->lightDir, count, dir);
                gl.Uniform4fv(program->lightDiffuse, count, diffuse);
                gl.Uniform4fv(program->lightAmbient, count, amb);
                gl.Uniform4fv(program->lightAtten, count, atten);
            }
        }
    }
    if (program->textureFactor >= 0) {
        float f[4];
        argbToFloats(r[rs(D3D9RenderState::TextureFactor)], f);
        send4(program->textureFactor, sent.textureFactor, f, [&] { gl.Uniform4fv(program->textureFactor, 1, f); });
    }
    if (program->constants >= 0 && program->constantCount > 0) {
        // A member reused from draw to draw, so its memory is not allocated each time.
        std::vector<float> &values = constantScratch;
        values.resize(size_t(program->constantCount) * 4);
        // The program holds only the registers it uses, packed: one using registers 0 and 5 gets
        // two vectors, and constantRegisters maps 1 back to 5.
        for (int i = 0; i < program->constantCount; ++i)
            std::memcpy(&values[size_t(i) * 4], psConstants[program->constantRegisters[size_t(i)]], sizeof(float) * 4);
        if (all || sent.constants != values) {
            gl.Uniform4fv(program->constants, program->constantCount, values.data());
            sent.constants = values;
        }
    }

    // Textures and samplers. Uploads happen on their own unit before the stages are bound.
    GLuint names[D3D9_MAX_STAGES];
    // Every texture's name is fetched before the first bind, as fetching may upload. A pixel
    // shader's sampler with no texture set reads the black one.
    for (int s : samplerStages)
        names[s] = textures[s] ? textures[s]->impl()->glTexture() : (pixelShader ? blackTexture : whiteTexture);
    for (int s : samplerStages) {
        if (glCache.textures[s] != names[s]) {
            // The active unit is switched only for a bind, so a draw with unchanged textures makes
            // no call here.
            if (glCache.activeUnit != s) {
                gl.ActiveTexture(GLenum(GL_TEXTURE0 + s));
                glCache.activeUnit = s;
            }
            gl.BindTexture(GL_TEXTURE_2D, names[s]);
            glCache.textures[s] = names[s];
        }
        // Sampler settings live in GL sampler objects and not in textures, so they are sent only
        // when the stage's settings were marked changed, whichever texture is bound. Filters other
        // than Linear become nearest, and neither choice reads mipmaps.
        if (samplerDirty[s]) {
            const uint32_t *sm = samplerStates[s];
            bool linearMag = D3D9TextureFilter(sm[ss(D3D9SamplerState::MagFilter)]) == D3D9TextureFilter::Linear;
            bool linearMin = D3D9TextureFilter(sm[ss(D3D9SamplerState::MinFilter)]) == D3D9TextureFilter::Linear;
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
            gl.SamplerParameteri(samplers[s], GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR : GL_NEAREST);
            // Stage 0 has a second sampler that flush can put in place of the first. It takes the
            // same addressing but keeps its own filter, so exchanging them changes nothing but the
            // filter.
            for (GLuint sampler : {samplers[s], s == 0 ? nearestSampler : 0u}) {
                if (!sampler) continue;
                gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(sm[ss(D3D9SamplerState::AddressU)]));
                gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(sm[ss(D3D9SamplerState::AddressV)]));
            }
            samplerDirty[s] = false;
        }
    }
    return true;
}

// Describes the vertices to GL by the member fvf, not by an argument; flush swaps that member for
// the held draws' format around this call.
void D3D9DeviceImpl::setLayout(GLuint buffer, uint32_t stride, uintptr_t offset) {
    // Comes before the early return because callers count on the buffer being bound, as flush does
    // when it maps it. VertexAttribPointer also takes the buffer bound at that moment.
    bindArrayBuffer(buffer);
    if (glCache.layoutBuffer == buffer && glCache.layoutFvf == fvf && glCache.layoutStride == stride &&
        glCache.layoutOffset == offset)
        return;
    glCache.layoutBuffer = buffer;
    glCache.layoutFvf = fvf;
    glCache.layoutStride = stride;
    glCache.layoutOffset = offset;
    const VertexOffsets parts = vertexOffsets(fvf);
    // An attribute the format has not reads a constant instead.
    auto attrib = [&](GLuint index, int at, GLint size, GLenum type, GLboolean normalized, const float constant[4]) {
        if (at < 0) {
            gl.DisableVertexAttribArray(index);
            gl.VertexAttrib4f(index, constant[0], constant[1], constant[2], constant[3]);
            return;
        }
        gl.EnableVertexAttribArray(index);
        gl.VertexAttribPointer(index, size, type, normalized, GLsizei(stride),
                               reinterpret_cast<const void *>(offset + uintptr_t(at)));
    };
    constexpr float kZero[4] = {0, 0, 0, 0}, kWhite[4] = {1, 1, 1, 1}, kNoCoordinates[4] = {0, 0, 0, 1};
    // The position starts each vertex. With only three floats, GL supplies 1 as the fourth.
    attrib(0, 0, (fvf & D3D9FVF_XYZRHW) ? 4 : 3, GL_FLOAT, GL_FALSE, kZero);
    attrib(1, parts.normal, 3, GL_FLOAT, GL_FALSE, kZero);
    // A Direct3D colour lies in little-endian memory as B, G, R, A; GL_BGRA puts the channels in
    // order, and normalizing turns 255 into 1.0.
    attrib(2, parts.diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kWhite);
    for (GLuint t = 0; t < 2; ++t) attrib(3 + t, parts.texCoords[t], 2, GL_FLOAT, GL_FALSE, kNoCoordinates);
}

// Says whether a draw is a candidate for the nearest-texel sampler: a triangle list without a
// pixel shader, with stage 0 textured and filtered linearly. For other draws the positions need
// not be examined.
bool D3D9DeviceImpl::filtersStageZero(D3D9PrimitiveType type) const {
    if (type != D3D9PrimitiveType::TriangleList || pixelShader || !textures[0]) return false;
    // Bits 8 to 11 of the vertex format count its texture coordinate sets; with none there is
    // nothing to compare with the screen.
    if (!(fvf & (D3D9FVF_XYZ | D3D9FVF_XYZRHW)) || ((fvf >> 8) & 0xF) == 0) return false;
    const uint32_t *stage = stageStates[0];
    // The whole index must be 0, since texelCentred reads the vertex's first set as it stands; an
    // index with generation flags is turned away too.
    if (D3D9TextureOp(stage[tss(D3D9TextureStageState::ColorOp)]) == D3D9TextureOp::Disable ||
        stage[tss(D3D9TextureStageState::TexCoordIndex)] != 0)
        return false;
    const uint32_t *sm = samplerStates[0];
    return D3D9TextureFilter(sm[ss(D3D9SamplerState::MagFilter)]) == D3D9TextureFilter::Linear ||
           D3D9TextureFilter(sm[ss(D3D9SamplerState::MinFilter)]) == D3D9TextureFilter::Linear;
}

// True when each triangle puts texels one to one on pixels, centre on centre. Linear filtering
// would then return the single texel anyway, so nearest gives the same picture. Any doubt answers
// false and keeps the filter. Needs a texture at stage 0, which filtersStageZero has checked.
bool D3D9DeviceImpl::texelCentred(const uint8_t *vertices, uint32_t count, uint32_t stride) const {
    const bool pretransformed = (fvf & D3D9FVF_XYZRHW) != 0;
    const int texOffset = vertexOffsets(fvf).texCoords[0];
    // Two floats, 8 bytes, must lie inside the vertex, or the read would run into the next one.
    if (texOffset < 0 || uint32_t(texOffset) + 8 > stride) return false;
    const D3D9SurfaceDesc &desc = textures[0]->impl()->desc;
    const double texelsAcross = desc.width, texelsDown = desc.height;
    const D3D9Matrix toClip = world * view * projection;
    const double left = viewport.x, top = viewport.y, across = std::max(1u, viewport.width),
                 down = std::max(1u, viewport.height);
    // Pixel centres lie on whole screen coordinates (as the vertex stage places them), texel centres
    // half-way between whole texel coordinates. A quarter of a 1/256 weight is the most a triangle
    // may be off: the driver's filter weights round that to nothing.
    constexpr double kSlack = 1.0 / 1024.0;
    auto whole = [](double value) { return std::abs(value - std::round(value)) <= kSlack; };
    for (uint32_t first = 0; first + 3 <= count; first += 3) {
        double x[3], y[3], u[3], v[3], w[3];
        for (int k = 0; k < 3; ++k) {
            const uint8_t *vertex = vertices + size_t(first + uint32_t(k)) * stride;
            float position[4] = {0, 0, 0, 1}, coordinates[2];
            // Copied, since a byte pointer need not be aligned for floats. Pretransformed
            // positions have four floats; the others have three and keep the 1 set above.
            std::memcpy(position, vertex, pretransformed ? 16 : 12);
            std::memcpy(coordinates, vertex + texOffset, sizeof coordinates);
            if (pretransformed) {
                x[k] = position[0];
                y[k] = position[1];
                w[k] = position[3];
            } else {
                double clip[4];
                for (int c = 0; c < 4; ++c)
                    clip[c] = double(position[0]) * toClip.m[0][c] + double(position[1]) * toClip.m[1][c] +
                              double(position[2]) * toClip.m[2][c] + toClip.m[3][c];
                // A corner at or behind the eye has no usable place on screen.
                if (clip[3] <= 0.0) return false;
                // The usual viewport mapping: clip x 0 with w 1 in a viewport 640 wide from 0
                // gives 320. Below, y is turned over because clip space points up and screen rows
                // go down.
                x[k] = left + (clip[0] / clip[3] + 1.0) * 0.5 * across;
                y[k] = top + (1.0 - clip[1] / clip[3]) * 0.5 * down;
                w[k] = clip[3];
            }
            u[k] = coordinates[0] * texelsAcross;
            v[k] = coordinates[1] * texelsDown;
        }
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        // A triangle without area covers no pixels, so its coordinates do not matter.
        if (std::abs(area) < 1e-6) continue;
        // With unequal w the texture is interpolated in perspective and is no longer linear on
        // screen, so three corners could not speak for the inside.
        if (std::abs(w[1] - w[0]) > 1e-6 * std::abs(w[0]) || std::abs(w[2] - w[0]) > 1e-6 * std::abs(w[0]))
            return false;
        // The texel coordinate is the screen one, turned or not, plus a shift that puts pixel
        // centres on texel centres; three corners that agree on it fix the whole triangle's.
        auto follows = [&](const double texel[3], const double screen[3]) {
            for (double turn : {1.0, -1.0}) {
                const double shift = texel[0] - turn * screen[0];
                // A 64-texel texture drawn from x = -0.5 to 63.5 has texels 0 to 64, so the shift
                // is 0.5 at each corner, and 0.5 less is whole: centred. Drawn from 0 to 64 the
                // shift is 0, half a texel off, and it is refused. Mirrored pictures fit with turn
                // -1.
                if (std::abs(texel[1] - turn * screen[1] - shift) <= kSlack &&
                    std::abs(texel[2] - turn * screen[2] - shift) <= kSlack)
                    return whole(shift - 0.5);
            }
            return false;
        };
        // u is held against x and v against y, so a picture turned by a quarter keeps its filter.
        if (!follows(u, x) || !follows(v, y)) return false;
    }
    return true;
}

// Packs the applied state into bytes that serve as a set key. It reads glCache, so applyDrawState
// must have run for this draw. The short form covers stage 0 and leaves out its filters, as flush
// draws with both; the whole form adds all stages, their filters and the vertex format.
std::string D3D9DeviceImpl::appliedStateKey(bool whole) const {
    const TargetGl *target = targetOf(renderTarget);
    // What a test that is off leaves in the cache is not applied: it stays out of the key.
    const bool blend = glCache.caps[kCapBlend] == 1, depth = glCache.caps[kCapDepth] == 1,
               stencil = glCache.caps[kCapStencil] == 1;
    // Built on the stack: the key is made for every filtered draw.
    constexpr size_t kHead = 21, kPerStage = 8;
    // Room for the 21 values listed below, up to 8 for each stage, and the vertex format. A value
    // added to any of the lists needs its constant raised, or the array overflows.
    int key[kHead + D3D9_MAX_STAGES * kPerStage + 1];
    size_t n = 0;
    for (int value : {int(glCache.program),
                      glCache.caps[kCapBlend],
                      glCache.caps[kCapDepth],
                      glCache.caps[kCapStencil],
                      glCache.caps[kCapCull],
                      glCache.caps[kCapScissor],
                      blend ? glCache.blend[0] : 0,
                      blend ? glCache.blend[1] : 0,
                      blend ? glCache.blend[2] : 0,
                      depth ? glCache.depthFunc : 0,
                      glCache.depthMask,
                      stencil ? glCache.stencilFunc[0] : 0,
                      stencil ? glCache.stencilFunc[1] : 0,
                      stencil ? glCache.stencilFunc[2] : 0,
                      stencil ? glCache.stencilOp[0] : 0,
                      stencil ? glCache.stencilOp[1] : 0,
                      stencil ? glCache.stencilOp[2] : 0,
                      stencil ? glCache.stencilMask : 0,
                      glCache.colorMask,
                      target && target->window ? 1 : 0,
                      int(renderTarget ? renderTarget->getDesc().format : D3D9Format::Unknown)})
        key[n++] = value;
    for (int s = 0; s < (whole ? D3D9_MAX_STAGES : 1); ++s) {
        if (!textures[s]) {
            // A stage without a texture takes a single -1 in place of its values.
            key[n++] = -1;
            continue;
        }
        const D3D9Texture::Impl &texture = *textures[s]->impl();
        const uint32_t *sm = samplerStates[s];
        // Sizes enter only as whether they are powers of two: 256 & 255 is 0, giving 1, while 300
        // & 299 is 296, giving 0. Textures that differ otherwise only in size share a key.
        for (int value : {int(texture.desc.format), texture.isRenderTarget() ? 1 : 0,
                          (texture.desc.width & (texture.desc.width - 1)) == 0 ? 1 : 0,
                          (texture.desc.height & (texture.desc.height - 1)) == 0 ? 1 : 0,
                          int(sm[ss(D3D9SamplerState::AddressU)]), int(sm[ss(D3D9SamplerState::AddressV)])})
            key[n++] = value;
        if (whole)
            for (int value : {int(sm[ss(D3D9SamplerState::MagFilter)]), int(sm[ss(D3D9SamplerState::MinFilter)])})
                key[n++] = value;
    }
    if (whole) key[n++] = int(fvf);
    return std::string(reinterpret_cast<const char *>(key), n * sizeof(int));
}

// The insertion itself is the test: it succeeds only the first time a key is seen. The key is
// empty when nobody was observing as the batch began.
bool D3D9DeviceImpl::firstDrawOfState(const std::string &applied) {
    if (!observed() || applied.empty()) return false;
    // Stage 0's texture may be sampled through the nearest-texel sampler in the filter's place.
    return drawnStates.insert(applied + char(glCache.stageZeroSampler == nearestSampler ? 1 : 0)).second;
}

// Unit 0 alone has two samplers to choose from. A bound sampler object overrides the texture's own
// filter and addressing.
void D3D9DeviceImpl::useStageZeroSampler(bool nearest) {
    const GLuint sampler = nearest ? nearestSampler : samplers[0];
    if (glCache.stageZeroSampler == sampler) return;
    gl.BindSampler(0, sampler);
    glCache.stageZeroSampler = sampler;
}

// Says whether a draw can join those held back. Render states are not compared one by one:
// stateVersion stands for them, so code that changes state a draw depends on must raise it.
bool D3D9DeviceImpl::canMerge(D3D9PrimitiveType type, uint32_t stride) const {
    if (!pending.active || pending.type != type || pending.fvf != fvf || pending.stride != stride ||
        pending.stateVersion != stateVersion)
        return false;
    // Only lists can be put end to end. Two strips of 4 vertices make 4 triangles, but joined as
    // one strip of 8 they would make 6, two of them bridging the gap.
    if (type != D3D9PrimitiveType::TriangleList && type != D3D9PrimitiveType::LineList &&
        type != D3D9PrimitiveType::PointList)
        return false;
    // Contents can change while the same texture stays set. The draws held back must be issued
    // before the new contents are used, so a changed version ends the batch.
    for (int s = 0; s < D3D9_MAX_STAGES; ++s)
        if (textures[s] && textures[s]->impl()->version.load(std::memory_order_acquire) != pending.textureVersions[s])
            return false;
    return true;
}

// Must be called before bytes of a buffer's shadow are overwritten, because held runs point into
// the shadow instead of copying it. It either gives the runs that copy to keep or issues the draws
// first.
void D3D9DeviceImpl::keepHeldVertices(D3D9VertexBuffer::Impl &buffer, size_t offset, size_t size, bool discard) {
    if (!pending.active) return;
    const uint8_t *begin = buffer.shadow.data() + offset, *end = begin + size;
    bool overlaps = false;
    for (const Pending::Run &run : pending.runs)
        overlaps = overlaps || (run.source == &buffer && run.data < end && begin < run.data + run.size);
    if (!overlaps) return;
    std::vector<uint8_t> other;
    if (discard) {
        // Its contents are forgotten: the buffer takes another copy, the runs keep this one.
        auto spare = std::find_if(spareCopies.begin(), spareCopies.end(),
                                  [&](const std::vector<uint8_t> &c) { return c.size() == buffer.shadow.size(); });
        // Only a spare of exactly the same size will do, since it becomes the whole shadow.
        if (spare != spareCopies.end()) {
            other.swap(*spare);
            spareCopies.erase(spare);
        } else {
            try {
                other.resize(buffer.shadow.size());
            } catch (const std::bad_alloc &) {
                // Running out of memory is not an error here: the empty copy leads to the flush
                // below.
                other.clear();
            }
        }
    }
    // Without a discard the old contents must stay in the buffer, so the held draws are issued
    // before it is changed.
    if (other.empty()) {
        flush();
        return;
    }
    for (Pending::Run &run : pending.runs)
        if (run.source == &buffer) run.source = nullptr;
    // Moving a vector hands over its storage, so the data pointers in the runs stay valid while
    // givenUp holds it.
    pending.givenUp.push_back(std::move(buffer.shadow));
    // The shadow now lies at another address, so pointers into it taken before this call must be
    // fetched again.
    buffer.shadow = std::move(other);
}

// Records a draw and leaves GL's drawing to flush. With from set, vertices points into that
// buffer's shadow and is only referred to; without it the bytes are copied, and the caller may
// reuse its memory at once.
D3D9Result D3D9DeviceImpl::drawVertices(D3D9PrimitiveType type, uint32_t primitiveCount, const uint8_t *vertices,
                                        uint32_t stride, const D3D9VertexBuffer::Impl *from) {
    uint32_t count = vertexCount(type, primitiveCount);
    if (count == 0) return D3D9_OK;
    if (lost) return D3D9_OK;  // a lost device accepts draws and shows nothing
    // A format without a position cannot be drawn, and flush divides by the stride.
    if (!(fvf & (D3D9FVF_XYZ | D3D9FVF_XYZRHW)) || stride == 0) return D3D9ERR_INVALIDCALL;
    if (!canMerge(type, stride)) {
        // The held draws count on the GL state applied for them, so they go out before this draw's
        // state replaces it.
        flush();
        std::string errors;
        if (!applyDrawState(&errors)) return D3D9ERR_INVALIDCALL;
        // Set only once the state is applied: a failure leaves nothing held, and the flush inside
        // drainGraveyard finds nothing half recorded.
        pending.active = true;
        pending.type = type;
        pending.fvf = fvf;
        pending.stride = stride;
        pending.vertices = 0;
        pending.stateVersion = stateVersion;
        pending.runs.clear();
        pending.size = 0;
        pending.bytes.clear();
        for (int s = 0; s < D3D9_MAX_STAGES; ++s)
            pending.textureVersions[s] = textures[s] ? textures[s]->impl()->version.load(std::memory_order_acquire) : 0;
        pending.filtersLinearly = filtersStageZero(type);
        // Starts as true for candidates and can only turn false: one triangle off centre makes the
        // whole batch use the linear filter.
        pending.texelCentred = pending.filtersLinearly;
        // Taken now, while glCache shows the state just applied for this batch.
        if (pending.filtersLinearly) pending.stateKey = appliedStateKey(false);
        pending.drawnKey = observed() ? appliedStateKey(true) : std::string();
    }
    // The draws merged so far were made with this draw's state.
    if (pending.texelCentred) pending.texelCentred = texelCentred(vertices, count, stride);
    const size_t bytes = size_t(count) * stride;
    Pending::Run *last = pending.runs.empty() ? nullptr : &pending.runs.back();
    if (from) {
        // Draws that follow each other in one buffer share a run: 120 bytes at 0 and 120 at 120
        // become one run of 240, copied at once.
        if (last && last->source == from && last->data + last->size == vertices) last->size += bytes;
        else pending.runs.push_back(Pending::Run{from, vertices, 0, bytes});
    } else {
        // A run of bytes that comes last ends where the next copy begins.
        if (last && !last->data) last->size += bytes;
        else pending.runs.push_back(Pending::Run{nullptr, nullptr, pending.bytes.size(), bytes});
        // Runs of copied bytes keep an offset and no pointer, because this vector may move as it
        // grows.
        pending.bytes.insert(pending.bytes.end(), vertices, vertices + bytes);
    }
    pending.vertices += count;
    pending.size += bytes;
    // Tested after adding, so a single draw larger than the limit is still accepted whole and
    // issued straight away.
    if (pending.size >= kMaxPendingBytes) flush();  // bounded, however long the run of draws
    return D3D9_OK;
}

// Copies the held vertices into a stream buffer and issues them as one draw. It applies no render
// state: GL must still have what drawVertices applied, so code that changes GL state has to flush
// first.
void D3D9DeviceImpl::flush() {
    if (!pending.active) return;
    // Cleared first, so that a flush reached from within this one returns at once.
    pending.active = false;
    const uint32_t stride = pending.stride;
    // A state's first draw also draws a triangle of no area, three times its first vertex, with the
    // other filter: that builds the driver's program for it now.
    const bool bothFilters =
        pending.filtersLinearly && pending.size >= stride && statesWithBothFilters.insert(pending.stateKey).second;
    // The extra triangle needs room for three more vertices: 72 bytes at a stride of 24.
    const size_t bytes = pending.size + (bothFilters ? 3 * size_t(stride) : 0);
    // The current buffer's next free vertex of this stride; when the vertices do not fit, the next
    // buffer is taken from its start.
    size_t first = (streamHead + stride - 1) / stride;
    StreamBuffer *stream = &streams[streamIndex];
    if ((first * stride + bytes) > stream->capacity) {
        // The buffer being left gets a fence behind the draws that read it, so its next turn can
        // tell whether the GPU has finished. A capacity of 0 means it was never filled.
        if (stream->capacity > 0) {
            if (stream->fence) gl.DeleteSync(stream->fence);
            stream->fence = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
        streamIndex = (streamIndex + 1) % kStreamBuffers;
        stream = &streams[streamIndex];
        bindArrayBuffer(stream->name);
        // Draws still reading the buffer keep its old store when it gets a fresh one.
        bool fresh = bytes > stream->capacity;
        if (stream->fence) {
            // A timeout of 0 only asks and does not wait. If the GPU is still busy with the
            // buffer, a fresh store is cheaper than stalling.
            const GLenum done = gl.ClientWaitSync(stream->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            fresh = fresh || (done != GL_ALREADY_SIGNALED && done != GL_CONDITION_SATISFIED);
            gl.DeleteSync(stream->fence);
            stream->fence = nullptr;
        }
        if (fresh) {
            // The capacity never shrinks, so a buffer soon fits the largest batch it has met.
            stream->capacity = std::max({stream->capacity, bytes, kMinStreamBytes});
            gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(stream->capacity), nullptr, GL_STREAM_DRAW);
        }
        first = 0;
    }
    // The device's format may have changed since these draws were recorded, and setLayout reads
    // the member.
    const uint32_t savedFvf = fvf;
    fvf = pending.fvf;
    setLayout(stream->name, stride, 0);
    fvf = savedFvf;
    // Unsynchronized mapping keeps the driver from waiting. That holds because the range lies past
    // all earlier writes, or in a store that is new or that the fence showed to be finished.
    auto *to = static_cast<uint8_t *>(
        gl.MapBufferRange(GL_ARRAY_BUFFER, GLintptr(first * stride), GLsizeiptr(bytes),
                          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
    if (to) {
        const Pending::Run &head = pending.runs.front();
        // Read from its source and not from the mapping, which was opened for writing only.
        const uint8_t *firstVertex = head.data ? head.data : pending.bytes.data() + head.offset;
        for (const Pending::Run &run : pending.runs) {
            std::memcpy(to, run.data ? run.data : pending.bytes.data() + run.offset, run.size);
            to += run.size;
        }
        // By now the pointer stands just after the batch, so the copies become vertices first +
        // pending.vertices onward.
        for (int k = 0; bothFilters && k < 3; ++k, to += stride) std::memcpy(to, firstVertex, stride);
        gl.UnmapBuffer(GL_ARRAY_BUFFER);
    }
    // The copies given up while these draws were held back serve the next discards.
    size_t kept = 0;
    // The spares are held to kMaxPendingBytes in total; a copy that would pass it is freed with
    // givenUp.
    for (const std::vector<uint8_t> &copy : spareCopies) kept += copy.size();
    for (std::vector<uint8_t> &copy : pending.givenUp) {
        kept += copy.size();
        if (kept <= kMaxPendingBytes) spareCopies.push_back(std::move(copy));
    }
    pending.givenUp.clear();
    // The runs may point into copies just moved or freed, so they are dropped here, even when
    // mapping failed.
    pending.runs.clear();
    // Without a mapping the held draws are dropped, and the stream head stays where it was.
    if (!to) return;
    streamHead = first * stride + bytes;
    if (bothFilters) {
        // The opposite of the batch's own filter, which is chosen for the real draw after it.
        useStageZeroSampler(!pending.texelCentred);
        drawArrays(GL_TRIANGLES, GLint(first + pending.vertices), 3, firstDrawOfState(pending.drawnKey));
    }
    useStageZeroSampler(pending.texelCentred);
    drawArrays(glPrimitive(pending.type), GLint(first), GLsizei(pending.vertices), firstDrawOfState(pending.drawnKey));
}

// Draws straight from a GL buffer, without holding the draw back or merging it. The byte offset
// goes into the layout and firstVertex into the draw call, so draws from different vertices of one
// buffer share a layout.
D3D9Result D3D9DeviceImpl::drawBuffer(D3D9PrimitiveType type, uint32_t primitiveCount, GLuint buffer, uintptr_t offset,
                                      uint32_t stride, uint32_t firstVertex) {
    uint32_t count = vertexCount(type, primitiveCount);
    if (count == 0) return D3D9_OK;
    if (lost) return D3D9_OK;
    if (!(fvf & (D3D9FVF_XYZ | D3D9FVF_XYZRHW)) || stride == 0) return D3D9ERR_INVALIDCALL;
    // Earlier draws must reach GL first, or the order on screen would change.
    flush();
    std::string errors;
    if (!applyDrawState(&errors)) return D3D9ERR_INVALIDCALL;
    setLayout(buffer, stride, offset);
    // The vertices are not examined here, so stage 0 keeps the filter that was asked for.
    useStageZeroSampler(false);
    drawArrays(glPrimitive(type), GLint(firstVertex), GLsizei(count),
               firstDrawOfState(observed() ? appliedStateKey(true) : std::string()));
    return D3D9_OK;
}

// Passing null for either turns reporting off. Call it between pieces of work only: an
// ObservedWork that has reported its begin calls g_workEnd without checking it again. The record
// of states already drawn is not cleared here.
void d3d9ObserveGlWork(void (*begin)(D3D9GlWork), void (*end)(D3D9GlWork)) {
    g_workBegin = begin;
    g_workEnd = end;
}

}  // namespace vy::d3d9
