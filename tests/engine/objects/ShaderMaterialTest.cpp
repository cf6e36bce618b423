// Shader materials: the .shader file's lines and the registers and values its parameters give,
// the clock and pointer parameters, damaged and incomplete files, and a golden frame of an
// element drawn through a material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/objects/VyShader.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace objects_test;

// Follows a shader material from the text of its definition to the pixels it produces. Parsing
// turns param lines into numbered registers of four floats, and registersOf() copies them out so
// that tests can compare them without drawing. Further tests advance the clock parameters through
// update(), make load() fail at different stages, and compare a drawn frame with a
// software-rasterised one. A material affects only what is drawn between bind() and unbind().
struct Register {
    int index;
    float v[4];
};

std::vector<Register> registersOf(VyShader &shader) {
    std::vector<Register> out;
    for (const auto &param : shader.params()) {
        // The empty braces zero all four floats, so components that values() leaves unwritten
        // compare as 0.
        Register r{param->index, {}};
        param->values(r.v);
        out.push_back(r);
    }
    return out;
}

TEST(ShaderMaterial, FileLinesGiveParameters) {
    // Registers are numbered in the order of the accepted param lines, so after the unknown type
    // colour, e still gets register 0. Missing numbers read as -1 up to the type's width: float4
    // with "2, 3" gives 2, 3, -1, -1. The random row uses equal bounds to make its result
    // predictable.
    struct Case {
        const char *name;
        const char *text;
        bool parsed;
        std::vector<Register> registers;
    } cases[] = {
        {"two registers",
         "pshader=water.psh\nparam float a = 0.5\nparam float4 b = 1,0,0,1\n",
         true,
         {{0, {0.5f, 0, 0, 0}}, {1, {1, 0, 0, 1}}}},
        {"no values read as -1", "pshader=x.psh\nparam float2 c\n", true, {{0, {-1, -1, 0, 0}}}},
        {"a short list", "pshader=x.psh\nparam float4 d = 2, 3\n", true, {{0, {2, 3, -1, -1}}}},
        {"an unknown type takes no register",
         "pshader=x.psh\nparam colour d = 1\nparam float e = 4\n",
         true,
         {{0, {4, 0, 0, 0}}}},
        {"random between", "pshader=x.psh\nparam random r = 3,3\n", true, {{0, {3, 0, 0, 0}}}},
        {"pointer and time start at 0",
         "pshader=x.psh\r\nparam pointer p\r\nparam time t\r\n",
         true,
         {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}}},
        {"only the OpenGL shader", "pshader_gl=x.glsl\nvshader=v.vsh\nparam float a = 1\n", false, {{0, {1, 0, 0, 0}}}},
        {"empty", "", false, {}},
        {"damaged", "\x01\x02=\n=\nparam\nparam \nparam float\n==pshader\n", false, {{0, {-1, 0, 0, 0}}}},
    };
    for (const Case &c : cases) {
        VyShader shader;
        // A false result does not mean an empty definition: without a pshader line the parameters
        // are still read, as the OpenGL-only and damaged rows expect.
        EXPECT_EQ(shader.parseDefinition(c.text), c.parsed) << c.name;
        ASSERT_NE(shader.definition(), nullptr);
        EXPECT_EQ(shader.definition()->shader, &shader);
        const std::vector<Register> got = registersOf(shader);
        // Stops here on a count mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.registers.size()) << c.name;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].index, c.registers[i].index) << c.name;
            for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(got[i].v[k], c.registers[i].v[k]) << c.name << " " << i;
        }
    }
    VyShader paths;
    paths.parseDefinition("pshader=a.psh\npshader_gl=b.glsl\nvshader=c.vsh\nvshader_gl=d.glsl\n");
    EXPECT_EQ(paths.definition()->pixelShader, "a.psh");
    EXPECT_EQ(paths.definition()->pixelShaderGl, "b.glsl");
    EXPECT_EQ(paths.definition()->vertexShader, "c.vsh");
    EXPECT_EQ(paths.definition()->vertexShaderGl, "d.glsl");
}

TEST(ShaderMaterial, ClockAndPointer) {
    VyShader shader;
    // The number after a time parameter is its speed, not its starting value: three updates of
    // 0.01 at speed 2 give 0.06, and slow, with no number, reaches 0.03.
    shader.parseDefinition("pshader=water.psh\nparam time t = 2\nparam pointer p\nparam time slow\n");
    ZValue x, y;
    x.setNumber(120);
    y.setNumber(-40);
    shader.setPointerCells(&x, &y);
    for (int tick = 0; tick < 3; tick++) shader.update(0.01f);
    const std::vector<Register> r = registersOf(shader);
    EXPECT_NEAR(r[0].v[0], 0.06f, 1e-6f) << "0.02 a tick";
    EXPECT_FLOAT_EQ(r[1].v[0], 120);
    EXPECT_FLOAT_EQ(r[1].v[1], -40);
    EXPECT_NEAR(r[2].v[0], 0.03f, 1e-6f) << "speed 1 by default";
}

TEST(ShaderMaterial, LoadFailures) {
    gameFolder();
    // Fails while parsing, because a definition that names only an OpenGL pixel shader is not
    // accepted.
    writeGameFile("data/shaders/gl_only.shader", "pshader_gl=x.glsl\n");
    // This definition parses; the failure comes later, from the undeclared name in the HLSL
    // source, so the log must not blame the parser.
    writeGameFile("data/shaders/bad_source.shader", "pshader=data/shaders/bad_source.psh\n");
    writeGameFile("data/shaders/bad_source.psh", "float4 main() : COLOR { return nothingHere; }\n");
    window();
    {
        // Each block captures its own log, so the text searched belongs to that block's load
        // alone.
        LogCapture log;
        VyShader shader;
        EXPECT_FALSE(shader.load("data/shaders/gl_only.shader", nullptr));
        EXPECT_NE(log.text().find("Cannot parse shader\n"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("data/shaders/gl_only.shader"), std::string::npos);
    }
    {
        LogCapture log;
        VyShader shader;
        EXPECT_FALSE(shader.load("data/shaders/missing.shader", nullptr));
        EXPECT_NE(log.text().find("Cannot parse shader"), std::string::npos);
    }
    {
        LogCapture log;
        VyShader shader;
        EXPECT_FALSE(shader.load("data/shaders/bad_source.shader", nullptr));
        EXPECT_EQ(log.text().find("Cannot parse shader"), std::string::npos) << "only a parse failure says so";
    }
}

using GoldenShader = GoldenTest;

TEST_F(GoldenShader, ElementThroughAMaterial) {
    // out = picture x c0 + c1, with c0 and c1 from the material's parameters.
    gameFolder();
    writeGameFile("data/shaders/tint.psh",
                  "float4 scale : register(c0);\n"
                  "float4 offset : register(c1);\n"
                  "sampler2D picture : register(s0);\n"
                  "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(picture, uv) * scale + offset; }\n");
    // The order of the param lines matters: scale comes first and gets register 0, offset gets 1,
    // matching c0 and c1 in the HLSL above. The names themselves do not link the two files.
    writeGameFile("data/shaders/tinted.shader", "pshader=data/shaders/tint.psh\nparam float4 scale = 0.5, 0, 1, 1\n"
                                                "param float4 offset = 0, 0.25, -0.5, 0\n");
    const Picture white = blocks(8, 8, 1, 1, {0xFFFFFFFFu});
    VySceneImage *image = sceneImage("data/shaders/white.png", white);

    // Both elements share one picture and do not overlap, so any difference in colour comes from
    // the material. Drawing plain after unbind() shows that the material no longer applies.
    VyDrawnElement element, plain;
    plain.setRenderable(image);
    element.setRenderable(image);
    place(element, 20, 20, 16, 16);
    place(plain, 44, 44, 16, 16);
    VyShader material;
    // The material hands back this same pointer from element(); element is declared earlier and so
    // outlives it.
    ASSERT_TRUE(material.load("data/shaders/tinted.shader", &element));
    EXPECT_EQ(material.element(), &element);
    material.bind();
    drawElementImage(element, 1.0f, 0, 0, nullptr);
    material.unbind();
    drawElementImage(plain, 1.0f, 0, 0, nullptr);

    std::vector<uint32_t> expected = solidFrame(0xFF000000u);
    float s[8], d[8];
    rectCorners(0, 0, 8, 8, s);
    element.quad().corners(d);
    // White times scale plus offset is (0.5 + 0, 0 + 0.25, 1 - 0.5, 1 + 0). A plain multiplying
    // tint can stand for that sum only because each channel of the picture is 1; another picture
    // would need the offset added separately.
    const float tint[4] = {0.5f, 0.25f, 0.5f, 1.0f};
    rasterQuad(expected, white, s, d, tint);
    plain.quad().corners(d);
    rasterQuad(expected, white, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected));

    // A disabled material changes nothing.
    clearFrame();
    // The same bind, draw and unbind sequence now has to give the untinted picture, so the
    // expected frame is rebuilt from black with no tint and without the plain element.
    material.enabled = false;
    material.bind();
    drawElementImage(element, 1.0f, 0, 0, nullptr);
    material.unbind();
    expected = solidFrame(0xFF000000u);
    element.quad().corners(d);
    rasterQuad(expected, white, s, d);
    EXPECT_TRUE(framesNear(readFrame(), expected));
}

}  // namespace
