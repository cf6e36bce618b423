// A bitmap font's .ktext description, and the layout of text with the font it describes: the
// input is the description, then laid out as UTF-8 text itself, and a fixed paragraph.
#include "framework/text/KTrueText.h"
#include "fuzz/FuzzSupport.h"

namespace {

void layOut(KTrueText &face, const char *text) {
    for (int style = 0; style < 6; style++) {
        face.getMultilineHeight(text, -1, 0, 200, 0, style, 1.5f, -1);
        face.getMultilineWidth(text, -1, 0, 200, 0, style, 0.0f, 24);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        face.getMultilineCharRect(text, -1, 0, 0, 200, 300, style, 0, 0, 0, 3, x1, y1, x2, y2, -1);
        face.getMultilineCharIndexAt(text, -1, 0, 0, 200, 300, style, 0, 0, 0, 20, 30, -1);
    }
    face.getStringWidth(text, 1.0f);
    int left = 0, right = 0;
    face.getCharPosition(text, 0, 0, 0, 0.0f, 2, left, right, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzing::start();
    KTrueText face;
    KFontLoader loader(&face);
    int pages = 0, glyphs = 0;
    if (!loader.parseDescriptionText(reinterpret_cast<const char *>(data), int(size), pages, glyphs, "fuzz")) return 0;
    KTextFace::currentEncoding = KTextFace::kEncodingUtf8;
    const std::string text = fuzzing::text(data, size);
    layOut(face, text.c_str());
    layOut(face, "The lantern\nglows\tbrighter than ever, A B C.\n\n  Widow  words and a verylongwordthatneverbreaks");
    return 0;
}
