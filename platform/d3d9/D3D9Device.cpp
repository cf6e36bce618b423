// The device: state, clearing, presenting, reset, copies between surfaces and resource creation.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3D9Internal.h"

namespace vy::d3d9 {

namespace {

// Textures, offscreen plain surfaces and the adapter's format check share this one test, so what
// checkDeviceFormat accepts for a plain texture is also accepted by createTexture.
bool supportedTextureFormat(D3D9Format f) { return isColor32(f) || isDxt(f); }

// How long a present waits for an earlier frame to be drawn before it goes on regardless.
constexpr GLuint64 kFrameWaitNs = 1000000000;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Matrices

D3D9Matrix D3D9Matrix::identity() {
    D3D9Matrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Plain row-by-column product. The projection helpers below keep their translation in row 3, so
// vectors are rows multiplied from the left, and in a * b the transform a takes effect first.
D3D9Matrix D3D9Matrix::operator*(const D3D9Matrix &b) const {
    D3D9Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Maps a view volume centred on the axis to x and y in -1..1 and z in 0..1. With w = 800, x = 400
// gives 1. With zn = 1 and zf = 101, z is scaled by 0.01 and shifted by -0.01, so 1 lands on 0 and
// 101 on 1. Equal zn and zf, or a zero w or h, would divide by zero.
D3D9Matrix d3d9MatrixOrthoLH(float w, float h, float zn, float zf) {
    D3D9Matrix m{};
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = 2.0f / h;
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

// As above, with a box that need not be centred, which adds the x and y shifts in row 3. With l =
// 0, r = 800, b = 600, t = 0 (pixel coordinates, y down), x = 0 gives -1 and x = 800 gives 1,
// while y = 0 gives 1 and y = 600 gives -1, so the first row is at the top.
D3D9Matrix d3d9MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
    D3D9Matrix m{};
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    m.m[3][3] = 1.0f;
    return m;
}

// ---------------------------------------------------------------------------------------------------
// Device internals

void D3D9DeviceImpl::setDefaultStates() {
    // States not named below start at 0, which for the on/off ones means off.
    std::memset(renderStates, 0, sizeof renderStates);
    renderStates[rs(D3D9RenderState::ZEnable)] = params.enableAutoDepthStencil ? 1 : 0;
    renderStates[rs(D3D9RenderState::ZWriteEnable)] = 1;
    renderStates[rs(D3D9RenderState::ZFunc)] = uint32_t(D3D9Cmp::LessEqual);
    renderStates[rs(D3D9RenderState::SrcBlend)] = uint32_t(D3D9Blend::One);
    renderStates[rs(D3D9RenderState::DestBlend)] = uint32_t(D3D9Blend::Zero);
    renderStates[rs(D3D9RenderState::CullMode)] = uint32_t(D3D9Cull::CCW);
    renderStates[rs(D3D9RenderState::AlphaFunc)] = uint32_t(D3D9Cmp::Always);
    renderStates[rs(D3D9RenderState::StencilFail)] = uint32_t(D3D9StencilOp::Keep);
    renderStates[rs(D3D9RenderState::StencilZFail)] = uint32_t(D3D9StencilOp::Keep);
    renderStates[rs(D3D9RenderState::StencilPass)] = uint32_t(D3D9StencilOp::Keep);
    renderStates[rs(D3D9RenderState::StencilFunc)] = uint32_t(D3D9Cmp::Always);
    renderStates[rs(D3D9RenderState::StencilMask)] = 0xFFFFFFFF;
    renderStates[rs(D3D9RenderState::StencilWriteMask)] = 0xFFFFFFFF;
    renderStates[rs(D3D9RenderState::TextureFactor)] = 0xFFFFFFFF;
    renderStates[rs(D3D9RenderState::Lighting)] = 1;
    renderStates[rs(D3D9RenderState::ColorVertex)] = 1;
    renderStates[rs(D3D9RenderState::ColorWriteEnable)] = 0xF;
    renderStates[rs(D3D9RenderState::BlendOp)] = uint32_t(D3D9BlendOp::Add);
    for (int s = 0; s < D3D9_MAX_STAGES; ++s) {
        uint32_t *st = stageStates[s];
        std::memset(st, 0, sizeof stageStates[s]);
        // Stage 0 multiplies the texture with the incoming colour and takes alpha from the texture
        // alone; the later stages start disabled, so a single texture works without further setup.
        st[tss(D3D9TextureStageState::ColorOp)] = uint32_t(s == 0 ? D3D9TextureOp::Modulate : D3D9TextureOp::Disable);
        st[tss(D3D9TextureStageState::ColorArg1)] = D3D9TA_TEXTURE;
        st[tss(D3D9TextureStageState::ColorArg2)] = D3D9TA_CURRENT;
        st[tss(D3D9TextureStageState::AlphaOp)] = uint32_t(s == 0 ? D3D9TextureOp::SelectArg1 : D3D9TextureOp::Disable);
        st[tss(D3D9TextureStageState::AlphaArg1)] = D3D9TA_TEXTURE;
        st[tss(D3D9TextureStageState::AlphaArg2)] = D3D9TA_CURRENT;
        st[tss(D3D9TextureStageState::TexCoordIndex)] = uint32_t(s);
        uint32_t *sm = samplerStates[s];
        std::memset(sm, 0, sizeof samplerStates[s]);
        sm[ss(D3D9SamplerState::AddressU)] = uint32_t(D3D9TextureAddress::Wrap);
        sm[ss(D3D9SamplerState::AddressV)] = uint32_t(D3D9TextureAddress::Wrap);
        sm[ss(D3D9SamplerState::MagFilter)] = uint32_t(D3D9TextureFilter::Point);
        sm[ss(D3D9SamplerState::MinFilter)] = uint32_t(D3D9TextureFilter::Point);
        sm[ss(D3D9SamplerState::MipFilter)] = uint32_t(D3D9TextureFilter::None);
        // The GL sampler objects still hold the old settings, so they are marked for setting again
        // even where the new values happen to match.
        samplerDirty[s] = true;
        // Bindings are plain pointers without ownership, so dropping them destroys nothing.
        textures[s] = nullptr;
    }
    world = view = projection = D3D9Matrix::identity();
    for (auto &on : lightOn) on = false;
    material = D3D9Material{};
    fvf = 0;
    stream = nullptr;
    pixelShader = nullptr;
    // The target and depth pointers may still name surfaces chosen before the reset; they go back
    // to the device's own pair. depthSurface is null when there is no automatic depth buffer.
    renderTarget = backBuffer.get();
    depthSurface = autoDepth.get();
    viewport = D3D9Viewport{0, 0, backBuffer->getDesc().width, backBuffer->getDesc().height, 0.0f, 1.0f};
    scissor = D3D9Rect{0, 0, int32_t(viewport.width), int32_t(viewport.height)};
    ++stateVersion;
    // What was remembered of GL's state no longer counts from here on. This comes before
    // bindTarget, so that the binding is not judged against stale values.
    invalidateGlCache();
    bindTarget();
}

// ---------------------------------------------------------------------------------------------------
// D3D9Device

D3D9Device::D3D9Device(std::unique_ptr<D3D9DeviceImpl> impl) : impl_(std::move(impl)) {}

// The GL objects have to go while the context still exists, so the context is deleted last. Names
// that were never created are 0, which GL ignores on delete, so a device whose creation stopped
// halfway can also pass through here.
D3D9Device::~D3D9Device() {
    D3D9DeviceImpl &d = *impl_;
    d.pending.active = false;  // nothing more is shown
    for (auto &[key, program] : d.fixedPrograms) destroyProgram(&program);
    d.drainGraveyard();
    if (d.vao) gl.DeleteVertexArrays(1, &d.vao);
    for (GLsync fence : d.frameFences)
        if (fence) gl.DeleteSync(fence);
    for (D3D9DeviceImpl::StreamBuffer &stream : d.streams) {
        if (stream.fence) gl.DeleteSync(stream.fence);
        if (stream.name) gl.DeleteBuffers(1, &stream.name);
    }
    gl.DeleteSamplers(D3D9_MAX_STAGES, d.samplers);
    gl.DeleteSamplers(1, &d.nearestSampler);
    gl.DeleteTextures(1, &d.whiteTexture);
    gl.DeleteTextures(1, &d.blackTexture);
    // Reset by hand: as members of the implementation they would otherwise be destroyed after this
    // body, when their GL objects no longer have a context.
    d.autoDepth.reset();
    d.backBuffer.reset();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(d.context));
}

// Steps a lost device through its two phases. With lostReports = 2, two calls answer DEVICELOST,
// and the calls after that answer DEVICENOTRESET until reset succeeds. Each call while reports
// remain uses one up, so polling is what moves the device on.
D3D9Result D3D9Device::testCooperativeLevel() {
    D3D9DeviceImpl &d = *impl_;
    if (!d.lost) return D3D9_OK;
    if (d.lostReports > 0) {
        --d.lostReports;
        return D3D9ERR_DEVICELOST;
    }
    return D3D9ERR_DEVICENOTRESET;
}

// Rebuilds the back buffer and returns to the default states; textures, shader, stream, transforms
// and the rest must be set again by the caller. The refusals come first and leave the window and
// the back buffer untouched.
D3D9Result D3D9Device::reset(D3D9PresentParameters *params) {
    D3D9DeviceImpl &d = *impl_;
    if (!params) return D3D9ERR_INVALIDCALL;
    // Failures asked for by testFailResets: each one uses up a count and leaves the device lost,
    // even if it was not lost before.
    if (d.failResets > 0) {
        --d.failResets;
        d.lost = true;
        return D3D9ERR_DEVICELOST;
    }
    // The device cannot come back until testCooperativeLevel has counted its lost reports down to
    // zero.
    if (d.lost && d.lostReports > 0) return D3D9ERR_DEVICELOST;
    // As in Direct3D 9, resources in the default pool must be released before a reset.
    // createTexture and createVertexBuffer raise this count.
    if (d.defaultPoolResources.load() > 0) return D3D9ERR_INVALIDCALL;
    d.pending.active = false;  // drawn into a back buffer that the reset throws away
    // Switches only when the wish and the window differ: asking for windowed while the window is
    // fullscreen compares true with false and so switches. SDL's desktop fullscreen flag contains
    // the plain fullscreen bit, so this test covers both kinds.
    if (params->windowed != !(SDL_GetWindowFlags(d.window) & SDL_WINDOW_FULLSCREEN))
        SDL_SetWindowFullscreen(d.window, params->windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_GL_SetSwapInterval(params->presentationInterval == D3D9PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    d.params = *params;
    // ~0u stands for an unknown framebuffer binding, so the next bind is not skipped as already
    // done.
    d.glCache.fbo = ~0u;
    D3D9Result r = d.createBackBuffer();
    // There may be no usable back buffer now, so the device stays lost and the caller has to try
    // reset again.
    if (d3d9Failed(r)) {
        d.lost = true;
        return r;
    }
    *params = d.params;
    // Needs the new back buffer, whose size it reads, and so cannot come earlier.
    d.setDefaultStates();
    d.lost = false;
    d.inScene = false;
    return D3D9_OK;
}

// Finishes the frame: draws still waiting are issued, an offscreen back buffer is copied to the
// window, the number of frames in flight is limited, and the buffers are swapped. The target is
// bound again at the end, so drawing can go on as if nothing had moved.
D3D9Result D3D9Device::present() {
    D3D9DeviceImpl &d = *impl_;
    if (d.lost) return D3D9ERR_DEVICELOST;
    d.drainGraveyard();
    // Batched draws belong to this frame and must reach the back buffer before it is copied or
    // swapped.
    d.flush();
    const TargetGl &bb = d.backBuffer->target;
    // When the back buffer is the window's own framebuffer the picture is already in place, and
    // only the swap is left.
    if (!bb.window) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(d.window, &dw, &dh);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, bb.fbo);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The two binds above went past the cache, so its framebuffer entry is no longer true.
        d.glCache.fbo = ~0u;
        // GL applies the scissor test to blits too; left on, it would cut the picture to the last
        // scissor box.
        d.setCap(D3D9DeviceImpl::kCapScissor, GL_SCISSOR_TEST, false);
        d.setColorMask(0xF);
        // Top-down rows meet the window's bottom-up ones: the copy turns them over.
        bool same = uint32_t(dw) == bb.width && uint32_t(dh) == bb.height;
        // The destination runs from dh down to 0, so row 0 of the back buffer lands on the top row
        // of the window. If the sizes differ the picture is stretched to the window with linear
        // filtering.
        gl.BlitFramebuffer(0, 0, GLint(bb.width), GLint(bb.height), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                           same ? GL_NEAREST : GL_LINEAR);
    }
    // A swap hands the frame over, but one to a window without a second buffer (headless) may not:
    // the driver would keep gathering every frame's work into one ever-growing batch.
    gl.Flush();
    // The fences form a ring with one slot per frame allowed in flight. The slot at the index
    // holds the fence set kMaxFrameLatency presents ago, so waiting on it keeps the CPU from
    // running further ahead of the GPU. The first presents find empty slots and do not wait.
    GLsync &oldest = d.frameFences[d.frameFenceIndex];
    if (oldest) {
        // The result is not looked at: after a timeout the frame goes on, and the fence is deleted
        // either way. The flush bit makes sure the fence was really sent, as otherwise the wait
        // could run its full length.
        gl.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitNs);
        gl.DeleteSync(oldest);
    }
    oldest = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    d.frameFenceIndex = (d.frameFenceIndex + 1) % D3D9DeviceImpl::kMaxFrameLatency;
    SDL_GL_SwapWindow(d.window);
    // Only matters when drawing straight to the window, whose framebuffer changes size with it; an
    // offscreen back buffer keeps its size and is stretched above.
    if (bb.window) d.leaveWindowIfResized();
    d.bindTarget();
    return D3D9_OK;
}

// Scenes only guard the pairing of calls: a second begin without an end is refused, and so is an
// end without a begin. A successful reset closes an open scene.
D3D9Result D3D9Device::beginScene() {
    if (impl_->inScene) return D3D9ERR_INVALIDCALL;
    impl_->inScene = true;
    return D3D9_OK;
}

D3D9Result D3D9Device::endScene() {
    if (!impl_->inScene) return D3D9ERR_INVALIDCALL;
    impl_->inScene = false;
    return D3D9_OK;
}

// Clears the viewport, cut down by the scissor rectangle if that test is on. GL's clear ignores
// the viewport but obeys the scissor box and the write masks, so the region is passed as a scissor
// box and the masks are opened first. A lost device reports success and does nothing.
D3D9Result D3D9Device::clear(uint32_t, const D3D9Rect *, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    D3D9DeviceImpl &d = *impl_;
    if (d.lost) return D3D9_OK;
    d.drainGraveyard();
    // Draws waiting in the batch came before this clear and must not end up on top of it.
    d.flush();
    d.bindTarget();
    int32_t x1 = int32_t(d.viewport.x), y1 = int32_t(d.viewport.y);
    int32_t x2 = x1 + int32_t(d.viewport.width), y2 = y1 + int32_t(d.viewport.height);
    if (d.renderStates[rs(D3D9RenderState::ScissorTestEnable)]) {
        x1 = std::max(x1, d.scissor.left);
        y1 = std::max(y1, d.scissor.top);
        x2 = std::min(x2, d.scissor.right);
        y2 = std::min(y2, d.scissor.bottom);
    }
    // The viewport and the scissor rectangle do not overlap, so nothing is left to clear. For
    // example, a viewport ending at x = 100 with a scissor starting at 200 gives x1 = 200 and x2 =
    // 100.
    if (x2 <= x1 || y2 <= y1) return D3D9_OK;
    const TargetGl *t = targetOf(d.renderTarget);
    // A clear of the full target goes without the scissor test.
    const bool whole = t && x1 == 0 && y1 == 0 && uint32_t(x2) == t->width && uint32_t(y2) == t->height;
    d.setCap(D3D9DeviceImpl::kCapScissor, GL_SCISSOR_TEST, !whole);
    // The rectangle counts rows from the top; glRow turns it into the row where GL's box starts
    // for this target.
    if (!whole) d.setScissorBox(x1, t ? t->glRow(y1, y2 - y1) : y1, x2 - x1, y2 - y1);
    GLbitfield bits = 0;
    if (flags & D3D9CLEAR_TARGET) {
        float c[4];
        argbToFloats(color, c);
        // The render states may have colour writes partly off, which would hold back the clear as
        // well. The same goes for the depth and stencil masks below.
        d.setColorMask(0xF);
        gl.ClearColor(c[0], c[1], c[2], c[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3D9CLEAR_ZBUFFER) {
        d.setDepthMask(true);
        gl.ClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3D9CLEAR_STENCIL) {
        d.setStencilMask(0xFF);
        gl.ClearStencil(GLint(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits) gl.Clear(bits);
    return D3D9_OK;
}

// A viewport may touch the target's edge but not pass it: on a target 640 wide, x = 600 with width
// 40 is accepted and width 41 is refused, leaving the old viewport in place.
D3D9Result D3D9Device::setViewport(const D3D9Viewport &vp) {
    TargetGl *t = targetOf(impl_->renderTarget);
    if (t && (vp.x + vp.width > t->width || vp.y + vp.height > t->height)) return D3D9ERR_INVALIDCALL;
    impl_->viewport = vp;
    ++impl_->stateVersion;
    return D3D9_OK;
}

D3D9Result D3D9Device::getViewport(D3D9Viewport *out) const {
    if (!out) return D3D9ERR_INVALIDCALL;
    *out = impl_->viewport;
    return D3D9_OK;
}

// stateVersion moves only when the rectangle really differs, so setting the same one again does
// not count as a change of state. The setters below follow the same pattern wherever they compare
// first.
D3D9Result D3D9Device::setScissorRect(const D3D9Rect &rect) {
    if (std::memcmp(&impl_->scissor, &rect, sizeof rect) != 0) ++impl_->stateVersion;
    impl_->scissor = rect;
    return D3D9_OK;
}

D3D9Result D3D9Device::setTransform(D3D9TransformState state, const D3D9Matrix &m) {
    D3D9Matrix *to = nullptr;
    switch (state) {
        case D3D9TransformState::World: to = &impl_->world; break;
        case D3D9TransformState::View: to = &impl_->view; break;
        case D3D9TransformState::Projection: to = &impl_->projection; break;
    }
    // A state other than the three transforms above has no matrix here and is refused.
    if (!to) return D3D9ERR_INVALIDCALL;
    // Compared byte by byte, so 0.0 and -0.0 count as different; that costs one needless version
    // step and nothing more.
    if (std::memcmp(to->m, m.m, sizeof m.m) != 0) {
        *to = m;
        ++impl_->stateVersion;
    }
    return D3D9_OK;
}

D3D9Result D3D9Device::getTransform(D3D9TransformState state, D3D9Matrix *out) const {
    if (!out) return D3D9ERR_INVALIDCALL;
    switch (state) {
        case D3D9TransformState::World: *out = impl_->world; return D3D9_OK;
        case D3D9TransformState::View: *out = impl_->view; return D3D9_OK;
        case D3D9TransformState::Projection: *out = impl_->projection; return D3D9_OK;
    }
    return D3D9ERR_INVALIDCALL;
}

// Any index below 256 is stored as given, known or not, and the value is not checked here; the
// limit keeps the write inside the table.
D3D9Result D3D9Device::setRenderState(D3D9RenderState state, uint32_t value) {
    if (rs(state) >= 256) return D3D9ERR_INVALIDCALL;
    if (impl_->renderStates[rs(state)] != value) ++impl_->stateVersion;
    impl_->renderStates[rs(state)] = value;
    return D3D9_OK;
}

D3D9Result D3D9Device::setTextureStageState(uint32_t stage, D3D9TextureStageState state, uint32_t value) {
    if (stage >= D3D9_MAX_STAGES || tss(state) >= 32) return D3D9ERR_INVALIDCALL;
    if (impl_->stageStates[stage][tss(state)] != value) ++impl_->stateVersion;
    impl_->stageStates[stage][tss(state)] = value;
    return D3D9_OK;
}

D3D9Result D3D9Device::setSamplerState(uint32_t sampler, D3D9SamplerState state, uint32_t value) {
    if (sampler >= D3D9_MAX_STAGES || ss(state) >= 16) return D3D9ERR_INVALIDCALL;
    if (impl_->samplerStates[sampler][ss(state)] != value) {
        impl_->samplerStates[sampler][ss(state)] = value;
        // Marks the GL sampler object of this slot as out of date; the new value is not passed to
        // GL here.
        impl_->samplerDirty[sampler] = true;
        ++impl_->stateVersion;
    }
    return D3D9_OK;
}

// Null unbinds the stage. The device keeps the bare pointer and takes no ownership.
D3D9Result D3D9Device::setTexture(uint32_t stage, D3D9Texture *texture) {
    if (stage >= D3D9_MAX_STAGES) return D3D9ERR_INVALIDCALL;
    if (impl_->textures[stage] != texture) ++impl_->stateVersion;
    impl_->textures[stage] = texture;
    return D3D9_OK;
}

// Eight lights, the same number the adapter reports as maxActiveLights. Setting a light does not
// switch it on; lightEnable does that.
D3D9Result D3D9Device::setLight(uint32_t index, const D3D9Light &light) {
    if (index >= 8) return D3D9ERR_INVALIDCALL;
    impl_->lights[index] = light;
    ++impl_->stateVersion;
    return D3D9_OK;
}

D3D9Result D3D9Device::lightEnable(uint32_t index, bool enable) {
    if (index >= 8) return D3D9ERR_INVALIDCALL;
    if (impl_->lightOn[index] != enable) ++impl_->stateVersion;
    impl_->lightOn[index] = enable;
    return D3D9_OK;
}

D3D9Result D3D9Device::setMaterial(const D3D9Material &material) {
    impl_->material = material;
    ++impl_->stateVersion;
    return D3D9_OK;
}

D3D9Result D3D9Device::setFVF(uint32_t fvf) {
    impl_->fvf = fvf;
    return D3D9_OK;
}

// There is one stream, number 0. The range is not checked here, as the vertex count is unknown
// until drawPrimitive.
D3D9Result D3D9Device::setStreamSource(uint32_t stream, D3D9VertexBuffer *buffer, uint32_t offset, uint32_t stride) {
    if (stream != 0) return D3D9ERR_INVALIDCALL;
    impl_->stream = buffer;
    impl_->streamOffset = offset;
    impl_->streamStride = stride;
    return D3D9_OK;
}

// Draws from the bound vertex buffer after checking that the whole range lies inside it. A missing
// or still locked buffer is refused.
D3D9Result D3D9Device::drawPrimitive(D3D9PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    D3D9DeviceImpl &d = *impl_;
    if (!d.stream || d.stream->impl()->locked) return D3D9ERR_INVALIDCALL;
    // Counted in 64 bits, so large arguments cannot wrap round and pass the check. With offset 64,
    // start vertex 4, two triangles of a list (6 vertices) and stride 20, the end is 64 + 10 * 20
    // = 264 bytes.
    uint64_t end = d.streamOffset + (uint64_t(startVertex) + vertexCount(type, primitiveCount)) * d.streamStride;
    if (end > d.stream->getLength()) return D3D9ERR_INVALIDCALL;
    D3D9VertexBuffer::Impl &b = *d.stream->impl();
    // Dynamic buffers are drawn from their copy, so their draws can merge; static ones from GL.
    if (b.usage & D3D9USAGE_DYNAMIC)
        return d.drawVertices(type, primitiveCount,
                              b.shadow.data() + d.streamOffset + size_t(startVertex) * d.streamStride, d.streamStride,
                              &b);
    return d.drawBuffer(type, primitiveCount, b.buffer, d.streamOffset, d.streamStride, startVertex);
}

D3D9Result D3D9Device::drawPrimitiveUP(D3D9PrimitiveType type, uint32_t primitiveCount, const void *vertices,
                                       uint32_t stride) {
    D3D9DeviceImpl &d = *impl_;
    uint32_t count = vertexCount(type, primitiveCount);
    if (!vertices || stride == 0) return D3D9ERR_INVALIDCALL;
    // Bad arguments were refused above even for an empty draw; an empty draw or a lost device then
    // counts as success and leaves the stream bound.
    if (count == 0 || d.lost) return D3D9_OK;
    d.stream = nullptr;  // as after DrawPrimitiveUP: the stream source is unset
    return d.drawVertices(type, primitiveCount, static_cast<const uint8_t *>(vertices), stride);
}

D3D9Result D3D9Device::setPixelShader(D3D9PixelShader *shader) {
    if (impl_->pixelShader != shader) ++impl_->stateVersion;
    impl_->pixelShader = shader;
    return D3D9_OK;
}

// Each constant is four floats, so start and count are in registers, not floats.
D3D9Result D3D9Device::setPixelShaderConstantF(uint32_t start, const float *values, uint32_t count) {
    // Written as a subtraction because start + count could wrap: 2 + 0xFFFFFFFF gives 1 and would
    // pass. The test on start comes first and keeps the subtraction from going below zero.
    if (!values || start >= D3D9_MAX_PS_CONSTANTS || count > D3D9_MAX_PS_CONSTANTS - start) return D3D9ERR_INVALIDCALL;
    if (std::memcmp(impl_->psConstants[start], values, sizeof(float) * 4 * count) != 0) {
        std::memcpy(impl_->psConstants[start], values, sizeof(float) * 4 * count);
        ++impl_->stateVersion;
    }
    return D3D9_OK;
}

// Takes either a ready program blob or shader bytecode, which is translated first. The result is
// linked before it is handed out, so a shader that GL rejects fails here and not at its first
// draw. On failure *out is left as it was, and the message goes to errors if given.
D3D9Result D3D9Device::createPixelShader(const void *bytecode, size_t size, std::unique_ptr<D3D9PixelShader> *out,
                                         std::string *errors) {
    if (!bytecode || !out || size == 0) return D3D9ERR_INVALIDCALL;
    impl_->flush();
    auto impl = std::make_unique<D3D9PixelShader::Impl>();
    impl->device = impl_.get();
    const auto *bytes = static_cast<const uint8_t *>(bytecode);
    std::string message;
    bool ok = looksLikeProgramBlob(bytes, size) ? parseProgram(bytes, size, &impl->source)
                                                : translateBytecode(bytes, size, &impl->source, &message);
    // Linked once here to report its errors; the other vertex modes follow at their first draws.
    if (ok) ok = linkProgram(impl->source, 0, &impl->programs[0], &message);
    else if (message.empty()) message = "damaged shader bytecode";
    // Linking may have left another program current, so the cached one is no longer relied on,
    // whether or not the link worked.
    impl_->glCache.program = ~0u;
    if (!ok) {
        if (errors) *errors = message;
        return D3D9ERR_INVALIDCALL;
    }
    out->reset(new D3D9PixelShader(std::move(impl)));
    return D3D9_OK;
}

// Makes a texture with one level, whatever level count is asked for. Render targets get their GL
// objects at once; other textures only get a description here and make no GL calls. *out is
// emptied before the remaining checks, so it is null after a failure.
D3D9Result D3D9Device::createTexture(uint32_t width, uint32_t height, uint32_t, uint32_t usage, D3D9Format format,
                                     D3D9Pool pool, std::unique_ptr<D3D9Texture> *out) {
    D3D9DeviceImpl &d = *impl_;
    if (!out) return D3D9ERR_INVALIDCALL;
    out->reset();
    bool renderTarget = (usage & D3D9USAGE_RENDERTARGET) != 0;
    if (width == 0 || height == 0 || width > d.caps.maxTextureWidth || height > d.caps.maxTextureHeight ||
        !supportedTextureFormat(format))
        return D3D9ERR_INVALIDCALL;
    // A render target calls GL right here, and the context is current on the device's thread, so
    // other threads are refused. Compressed formats cannot be rendered to.
    if (renderTarget && (pool != D3D9Pool::Default || !isColor32(format) || !d.onDeviceThread()))
        return D3D9ERR_INVALIDCALL;
    if (!d.failRenderTargetsOnly || renderTarget) {
        int pending = d.failTextures.load();
        // Takes one from the count of forced failures without ever going below zero, even when
        // several threads create textures at once. A failed exchange reloads pending and tries
        // again. With a count of 1 and two threads, one takes it and fails, while the other then
        // reads 0 and goes on.
        while (pending > 0 && !d.failTextures.compare_exchange_weak(pending, pending - 1)) {}
        if (pending > 0) return d.failTextureCode;
    }
    auto impl = std::make_unique<D3D9Texture::Impl>();
    impl->device = &d;
    impl->desc = D3D9SurfaceDesc{format, D3D9ResourceType::Surface, usage, pool, width, height};
    if (renderTarget) {
        d.flush();
        d.useUploadUnit();
        // On failure impl is dropped on return, before the texture was handed out or counted.
        if (!impl->target.create(format, width, height)) return D3D9ERR_OUTOFVIDEOMEMORY;
        // Creating the target may have bound its own framebuffer, so the current one is bound
        // again.
        d.glCache.fbo = ~0u;
        d.bindTarget();
    } else {
        // The pixels start black and transparent; the copy is made at the first lock.
        impl->dirty = true;
    }
    // Kept because impl is moved away on the next line, while the level surface can only be made
    // afterwards: it needs the finished texture as its container.
    D3D9Texture::Impl *raw = impl.get();
    out->reset(new D3D9Texture(std::move(impl)));
    raw->level0 = std::make_unique<TextureLevelSurface>(out->get(), raw->desc);
    // Counted last, so a creation that failed earlier does not hold up a later reset.
    if (pool == D3D9Pool::Default) d.defaultPoolResources.fetch_add(1);
    return D3D9_OK;
}

// Keeps two copies: shadow in main memory, starting as zeros, and a GL buffer of the same length.
// drawPrimitive reads dynamic buffers from the first and static ones from the second.
D3D9Result D3D9Device::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3D9Pool pool,
                                          std::unique_ptr<D3D9VertexBuffer> *out) {
    if (!out || length == 0) return D3D9ERR_INVALIDCALL;
    auto impl = std::make_unique<D3D9VertexBuffer::Impl>();
    impl->device = impl_.get();
    impl->length = length;
    impl->usage = usage;
    impl->fvf = fvf;
    impl->pool = pool;
    try {
        impl->shadow.assign(length, 0);
    } catch (const std::bad_alloc &) {
        return D3D9ERR_OUTOFVIDEOMEMORY;
    }
    D3D9DeviceImpl &d = *impl_;
    gl.GenBuffers(1, &impl->buffer);
    d.bindArrayBuffer(impl->buffer);
    // Reserves the storage without filling it. The hint tells the driver whether the contents will
    // change often.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), nullptr,
                  (usage & D3D9USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    // GL reports lack of memory through its error flag, not through the call itself.
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteBuffers(1, &impl->buffer);
        return D3D9ERR_OUTOFVIDEOMEMORY;
    }
    if (pool == D3D9Pool::Default) impl_->defaultPoolResources.fetch_add(1);
    out->reset(new D3D9VertexBuffer(std::move(impl)));
    return D3D9_OK;
}

// A surface in main memory without a GL object; getRenderTargetData can read a target back into
// it.
D3D9Result D3D9Device::createOffscreenPlainSurface(uint32_t width, uint32_t height, D3D9Format format, D3D9Pool pool,
                                                   std::unique_ptr<D3D9Surface> *out) {
    if (!out || width == 0 || height == 0 || !supportedTextureFormat(format)) return D3D9ERR_INVALIDCALL;
    D3D9SurfaceDesc desc{format, D3D9ResourceType::Surface, 0, pool, width, height};
    try {
        *out = std::make_unique<PlainSurface>(impl_.get(), desc);
    } catch (const std::bad_alloc &) {
        return D3D9ERR_OUTOFMEMORY;
    }
    return D3D9_OK;
}

D3D9Result D3D9Device::createDepthStencilSurface(uint32_t width, uint32_t height, D3D9Format format, uint32_t, uint32_t,
                                                 bool, std::unique_ptr<D3D9Surface> *out) {
    if (!out || width == 0 || height == 0 || !isDepthFormat(format)) return D3D9ERR_INVALIDCALL;
    impl_->flush();
    GLuint rb = 0;
    gl.GenRenderbuffers(1, &rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
    // The storage is 24-bit depth with 8-bit stencil for every accepted depth format, while the
    // description keeps the format that was asked for.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    if (gl.GetError() != GL_NO_ERROR) {
        gl.DeleteRenderbuffers(1, &rb);
        return D3D9ERR_OUTOFVIDEOMEMORY;
    }
    D3D9SurfaceDesc desc{format, D3D9ResourceType::Surface, D3D9USAGE_DEPTHSTENCIL, D3D9Pool::Default, width, height};
    *out = std::make_unique<DepthStencilSurface>(impl_.get(), desc, rb, true);
    return D3D9_OK;
}

// There is one swap chain with one back buffer, so both numbers must be 0. The pointer is
// borrowed: the device owns the surface, and a reset replaces it.
D3D9Result D3D9Device::getBackBuffer(uint32_t swapChain, uint32_t index, D3D9Surface **out) {
    if (!out || swapChain != 0 || index != 0 || !impl_->backBuffer) return D3D9ERR_INVALIDCALL;
    *out = impl_->backBuffer.get();
    return D3D9_OK;
}

D3D9Result D3D9Device::getDepthStencilSurface(D3D9Surface **out) {
    if (!out || !impl_->depthSurface) return D3D9ERR_NOTAVAILABLE;
    *out = impl_->depthSurface;
    return D3D9_OK;
}

// Changes where draws go. A surface that cannot be rendered to, null included, is refused and the
// old target stays.
D3D9Result D3D9Device::setRenderTarget(uint32_t index, D3D9Surface *surface) {
    D3D9DeviceImpl &d = *impl_;
    TargetGl *t = targetOf(surface);
    if (index != 0 || !t) return D3D9ERR_INVALIDCALL;
    // Draws waiting in the batch were meant for the old target, so they go out before the switch.
    d.flush();
    ++d.stateVersion;
    d.renderTarget = surface;
    // As in Direct3D 9, a new target resets the viewport and the scissor to its full size, so
    // callers wanting a smaller area must set it after this call.
    d.viewport = D3D9Viewport{0, 0, t->width, t->height, 0.0f, 1.0f};
    d.scissor = D3D9Rect{0, 0, int32_t(t->width), int32_t(t->height)};
    d.bindTarget();
    return D3D9_OK;
}

// Null does not mean no depth buffer: it brings back the automatic one, if the device has one.
D3D9Result D3D9Device::setDepthStencilSurface(D3D9Surface *surface) {
    if (surface && !dynamic_cast<DepthStencilSurface *>(surface)) return D3D9ERR_INVALIDCALL;
    impl_->flush();
    ++impl_->stateVersion;
    impl_->depthSurface = surface ? surface : impl_->autoDepth.get();
    impl_->bindTarget();
    return D3D9_OK;
}

// Copies the whole target into out as 4-byte BGRA pixels, top row first, without gaps between
// rows; out needs room for width * height * 4 bytes. This waits for the GPU to finish the drawing
// it depends on.
void D3D9DeviceImpl::readPixels(const TargetGl &t, uint8_t *out) {
    flush();
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glCache.fbo = t.fbo;
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), GL_BGRA, GL_UNSIGNED_BYTE, out);
    if (t.window) {
        // GL gave the rows bottom-up.
        const size_t pitch = size_t(t.width) * 4;
        std::vector<uint8_t> row(pitch);
        // Swaps rows from both ends towards the middle. With 5 rows, 0 trades with 4 and 1 with 3,
        // while row 2 stays where it is, so odd heights need no special case.
        for (uint32_t y = 0; y < t.height / 2; ++y) {
            uint8_t *a = out + size_t(y) * pitch, *b = out + size_t(t.height - 1 - y) * pitch;
            std::memcpy(row.data(), a, pitch);
            std::memcpy(a, b, pitch);
            std::memcpy(b, row.data(), pitch);
        }
    }
    bindTarget();
}

// Writes a w by h block of 4-byte pixels at x, y, counted from the top left. pitch is the distance
// between source rows in bytes and may be larger than w * 4.
void D3D9DeviceImpl::writePixels(TargetGl &t, int x, int y, int w, int h, const void *bits, int pitch) {
    flush();
    useUploadUnit();
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL wants the row length in pixels: a pitch of 1024 bytes becomes 256. The setting stays in
    // force for later uploads, so each way out of this function puts it back to 0.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    if (!t.window) {
        gl.BindTexture(GL_TEXTURE_2D, t.color);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bits);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    // The window's framebuffer has no texture to write into: the pixels go through one, copied
    // over with their rows turned bottom-up.
    TargetGl scratch;
    if (!scratch.create(D3D9Format::A8R8G8B8, uint32_t(w), uint32_t(h))) {
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    gl.BindTexture(GL_TEXTURE_2D, scratch.color);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bits);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, scratch.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    setCap(kCapScissor, GL_SCISSOR_TEST, false);
    setColorMask(0xF);
    const int top = t.glRow(y, h);
    // The destination runs from top + h down to top, so the first source row ends up highest in
    // the window. The size is unchanged, so nearest filtering copies the pixels exactly.
    gl.BlitFramebuffer(0, 0, w, h, x, top + h, x + w, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    scratch.destroy();
    // GL may hand the deleted scratch texture's name out again, so remembered texture bindings
    // must not survive it.
    forgetTextures();
    glCache.fbo = ~0u;
    bindTarget();
}

// Reads a render target back into a plain surface or into a level of an ordinary texture. The
// sizes must match, as nothing is scaled here, and the destination must have 4-byte pixels.
D3D9Result D3D9Device::getRenderTargetData(D3D9Surface *renderTarget, D3D9Surface *destination) {
    D3D9DeviceImpl &d = *impl_;
    TargetGl *t = targetOf(renderTarget);
    if (!t || !destination) return D3D9ERR_INVALIDCALL;
    D3D9SurfaceDesc dst = destination->getDesc();
    if (dst.width != t->width || dst.height != t->height || !isColor32(dst.format)) return D3D9ERR_INVALIDCALL;
    if (auto *plain = dynamic_cast<PlainSurface *>(destination)) {
        d.readPixels(*t, plain->data.data());
        return D3D9_OK;
    }
    D3D9Texture *container = destination->getContainer();
    if (!container || container->impl()->isRenderTarget()) return D3D9ERR_INVALIDCALL;
    D3D9Texture::Impl *texture = container->impl();
    // Held through the allocation and the read, so another thread taking this mutex does not see
    // half-written pixels.
    std::lock_guard lock(texture->mutex);
    // A texture that was never locked may have no pixel storage yet; it is allocated now, and the
    // read below fills all of it.
    if (texture->data.size() != size_t(t->width) * t->height * 4 &&
        !texture->data.allocate(size_t(t->width) * t->height * 4))
        return D3D9ERR_OUTOFVIDEOMEMORY;
    d.readPixels(*t, texture->data.data());
    // The main-memory pixels are now newer than the GL copy, which has to be uploaded again before
    // use. The version goes up with release order, so a thread that reads the new number with
    // acquire order also sees the pixels.
    texture->dirty = true;
    texture->version.fetch_add(1, std::memory_order_release);
    return D3D9_OK;
}

// Copies between two different targets, scaling when the rectangles differ in size. A null
// rectangle means the whole surface.
D3D9Result D3D9Device::stretchRect(D3D9Surface *source, const D3D9Rect *sourceRect, D3D9Surface *dest,
                                   const D3D9Rect *destRect, D3D9TextureFilter filter) {
    D3D9DeviceImpl &d = *impl_;
    TargetGl *from = targetOf(source), *to = targetOf(dest);
    if (!from || !to || from == to) return D3D9ERR_INVALIDCALL;
    D3D9Rect s = sourceRect ? *sourceRect : D3D9Rect{0, 0, int32_t(from->width), int32_t(from->height)};
    D3D9Rect t = destRect ? *destRect : D3D9Rect{0, 0, int32_t(to->width), int32_t(to->height)};
    d.flush();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, from->fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to->fbo);
    d.setCap(D3D9DeviceImpl::kCapScissor, GL_SCISSOR_TEST, false);
    d.setColorMask(0xF);
    // Rows of each rectangle in GL's terms: the top edge, then the bottom edge.
    auto top = [](const TargetGl &g, const D3D9Rect &r) { return g.window ? int(g.height) - r.top : r.top; };
    // With a window 600 high, a rectangle from row 0 to 100 becomes 600 to 500, while offscreen it
    // stays 0 to 100. Between a window and an offscreen target the two ranges run in opposite
    // directions, and the blit turns the rows over; between two of the same kind the picture keeps
    // its direction.
    auto bottom = [](const TargetGl &g, const D3D9Rect &r) { return g.window ? int(g.height) - r.bottom : r.bottom; };
    gl.BlitFramebuffer(s.left, top(*from, s), s.right, bottom(*from, s), t.left, top(*to, t), t.right, bottom(*to, t),
                       GL_COLOR_BUFFER_BIT, filter == D3D9TextureFilter::Linear ? GL_LINEAR : GL_NEAREST);
    // Both framebuffer bindings were changed directly, so the cached one is dropped before the
    // render target is bound again.
    d.glCache.fbo = ~0u;
    d.bindTarget();
    return D3D9_OK;
}

D3D9Result D3D9Device::getDeviceCaps(D3D9Caps *out) const {
    if (!out) return D3D9ERR_INVALIDCALL;
    *out = impl_->caps;
    return D3D9_OK;
}

D3D9Result D3D9Device::getCreationParameters(D3D9CreationParameters *out) const {
    if (!out) return D3D9ERR_INVALIDCALL;
    out->behaviorFlags = impl_->behaviorFlags;
    return D3D9_OK;
}

uint32_t D3D9Device::getAvailableTextureMem() const {
    // OpenGL does not tell; report a comfortable fixed amount.
    return 512u * 1024u * 1024u;
}

const D3D9PresentParameters &D3D9Device::presentParameters() const { return impl_->params; }
std::string D3D9Device::rendererName() const { return impl_->renderer; }

// Plays a lost device for tests: present fails at once, testCooperativeLevel answers DEVICELOST
// lostReports times, and reset is refused until then. Negative counts are taken as 0.
void D3D9Device::testForceDeviceLost(int lostReports) {
    impl_->pending.active = false;  // a lost device shows nothing
    impl_->lost = true;
    impl_->lostReports = std::max(0, lostReports);
}

void D3D9Device::testFailResets(int count) { impl_->failResets = std::max(0, count); }

// Makes the next count calls of createTexture that pass its argument checks return code. With
// renderTargetsOnly set, ordinary textures succeed and do not use up the count.
void D3D9Device::testFailTextureCreation(int count, D3D9Result code, bool renderTargetsOnly) {
    impl_->failTextureCode = code;
    impl_->failRenderTargetsOnly = renderTargetsOnly;
    impl_->failTextures.store(std::max(0, count));
}

void D3D9Device::testUseOffscreenBackBuffer(bool on) { impl_->forceOffscreenBackBuffer = on; }

bool D3D9Device::drawsToWindow() const { return impl_->backBuffer && impl_->backBuffer->target.window; }

// Works in one direction: passing false changes nothing, so native support once switched off stays
// off for this device.
void D3D9Device::testUseSoftwareDxt(bool on) {
    if (on) impl_->nativeDxt = false;
}

// ---------------------------------------------------------------------------------------------------
// Adapter

D3D9Result D3D9Adapter::getAdapterDisplayMode(D3D9DisplayMode *out) {
    if (!out) return D3D9ERR_INVALIDCALL;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return D3D9ERR_NOTAVAILABLE;
    out->width = uint32_t(mode.w);
    out->height = uint32_t(mode.h);
    // SDL gives 0 when the refresh rate is unknown; 60 is reported then, so callers can divide by
    // it.
    out->refreshRate = uint32_t(mode.refresh_rate > 0 ? mode.refresh_rate : 60);
    out->format = D3D9Format::X8R8G8B8;
    return D3D9_OK;
}

// The usage decides first and the resource type only when no special usage is given. A compressed
// format is thus accepted for a plain texture but refused with render target usage, just as
// createTexture does.
D3D9Result D3D9Adapter::checkDeviceFormat(D3D9Format adapterFormat, uint32_t usage, D3D9ResourceType type,
                                          D3D9Format format) {
    if (adapterFormat != D3D9Format::X8R8G8B8 && adapterFormat != D3D9Format::A8R8G8B8) return D3D9ERR_NOTAVAILABLE;
    bool ok = false;
    if (usage & D3D9USAGE_DEPTHSTENCIL) ok = isDepthFormat(format);
    else if (usage & D3D9USAGE_RENDERTARGET) ok = isColor32(format);
    else if (type == D3D9ResourceType::Texture) ok = supportedTextureFormat(format);
    else if (type == D3D9ResourceType::Surface) ok = supportedTextureFormat(format) || isDepthFormat(format);
    return ok ? D3D9_OK : D3D9ERR_NOTAVAILABLE;
}

D3D9Result D3D9Adapter::checkDepthStencilMatch(D3D9Format, D3D9Format renderTargetFormat, D3D9Format depth) {
    return isColor32(renderTargetFormat) && isDepthFormat(depth) ? D3D9_OK : D3D9ERR_NOTAVAILABLE;
}

D3D9Result D3D9Adapter::getDeviceCaps(D3D9Caps *out) {
    if (!out) return D3D9ERR_INVALIDCALL;
    *out = D3D9Caps{};
    // Without a context the real limit is unknown; createDevice replaces this figure with the one
    // GL reports.
    out->maxTextureWidth = out->maxTextureHeight = 4096;  // the device reports the exact size
    out->vertexProcessingCaps = 1;
    out->maxSimultaneousTextures = D3D9_MAX_STAGES;
    out->maxActiveLights = 8;
    out->pixelShaderVersion = 0xFFFF0300;
    out->maxPixelShaderConstants = D3D9_MAX_PS_CONSTANTS;
    return D3D9_OK;
}

// Builds the context, the shared GL objects, the back buffer and the default states, in that
// order, as each needs the ones before it. *out is set only on full success and is null after a
// failure past the argument check.
D3D9Result D3D9Adapter::createDevice(SDL_Window *window, uint32_t behaviorFlags, D3D9PresentParameters *params,
                                     std::unique_ptr<D3D9Device> *out) {
    if (!window || !params || !out) return D3D9ERR_INVALIDCALL;
    out->reset();
    // SDL reads these attributes while creating the context, so they must be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return D3D9ERR_NOTAVAILABLE;
    // The GL functions are loaded only after the context is current, since on some platforms their
    // addresses depend on it. No device exists yet, so the context is deleted by hand.
    if (SDL_GL_MakeCurrent(window, context) != 0 || !gl.load()) {
        SDL_GL_DeleteContext(context);
        return D3D9ERR_NOTAVAILABLE;
    }
    auto impl = std::make_unique<D3D9DeviceImpl>();
    D3D9DeviceImpl &d = *impl;
    d.window = window;
    d.context = context;
    // The context is current on this thread, and onDeviceThread is asked before GL work such as
    // creating a render target.
    d.thread = std::this_thread::get_id();
    d.behaviorFlags = behaviorFlags;
    d.params = *params;
    if (const auto *name = reinterpret_cast<const char *>(gl.GetString(GL_RENDERER))) d.renderer = name;
    GLint extensions = 0;
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        // A core profile no longer offers the extensions as one long string, so they are asked for
        // one at a time.
        const auto *ext = reinterpret_cast<const char *>(gl.GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (ext && std::strcmp(ext, "GL_EXT_texture_compression_s3tc") == 0) d.nativeDxt = true;
    }
    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    D3D9Adapter::getDeviceCaps(&d.caps);
    d.caps.maxTextureWidth = d.caps.maxTextureHeight = uint32_t(std::max(maxSize, 64));

    gl.GenVertexArrays(1, &d.vao);
    // A core profile refuses to draw without a vertex array object.
    gl.BindVertexArray(d.vao);
    for (D3D9DeviceImpl::StreamBuffer &stream : d.streams) gl.GenBuffers(1, &stream.name);
    gl.GenSamplers(D3D9_MAX_STAGES, d.samplers);
    // A bound sampler object overrides the texture's own filter and wrap settings, so sampler
    // state belongs to the stage, as in Direct3D 9, and not to the texture.
    for (int s = 0; s < D3D9_MAX_STAGES; ++s) gl.BindSampler(GLuint(s), d.samplers[s]);
    gl.GenSamplers(1, &d.nearestSampler);
    gl.SamplerParameteri(d.nearestSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.SamplerParameteri(d.nearestSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    auto solid = [](uint32_t pixel) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        // The texture has one level. Without this limit GL would expect a full chain of smaller
        // ones and treat the texture as incomplete under mipmap filtering.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
        return name;
    };
    d.useUploadUnit();
    d.whiteTexture = solid(0xFFFFFFFF);
    // Opaque black: the top byte is alpha, so the pixel has colour 0 and alpha 255.
    d.blackTexture = solid(0xFF000000);

    if (!params->windowed) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_GL_SetSwapInterval(params->presentationInterval == D3D9PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    // Moving the pointer does not move the object, so d stays valid. From here on the device's
    // destructor frees the GL objects and the context.
    std::unique_ptr<D3D9Device> device(new D3D9Device(std::move(impl)));
    if (d3d9Failed(d.createBackBuffer())) return D3D9ERR_OUTOFVIDEOMEMORY;  // the device cleans up
    d.setDefaultStates();
    *params = d.params;
    *out = std::move(device);
    return D3D9_OK;
}

}  // namespace vy::d3d9
