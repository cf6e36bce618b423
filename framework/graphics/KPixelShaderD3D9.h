#pragma once
// The pixel shader on the Direct3D 9 device. The bytecode is kept, so the device shader can be
// released before a device reset and made again after it.

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/KPixelShader.h"
#include "platform/d3d9/D3D9.h"

class KPixelShaderD3D9 : public KPixelShader {
public:
    KPixelShaderD3D9();
    ~KPixelShaderD3D9() override;

    bool loadCompiled(const char *path) override;
    bool compileFromFile(const char *path) override;
    void freeShader() override;

    // Makes the device shader from the kept bytecode; false (logged) when the device refuses it.
    bool createFromBytecode();
    // Every live shader releases its device shader (the bytecode stays) / makes it again.
    static void releaseAll();
    static void recreateAll();

    vy::d3d9::D3D9PixelShader *getDeviceShader() const { return shader.get(); }
    bool hasBytecode() const { return !bytecode.empty(); }

private:
    std::unique_ptr<vy::d3d9::D3D9PixelShader> shader;
    std::vector<uint8_t> bytecode;
};
