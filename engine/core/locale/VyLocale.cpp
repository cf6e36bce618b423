// The engine's localisation and font operations, and their installation in the engine's hooks.

#include "engine/core/locale/VyLocale.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHooks.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyFontGenerator.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/core/resources/VyResourceManager.h"
#include "framework/system/KSystem.h"
#include "framework/text/KTrueText.h"

namespace {

VyLocalization &localizationOf(VyEngine &engine) {
    if (!engine.localization) engine.localization = new VyLocalization();
    return *engine.localization;
}

void deleteFontsAndTexts(VyEngine &engine) {
    delete engine.localization;
    engine.localization = nullptr;
    // The fonts themselves belong to the resource manager.
    engine.fonts.clear();
    engine.fontRemap.clear();
}

}  // namespace

void VyEngine::loadGlyphSets() {
    KTrueText::lineBreakMode = localizationCharset;
    VyLocalization &table = localizationOf(*this);
    const int count = table.collectGlyphSets(getConfiguration(VyLocalization::kGlyphSetsPath));
    if (!KTrueText::buildCharacterSet(count, table.glyphSets()))
        KSystem::log("Game: the glyph sets hold more than %d characters, the rest have no glyphs, WARNING",
                     KTrueText::kMaxCharacterSet);
}

void VyEngine::loadLocalization() { localizationOf(*this).load(); }

const char *VyEngine::getLocalizedText(const char *key, int encoding) {
    return localization ? localization->getLocalizedText(key, encoding) : nullptr;
}

void VyEngine::runFontGenerator() {
    auto *generator = new VyFontGenerator();
    generator->generate(*this);
    delete generator;
}

KTrueText *VyEngine::getFontFace(int slot) {
    const int index = resolveFontSlot(fonts, fontRemap, slot);
    VyFont *font = index >= 0 ? fonts[index] : nullptr;
    return font ? font->face : nullptr;
}

void VyEngine::setFontInUse(int slot, bool inUse) {
    const int index = resolveFontSlot(fonts, fontRemap, slot);
    VyFont *font = index >= 0 ? fonts[index] : nullptr;
    if (!font || !resourceManager) return;
    if (inUse) {
        resourceManager->acquire(font);
    } else {
        resourceManager->release(font);
    }
}

void vyInstallLocale() {
    VyFont::registerKind();
    VyEngineHooks &hooks = VyEngineHooks::get();
    hooks.loadGlyphSets = [](VyEngine &engine) { engine.loadGlyphSets(); };
    hooks.runFontGenerator = [](VyEngine &engine) { engine.runFontGenerator(); };
    hooks.setFontInUse = [](VyEngine &engine, int slot, bool inUse) { engine.setFontInUse(slot, inUse); };
    hooks.loadLocalization = [](VyEngine &engine) { engine.loadLocalization(); };
    hooks.deleteFontsAndTexts = deleteFontsAndTexts;
}
