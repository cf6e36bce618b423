/*
 * Null and UTF-8 requests pass through unchanged; other encodings go to the shared converter.
 */
#include "engine/content/element/VyFontText.h"

#include "engine/core/locale/VyLocalization.h"
#include "framework/text/KTextFace.h"

const char *convertForFont(const char *text, int encoding) {
    if (!text || encoding == KTextFace::kEncodingUtf8) return text;
    return VyLocalization::convert(text, encoding);
}
