// Pixel programs: high-level source compiled through SPIR-V to GLSL, shader bytecode translated to GLSL,
// the fixed-function texture stages written as GLSL, and the common vertex stage.
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <mojoshader.h>
#include <spirv_cross_c.h>

#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/d3d9/D3D9Internal.h"

namespace vy::d3d9 {

namespace {

constexpr char kBlobMagic[] = "VYPS1\n";

// Counts outside 1..4 fall back to vec4, so the table is never read out of bounds: 2 gives vec2,
// while 0 and 7 both give vec4.
const char *glslType(int components) {
    static const char *types[] = {"float", "float", "vec2", "vec3", "vec4"};
    return types[components < 1 || components > 4 ? 4 : components];
}

// ---------------------------------------------------------------------------------------------------
// High-level source → SPIR-V → GLSL 330.

void initGlslang() {
    // glslang needs its process-wide setup before a TShader is built. The once_flag makes
    // concurrent first calls wait for a single initialisation.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// Destroying the context frees everything allocated from it: the parsed module, the compiler, the
// resource lists and the returned strings. Anything that has to outlive the holder must be copied
// out first.
struct SpvcContext {
    spvc_context ctx = nullptr;
    SpvcContext() { spvc_context_create(&ctx); }
    ~SpvcContext() { spvc_context_destroy(ctx); }
};

// Reflects the module, renames its inputs, samplers and constants to the names used by the linking
// code, then emits GLSL. The renaming has to precede the compile call, because the text is
// generated from the names set at that moment. On failure, out may already hold some inputs or
// samplers, so the caller should discard it.
bool spirvToProgram(const std::vector<uint32_t> &spirv, PixelProgram *out, std::string *errors) {
    SpvcContext holder;
    spvc_context ctx = holder.ctx;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    // Copies the context's last error into a std::string before the holder is destroyed, and
    // returns false so that a failing step can report and leave in one statement.
    auto fail = [&](const char *what) {
        if (errors) *errors = std::string(what) + ": " + spvc_context_get_last_error_string(ctx);
        return false;
    };
    if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS) return fail("SPIR-V");
    // Ownership of the parsed module passes to the compiler here, so ir must not be used after
    // this call.
    if (spvc_context_create_compiler(ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
        SPVC_SUCCESS)
        return fail("GLSL");
    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const spvc_reflected_resource *list = nullptr;
    size_t count = 0;

    // Inputs are renamed after their semantic so the vertex stage can feed them by name.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        const char *semantic =
            spvc_compiler_get_decoration_string(compiler, list[i].id, SpvDecorationHlslSemanticGOOGLE);
        std::string sem = semantic ? semantic : "";
        // HLSL semantics ignore case, but vertexSource compares exact upper-case strings. A source
        // semantic of "texcoord" becomes "TEXCOORD", then "TEXCOORD0" on the next line since a
        // missing index means 0, and the variable ends up as "vyIn_TEXCOORD0".
        for (char &c : sem) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (sem == "COLOR" || sem == "TEXCOORD") sem += "0";
        PixelProgram::Input input;
        input.semantic = sem;
        input.name = "vyIn_" + sem;
        spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
        input.components = int(spvc_type_get_vector_size(type));
        spvc_compiler_set_name(compiler, list[i].id, input.name.c_str());
        // Without a location the stages are matched by variable name, which is what the generated
        // vertex outputs rely on.
        spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationLocation);
        out->inputs.push_back(input);
    }

    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        PixelProgram::Sampler s;
        // The binding number is kept as the texture stage before the decoration is removed. GLSL
        // 3.30 has no binding qualifier for samplers, so linkProgram assigns the unit through the
        // uniform instead.
        s.stage = int(spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding));
        s.name = "vySampler" + std::to_string(s.stage);
        spvc_compiler_set_name(compiler, list[i].id, s.name.c_str());
        spvc_compiler_unset_decoration(compiler, list[i].id, SpvDecorationBinding);
        out->samplers.push_back(s);
    }
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, &list, &count);
    if (count) {
        if (errors) *errors = "separate texture objects are not supported; use sampler2D";
        return false;
    }

    // The constants block becomes one vec4 array whose element N is register cN.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
    for (size_t i = 0; i < count; ++i) {
        spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].base_type_id);
        size_t size = 0;
        spvc_compiler_get_declared_struct_size(compiler, type, &size);
        // Flattening replaces the uniform block with a plain vec4 array, which can be set as an
        // ordinary uniform. Both the variable and its type are renamed so that the emitted array
        // carries the name stored in constantArray.
        if (spvc_compiler_flatten_buffer_block(compiler, list[i].id) != SPVC_SUCCESS) return fail("constants");
        spvc_compiler_set_name(compiler, list[i].id, "vyConstants");
        spvc_compiler_set_name(compiler, list[i].base_type_id, "vyConstants");
        out->constantArray = "vyConstants";
        // The byte size is rounded up to whole 16-byte registers: 20 bytes give (20 + 15) / 16 =
        // 2, so registers 0 and 1 are listed. The list stops at D3D9_MAX_PS_CONSTANTS even if the
        // block is larger.
        for (int r = 0; r < int((size + 15) / 16) && r < D3D9_MAX_PS_CONSTANTS; ++r)
            out->constantRegisters.push_back(r);
    }

    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // Turning this extension off keeps binding qualifiers out of the output, in line with the
    // decorations removed above.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    const char *source = nullptr;
    if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS) return fail("GLSL");
    // The source string belongs to the context, so it is copied before the holder goes out of
    // scope.
    out->glsl = source;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Shader bytecode → GLSL through the bytecode translator (GLSL 1.20 output, mapped to 330 core).

void replaceAll(std::string &s, const std::string &from, const std::string &to) {
    // The search resumes after the inserted text, so a replacement that contains the searched
    // string is not replaced again. The searched string must not be empty, or the loop would keep
    // inserting.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

// Accepts a match only if the next character cannot continue an identifier: "gl_Color;" counts as
// a use of gl_Color, "gl_Colors" does not. After a rejected match the scan moves on by one
// character.
bool usesIdentifier(const std::string &s, const std::string &name) {
    for (size_t pos = s.find(name); pos != std::string::npos; pos = s.find(name, pos + 1)) {
        size_t end = pos + name.size();
        if (end >= s.size() || !(std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) return true;
    }
    return false;
}

}  // namespace

// The subtracted 1 leaves out the literal's terminating zero, which is not part of the blob. The
// size is tested first so that memcmp does not read past short input.
bool looksLikeProgramBlob(const uint8_t *data, size_t size) {
    return size >= sizeof(kBlobMagic) - 1 && std::memcmp(data, kBlobMagic, sizeof(kBlobMagic) - 1) == 0;
}

// Expects an empty out, because the inputs found here are appended to it and the whole list is
// then declared in the GLSL header. The translator's built-in names are rewritten to the shared
// input names, while its sampler and constant array names are kept and recorded.
bool translateBytecode(const uint8_t *data, size_t size, PixelProgram *out, std::string *errors) {
    if (size < 8 || size % 4 != 0) {
        if (errors) *errors = "shader bytecode is truncated";
        return false;
    }
    // Tokens are little-endian 32-bit words, assembled bytewise so that neither alignment nor host
    // byte order matters. The upper half of a pixel shader's version token is 0xFFFF: the bytes 00
    // 02 FF FF give 0xFFFF0200, which is ps_2_0.
    uint32_t version = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    if ((version & 0xFFFF0000u) != 0xFFFF0000u) {
        if (errors) *errors = "not pixel shader bytecode";
        return false;
    }
    const MOJOSHADER_parseData *parsed = MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", data, unsigned(size),
                                                          nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    if (!parsed) {
        if (errors) *errors = "out of memory";
        return false;
    }
    // Releases the parse result on each return path below. What is kept from it is copied into
    // strings and integers before the function ends.
    struct Free {
        const MOJOSHADER_parseData *p;
        ~Free() { MOJOSHADER_freeParseData(p); }
    } freeLater{parsed};
    if (parsed->error_count > 0) {
        if (errors) *errors = parsed->errors[0].error ? parsed->errors[0].error : "bytecode error";
        return false;
    }
    if (parsed->shader_type != MOJOSHADER_TYPE_PIXEL) {
        if (errors) *errors = "not a pixel shader";
        return false;
    }
    std::string body(parsed->output, size_t(parsed->output_len));
    // A #version directive has to come before other GLSL code, so the translator's own line is
    // removed and the header built below supplies the 3.30 one.
    if (body.rfind("#version", 0) == 0) body.erase(0, body.find('\n') + 1);

    // Interpolated inputs arrive from the vertex stage under our own names.
    for (int i = 0; i < 8; ++i) {
        std::string from = "gl_TexCoord[" + std::to_string(i) + "]";
        if (body.find(from) == std::string::npos) continue;
        replaceAll(body, from, "vyIn_TEXCOORD" + std::to_string(i));
        out->inputs.push_back({"vyIn_TEXCOORD" + std::to_string(i), 4, "TEXCOORD" + std::to_string(i)});
    }
    // The whole-identifier test keeps a longer name that merely starts with gl_Color from adding
    // an input the shader does not read.
    if (usesIdentifier(body, "gl_Color")) {
        replaceAll(body, "gl_Color", "vyIn_COLOR0");
        out->inputs.push_back({"vyIn_COLOR0", 4, "COLOR0"});
    }
    if (usesIdentifier(body, "gl_SecondaryColor")) {
        replaceAll(body, "gl_SecondaryColor", "vyIn_COLOR1");
        out->inputs.push_back({"vyIn_COLOR1", 4, "COLOR1"});
    }
    replaceAll(body, "gl_FragColor", "vyFragColor");
    replaceAll(body, "gl_FragData[0]", "vyFragColor");

    // The core profile lacks the type-specific texture functions, so macros map the old names to
    // the overloaded ones and the translated body can stay as it is. The input declarations are
    // added after the loops above because those decide which inputs exist.
    std::string header = "#version 330 core\n"
                         "#define texture2D texture\n#define texture2DProj textureProj\n"
                         "#define texture2DLod textureLod\n#define texture2DProjLod textureProjLod\n"
                         "#define textureCube texture\n#define texture3D texture\n"
                         "out vec4 vyFragColor;\n";
    for (const auto &in : out->inputs) header += "in vec4 " + in.name + ";\n";
    out->glsl = header + body;

    for (int i = 0; i < parsed->sampler_count; ++i)
        if (parsed->samplers[i].name) out->samplers.push_back({parsed->samplers[i].name, parsed->samplers[i].index});
    // Lists the float registers in the order the translator reports them, so entry i names the
    // register for array element i. A uniform at index 10 with array_count 4 adds 10, 11, 12 and
    // 13; a count of 0 marks a single register. Integer and boolean uniforms are skipped.
    for (int i = 0; i < parsed->uniform_count; ++i) {
        const MOJOSHADER_uniform &u = parsed->uniforms[i];
        if (u.type != MOJOSHADER_UNIFORM_FLOAT) continue;
        int n = u.array_count > 0 ? u.array_count : 1;
        for (int k = 0; k < n; ++k) out->constantRegisters.push_back(u.index + k);
    }
    if (!out->constantRegisters.empty()) out->constantArray = "ps_uniforms_vec4";
    return true;
}

// Runs parse, link, I/O mapping, SPIR-V generation and GLSL conversion, stopping at the first
// failure. The output is a text blob for parseProgram rather than Direct3D tokens, and bytecode is
// written only once all steps have succeeded. Only the "ps_" prefix of the profile is checked; the
// rest does not influence compilation. Null errors is accepted, but the other pointers are
// required.
D3D9Result d3d9CompileShader(const char *source, size_t size, const char *entryPoint, const char *profile,
                             std::vector<uint8_t> *bytecode, std::string *errors) {
    if (errors) errors->clear();
    if (!source || !bytecode || !entryPoint || !profile) return D3D9ERR_INVALIDCALL;
    if (std::strncmp(profile, "ps_", 3) != 0) {
        if (errors) *errors = std::string("unsupported profile ") + profile;
        return D3D9ERR_INVALIDCALL;
    }
    initGlslang();
    glslang::TShader shader(EShLangFragment);
    const char *strings[] = {source};
    const int lengths[] = {int(size)};
    // Passing the length means the source needs no terminating zero.
    shader.setStringsWithLengths(strings, lengths, 1);
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes the generator attach the HLSL semantic strings to the inputs. spirvToProgram reads
    // them to name the inputs, so without this the link to the vertex stage would be lost.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    // Lets mapIO number samplers and inputs that have no explicit register. The sampler numbers
    // become texture stages in spirvToProgram.
    shader.setAutoMapBindings(true);
    shader.setAutoMapLocations(true);
    auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible |
                                EShMsgHlslLegalization);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        if (errors) *errors = shader.getInfoLog();
        return D3D9ERR_INVALIDCALL;
    }
    // The program refers to the shader, so it is declared later and therefore destroyed first.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO works on the linked intermediate code, hence the order of the two calls.
    if (!program.link(messages) || !program.mapIO()) {
        if (errors) *errors = program.getInfoLog();
        return D3D9ERR_INVALIDCALL;
    }
    std::vector<uint32_t> spirv;
    glslang::SpvOptions spvOptions;
    spvOptions.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), spirv, &spvOptions);
    PixelProgram result;
    if (!spirvToProgram(spirv, &result, errors)) return D3D9ERR_INVALIDCALL;
    *bytecode = serializeProgram(result);
    return D3D9_OK;
}

// ---------------------------------------------------------------------------------------------------
// Program blob: a header of text lines, then the GLSL source.

std::vector<uint8_t> serializeProgram(const PixelProgram &p) {
    // Fields are separated by blanks and records by newlines, so names must not contain
    // whitespace. A vec4 colour input is written as "input vyIn_COLOR0 4 COLOR0". The GLSL goes
    // last and runs to the end of the data, so it needs neither a length nor escaping.
    std::ostringstream s;
    s << kBlobMagic;
    for (const auto &in : p.inputs) s << "input " << in.name << ' ' << in.components << ' ' << in.semantic << '\n';
    for (const auto &sm : p.samplers) s << "sampler " << sm.name << ' ' << sm.stage << '\n';
    if (!p.constantArray.empty()) {
        s << "constants " << p.constantArray;
        for (int r : p.constantRegisters) s << ' ' << r;
        s << '\n';
    }
    s << "glsl\n" << p.glsl;
    std::string text = s.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Reads records until the "glsl" line and succeeds only if source text follows it. Entries are
// appended to out as they are read, so out should start empty and be discarded on failure. An
// unknown record type rejects the blob.
bool parseProgram(const uint8_t *data, size_t size, PixelProgram *out) {
    if (!looksLikeProgramBlob(data, size)) return false;
    std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream s(text.substr(sizeof(kBlobMagic) - 1));
    std::string line;
    while (std::getline(s, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        if (kind == "input") {
            PixelProgram::Input in;
            l >> in.name >> in.components >> in.semantic;
            // The component count later indexes the swizzle table in vertexSource, so a value
            // outside 1..4 has to be refused here.
            if (!l || in.components < 1 || in.components > 4) return false;
            out->inputs.push_back(in);
        } else if (kind == "sampler") {
            PixelProgram::Sampler sm;
            l >> sm.name >> sm.stage;
            if (!l || sm.stage < 0 || sm.stage >= D3D9_MAX_STAGES) return false;
            out->samplers.push_back(sm);
        } else if (kind == "constants") {
            l >> out->constantArray;
            int r;
            // Extraction fails at the end of the line, which ends the list; a line with a name and
            // no numbers yields an empty list.
            while (l >> r) {
                if (r < 0 || r >= D3D9_MAX_PS_CONSTANTS) return false;
                out->constantRegisters.push_back(r);
            }
        } else if (kind == "glsl") {
            // getline has already consumed the newline after "glsl", so what is left in the stream
            // is exactly the shader source.
            std::ostringstream rest;
            rest << s.rdbuf();
            out->glsl = rest.str();
            return !out->glsl.empty();
        } else {
            return false;
        }
    }
    // Reached when the data ends before a "glsl" line.
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Fixed-function texture stages.

namespace {

// Returns the name of a vec4 variable in the generated main(), to which the caller appends ".rgb"
// or ".a". Only the low four bits choose the source, and a source not listed reads the running
// result.
std::string stageArg(uint32_t arg, int stage) {
    switch (arg & 0xF) {
        case D3D9TA_DIFFUSE: return "vyIn_COLOR0";
        case D3D9TA_CURRENT: return "cur";
        case D3D9TA_TEXTURE: return "tex" + std::to_string(stage);
        case D3D9TA_TFACTOR: return "vyTextureFactor";
        default: return "cur";
    }
}

// Builds an expression that works for both rgb and alpha, as the operators and clamp accept vec3
// and float alike. Arguments are plain operands such as "cur.rgb", so they need no parentheses.
// Sums and scaled products can exceed 1 and are clamped: 0.75 * 0.75 * 2 = 1.125 becomes 1.0. An
// operation not listed passes the current value through.
std::string stageOp(uint32_t op, const std::string &a, const std::string &b, const std::string &current) {
    switch (D3D9TextureOp(op)) {
        case D3D9TextureOp::SelectArg1: return a;
        case D3D9TextureOp::SelectArg2: return b;
        case D3D9TextureOp::Modulate: return a + " * " + b;
        case D3D9TextureOp::Modulate2x: return "clamp(" + a + " * " + b + " * 2.0, 0.0, 1.0)";
        case D3D9TextureOp::Modulate4x: return "clamp(" + a + " * " + b + " * 4.0, 0.0, 1.0)";
        case D3D9TextureOp::Add: return "clamp(" + a + " + " + b + ", 0.0, 1.0)";
        default: return current;
    }
}

}  // namespace

// Emits one texture read and one combine statement per stage, with the running result in cur. A
// stage 0 that modulates texture by diffuse yields "cur = vec4(tex0.rgb * vyIn_COLOR0.rgb, ...)".
// With no stages the output is simply the vertex colour.
PixelProgram fixedFunctionProgram(const std::vector<StageSetup> &stages) {
    PixelProgram p;
    p.inputs.push_back({"vyIn_COLOR0", 4, "COLOR0"});
    bool usesTex[8] = {};
    // Starting from the diffuse colour gives stage 0 a defined value when it asks for the current
    // one.
    std::string body = "  vec4 cur = vyIn_COLOR0;\n";
    std::string decl;
    for (size_t i = 0; i < stages.size(); ++i) {
        const StageSetup &s = stages[i];
        std::string n = std::to_string(i);
        // The mask keeps the index within the eight entries of usesTex, whatever flag bits are set
        // above it.
        uint32_t coord = s.texCoordIndex & 7;
        if (s.texCoordIndex & StageSetup::kNoTexture) {
            // White is neutral for modulation, so a stage without a texture leaves the other
            // factor unchanged.
            body += "  vec4 tex" + n + " = vec4(1.0);\n";
        } else {
            // Stages may share a coordinate set. Marking it here and adding the inputs after the
            // loop declares it once, however many stages sample it.
            usesTex[coord] = true;
            decl += "uniform sampler2D vySampler" + n + ";\n";
            p.samplers.push_back({"vySampler" + n, int(i)});
            body +=
                "  vec4 tex" + n + " = texture(vySampler" + n + ", vyIn_TEXCOORD" + std::to_string(coord) + ".xy);\n";
        }
        std::string c1 = stageArg(s.colorArg1, int(i)) + ".rgb", c2 = stageArg(s.colorArg2, int(i)) + ".rgb";
        std::string a1 = stageArg(s.alphaArg1, int(i)) + ".a", a2 = stageArg(s.alphaArg2, int(i)) + ".a";
        // Colour and alpha are computed inside one constructor, so both read the cur of the
        // previous stage; assigning them in turn would let one see the other's new result.
        body += "  cur = vec4(" + stageOp(s.colorOp, c1, c2, "cur.rgb") + ", " + stageOp(s.alphaOp, a1, a2, "cur.a") +
                ");\n";
    }
    for (int t = 0; t < 8; ++t)
        if (usesTex[t]) p.inputs.push_back({"vyIn_TEXCOORD" + std::to_string(t), 2, "TEXCOORD" + std::to_string(t)});
    std::string glsl = "#version 330 core\nuniform vec4 vyTextureFactor;\nout vec4 vyFragColor;\n";
    for (const auto &in : p.inputs) glsl += std::string("in ") + glslType(in.components) + " " + in.name + ";\n";
    p.glsl = glsl + decl + "void main() {\n" + body + "  vyFragColor = cur;\n}\n";
    return p;
}

// ---------------------------------------------------------------------------------------------------
// The common vertex stage.

namespace {

// uMode is not declared here; vertexSource inserts it. Pre-transformed positions are multiplied by
// w so that the later perspective division restores them: an rhw of 0.5 gives w = 2. The final
// half-pixel shift is clip.w / width because a pixel spans 2 / width in normalised coordinates. In
// a 640-pixel viewport starting at 0, screen x = 0 becomes -1 + 1/640, which lands on window x =
// 0.5, a pixel centre. Depth is stretched from 0..w to OpenGL's -w..w.
const char *kVertexHead = R"(#version 330 core
layout(location = 0) in vec4 aPosition;  // xyz, or screen xyz and rhw when pre-transformed
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec2 aTex0;
layout(location = 4) in vec2 aTex1;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform vec4 uViewport;   // x, y, width, height in pixels
uniform float uTargetY;   // -1: the target's rows are stored top-down; 1: bottom-up (the window's own)
uniform vec4 uAmbient;
uniform vec4 uMatDiffuse;
uniform vec4 uMatAmbient;
uniform vec4 uMatEmissive;
uniform int uLightCount;
uniform vec4 uLightPos[8];      // view space; w 0 directional
uniform vec4 uLightDir[8];      // view space, towards the light
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAtten[8];    // constant, linear, quadratic, range

vec4 lit(vec3 p, vec3 n) {
  vec4 diffuseSource = ((uMode & 12) == 12) ? aDiffuse : uMatDiffuse;
  vec3 ambient = uAmbient.rgb;
  vec3 diffuse = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float attenuation = 1.0;
    if (uLightPos[i].w == 0.0) {
      l = uLightDir[i].xyz;
    } else {
      vec3 d = uLightPos[i].xyz - p;
      float dist = length(d);
      l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
      vec4 a = uLightAtten[i];
      float denom = a.x + a.y * dist + a.z * dist * dist;
      attenuation = (dist > a.w) ? 0.0 : (denom > 0.0 ? 1.0 / denom : 1.0);
    }
    ambient += uLightAmbient[i].rgb * attenuation;
    diffuse += uLightDiffuse[i].rgb * max(dot(n, l), 0.0) * attenuation;
  }
  vec3 c = uMatEmissive.rgb + ambient * uMatAmbient.rgb + diffuse * diffuseSource.rgb;
  return clamp(vec4(c, diffuseSource.a), 0.0, 1.0);
}

vec4 vyPosition(out vec4 color) {
  vec4 clip;
  if ((uMode & 1) != 0) {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (aPosition.y - uViewport.y) / uViewport.w * 2.0);
    clip = vec4(ndc * w, aPosition.z * w, w);
    color = aDiffuse;
  } else {
    vec4 p = uWorldView * vec4(aPosition.xyz, 1.0);
    clip = uProjection * p;
    if ((uMode & 2) != 0) {
      vec3 n = transpose(inverse(mat3(uWorldView))) * aNormal;
      n = dot(n, n) > 0.0 ? normalize(n) : n;
      color = lit(p.xyz, n);
    } else {
      color = aDiffuse;
    }
  }
  // Pixel centres sit on integer coordinates (half a pixel right and down), depth runs 0..1.
  return vec4(clip.x + clip.w / uViewport.z, uTargetY * (clip.y - clip.w / uViewport.w), 2.0 * clip.z - clip.w,
              clip.w);
}
)";

// Writes one output for each input of the fragment program, with the same name and type, since a
// mismatch would make linking fail. The text therefore depends on both the program and the mode.
std::string vertexSource(const PixelProgram &fragment, int mode) {
    // The mode is a constant, so the compiler drops what the mode does not run.
    std::string s = kVertexHead;
    // The insertion point is just after the first newline, because #version must stay first and
    // the functions below already use uMode.
    s.insert(s.find('\n') + 1, "const int uMode = " + std::to_string(mode) +
                                   ";  // 1 pre-transformed, 2 lighting, 4 vertex colour present, 8 colour vertex\n");
    std::string body;
    for (const auto &in : fragment.inputs) {
        s += std::string("out ") + glslType(in.components) + " " + in.name + ";\n";
        std::string value;
        // "color" is the local that vyPosition fills. A semantic with no vertex data behind it,
        // such as COLOR1, receives the constant 0, 0, 0, 1.
        if (in.semantic == "COLOR0") value = "color";
        else if (in.semantic == "TEXCOORD0") value = "vec4(aTex0, 0.0, 1.0)";
        else if (in.semantic == "TEXCOORD1") value = "vec4(aTex1, 0.0, 1.0)";
        else value = "vec4(0.0, 0.0, 0.0, 1.0)";
        // Cuts the vec4 value down to the declared size: TEXCOORD0 with two components becomes
        // "vec4(aTex0, 0.0, 1.0).xy". The count is used as an index unchecked, so it must lie in
        // 0..4.
        static const char *swizzle[] = {"", ".x", ".xy", ".xyz", ""};
        body += "  " + in.name + " = " + value + swizzle[in.components] + ";\n";
    }
    // vyPosition is called before the output assignments because they may read the colour it
    // computes.
    s += "void main() {\n  vec4 color;\n  gl_Position = vyPosition(color);\n" + body + "}\n";
    return s;
}

// Returns a shader object owned by the caller, or 0 after deleting the failed one. OpenGL copies
// the source text, so the string may be temporary. The log is cut to fit the buffer and prefixed
// with the stage.
GLuint compileStage(GLenum kind, const std::string &source, std::string *errors) {
    GLuint shader = gl.CreateShader(kind);
    const char *text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (errors) *errors = std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Needs a current OpenGL context. On failure the objects made here are deleted and out is left
// untouched; on success out owns the program until destroyProgram. An out that still holds an
// earlier program would have its name overwritten.
bool linkProgram(const PixelProgram &fragment, int mode, GlProgram *out, std::string *errors) {
    GLuint vs = compileStage(GL_VERTEX_SHADER, vertexSource(fragment, mode), errors);
    if (!vs) return false;
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragment.glsl, errors);
    if (!fs) {
        gl.DeleteShader(vs);
        return false;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    gl.LinkProgram(program);
    // Deleting an attached shader only marks it, so the shaders live as long as the program and
    // need no tracking of their own.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetProgramInfoLog(program, sizeof log, nullptr, log);
        if (errors) *errors = std::string("link: ") + log;
        gl.DeleteProgram(program);
        return false;
    }
    GlProgram &p = *out;
    p.program = program;
    // A uniform that the compiler removed yields -1, and OpenGL ignores writes to that location.
    // This is normal here: a pre-transformed mode, for example, does not use uWorldView.
    auto loc = [&](const char *name) { return gl.GetUniformLocation(program, name); };
    p.worldView = loc("uWorldView");
    p.projection = loc("uProjection");
    p.viewport = loc("uViewport");
    p.ambient = loc("uAmbient");
    p.matDiffuse = loc("uMatDiffuse");
    p.matAmbient = loc("uMatAmbient");
    p.matEmissive = loc("uMatEmissive");
    p.lightCount = loc("uLightCount");
    p.lightPos = loc("uLightPos");
    p.lightDir = loc("uLightDir");
    p.lightDiffuse = loc("uLightDiffuse");
    p.lightAmbient = loc("uLightAmbient");
    p.lightAtten = loc("uLightAtten");
    p.textureFactor = loc("vyTextureFactor");
    p.targetY = loc("uTargetY");
    if (!fragment.constantArray.empty()) {
        // Keeps the register list next to the location so that array elements can be filled from
        // the right registers; constantCount is the number of elements listed.
        p.constants = loc(fragment.constantArray.c_str());
        p.constantRegisters = fragment.constantRegisters;
        p.constantCount = int(fragment.constantRegisters.size());
    }
    // Uniform1i acts on the program in use, so it has to be bound first, and it stays bound on
    // return. Sampler units are stored in the program, so setting them once after linking is
    // enough: a sampler with stage 2 reads texture unit 2.
    gl.UseProgram(program);
    for (const auto &s : fragment.samplers) {
        GLint l = loc(s.name.c_str());
        if (l >= 0) gl.Uniform1i(l, s.stage);
    }
    return true;
}

// Clearing the name makes a second call do nothing. The stored uniform locations are left as they
// were and mean nothing without the program.
void destroyProgram(GlProgram *program) {
    if (program->program) gl.DeleteProgram(program->program);
    program->program = 0;
}

}  // namespace vy::d3d9
