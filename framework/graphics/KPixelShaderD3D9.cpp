// Pixel shaders on the Direct3D 9 device: loading bytecode, compiling source, and the release and
// re-creation around device resets.

#include "framework/graphics/KPixelShaderD3D9.h"

#include <mutex>
#include <string>

#include "framework/graphics/KD3D9DrawContext.h"
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "framework/window/KWindowD3D9.h"

using namespace vy::d3d9;

namespace {

// Gives the device pixel shaders from ps_2_0 bytecode that is either loaded ready-made or compiled
// from source. Both ways end in createFromBytecode, and the bytecode stays in the object
// afterwards. The constructor puts each object in a shared live list, so releaseAll can drop the
// device shaders before a reset and recreateAll can rebuild them from the kept bytecode.
constexpr size_t kMaxCompileMessage = 395;

KObjectList<KPixelShaderD3D9> &liveShaders() {
    static KObjectList<KPixelShaderD3D9> list;
    return list;
}

bool s_supportLogged = false;

// The draw context's device comes first; the current window's is the fallback, and the result is
// null without either.
D3D9Device *currentDevice() {
    if (D3D9Device *device = KD3D9DrawContext::get().device()) return device;
    KWindowD3D9 *window = KWindowD3D9::current();
    return window ? window->getDevice() : nullptr;
}

void logCompileFailure(const std::string &message) {
    KSystem::log("D3DX: Shader compilation failed with error: %s", message.c_str());
}

}  // namespace

KPixelShader *KPixelShader::create() {
    if (KSystem::rendererType == 0 || KSystem::rendererType == 3) return new KPixelShaderD3D9();
    return nullptr;
}

KPixelShaderD3D9::KPixelShaderD3D9() { liveShaders().append(this); }

KPixelShaderD3D9::~KPixelShaderD3D9() {
    freeShader();
    liveShaders().remove(this);
}

void KPixelShaderD3D9::freeShader() {
    shader.reset();
    bytecode.clear();
    bytecode.shrink_to_fit();
}

bool KPixelShaderD3D9::loadCompiled(const char *path) {
    // Done before any check, so a failed load does not leave the former shader in use.
    freeShader();
    if (!path) return false;
    {
        // Covers the open, both seeks and the read as one step; the inner block releases it before
        // the device is called.
        std::lock_guard lock(KResource::fileLock());
        KResource file;
        if (file.open(path) != K_RES_OK) return false;
        int64_t size = 0;
        if (file.seek(KResourceFile::kSeekEnd, 0) != K_RES_OK || file.tell(&size) != K_RES_OK ||
            file.seek(KResourceFile::kSeekStart, 0) != K_RES_OK || size <= 0 || size > INT32_MAX)
            return false;
        try {
            bytecode.resize(size_t(size));
        } catch (const std::bad_alloc &) {
            bytecode = {};
            return false;
        }
        if (file.read(bytecode.data(), bytecode.size()) != K_RES_OK) {
            // Emptied so that recreateAll does not hand partly read data to the device.
            bytecode = {};
            return false;
        }
    }
    // The bytecode stays when the device refuses it (a later reset tries again), but the load
    // reports the failure.
    if (!createFromBytecode()) return false;
    if (!s_supportLogged) {
        KSystem::log("D3D9: pixel shaders are supported");
        s_supportLogged = true;
    }
    return true;
}

bool KPixelShaderD3D9::createFromBytecode() {
    if (bytecode.empty()) return false;
    shader.reset();
    D3D9Device *device = currentDevice();
    if (!device) return false;
    std::string errors;
    const D3D9Result result = device->createPixelShader(bytecode.data(), bytecode.size(), &shader, &errors);
    // A success code without a shader counts as failure too and is logged as D3D9ERR_FAIL.
    if (d3d9Failed(result) || !shader) {
        shader.reset();
        KSystem::log("D3D9: CreatePixelShader returned 0x%X, ERROR", d3d9Failed(result) ? result : D3D9ERR_FAIL);
        return false;
    }
    return true;
}

bool KPixelShaderD3D9::compileFromFile(const char *path) {
    if (!path) return false;
    char fullPath[KSystem::kPathSize];
    KSystem::makeDataFilePath(path, fullPath);
    char *source = nullptr;
    int size = 0;
    if (!KResource::loadFile(fullPath, &source, &size) || !source) {
        char message[KSystem::kPathSize + 64];
        snprintf(message, sizeof message, "Invalid compile. Unkown. %s ", path);
        logCompileFailure(message);
        return false;
    }
    std::vector<uint8_t> compiled;
    std::string errors;
    const D3D9Result result = d3d9CompileShader(source, size_t(size), "main", "ps_2_0", &compiled, &errors);
    // Freed before the result is looked at, so both outcomes release it.
    delete[] source;
    if (d3d9Failed(result) || compiled.empty()) {
        std::string message = errors;
        if (message.empty()) {
            char fallback[KSystem::kPathSize + 64];
            snprintf(fallback, sizeof fallback, "Invalid compile. Unkown. %s ", path);
            message = fallback;
        } else if (message.size() > kMaxCompileMessage) {
            message.resize(kMaxCompileMessage);
        }
        logCompileFailure(message);
        return false;
    }
    // Unlike in loadCompiled, the former shader and bytecode are replaced only here, so a failed
    // compile keeps them.
    shader.reset();
    bytecode = std::move(compiled);
    return createFromBytecode();
}

void KPixelShaderD3D9::releaseAll() {
    // Only the device object goes; the bytecode stays for recreateAll.
    liveShaders().forEach([](KPixelShaderD3D9 *shader) { shader->shader.reset(); });
}

void KPixelShaderD3D9::recreateAll() {
    liveShaders().forEach([](KPixelShaderD3D9 *shader) {
        // Objects with empty bytecode have nothing to rebuild. A failed rebuild keeps its
        // bytecode, so the next reset tries again.
        if (!shader->bytecode.empty()) shader->createFromBytecode();
    });
}
