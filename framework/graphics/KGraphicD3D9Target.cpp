// Pictures on the Direct3D 9 device: render targets (creation with the video-memory flush, the
// render-target stack, content loss) and reading the back buffer.

#include <cstring>

#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

namespace {

// Makes pictures that can be drawn into, redirects the device to them and back, and copies the
// back buffer into a picture or a caller's array. makeRenderTarget waits for a usable device and
// stores the options that createRenderTarget then reads; when video memory runs out,
// flushForRenderTarget frees other pictures and retries. Beginning a target pushes it on the draw
// context's stack, whose slot 0 is the current one, and ending it restores the window's state and
// reopens the target beneath. Each begin therefore needs its end, and closeOpenRenderTargets deals
// with leftovers.
KD3D9DrawContext &drawContext() { return KD3D9DrawContext::get(); }

// Rounds up to a power of two, at least 64: 20 gives 64, 300 gives 512. The 1 << 30 limit stops
// the shift before it overflows int.
int targetSide(int n) {
    int side = 64;
    while (side < n && side < (1 << 30)) side <<= 1;
    return side;
}

// Ends the device's scene and begins a new one around a change of render target, when the window
// is inside a scene.
struct SceneBreak {
    explicit SceneBreak(KWindowD3D9 *window) : window(window) {
        if (window->isInScene()) window->getDevice()->endScene();
    }
    ~SceneBreak() {
        if (window->isInScene()) window->getDevice()->beginScene();
    }
    KWindowD3D9 *window;
};

}  // namespace

bool KGraphicD3D9::makeRenderTarget(int targetWidth, int targetHeight, bool quality, bool alpha, bool depth) {
    KWindowD3D9 *window = drawContext().window();
    if (!window || !window->getDevice() || targetWidth <= 0 || targetHeight <= 0) return false;
    while (window->isDeviceLost() || d3d9Failed(window->getDevice()->testCooperativeLevel())) {
        KSystem::log("D3D9: device lost, waiting for reset");
        window->flipBackBuffer(true);
        // Checked after every flip, since a device that stays lost would otherwise keep the loop
        // running after a quit request.
        if (window->isQuitRequested() || !window->getDevice()) return false;
    }
    highQuality = quality;
    hasAlpha = alpha;
    withDepth = depth;
    return createRenderTarget(targetWidth, targetHeight);
}

// Frees managed pictures that can be reloaded from their files, oldest first, retrying the
// creation after each, until it gives something other than out of video memory. Then reloads the
// pictures it walked past.
D3D9Result KGraphicD3D9::flushForRenderTarget(int textureWidth, int textureHeight, int *freed) {
    D3D9Result result = D3D9ERR_OUTOFVIDEOMEMORY;
    KObjectList<KGraphicD3D9> &list = liveList();
    // Held over both walks so the list cannot change on another thread in between; visited would
    // then count different pictures. The mutex is recursive, so forEach can lock it again.
    std::lock_guard lock(list.mutex());
    int visited = 0;
    *freed = 0;
    list.forEach([&](KGraphicD3D9 *picture) {
        if (result != D3D9ERR_OUTOFVIDEOMEMORY) return;
        ++visited;
        if (picture == this || picture->renderTarget || !picture->path[0]) return;
        picture->freePicture();
        ++*freed;
        result = createTexture(textureWidth, textureHeight, true);
    });
    // Reloading waits until the target has been created or has failed, as it would take back the
    // memory just freed. If the third picture made room, visited is 3 and indexes 0 to 2 are
    // looked at; skipped pictures use up an index in both walks, which keeps the counts aligned.
    int index = 0;
    list.forEach([&](KGraphicD3D9 *picture) {
        if (index++ >= visited) return;
        if (picture == this || picture->renderTarget || !picture->path[0]) return;
        picture->reloadAfterReset();
    });
    return result;
}

bool KGraphicD3D9::createRenderTarget(int targetWidth, int targetHeight) {
    KWindowD3D9 *window = drawContext().window();
    D3D9Device *device = drawContext().device();
    freePicture();
    if (!window || !device) return false;

    int textureWidth, textureHeight;
    // 640x480 becomes 1024x512 here; without non-square support the larger side decides and the
    // texture is 1024x1024.
    if (window->supportsNonSquareTextures()) {
        textureWidth = targetSide(targetWidth);
        textureHeight = targetSide(targetHeight);
    } else {
        textureWidth = textureHeight = targetSide(targetWidth > targetHeight ? targetWidth : targetHeight);
    }
    textureCount = 1;
    D3D9Result result = createTexture(textureWidth, textureHeight, true);
    if (result == D3D9ERR_NOTAVAILABLE) return false;  // no format (logged)
    const int pixelFormat = hasAlpha ? int(D3D9Format::A8R8G8B8) : int(D3D9Format::X8R8G8B8);
    if (result == D3D9ERR_OUTOFVIDEOMEMORY) {
        KSystem::log("D3D9: out of VRAM for render target, size %dx%d, pixel format %d, flushing", textureWidth,
                     textureHeight, pixelFormat);
        int freed = 0;
        result = flushForRenderTarget(textureWidth, textureHeight, &freed);
        if (d3d9Failed(result)) {
            KSystem::log("D3D9: CreateSurface (render target) returned 0x%X after flushing managed textures, size "
                         "%dx%d, pixel format %d, ERROR",
                         result, textureWidth, textureHeight, pixelFormat);
            return false;
        }
        KSystem::log("D3D9: render target created after flushing %d texture%s", freed, freed > 1 ? "s" : "");
    } else if (d3d9Failed(result)) {
        KSystem::log("D3D9: CreateSurface returned 0x%08X for a render target, size %dx%d, pixel format %d, ERROR",
                     result, textureWidth, textureHeight, pixelFormat);
        return false;
    }

    // Level 0 is the full-size level of the picture's own texture, so what is drawn to this
    // surface can later be drawn as the picture.
    D3D9Surface *surface = nullptr;
    if (d3d9Failed(textures[0].texture->getSurfaceLevel(0, &surface)) || !surface) {
        freePicture();
        return false;
    }
    targetSurface = surface;

    if (withDepth && window->isDepthBufferRequested()) {
        static const D3D9Format kDepthFormats[] = {D3D9Format::D16, D3D9Format::D15S1, D3D9Format::D24X8,
                                                   D3D9Format::D32, D3D9Format::D24S8, D3D9Format::D24X4S4};
        D3D9Result depthResult = D3D9ERR_NOTAVAILABLE;
        for (D3D9Format format : kDepthFormats) {
            // Direct3D 9 wants a depth surface at least as large as the render target, hence the
            // rounded texture size and not the requested one.
            depthResult = device->createDepthStencilSurface(uint32_t(textureWidth), uint32_t(textureHeight), format, 0,
                                                            0, true, &targetDepth);
            if (d3d9Succeeded(depthResult)) break;
        }
        if (d3d9Failed(depthResult)) {
            KSystem::log("D3D9: CreateDepthStencilSurface returned 0x%X while creating render target depth buffer, "
                         "ERROR",
                         depthResult);
            freePicture();
            return false;
        }
    }

    // The picture keeps the requested size while the texture may be larger: 640x480 inside
    // 1024x512.
    width = float(targetWidth);
    height = float(targetHeight);
    setTextureSize(textureWidth, textureHeight, textureWidth, textureHeight);
    renderTarget = true;
    // Makes the first beginRenderToTarget ask for a clear, as a new texture's content is
    // undefined.
    clearRequested = true;
    return true;
}

bool KGraphicD3D9::isContentLost() {
    if (!renderTarget) return false;
    const bool lost = contentLost;
    // Reading the flag resets it, so one loss is reported once.
    contentLost = false;
    return lost;
}

// ---- the render-target stack ---------------------------------------------------------------------

void KGraphicD3D9::beginRenderToTarget() {
    if (!renderTarget) return;
    KD3D9DrawContext &ctx = drawContext();
    KWindowD3D9 *window = ctx.window();
    if (!window || !window->getDevice()) return;
    D3D9Device *device = window->getDevice();

    // Shifts everything down to free slot 0. When the stack is full the oldest entry drops out.
    for (int i = KD3D9DrawContext::kTargetStackSize - 1; i > 0; --i) ctx.targetStack[i] = ctx.targetStack[i - 1];
    ctx.targetStack[0] = this;

    if (targetSurface) {
        SceneBreak sceneBreak(window);
        device->setRenderTarget(0, targetSurface);
        device->setDepthStencilSurface(targetDepth.get());
        // Direct3D 9 resets the viewport to the whole surface when the target changes, so this
        // must follow setRenderTarget. It limits drawing to the picture's part of the larger
        // texture.
        D3D9Viewport viewport;
        viewport.width = uint32_t(int(width));
        viewport.height = uint32_t(int(height));
        device->setViewport(viewport);
    }

    ctx.batchOffsetX = ctx.batchOffsetY = 0.0f;
    ctx.batchAspect = false;
    ctx.batchScale = 1.0f;

    window->setViewSize(int(width), int(height));
    window->setViewTextureSize(int(textures[0].width), int(textures[0].height));
    window->setRenderingToTarget(true);
    // The target is cleared to zero, transparent black, and the window gets its own clear colour
    // back afterwards. Later begins keep the content unless clearRequested is set again.
    const uint32_t savedClear = window->getClearColor();
    window->setClearColorValue(0);
    window->setWorldView(0, 0, 0, 1, clearRequested && targetSurface);
    window->setClearColorValue(savedClear);
    clearRequested = false;

    ctx.resetState();
}

void KGraphicD3D9::endRenderToTarget() {
    if (!renderTarget) return;
    KD3D9DrawContext &ctx = drawContext();
    KWindowD3D9 *window = ctx.window();
    if (!window || !window->getDevice()) return;
    D3D9Device *device = window->getDevice();

    {
        SceneBreak sceneBreak(window);
        D3D9Surface *backBuffer = ctx.backBuffer;
        if (!backBuffer) device->getBackBuffer(0, 0, &backBuffer);
        if (backBuffer) device->setRenderTarget(0, backBuffer);
        device->setDepthStencilSurface(ctx.backBufferDepth);
        D3D9Viewport viewport;
        viewport.x = uint32_t(window->getOffsetX());
        viewport.y = uint32_t(window->getOffsetY());
        viewport.width = uint32_t(window->getWindowWidth());
        viewport.height = uint32_t(window->getWindowHeight());
        device->setViewport(viewport);
    }
    ctx.resetState();

    ctx.batchScale = window->getAspectScale();
    ctx.batchAspect = window->isAspectCorrected();
    ctx.batchOffsetX = float(window->getOffsetX());
    ctx.batchOffsetY = float(window->getOffsetY());
    window->setViewSize(window->getGameWidth(), window->getGameHeight());
    window->setViewTextureSize(window->getGameWidth(), window->getGameHeight());
    window->setRenderingToTarget(false);
    // No clear this time, so what was already drawn on the back buffer stays.
    window->setWorldView(0, 0, 0, 1, false);

    // Any end pops the top; a target still open underneath becomes current again.
    auto pop = [&ctx]() {
        for (int i = 0; i < KD3D9DrawContext::kTargetStackSize - 1; ++i) ctx.targetStack[i] = ctx.targetStack[i + 1];
        ctx.targetStack[KD3D9DrawContext::kTargetStackSize - 1] = nullptr;
    };
    pop();
    if (KGraphicD3D9 *underneath = ctx.targetStack[0]) {
        // beginRenderToTarget pushes the picture again, so it is removed first. With B open over
        // A, the stack goes from B, A to A, to empty, and back to A.
        pop();
        underneath->beginRenderToTarget();
    }
}

void KGraphicD3D9::closeOpenRenderTargets() {
    KD3D9DrawContext &ctx = drawContext();
    if (!ctx.device()) return;
    ctx.drainRetiredTextures();
    while (KGraphicD3D9 *current = ctx.targetStack[0]) {
        KSystem::log("D3D9: missing endRenderToTarget");
        current->endRenderToTarget();
        // endRenderToTarget returns without popping when renderTarget is false; the same entry
        // would stay on top and the loop would not finish.
        if (ctx.targetStack[0] == current) break;  // not a render target any more: cannot end it
    }
    ctx.resetState();
    for (KGraphicD3D9 *&entry : ctx.targetStack) entry = nullptr;
}

// ---- back-buffer reads ---------------------------------------------------------------------------

bool KGraphicD3D9::grabBackBuffer(void *) {
    KWindowD3D9 *window = drawContext().window();
    if (!window) return false;
    const int gameWidth = window->getGameWidth(), gameHeight = window->getGameHeight();
    KImage grabbed;
    // The upload below takes gameWidth by gameHeight pixels from this buffer, so an image of
    // another size is refused.
    if (!window->getBackBufferAsImage(gameWidth, gameHeight, &grabbed) || !grabbed.pixels ||
        grabbed.width != gameWidth || grabbed.height != gameHeight) {
        grabbed.freePixels();
        return false;
    }
    // The previous pixels go only after the grab has succeeded; a failed grab leaves them in
    // place.
    delete[] keptPixels;
    highQuality = true;
    hasAlpha = false;
    keptPixels = grabbed.pixels;
    grabbed.pixels = nullptr;
    width = float(gameWidth);
    height = float(gameHeight);
    return upload(keptPixels, gameWidth, gameHeight);
}

bool KGraphicD3D9::readBackBufferPixels(int x, int y, int readWidth, int readHeight, uint32_t *out) {
    D3D9Device *device = drawContext().device();
    if (!device || !out || readWidth <= 0 || readHeight <= 0) return false;
    std::unique_ptr<D3D9Surface> scratch;
    if (d3d9Failed(device->createOffscreenPlainSurface(uint32_t(readWidth), uint32_t(readHeight), D3D9Format::A8R8G8B8,
                                                       D3D9Pool::Default, &scratch)))
        return false;
    scratch.reset();

    D3D9Surface *backBuffer = nullptr;
    if (d3d9Failed(device->getBackBuffer(0, 0, &backBuffer)) || !backBuffer) return false;
    const D3D9SurfaceDesc desc = backBuffer->getDesc();
    D3D9LockedRect locked;
    if (d3d9Failed(
            backBuffer->lockRect(&locked, nullptr, D3D9LOCK_READONLY | D3D9LOCK_NOSYSLOCK | D3D9LOCK_NO_DIRTY_UPDATE)))
        return false;
    const bool argb = desc.format == D3D9Format::A8R8G8B8;
    const bool xrgb = desc.format == D3D9Format::X8R8G8B8;
    if (argb || xrgb) {
        // The top byte of X8R8G8B8 has no defined value, so it is filled to make the pixels
        // opaque; A8R8G8B8 keeps its own alpha.
        const uint32_t forcedAlpha = xrgb ? 0xFF000000u : 0u;
        // Pixels outside the back buffer (either side) are left as they were.
        for (int r = 0; r < readHeight; ++r) {
            // Summed in 64 bits so a large y cannot overflow. With y = -2, rows 0 and 1 of out are
            // skipped and row 2 receives the back buffer's first row.
            const int64_t sy = int64_t(y) + r;
            if (sy >= int64_t(desc.height)) break;
            if (sy < 0) continue;
            // The pitch is the distance between rows in bytes and may exceed width times 4, so the
            // step is made on a byte pointer.
            const auto *row =
                reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(locked.bits) + sy * locked.pitch);
            for (int c = 0; c < readWidth; ++c) {
                const int64_t sx = int64_t(x) + c;
                if (sx >= int64_t(desc.width)) break;
                if (sx < 0) continue;
                out[size_t(r) * size_t(readWidth) + size_t(c)] = row[sx] | forcedAlpha;
            }
        }
    }
    // Reached for other formats too, so the lock is released even when nothing was copied and
    // false is returned.
    backBuffer->unlockRect();
    return argb || xrgb;
}
