// Pixel shaders from high-level source and from bytecode: two constants change the output as the
// shader says; bad input fails with a message.
#include <cstring>

#include "GraphicsTestSupport.h"
#include "framework/graphics/KPixelShaderD3D9.h"

namespace graphics_test {
namespace {

// out = texture x c0 + c1
const char kTintSource[] =
    "float4 scale : register(c0);\n"
    "float4 offset : register(c1);\n"
    "sampler2D picture : register(s0);\n"
    "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * scale + offset; }\n";

// The same shader as ps_2_0 tokens.
const uint32_t kTintTokens[] = {
    0xFFFF0200,                                                  // ps_2_0
    0x0200001F, 0x80000000, 0xB0030000,                          // dcl t0.xy
    0x0200001F, 0x90000000, 0xA00F0800,                          // dcl_2d s0
    0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,              // texld r0, t0, s0
    0x04000004, 0x800F0000, 0x80E40000, 0xA0E40000, 0xA0E40001,  // mad r0, r0, c0, c1
    0x02000001, 0x800F0800, 0x80E40000,                          // mov oC0, r0
    0x0000FFFF,                                                  // end
};

TEST_F(GraphicsTest, ShaderWithTwoConstantsFromSourceAndFromBytecode) {
    // sizeof counts the string's closing null, so one is taken off and the file holds just the
    // shader text. The token array is written whole.
    ASSERT_TRUE(writeFile("graphics_tint.shader", kTintSource, sizeof kTintSource - 1));
    ASSERT_TRUE(writeFile("graphics_tint.pso", kTintTokens, sizeof kTintTokens));
    KPixelShaderD3D9 compiled, loaded;
    ASSERT_TRUE(compiled.compileFromFile("graphics_tint.shader"));
    ASSERT_TRUE(loaded.loadCompiled("graphics_tint.pso"));
    ASSERT_NE(compiled.getDeviceShader(), nullptr);
    ASSERT_NE(loaded.getDeviceShader(), nullptr);

    // White samples as 1.0 in each channel, so the shader's output is simply scale + offset: red
    // 0.5 + 0 gives 0x80, green 0 + 0.25 gives 0x40, blue 1 - 0.5 gives 0x80. A shader that
    // ignored either constant would miss this colour.
    auto white = solid(16, 16, 0xFFFFFFFFu, false);
    const float scale[4] = {0.5f, 0.0f, 1.0f, 1.0f};
    const float offset[4] = {0.0f, 0.25f, -0.5f, 0.0f};
    int x = 10;
    // The two passes draw at x = 10 and x = 40, so both results stay apart and can be read from
    // one picture at x = 15 and x = 45.
    for (KPixelShaderD3D9 *shader : {&compiled, &loaded}) {
        window()->setPixelShader(shader);
        window()->setPixelShaderConstant(0, scale);
        window()->setPixelShaderConstant(1, offset);
        white->blitRect(0, 0, 16, 16, int16_t(x), 10);
        x += 30;
    }
    // The third square, at x = 70, is drawn with no shader and must stay white, which shows that
    // unbinding takes the tint away again.
    window()->setPixelShader(nullptr);
    white->blitRect(0, 0, 16, 16, 70, 10);
    const auto out = readPixels();
    EXPECT_TRUE(near(at(out, 15, 15), 0x804080, 4));
    EXPECT_TRUE(near(at(out, 45, 15), 0x804080, 4));
    EXPECT_TRUE(near(at(out, 75, 15), 0xFFFFFF));
    std::remove("graphics_tint.shader");
    std::remove("graphics_tint.pso");
}

TEST_F(GraphicsTest, ShaderFailuresAreReported) {
    const char broken[] = "float4 main() : COLOR { return undefinedThing; }\n";
    ASSERT_TRUE(writeFile("graphics_broken.shader", broken, sizeof broken - 1));
    ASSERT_TRUE(writeFile("graphics_empty.pso", "", 0));
    const uint32_t garbage[] = {0x12345678, 0x9ABCDEF0};
    ASSERT_TRUE(writeFile("graphics_garbage.pso", garbage, sizeof garbage));

    KPixelShaderD3D9 shader;
    EXPECT_FALSE(shader.compileFromFile("graphics_broken.shader"));
    EXPECT_FALSE(shader.compileFromFile("graphics_missing.shader"));
    EXPECT_FALSE(shader.loadCompiled("graphics_empty.pso"));
    // Asked before the garbage file is tried, because that one does have bytes to read while the
    // empty file has none.
    EXPECT_FALSE(shader.hasBytecode());
    EXPECT_FALSE(shader.loadCompiled("graphics_garbage.pso"));
    // The same object went through the attempts above, so this also covers anything an earlier one
    // left behind. The binding check below relies on it.
    EXPECT_EQ(shader.getDeviceShader(), nullptr);
    EXPECT_FALSE(shader.loadCompiled("graphics_missing.pso"));

    // Binding a shader without a device shader keeps what was bound.
    auto white = solid(4, 4, 0xFFFFFFFFu, false);
    // Starts from no shader, so the state to be kept is known: the blit must come out white.
    window()->setPixelShader(nullptr);
    window()->setPixelShader(&shader);
    white->blitRect(0, 0, 4, 4, 0, 0);
    window()->setPixelShader(nullptr);
    EXPECT_TRUE(near(at(readPixels(), 1, 1), 0xFFFFFF));
    for (const char *name : {"graphics_broken.shader", "graphics_empty.pso", "graphics_garbage.pso"}) std::remove(name);
}

}  // namespace
}  // namespace graphics_test
