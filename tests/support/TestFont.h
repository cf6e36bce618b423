#pragma once
// The test font: a 16-pixel bitmap font of the printable ASCII characters that the font tool
// makes at build time (vy_test_font() in a test program's CMakeLists.txt puts it in the folder
// VY_TEST_FONT_DIR names). A test copies it into its game folder and makes it font 1 of an
// engine's locale, for texts drawn the way a game draws them; golden frames of texts draw through
// an engine of their own that has it (textEngine).
//
// The engine's resource manager keeps the font; main thread of the test only.

#ifndef VY_TEST_FONT_DIR
#error "the test program's CMakeLists.txt names the test font's folder with vy_test_font()"
#endif

#include <filesystem>
#include <memory>
#include <utility>

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/resources/VyResources.h"

namespace testfont {

inline constexpr const char *kDescription = "fonts/sans16.ktext";
inline constexpr const char *kPage = "fonts/sans16_0.png";

// Copies the font's description and page into the game folder's "fonts".
inline void copyInto(const std::filesystem::path &gameFolder) {
    namespace fs = std::filesystem;
    fs::create_directories(gameFolder / "fonts");
    for (const char *file : {"sans16.ktext", "sans16_0.png"})
        fs::copy_file(fs::path(VY_TEST_FONT_DIR) / file, gameFolder / "fonts" / file,
                      fs::copy_options::overwrite_existing);
}

// Copies the font into the game folder and makes it the locale's only font, number 1, in place of
// the fonts it had. The font, acquired (a test that ends with it clears the locale's fonts and
// releases it), or null when it did not load (or the engine has no locale).
inline VyFont *install(VyEngine &engine, const std::filesystem::path &gameFolder) {
    VyLocale *locale = engine.module<VyLocale>();
    if (!locale) return nullptr;
    copyInto(gameFolder);
    VyFont *font = VyFont::get(*engine.resourceManager(), kDescription);
    if (!font) return nullptr;
    font->pagePath = ZStringTable::instance().intern(kPage);
    engine.resourceManager()->acquire(font);
    locale->fonts.clear();
    locale->fonts.append(nullptr);  // font numbers start at 1
    locale->fonts.append(font);
    if (locale->getFontFace(1)) return font;
    locale->fonts.clear();
    engine.resourceManager()->release(font);
    return nullptr;
}

// The engine of golden frames of texts: resources, the locale with the test font as font 1, and
// the quad batch. Made once, after the test's window (the batch needs its device).
inline VyEngine *textEngine(const std::filesystem::path &gameFolder) {
    static VyEngine *shared = [&gameFolder] {
        buildTrigTables();
        VyEngineModuleList modules;
        modules.push_back(std::make_unique<VyResources>());
        modules.push_back(std::make_unique<VyLocale>());
        auto *engine = new VyEngine(nullptr, std::move(modules));
        engine->createBatch();
        install(*engine, gameFolder);
        return engine;
    }();
    return shared;
}

}  // namespace testfont
