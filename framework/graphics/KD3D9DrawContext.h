#pragma once
// The one drawing state shared by pictures and batches on the Direct3D 9 device: the window and
// device, a cache of what was last sent to the device (texture of stage 0, filter, addressing,
// blending), the world-transform flag, the back-buffer surfaces, the render-target stack and the
// output mapping that pre-transformed batches apply.
//
// Main thread only, except the window and device pointers, which pictures loading on the content
// loader thread read (they are atomics), and retireTexture, which any thread may call.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d9/D3D9.h"

class KWindowD3D9;
class KGraphicD3D9;

struct KD3D9DrawContext {
    static constexpr int kTargetStackSize = 4;

    static KD3D9DrawContext &get();

    KWindowD3D9 *window() const { return m_window.load(std::memory_order_acquire); }
    vy::d3d9::D3D9Device *device() const { return m_device.load(std::memory_order_acquire); }

    // Cached device state (-1: unknown, sent at the next use).
    vy::d3d9::D3D9Texture *boundTexture = nullptr;
    float boundWidth = 1.0f, boundHeight = 1.0f;  // the bound device texture's size, the divisors of u and v
    int cachedFilter = -1;
    int cachedSourceBlend = -1;
    int cachedDestinationBlend = -1;
    int cachedAddress = -1;
    bool blendingOn = false;
    bool worldChanged = false;
    vy::d3d9::D3D9Matrix identity = vy::d3d9::D3D9Matrix::identity();

    // Device-owned back-buffer surfaces (valid until the next reset; the release step forgets them).
    vy::d3d9::D3D9Surface *backBuffer = nullptr;
    vy::d3d9::D3D9Surface *backBufferDepth = nullptr;

    // Entry 0 is the current render target; null entries mean the back buffer.
    KGraphicD3D9 *targetStack[kTargetStackSize] = {};

    // Output mapping of pre-transformed batch vertices.
    float batchOffsetX = 0.0f, batchOffsetY = 0.0f;
    bool batchAspect = false;
    float batchScale = 1.0f;

    // Binds window and device and resets everything (after device creation and every reset).
    void bind(KWindowD3D9 *window);
    // Forgets window and device (the device is going away).
    void unbind();
    // No texture, bound size 1 x 1, cached states invalid, blending off (sent), stage 0 none,
    // world transform identity.
    void resetState();
    // Stage 0 set to none, bound size 1 x 1.
    void unbindTexture();
    // Sends the identity world transform when the world-changed flag is set.
    void resetWorldIfChanged();
    // True when the device can draw now; otherwise marks the window's device lost.
    bool canDraw();
    // True on the thread that owns the device (or when there is no device yet).
    bool onMainThread() const;

    // Texture the picture layer no longer needs. Destroyed at once on the main thread (unbinding it
    // first when it is bound); from another thread it waits for the main thread's next drawing.
    void retireTexture(std::unique_ptr<vy::d3d9::D3D9Texture> texture);
    // Destroys the textures retired from other threads (main thread).
    void drainRetiredTextures();

private:
    void destroyTexture(std::unique_ptr<vy::d3d9::D3D9Texture> texture);

    std::atomic<KWindowD3D9 *> m_window{nullptr};
    std::atomic<vy::d3d9::D3D9Device *> m_device{nullptr};
    std::atomic<bool> m_haveMainThread{false};
    std::thread::id m_mainThread;
    std::mutex m_retiredMutex;
    std::vector<std::unique_ptr<vy::d3d9::D3D9Texture>> m_retired;
    std::atomic<bool> m_anyRetired{false};
};
