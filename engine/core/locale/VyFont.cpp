#include "engine/core/locale/VyFont.h"

#include "engine/core/resources/VyResourceManager.h"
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
    face = nullptr;
}

void VyFont::load(VyResourceManager *manager) {
    freeData();
    face = new KTrueText();
    KFontLoader loader(face);
    loader.load(path(), pagePath);
    face->setLineSpacing(static_cast<float>(lineSpacing));
}

void VyFont::unload(VyResourceManager *manager) { freeData(); }

void VyFont::registerKind() {
    VyResourceManager::registerKind(kVyResourceFont, {VyResourcePoolOf<VyFont>::create, setUpFont});
}
