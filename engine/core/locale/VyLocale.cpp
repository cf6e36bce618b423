/*
 * Brings up glyph sets, fonts and localized texts, and answers lookups by font number or text key.
 * The font kind has to be registered in attach before start, because the generator gets its fonts
 * from the resource manager. Font queries and use changes resolve numbers the same way, so an
 * alias reaches one and the same font everywhere.
 */
#include "engine/core/locale/VyLocale.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyFont.h"
#include "engine/core/locale/VyFontGenerator.h"
#include "engine/core/locale/VyLocalization.h"
#include "framework/system/KLog.h"
#include "framework/text/KTrueText.h"

VyLocale::VyLocale() = default;

VyLocale::~VyLocale() = default;

void VyLocale::attach(VyEngine &engine) { VyFont::registerKind(*engine.resourceManager()); }

void VyLocale::start(VyEngine &engine) {
    loadGlyphSets(engine);
    runFontGenerator(engine);
    loadLocalization();
}

void VyLocale::stop(VyEngine &engine) {
    m_localization.reset();
    // Only the table is emptied; the font objects belong to the resource manager.
    fonts.clear();
    fontRemap.clear();
}

VyLocalization &VyLocale::localizationTable() {
    // Made by whichever step needs it first, then shared by the glyph sets and the texts; after
    // stop a new one is made.
    if (!m_localization) m_localization = std::make_unique<VyLocalization>();
    return *m_localization;
}

void VyLocale::loadGlyphSets(VyEngine &engine) {
    KTrueText::lineBreakMode = engine.config().localizationCharset;
    VyLocalization &table = localizationTable();
    const int count = table.collectGlyphSets(engine.getConfiguration(VyLocalization::kGlyphSetsPath));
    if (!KTrueText::buildCharacterSet(count, table.glyphSets()))
        KLog::warning("Game", "the glyph sets hold more than %d characters, the rest have no glyphs",
                      KTrueText::kMaxCharacterSet);
}

void VyLocale::loadLocalization() { localizationTable().load(); }

const char *VyLocale::getLocalizedText(const char *key, int encoding) const {
    return m_localization ? m_localization->getLocalizedText(key, encoding) : nullptr;
}

void VyLocale::runFontGenerator(VyEngine &engine) {
    // The records go with this local generator; the fonts remain, as their strings are interned.
    VyFontGenerator generator;
    generator.generate(engine, fonts);
}

KTrueText *VyLocale::getFontFace(int slot) const {
    const int index = resolveFontSlot(fonts, fontRemap, slot);
    VyFont *font = index >= 0 ? fonts[index] : nullptr;
    // Null also for a known font that is not loaded, so setFontInUse has to come first.
    return font ? font->face : nullptr;
}

bool VyLocale::hasFont(int slot) const {
    const int index = resolveFontSlot(fonts, fontRemap, slot);
    return index >= 0 && fonts[index] != nullptr;
}

void VyLocale::useConfiguredFonts(VyEngine &engine, std::initializer_list<const char *> configKeys) {
    VyLocale *locale = engine.module<VyLocale>();
    if (!locale) return;
    // A value of 0 leads to font 1 unless the remap table says otherwise. Two keys naming the same
    // font add two uses.
    for (const char *key : configKeys) locale->setFontInUse(engine, engine.configInt(key, 0), true);
}

// Each call with true needs one with false. The number is resolved anew each time, so the remap
// must not change in between.
void VyLocale::setFontInUse(VyEngine &engine, int slot, bool inUse) {
    const int index = resolveFontSlot(fonts, fontRemap, slot);
    VyFont *font = index >= 0 ? fonts[index] : nullptr;
    if (!font) return;
    if (inUse) engine.resourceManager()->acquire(font);
    else engine.resourceManager()->release(font);
}
