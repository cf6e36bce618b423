#pragma once
// A shader material: a scene element drawn through a pixel shader whose constants follow named
// parameters (fixed numbers, a clock, the pointer, a random value). The element updates the
// material every tick and binds it around its own drawing.
//
// The ".shader" file: one "key=value" a line. "pshader" names the high-level pixel shader source
// (compiled with entry point "main", profile ps_2_0); "pshader_gl", "vshader" and "vshader_gl" are
// kept and not used. "param <type> <name> = v1,v2,..." declares the next constant register:
// "float" (v), "float2" (a, b), "float4" (a, b, c, d), "time" (speed; its value grows by speed x
// seconds), "pointer" (the pointer position), "random" (min, max: a new value at every bind).
// A missing value reads as -1 (a time's speed as 1); an unknown type declares nothing.
//
// Ownership: the element owns its material; the material owns its pixel shader, its definition
// and its parameters. The element and the pointer cells are observed. Main thread only.

#include <memory>
#include <string>
#include <vector>

class KPixelShader;
class KWindow;
class VyDrawnElement;
class VyEngine;
struct ZValue;

class VyShaderParam {
public:
    VyShaderParam(std::string name, int index) : name(std::move(name)), index(index) {}
    virtual ~VyShaderParam() = default;

    // One step of dt seconds.
    virtual void update(float dt) {}
    // The four floats the register gets now.
    virtual void values(float out[4]) = 0;
    // Sets register `index` of the window's pixel shader constants to values().
    void apply(KWindow *window);

    const std::string name;
    const int index;  // the register: its position among the material's parameters
};

class VyShaderParamFloat : public VyShaderParam {
public:
    VyShaderParamFloat(std::string name, int index, float v) : VyShaderParam(std::move(name), index), value(v) {}
    void values(float out[4]) override;
    float value;
};

class VyShaderParamFloat2 : public VyShaderParam {
public:
    VyShaderParamFloat2(std::string name, int index, float a, float b)
        : VyShaderParam(std::move(name), index), a(a), b(b) {}
    void values(float out[4]) override;
    float a, b;
};

class VyShaderParamFloat4 : public VyShaderParam {
public:
    VyShaderParamFloat4(std::string name, int index, const float v[4]);
    void values(float out[4]) override;
    float v[4];
};

class VyShaderParamTime : public VyShaderParamFloat {
public:
    VyShaderParamTime(std::string name, int index, float speed)
        : VyShaderParamFloat(std::move(name), index, 0.0f), speed(speed) {}
    void update(float dt) override { value += speed * dt; }
    float speed;
};

class VyShaderParamPointer : public VyShaderParamFloat2 {
public:
    VyShaderParamPointer(std::string name, int index, const ZValue *const *cells)
        : VyShaderParamFloat2(std::move(name), index, 0.0f, 0.0f), m_cells(cells) {}
    // Takes the pointer position from the cells the content gave the material, when it gave any.
    void update(float dt) override;

private:
    const ZValue *const *m_cells;  // the material's two pointer cells (x, y); observed
};

class VyShaderParamRandom : public VyShaderParamFloat2 {
public:
    using VyShaderParamFloat2::VyShaderParamFloat2;
    // (min + u x (max - min), 0, 0, 0) with a new u of the framework's generator every time.
    void values(float out[4]) override;
};

class VyShader {
public:
    // The paths a ".shader" file names, per renderer.
    struct Definition {
        VyShader *shader = nullptr;                 // back link
        std::string pixelShader, vertexShader;      // Direct3D 9
        std::string pixelShaderGl, vertexShaderGl;  // OpenGL, kept only
    };

    VyShader();
    ~VyShader();
    VyShader(const VyShader &) = delete;
    VyShader &operator=(const VyShader &) = delete;

    // Reads the material file (a data path, through the archive chain) for an element (whose
    // picture's engine the material flushes and draws with) and compiles its pixel shader. False
    // when there is no pixel shader object for the renderer, the file has no "pshader" (logged:
    // "Cannot parse shader" and the path) or the compile fails (logged by the compiler).
    bool load(const char *path, VyDrawnElement *element);
    // Reads a material file's text into a new definition and parameter list; false without a
    // "pshader" line.
    bool parseDefinition(const char *text);

    // Draws that follow go through the pixel shader with the parameters in their registers;
    // unbind goes back to plain drawing. Both flush the engine's batch first and do nothing while
    // the material is disabled.
    void bind();
    void unbind();
    // One step of dt seconds (the element's tick: 0.01).
    void update(float dt);

    KPixelShader *pixelShader() const { return m_pixelShader.get(); }
    const Definition *definition() const { return m_definition.get(); }
    const std::vector<std::unique_ptr<VyShaderParam>> &params() const { return m_params; }
    VyDrawnElement *element() const { return m_element; }

    // The content's pointer position (game coordinates) for "pointer" parameters; null cells
    // leave those parameters where they are.
    void setPointerCells(const ZValue *x, const ZValue *y) {
        m_pointer[0] = x;
        m_pointer[1] = y;
    }

    bool enabled = true;

private:
    // The window drawing goes to: the engine host's, else the framework's current one.
    KWindow *window() const;

    std::unique_ptr<KPixelShader> m_pixelShader;
    std::unique_ptr<Definition> m_definition;
    std::vector<std::unique_ptr<VyShaderParam>> m_params;
    VyDrawnElement *m_element = nullptr;  // observed
    VyEngine *m_engine = nullptr;         // observed: the element's picture's engine, or none
    const ZValue *m_pointer[2] = {nullptr, nullptr};
};
