// Release and re-creation around a forced device loss, and the video-memory flush of render-target
// creation.
#include "GraphicsTestSupport.h"
#include "framework/graphics/KBatchD3D9.h"
#include "framework/graphics/KPixelShaderD3D9.h"

namespace graphics_test {
namespace {

using namespace vy::d3d9;

const char kInvertSource[] =
    "sampler2D picture : register(s0);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = tex2D(picture, uv); return float4(1 - c.rgb, 1); }\n";

TEST_F(GraphicsTest, EverythingComesBackAfterADeviceLoss) {
    auto picture = solid(8, 8, 0xFF00FF00u, false);
    D3D9Texture *managed = picture->getTexture();
    KGraphicD3D9 target;
    ASSERT_TRUE(target.makeRenderTarget(32, 32, true, true, false));
    KBatchD3D9 batch;
    ASSERT_TRUE(batch.allocate(8));
    ASSERT_TRUE(writeFile("graphics_invert.shader", kInvertSource, sizeof kInvertSource - 1));
    KPixelShaderD3D9 shader;
    ASSERT_TRUE(shader.compileFromFile("graphics_invert.shader"));
    std::remove("graphics_invert.shader");

    window()->getDevice()->testForceDeviceLost(1);
    window()->flipBackBuffer(false);  // reports the loss
    EXPECT_TRUE(window()->isDeviceLost());
    picture->blitRect(0, 0, 8, 8, 0, 0);  // drawn while lost: nothing, no harm
    window()->flipBackBuffer(false);      // resets and restores
    ASSERT_FALSE(window()->isDeviceLost());

    EXPECT_EQ(picture->getTexture(), managed);  // managed textures are untouched
    EXPECT_NE(target.getTexture(), nullptr);
    EXPECT_TRUE(target.isContentLost());
    EXPECT_FALSE(target.isContentLost());
    EXPECT_TRUE(batch.isLost());
    EXPECT_FALSE(batch.isLost());
    EXPECT_TRUE(batch.hasVertexBuffer());
    ASSERT_NE(shader.getDeviceShader(), nullptr);

    // All of them draw again: the target is cleared on its next use.
    clear(0xFF000000u);
    target.beginRenderToTarget();
    picture->blitRect(0, 0, 8, 8, 2, 2);
    target.endRenderToTarget();
    target.blitAlphaRect(0, 0, 32, 32, 100, 10);
    batch.beginBatch(picture.get());
    batch.addBlit(0, 0, 8, 8, 10, 10);
    batch.endBatch();
    window()->setPixelShader(&shader);
    picture->blitRect(0, 0, 8, 8, 30, 10);
    window()->setPixelShader(nullptr);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 12, 12), 0x00FF00));
    EXPECT_TRUE(near(at(out, 33, 13), 0xFF00FF));
    EXPECT_TRUE(near(at(out, 103, 13), 0x00FF00));
    EXPECT_TRUE(near(at(out, 120, 30), 0x000000));
}

// Out of video memory for a render target: pictures loaded from files are freed, the creation
// retried, and the freed pictures reloaded from their files.
TEST_F(GraphicsTest, RenderTargetCreationFlushesFilePicturesWhenOutOfMemory) {
    std::vector<uint32_t> pixels(16 * 16, 0xFFFF8000u);
    const auto png = encode(pixels, 16, 16, false, KImage::kFilePng);
    ASSERT_TRUE(writeFile("graphics_flush.png", png.data(), png.size()));
    KGraphicD3D9 fromFile;
    ASSERT_TRUE(fromFile.loadPicture("graphics_flush.png", 0));
    auto fromPixelsOnly = solid(4, 4, 0xFF0000FFu);
    D3D9Texture *kept = fromPixelsOnly->getTexture();

    window()->getDevice()->testFailTextureCreation(1, D3D9ERR_OUTOFVIDEOMEMORY, true);
    KGraphicD3D9 target;
    EXPECT_TRUE(target.makeRenderTarget(64, 64, true, true, false));
    EXPECT_NE(fromFile.getTexture(), nullptr);
    EXPECT_EQ(fromPixelsOnly->getTexture(), kept);  // no path: never flushed
    fromFile.blitRect(0, 0, 16, 16, 0, 0);
    EXPECT_TRUE(near(at(readPixels(), 5, 5), 0xFF8000));

    // Still out of memory after every flush: a failure.
    window()->getDevice()->testFailTextureCreation(100, D3D9ERR_OUTOFVIDEOMEMORY, true);
    KGraphicD3D9 refused;
    EXPECT_FALSE(refused.makeRenderTarget(64, 64, true, true, false));
    window()->getDevice()->testFailTextureCreation(0);
    EXPECT_NE(fromFile.getTexture(), nullptr);
    std::remove("graphics_flush.png");
}

}  // namespace
}  // namespace graphics_test
