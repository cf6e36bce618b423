// The drawing context shared by pictures and batches.

#include "framework/graphics/KD3D9DrawContext.h"

#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

// Keeps the cached drawing state in step with the device as it arrives, resets and goes away. bind
// publishes the window and device, clears the cache through resetState and fetches the back-buffer
// surfaces; unbind drops them again. Textures reach destroyTexture through retireTexture, either
// directly on the main thread or by way of a mutex-guarded list that bind and unbind drain. The
// first bind fixes which thread counts as the main one, so it has to run on the thread that will
// draw.
KD3D9DrawContext &KD3D9DrawContext::get() {
    static KD3D9DrawContext context;
    return context;
}

void KD3D9DrawContext::bind(KWindowD3D9 *window) {
    // The id is a plain field, so it is written before the release store of the flag; onMainThread
    // reads it only after an acquire load has seen the flag set. Later binds leave the id alone.
    if (!m_haveMainThread.load(std::memory_order_acquire)) {
        m_mainThread = std::this_thread::get_id();
        m_haveMainThread.store(true, std::memory_order_release);
    }
    m_window.store(window, std::memory_order_release);
    m_device.store(window ? window->getDevice() : nullptr, std::memory_order_release);
    D3D9Device *dev = device();
    if (!window || !dev) return;

    drainRetiredTextures();
    batchScale = window->getAspectScale();
    batchAspect = window->isAspectCorrected();
    batchOffsetX = float(window->getOffsetX());
    batchOffsetY = float(window->getOffsetY());
    for (KGraphicD3D9 *&entry : targetStack) entry = nullptr;
    // Set before resetState, which sends this matrix as the world transform.
    identity = D3D9Matrix::identity();
    resetState();

    backBuffer = nullptr;
    backBufferDepth = nullptr;
    D3D9Result result = dev->getBackBuffer(0, 0, &backBuffer);
    if (d3d9Failed(result)) {
        backBuffer = nullptr;
        KSystem::log("D3D9: GetBackBuffer returned 0x%X, ERROR", result);
    }
    if (window->isDepthBufferRequested()) {
        result = dev->getDepthStencilSurface(&backBufferDepth);
        if (d3d9Failed(result)) {
            backBufferDepth = nullptr;
            KSystem::log("D3D9: GetStencilDepthBuffer returned 0x%X, ERROR", result);
        }
    }
}

void KD3D9DrawContext::unbind() {
    drainRetiredTextures();
    boundTexture = nullptr;
    boundWidth = boundHeight = 1.0f;
    backBuffer = backBufferDepth = nullptr;
    for (KGraphicD3D9 *&entry : targetStack) entry = nullptr;
    m_window.store(nullptr, std::memory_order_release);
    m_device.store(nullptr, std::memory_order_release);
}

void KD3D9DrawContext::resetState() {
    cachedFilter = cachedSourceBlend = cachedDestinationBlend = cachedAddress = -1;
    worldChanged = false;
    boundTexture = nullptr;
    boundWidth = boundHeight = 1.0f;
    blendingOn = false;
    D3D9Device *dev = device();
    if (!dev) return;
    // Blending and stage 0 are sent at once because their cache has no unknown value: false and
    // null already claim a definite device state.
    dev->setRenderState(D3D9RenderState::AlphaBlendEnable, 0);
    dev->setTexture(0, nullptr);
    dev->setTransform(D3D9TransformState::World, identity);
}

void KD3D9DrawContext::unbindTexture() {
    boundTexture = nullptr;
    boundWidth = boundHeight = 1.0f;
    if (D3D9Device *dev = device()) dev->setTexture(0, nullptr);
}

void KD3D9DrawContext::resetWorldIfChanged() {
    if (!worldChanged) return;
    worldChanged = false;
    if (D3D9Device *dev = device()) dev->setTransform(D3D9TransformState::World, identity);
}

bool KD3D9DrawContext::canDraw() {
    KWindowD3D9 *win = window();
    D3D9Device *dev = device();
    if (!win || !dev) return false;
    // A device that is ready to be reset but has not been reset yet fails this test too, so
    // drawing stays off until the reset is done.
    if (d3d9Failed(dev->testCooperativeLevel()) || win->isDeviceLost()) {
        win->setDeviceLost();
        return false;
    }
    return true;
}

bool KD3D9DrawContext::onMainThread() const {
    if (!m_haveMainThread.load(std::memory_order_acquire)) return true;
    return m_mainThread == std::this_thread::get_id();
}

void KD3D9DrawContext::retireTexture(std::unique_ptr<D3D9Texture> texture) {
    if (!texture) return;
    if (onMainThread()) {
        destroyTexture(std::move(texture));
        return;
    }
    std::lock_guard lock(m_retiredMutex);
    m_retired.push_back(std::move(texture));
    m_anyRetired.store(true, std::memory_order_release);
}

void KD3D9DrawContext::drainRetiredTextures() {
    // Checked without the mutex to keep the usual empty case cheap. A texture retired just after
    // the check waits for the next drain.
    if (!m_anyRetired.load(std::memory_order_acquire)) return;
    std::vector<std::unique_ptr<D3D9Texture>> retired;
    {
        std::lock_guard lock(m_retiredMutex);
        // The list is swapped out so that textures are destroyed without holding the mutex. The
        // flag is cleared under the same lock as the push, so a texture added after the swap sets
        // it again and is not forgotten.
        retired.swap(m_retired);
        m_anyRetired.store(false, std::memory_order_release);
    }
    for (auto &texture : retired) destroyTexture(std::move(texture));
}

void KD3D9DrawContext::destroyTexture(std::unique_ptr<D3D9Texture> texture) {
    // The device forgets a destroyed texture on every stage; the cache must as well, or a new
    // texture at the same address would be taken for bound.
    if (texture.get() == boundTexture) {
        boundTexture = nullptr;
        boundWidth = boundHeight = 1.0f;
    }
    texture.reset();
}
