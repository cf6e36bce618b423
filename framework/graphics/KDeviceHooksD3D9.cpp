// The window's device hooks for pictures, batches and pixel shaders.

#include "framework/graphics/KBatchD3D9.h"
#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "framework/graphics/KPixelShaderD3D9.h"
#include "framework/window/KDeviceHooks.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

// Fills the table of function pointers through which the window reaches pictures, batches and
// pixel shaders around device creation, reset and release. Static methods are stored directly;
// lambdas adapt the calls that need the draw context, fixed arguments or a cast. The cursor
// picture crosses the table as an opaque pointer that is created, drawn and deleted by three
// matching hooks.
void KGraphicD3D9::installDeviceHooks() {
    KDeviceHooks &hooks = KDeviceHooks::get();

    hooks.releasePictures = &KGraphicD3D9::releaseDeviceResources;
    hooks.reloadRenderTargets = &KGraphicD3D9::reloadRenderTargets;
    hooks.bindDeviceState = [](KWindowD3D9 *window) { KD3D9DrawContext::get().bind(window); };
    hooks.closeOpenRenderTargets = &KGraphicD3D9::closeOpenRenderTargets;
    hooks.fillRectBlack = [](float x1, float y1, float x2, float y2, float opacity) {
        KGraphicD3D9::fillRectBlack(x1, y1, x2, y2, 0, 0, 0, opacity);
    };
    hooks.renderTargetsWork = []() {
        // The probe lives on the stack, so its target is released when the lambda returns, after
        // the result has been computed. It asks for a high-quality target with alpha and no depth
        // buffer.
        KGraphicD3D9 probe;
        return probe.makeRenderTarget(256, 256, true, true, false);
    };
    hooks.createCursorPicture = [](const uint8_t *png, size_t size) -> void * {
        auto *picture = new KGraphicD3D9();
        picture->setTextureQuality(true);
        // The name is never opened as a file; its extension selects the decoder.
        if (!picture->loadPictureFromMemory("cursor.png", png, size, 0)) {
            delete picture;
            return nullptr;
        }
        return picture;
    };
    hooks.drawCursorPicture = [](void *opaque, float x, float y) {
        auto *picture = static_cast<KGraphicD3D9 *>(opaque);
        picture->blitAlphaRectF(0, 0, picture->getWidth(), picture->getHeight(), x, y);
    };
    // The cast back to the real type is needed for the destructor to run, which frees the texture
    // and takes the picture off the live list.
    hooks.deleteCursorPicture = [](void *opaque) { delete static_cast<KGraphicD3D9 *>(opaque); };

    hooks.releaseBatches = &KBatchD3D9::releaseAll;
    hooks.recreateBatchBuffers = &KBatchD3D9::recreateAll;
    hooks.bindBatchDeviceState = []() { KBatchD3D9::setDeviceState(KD3D9DrawContext::get().window()); };
    hooks.restartBatches = &KBatchD3D9::restartAll;

    hooks.releaseShaders = &KPixelShaderD3D9::releaseAll;
    hooks.recreateShaders = &KPixelShaderD3D9::recreateAll;
    hooks.deviceShaderOf = [](KPixelShader *shader) -> D3D9PixelShader * {
        // The static cast relies on the shader having been created as a KPixelShaderD3D9; there is
        // no check at run time.
        return shader ? static_cast<KPixelShaderD3D9 *>(shader)->getDeviceShader() : nullptr;
    };
}
