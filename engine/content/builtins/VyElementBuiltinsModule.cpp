/*
 * Connects scripts to the engine at both ends of a frame. At start it binds four groups of
 * handlers to the script runtime. A screenshot request only queues a path in m_screenshots; after
 * drawing, frameDrawn empties that queue and passes each path to writeScreenshot, which reads the
 * back buffer, encodes a PNG and writes it.
 */
#include "engine/content/builtins/VyElementBuiltinsModule.h"
#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/content/builtins/VySceneBuiltins.h"

#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptModule.h"
#include "framework/graphics/KGraphic.h"
#include "framework/image/KImage.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cstdint>
#include <cstdio>
#include <memory>

void VyElementBuiltinsModule::start(VyEngine &engine) {
    const VyScriptModule *script = engine.module<VyScriptModule>();
    if (!script || !script->runtime()) return;
    installElementBuiltins(*script->runtime());
    installNavigationBuiltins(*script->runtime());
    installGameFlowBuiltins(*script->runtime());
    installSoundBuiltins(*script->runtime());
}

void VyElementBuiltinsModule::frameDrawn(VyEngine &engine) {
    std::vector<std::string> paths;
    // The swap empties the member before any file is written, so each path is tried once: a failed
    // picture is logged, not retried.
    paths.swap(m_screenshots);
    for (const std::string &path : paths) writeScreenshot(engine.layout(), path.c_str());
}

bool writeScreenshot(const VyScreenLayout &screen, const char *path) {
    const int width = static_cast<int>(screen.visibleWidth + screen.offsetX);
    const int height = static_cast<int>(screen.visibleHeight);
    // The product is taken in 64 bits: 65536 x 65536 would not fit in an int.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > KImage::kMaxPixelCount) {
        KLog::error("Screenshot", "no picture of %d x %d pixels, %s not written", width, height, path);
        return false;
    }
    std::unique_ptr<KGraphic> graphic(KGraphic::create());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!graphic || !graphic->readBackBufferPixels(0, 0, width, height, pixels.data())) {
        KLog::error("Screenshot", "the frame cannot be read, %s not written", path);
        return false;
    }
    KImage image;
    image.width = width;
    image.height = height;
    image.hasAlpha = true;
    image.pixels = pixels.data();
    uint8_t *data = nullptr;
    size_t size = 0;
    const bool encoded = image.encode(&data, &size, KImage::kFilePng);
    // The image only borrows the vector's memory, so the pointer is taken back before the image is
    // destroyed.
    image.pixels = nullptr;
    std::unique_ptr<uint8_t[]> owned(data);
    const size_t slash = std::string(path).rfind('/');
    if (slash != std::string::npos) KSystem::createFolder(std::string(path, slash).c_str());
    FILE *file = encoded ? KSystem::openFileUtf8(path, "wb") : nullptr;
    bool written = file && std::fwrite(data, 1, size, file) == size;
    // fclose flushes buffered bytes, so a full disk may show only here.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) KLog::error("Screenshot", "cannot write %s", path);
    return written;
}
