// Pixel shaders from high-level source and from shader bytecode.
#include <mojoshader.h>

#include <cstring>

#include "D3D9TestSupport.h"

namespace vy::d3d9::test {
namespace {

// Follows pixel shaders from source or assembly text to bytecode, from bytecode to a device
// shader, and on to drawn pixels. Both drawing tests multiply a texture, the vertex colour and one
// constant register, with values chosen so that a missing factor changes the result. The error
// test checks that bad source and bad bytecode come back as result codes, with text for the
// compile errors. The shader below reads its texture from sampler 0 and its tint from register 2,
// so the tests must bind to those same numbers.
constexpr char kTintShader[] = R"(
sampler2D picture : register(s0);
float4 tint : register(c2);
float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR {
  return tex2D(picture, uv) * color * tint;
}
)";

TEST_F(DeviceTest, CompiledShaderUsesConstantRegistersAndSamplerStages) {
    std::vector<uint8_t> bytecode;
    std::string errors;
    // The size leaves out the literal's terminating zero, which is not part of the source.
    ASSERT_EQ(d3d9CompileShader(kTintShader, sizeof kTintShader - 1, "main", "ps_2_0", &bytecode, &errors), D3D9_OK)
        << errors;
    std::unique_ptr<D3D9PixelShader> shader;
    ASSERT_EQ(device_->createPixelShader(bytecode.data(), bytecode.size(), &shader, &errors), D3D9_OK) << errors;

    // Top row of the picture green, bottom row white.
    auto picture = makeTexture(1, 2, {0xFF00FF00, 0xFFFFFFFF});
    device_->setTexture(0, picture.get());
    device_->setPixelShader(shader.get());
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // Sets one register of four floats, starting at 2, to match c2 in the source.
    ASSERT_EQ(device_->setPixelShaderConstantF(2, tint, 1), D3D9_OK);
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawRect(0, 0, 4, 4, 0xFFFFFFFF);
    auto pixels = readBackBuffer();
    // Green (0, 1, 0) times white times the tint (1, 0.5, 0) is (0, 0.5, 0). Half of 255 is 127.5,
    // which may become 0x7F or 0x80, hence near(). The white bottom row gives (1, 0.5, 0) in the
    // same way.
    EXPECT_TRUE(near(pixel(pixels, 1, 0), 0xFF008000)) << std::hex << pixel(pixels, 1, 0);
    EXPECT_TRUE(near(pixel(pixels, 1, 3), 0xFFFF8000)) << std::hex << pixel(pixels, 1, 3);

    // Unbinding returns to the texture stages.
    device_->setPixelShader(nullptr);
    drawRect(0, 0, 4, 4, 0xFFFFFFFF);
    pixels = readBackBuffer();
    // The tint is still in its register, so plain white shows that the shader no longer takes
    // part.
    EXPECT_EQ(pixel(pixels, 1, 3) & 0xFFFFFF, 0xFFFFFFu);

    // The bytecode is self-contained: a second shader made from it after the first is gone still works.
    shader.reset();
    ASSERT_EQ(device_->createPixelShader(bytecode.data(), bytecode.size(), &shader, &errors), D3D9_OK) << errors;
}

TEST_F(DeviceTest, CompileErrorsComeBackAsText) {
    const char broken[] = "float4 main(float2 uv : TEXCOORD0) : COLOR { return undefinedThing; }";
    std::vector<uint8_t> bytecode;
    std::string errors;
    EXPECT_EQ(d3d9CompileShader(broken, sizeof broken - 1, "main", "ps_2_0", &bytecode, &errors), D3D9ERR_INVALIDCALL);
    EXPECT_NE(errors.find("undefinedThing"), std::string::npos) << errors;
    // Here the source is valid but has no function called "other", so the entry point alone causes
    // the failure.
    EXPECT_EQ(d3d9CompileShader(kTintShader, sizeof kTintShader - 1, "other", "ps_2_0", &bytecode, &errors),
              D3D9ERR_INVALIDCALL);
    EXPECT_FALSE(errors.empty());

    // Damaged bytecode is refused, not crashed on.
    std::unique_ptr<D3D9PixelShader> shader;
    const uint8_t junk[] = {0x00, 0x02, 0xFF, 0xFF, 1, 2, 3};
    EXPECT_EQ(device_->createPixelShader(junk, sizeof junk, &shader, &errors), D3D9ERR_INVALIDCALL);
    const uint8_t truncated[] = {'V', 'Y', 'P', 'S', '1', '\n', 'i', 'n'};
    EXPECT_EQ(device_->createPixelShader(truncated, sizeof truncated, &shader, &errors), D3D9ERR_INVALIDCALL);
    // Neither refused call may leave a shader behind.
    EXPECT_EQ(shader, nullptr);
}

TEST_F(DeviceTest, ShaderBytecodeRunsThroughTheTranslator) {
    // texld r0, t0, s0; multiply by the colour and by c3.
    const char assembly[] = "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\n"
                            "mul r0, r0, c3\nmov oC0, r0\n";
    const MOJOSHADER_parseData *assembled =
        MOJOSHADER_assemble("test", assembly, sizeof assembly - 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(assembled, nullptr);
    ASSERT_EQ(assembled->error_count, 0);
    // The output belongs to the parse data, so it is copied out before that is freed.
    std::vector<uint8_t> bytecode(assembled->output, assembled->output + assembled->output_len);
    MOJOSHADER_freeParseData(assembled);

    std::unique_ptr<D3D9PixelShader> shader;
    std::string errors;
    ASSERT_EQ(device_->createPixelShader(bytecode.data(), bytecode.size(), &shader, &errors), D3D9_OK) << errors;
    auto picture = makeTexture(1, 1, {0xFFFFFFFF});
    device_->setTexture(0, picture.get());
    device_->setPixelShader(shader.get());
    const float c3[4] = {0.0f, 1.0f, 0.5f, 1.0f};
    device_->setPixelShaderConstantF(3, c3, 1);
    device_->clear(0, nullptr, D3D9CLEAR_TARGET, 0xFF000000, 1.0f, 0);
    drawRect(0, 0, 4, 4, 0xFFFF00FF);  // colour magenta: green and blue halves survive only through c3
    auto pixels = readBackBuffer();
    // White times magenta (1, 0, 1) times c3 (0, 1, 0.5) is (0, 0, 0.5): c3 removes red, the
    // vertex colour removes green, and blue is halved to about 0x80. Dropping either factor would
    // let another channel through.
    EXPECT_TRUE(near(pixel(pixels, 2, 2), 0xFF000080)) << std::hex << pixel(pixels, 2, 2);
    device_->setPixelShader(nullptr);
}

}  // namespace
}  // namespace vy::d3d9::test
