#pragma once
// A pixel shader the framework can bind for the next draws (KWindow::setPixelShader) and feed
// constant registers (KWindow::setPixelShaderConstant). KPixelShaderD3D9 implements it.

#include "framework/graphics/KObjectListable.h"

class KPixelShader : public KObjectListable {
public:
    // A new shader for the active renderer (KSystem::rendererType 0 or 3), null for any other.
    static KPixelShader *create();

    ~KPixelShader() override = default;

    // Precompiled ps_2_0 bytecode read through the archive chain. True when it was read and the
    // device shader was made; bytecode the device refused (logged) is kept for the next reset.
    virtual bool loadCompiled(const char *path) = 0;
    // High-level source (entry point "main", profile "ps_2_0") under the data path, read through
    // the archive chain and compiled. True when it compiled and the device shader was made.
    virtual bool compileFromFile(const char *path) = 0;
    virtual void freeShader() = 0;
};
