#pragma once
// What the window needs of the picture, batch and pixel-shader layers: the device-dependent objects
// they keep in their live lists (released before every device reset and made again after it), the
// drawing context they share with the window, and a few drawing operations of the present step.
// The graphics layer fills these entries in (KGraphicD3D9::installDeviceHooks) before a window is
// made; an entry left empty does nothing, so the window works, without pictures, without them.

#include <cstddef>
#include <cstdint>

class KWindowD3D9;
class KPixelShader;

namespace vy::d3d9 {
class D3D9PixelShader;
}

struct KDeviceHooks {
    // Pixel shaders: every live shader releases its device shader / makes it again from bytecode.
    void (*releaseShaders)() = nullptr;
    void (*recreateShaders)() = nullptr;
    // The device shader of a shader object, null when it has none.
    vy::d3d9::D3D9PixelShader *(*deviceShaderOf)(KPixelShader *shader) = nullptr;

    // Batches: release every vertex buffer (marking the batch lost) / make them again; bind the
    // batch layer's device state; restart every dynamic buffer (ring position 0, not collecting).
    void (*releaseBatches)() = nullptr;
    void (*recreateBatchBuffers)() = nullptr;
    void (*bindBatchDeviceState)() = nullptr;
    void (*restartBatches)() = nullptr;
    // Deletes the shared text batch of the text layer when it exists.
    void (*deleteSharedTextBatch)() = nullptr;

    // Pictures: release the back-buffer surfaces of the drawing context and every render target
    // (every picture's textures when `all`); reload every render target after a reset.
    void (*releasePictures)(bool all) = nullptr;
    void (*reloadRenderTargets)() = nullptr;
    // Binds window and device into the drawing context and resets its cached state.
    void (*bindDeviceState)(KWindowD3D9 *window) = nullptr;
    // Ends every render target still open (logging each).
    void (*closeOpenRenderTargets)() = nullptr;
    // Black rectangle at an opacity, in the current view's units.
    void (*fillRectBlack)(float x1, float y1, float x2, float y2, float opacity) = nullptr;
    // Makes a 256 x 256 render-target picture and deletes it again: true when that worked.
    bool (*renderTargetsWork)() = nullptr;

    // The software cursor picture: made from PNG bytes with linear filtering (null on failure),
    // drawn blended whole with its top-left corner at (x, y), deleted.
    void *(*createCursorPicture)(const uint8_t *png, size_t size) = nullptr;
    void (*drawCursorPicture)(void *picture, float x, float y) = nullptr;
    void (*deleteCursorPicture)(void *picture) = nullptr;

    static KDeviceHooks &get();
};
