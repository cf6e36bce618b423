#pragma once
// The locale module: localisation and fonts for the engine. It registers the font resource kind
// (7, VyFont) with the engine's resource manager and owns the text table with its glyph sets and
// the font table of fonts.cfg. At engine start-up it reads the glyph sets into the framework's
// character set, makes the fonts of fonts.cfg and reads the text table; the modules that draw
// with fonts named in game.cfg take them into use when they start. One per engine; main thread (texts are converted in a shared buffer).

#include <initializer_list>
#include <memory>

#include "engine/core/base/ZArray.h"
#include "engine/core/engine/VyEngineModule.h"

class KTrueText;
class VyFont;
class VyLocalization;

class VyLocale final : public VyEngineModule {
public:
    VyLocale();
    ~VyLocale() override;

    const char *moduleName() const override { return "locale"; }
    void attach(VyEngine &engine) override;
    // Glyph sets, fonts, the text table.
    void start(VyEngine &engine) override;
    // The text table and the font table go (the fonts themselves belong to the resource manager).
    void stop(VyEngine &engine) override;

    // Glyph sets of data/texts/Localization.cfg into the framework's character set.
    void loadGlyphSets(VyEngine &engine);
    // The text table (Localization.xml or .loc).
    void loadLocalization();
    // The text of an interned key in a text encoding: the stored UTF-8 text for encoding 1, else
    // a conversion in a shared buffer that the next conversion overwrites. Null when the key has
    // no text.
    const char *getLocalizedText(const char *key, int encoding) const;
    // fonts.cfg into the font table.
    void runFontGenerator(VyEngine &engine);
    // The text face of a font number (an alias is followed, 0 means 1); null for a negative,
    // unknown or unloaded one.
    KTrueText *getFontFace(int slot) const;
    // Whether a font number (an alias is followed, 0 means 1) names a font of fonts.cfg, loaded or
    // not.
    bool hasFont(int slot) const;
    // Acquires (true) or releases (false) the font of a font number; nothing for an unknown one.
    // Fonts taken into use stay loaded until the engine stops.
    void setFontInUse(VyEngine &engine, int slot, bool inUse);
    // Takes into use, for as long as the engine runs, the fonts whose numbers the configuration
    // keys hold (0 when a key is missing); nothing when the engine has no locale module.
    static void useConfiguredFonts(VyEngine &engine, std::initializer_list<const char *> configKeys);

    // The text table and glyph sets; null before the first glyph sets or texts are read.
    VyLocalization *localization() const { return m_localization.get(); }
    ZArray<VyFont *, 0> fonts;  // by font number; resources of the manager
    ZArray<int, 0> fontRemap;

private:
    VyLocalization &localizationTable();

    std::unique_ptr<VyLocalization> m_localization;
};
