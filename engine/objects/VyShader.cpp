/*
 * Reads a shader material from text and switches drawing to its pixel shader and back. load
 * creates the shader object, lets parseDefinition build the definition and the parameter list,
 * then compiles the named source. After that, update moves the parameters on by a time step, bind
 * sets the shader and writes the parameters to their registers, and unbind returns to plain
 * drawing. Pointer parameters read the material's own pair of cells, while random ones pick their
 * number at the moment they are written.
 */
#include "engine/objects/VyShader.h"

#include <cstring>

#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/base/ZValue.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KPixelShader.h"
#include "framework/system/KRandom.h"
#include "framework/system/KLog.h"
#include "framework/window/KWindowD3D9.h"

namespace {

// The text without blanks at either end.
std::string trimmed(const std::string &text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The values after '=', separated by ','; a missing or empty one reads as the fallback.
std::vector<float> valuesOf(const std::string &text, size_t wanted, float fallback) {
    std::vector<float> values;
    size_t start = 0;
    // A start equal to the text size is let through, so a trailing comma yields one more empty
    // item. "1,,3" with 4 wanted and fallback -1 gives 1, -1, 3, -1; items past the wanted count
    // are ignored.
    while (values.size() < wanted && start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        values.push_back(item.empty() ? fallback : parseFloat(item.c_str()));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    while (values.size() < wanted) values.push_back(fallback);
    return values;
}

}  // namespace

// ---- parameters -------------------------------------------------------------------------------

void VyShaderParam::apply(KWindow *window) {
    if (!window) return;
    float v[4];
    // Called once per apply, because a random parameter gives a different number at each call.
    values(v);
    window->setPixelShaderConstant(index, v);
}

void VyShaderParamFloat::values(float out[4]) {
    out[0] = value;
    out[1] = out[2] = out[3] = 0.0f;
}

void VyShaderParamFloat2::values(float out[4]) {
    out[0] = a;
    out[1] = b;
    out[2] = out[3] = 0.0f;
}

VyShaderParamFloat4::VyShaderParamFloat4(std::string name, int index, const float values[4])
    : VyShaderParam(std::move(name), index) {
    std::memcpy(v, values, sizeof v);
}

void VyShaderParamFloat4::values(float out[4]) { std::memcpy(out, v, sizeof v); }

void VyShaderParamPointer::update(float) {
    // Both cells are needed; with either one null the last position stays, which is (0, 0) at the
    // start.
    if (!m_cells[0] || !m_cells[1]) return;
    a = m_cells[0]->numberOr0();
    b = m_cells[1]->numberOr0();
}

void VyShaderParamRandom::values(float out[4]) {
    const float u = float(KRandom::next()) * 2.3283064e-10f;
    // Moves from a towards b by the share u: a = 2, b = 6 and u = 0.25 give 3.
    out[0] = a + u * (b - a);
    out[1] = out[2] = out[3] = 0.0f;
}

// ---- the material -----------------------------------------------------------------------------

VyShader::VyShader() = default;

// Defined here, where KPixelShader is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
VyShader::~VyShader() = default;

KWindow *VyShader::window() const {
    // Any link from engine to host to window may be null, and then the framework's current window
    // is used.
    if (m_engine && m_engine->host() && m_engine->host()->hostWindow()) return m_engine->host()->hostWindow();
    return KWindowD3D9::current();
}

bool VyShader::load(const char *path, VyDrawnElement *element) {
    m_element = element;
    m_engine = element && element->renderable() ? element->renderable()->engine() : nullptr;
    m_pixelShader.reset(KPixelShader::create());
    if (!m_pixelShader) return false;
    VyResourceFile file;
    const bool read = path && file.readFile(path);
    // An unreadable file is parsed as empty text, so it fails in the same way as one without
    // "pshader" and leaves a fresh definition with no parameters.
    if (!parseDefinition(read ? file.data : "")) {
        KLog::info("Shader", "Cannot parse shader");
        KLog::info("Shader", "%s", path ? path : "");
        return false;
    }
    return m_pixelShader->compileFromFile(m_definition->pixelShader.c_str());
}

bool VyShader::parseDefinition(const char *text) {
    m_definition = std::make_unique<Definition>();
    m_definition->shader = this;
    m_params.clear();

    ZLineReader lines;
    lines.setText(text);
    while (lines.readLine()) {
        const std::string line = lines.line();
        // Without '=' the position is npos, so the key is the whole line and the value is empty.
        const size_t equals = line.find('=');
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : trimmed(line.substr(equals + 1));
        if (key == "pshader") m_definition->pixelShader = value;
        else if (key == "pshader_gl") m_definition->pixelShaderGl = value;
        else if (key == "vshader") m_definition->vertexShader = value;
        else if (key == "vshader_gl") m_definition->vertexShaderGl = value;
        else if (line.size() > 5 && line.compare(0, 6, "param ") == 0) {
            // '=' cannot come before the blank of "param ", so the head holds all of it.
            const std::string head = line.substr(0, equals);
            ZTokenReader words(head.c_str() + 6);
            const std::string type = words.nextToken() ? words.token() : "";
            const std::string name = words.nextToken() ? words.token() : "";
            // The register is the count of parameters kept so far, so an unknown type uses none
            // up: "float", an unknown type, then "time" get registers 0 and 1. Reordering lines in
            // the file therefore moves the constants the shader reads.
            const int index = int(m_params.size());
            std::unique_ptr<VyShaderParam> param;
            if (type == "float") {
                param = std::make_unique<VyShaderParamFloat>(name, index, valuesOf(value, 1, -1.0f)[0]);
            } else if (type == "float2") {
                const std::vector<float> v = valuesOf(value, 2, -1.0f);
                param = std::make_unique<VyShaderParamFloat2>(name, index, v[0], v[1]);
            } else if (type == "float4") {
                // The temporary vector lives until the end of this statement, and the constructor
                // copies its four floats. valuesOf fills up to the wanted count, so four are there
                // to copy.
                param = std::make_unique<VyShaderParamFloat4>(name, index, valuesOf(value, 4, -1.0f).data());
            } else if (type == "time") {
                param = std::make_unique<VyShaderParamTime>(name, index, valuesOf(value, 1, 1.0f)[0]);
            } else if (type == "pointer") {
                // Hands over the address of the material's cell array, not the cells in it, so
                // setPointerCells also works after parsing.
                param = std::make_unique<VyShaderParamPointer>(name, index, m_pointer);
            } else if (type == "random") {
                const std::vector<float> v = valuesOf(value, 2, -1.0f);
                param = std::make_unique<VyShaderParamRandom>(name, index, v[0], v[1]);
            }
            if (param) m_params.push_back(std::move(param));
        }
    }
    return !m_definition->pixelShader.empty();
}

void VyShader::bind() {
    if (!enabled) return;
    KWindow *target = window();
    if (!target) return;
    // Flushes before the switch, so quads already batched are not drawn through this shader.
    if (m_engine) m_engine->unbindTexture();
    target->setPixelShader(m_pixelShader.get());
    for (auto &param : m_params) param->apply(target);
}

void VyShader::unbind() {
    // The flag is tested here as well as in bind, so change it only outside a bind and unbind
    // pair; cleared in between, it would leave the shader set.
    if (!enabled) return;
    KWindow *target = window();
    if (!target) return;
    if (m_engine) m_engine->unbindTexture();
    target->setPixelShader(nullptr);
}

void VyShader::update(float dt) {
    // Runs even while the material is disabled, so clocks keep going: at speed 2, 50 steps of 0.01
    // add 1.0.
    for (auto &param : m_params) param->update(dt);
}
