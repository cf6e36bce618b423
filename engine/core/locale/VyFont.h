#pragma once
// A font resource (kind 7): one bitmap font of the game, a ".ktext" description (the resource's
// path) and its page pictures from the first page's path on, loaded into a text face while the
// font is in use. The font generator sets the fields from fonts.cfg; the locale module acquires a
// font through its font-in-use operation (VyLocale::setFontInUse) and hands out its face.

#include "engine/core/base/VyResource.h"

#include <cstdint>

class KTrueText;

class VyFont : public VyResource {
public:
    VyFont() = default;
    ~VyFont() override;

    // Deletes the owned text face.
    void freeData() override;
    // Replaces the text face with a new one filled from the description and the pages, and hands
    // it the line spacing. A failed load leaves the face as the loader left it (its lookups fail
    // where the description could not be read).
    void load(VyResourceManager *manager) override;
    // Deletes the text face.
    void unload(VyResourceManager *manager) override;

    // Registers the font kind with a manager (the locale module does it for the engine's).
    static bool registerKind(VyResourceManager &manager);
    // The font of a manager by its ".ktext" path (get-or-create, not acquired).
    static VyFont *get(VyResourceManager &manager, const char *name);

    KTrueText *face = nullptr;       // owned; null while not loaded
    const char *pagePath = nullptr;  // interned: the first page picture
    int16_t size = 10;               // nominal size from fonts.cfg
    int16_t lineSpacing = 0;         // extra space between lines
    const char *faceName = nullptr;  // interned, from fonts.cfg
    uint8_t useAtlas = 1;            // game.cfg "font.use_atlas" is not 0
};
