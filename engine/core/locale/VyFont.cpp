/*
 * Ties a bitmap font's text face to its use as a resource: loading fills a new face from the
 * description and page files, and unloading deletes it.
 */
#include "engine/core/locale/VyFont.h"

#include "engine/core/engine/VyResourceManager.h"
#include "framework/text/KTrueText.h"

namespace {

void setUpFont(VyResource *resource, VyResourceManager &) {
    auto *font = static_cast<VyFont *>(resource);
    font->face = nullptr;
}

}  // namespace

VyFont::~VyFont() { freeData(); }

void VyFont::freeData() {
    delete face;
    // Cleared so that a second call, such as the destructor's after an unload, deletes nothing
    // twice.
    face = nullptr;
}

void VyFont::load(VyResourceManager *manager) {
    freeData();
    face = new KTrueText();
    KFontLoader loader(face);
    loader.load(path(), pagePath);
    // Spacing is handed over only here, so a later change to the field shows after the next load.
    face->setLineSpacing(static_cast<float>(lineSpacing));
}

void VyFont::unload(VyResourceManager *manager) { freeData(); }

bool VyFont::registerKind(VyResourceManager &manager) {
    return manager.registerKind(kVyResourceFont, {VyResourcePoolOf<VyFont>::create, setUpFont});
}

VyFont *VyFont::get(VyResourceManager &manager, const char *name) {
    return static_cast<VyFont *>(manager.getResource(name, kVyResourceFont, false));
}
