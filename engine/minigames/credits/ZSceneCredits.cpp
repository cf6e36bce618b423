// The credits scene: reading the roll, making its lines, rolling them and using them again.

#include "engine/minigames/credits/ZSceneCredits.h"

#include "engine/content/element/VyFontText.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZMath.h"
#include "framework/system/KLog.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/text/KTrueText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A `fun` statement: formal parameters at 1 to 8, the body at 9.
constexpr int kFirstFormal = 1;
constexpr int kBodyPosition = 9;
// Multi-line text centred in its box.
constexpr int kCentredStyle = 2;

KTextFace *fontOf(const ZSceneElement &element, VyEngine *engine) {
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    return locale ? locale->getFontFace(element.textLook().fontIndex) : nullptr;
}

}  // namespace

ZSceneCredits::ZSceneCredits(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {}

void ZSceneCredits::init() {
    VyScene::init();
    m_target = findElement("e_credits_target");
    m_titleTemplate = findElement("e_credits_title");
    m_textTemplate = findElement("e_credits_text");
    VySceneScript &s = script();
    m_onEnd = s.function("e_on_end_credits");
    m_onEnter = s.function("e_on_text_enter");
    m_onLeave = s.function("e_on_text_leave");
    m_onSet = s.function("e_on_text_set");
}

float ZSceneCredits::numberOr(ZValue *cell, float fallback) const {
    return cell && cell->isNumber() ? cell->number : fallback;
}

// Lays the entries out even after a failed read, which does no harm because the document has
// emptied them by then. A successful read sets m_read, so onContentLoaded keeps this roll and does
// not read credits.xml.
bool ZSceneCredits::readCredits(const char *data, size_t size, const char *source) {
    m_read = m_document.read(data, size, source);
    m_document.layout(truncateToInt(numberOr(variable("#e_split_num"), ZCreditsDocument::kDefaultSplit)));
    return m_read;
}

void ZSceneCredits::onContentLoaded() {
    if (!m_read) {
        const std::string path =
            identity().folder && identity().folder[0] ? std::string(identity().folder) + "/credits.xml" : "credits.xml";
        VyResourceFile file;
        if (file.readFile(path.c_str())) readCredits(file.data, static_cast<size_t>(file.size), path.c_str());
        else KLog::warning("Credits", "%s cannot be read: the scene has no credits", path.c_str());
    }
    buildLines();
}

// Sets the height to one line of the font in layout units: a face 48 high at a text scale of 2
// gives 24. A scale of zero or less counts as 1, which also keeps the division defined.
void ZSceneCredits::fitTemplateToFont(ZSceneElement &element) {
    if (KTextFace *face = fontOf(element, engine())) {
        const float scale = layout().textScale > 0.0f ? layout().textScale : 1.0f;
        element.transform().setBaseSize(element.transform().baseWidth(), face->getHeight() / scale);
    }
}

// Makes the lines once: it returns at once when they exist already, when no roll was read or when
// one of the three elements is absent. If a font is wanting, no line is made and tickStep has
// nothing to roll.
void ZSceneCredits::buildLines() {
    if (!m_read || !m_lines.empty() || !m_target || !m_titleTemplate || !m_textTemplate) return;
    // The lines are measured in the templates' fonts, which the templates take a use of now: the
    // scene's own pictures may load later (when it is first shown), and a font nothing else uses
    // would not be there yet. The scene gives the uses back with its elements'.
    m_titleTemplate->acquireResources();
    m_textTemplate->acquireResources();
    // Without an engine (tools and tests) there are no fonts: the templates keep their heights.
    if (engine() && (!fontOf(*m_titleTemplate, engine()) || !fontOf(*m_textTemplate, engine()))) {
        KLog::warning("Credits", "%s: the title and text templates need a font",
                      identity().fullName ? identity().fullName : "");
        return;
    }
    fitTemplateToFont(*m_titleTemplate);
    fitTemplateToFont(*m_textTemplate);
    // These four stay cells and are read at each use, so a script can change them while the roll
    // runs; the two limits below are copied here once.
    m_speed = variable("#e_speed");
    m_paused = variable("#e_paused");
    m_verticalOffset = variable("#e_vertical_offset");
    m_horizontalOffset = variable("#e_horizontal_offset");
    const VyEngineHost *host = engine() ? engine()->host() : nullptr;
    m_top = numberOr(variable("#e_top_limit"), 0.0f);
    m_bottom = numberOr(variable("#e_bottom_limit"),
                        host ? host->gameDescription().screenHeight : VyEngineHost::GameInfo().screenHeight);

    // A roll longer than kMaxLines shares these lines: tickStep gives the next entry to a line
    // that has rolled out.
    const size_t count = std::min<size_t>(m_document.entries.size(), kMaxLines);
    m_lines.reserve(count);
    m_entered.assign(count, 0);
    m_nextEntry = m_lastPlaced = 0;
    char name[32];
    for (size_t i = 0; i < count; ++i) {
        ZSceneElement *line = pools().element().allocate();
        if (!line) break;
        std::snprintf(name, sizeof name, "e_credits_%02d", int(i + 1));
        line->init(this, name);
        line->bookkeeping().setPlacedInUpdateOrder(true);
        elements().append(line);
        parts().appendToUpdateOrder(line);
        m_lines.push_back(line);
        // The first line is placed relative to itself, as m_lastPlaced is still 0, so it needs the
        // target's y before placeLine runs.
        line->cells().moveYTo(m_target->cells().cy().numberOr0());
        placeLine(i);
    }
    // The pool may run out before count lines are made; the flags must match the lines that exist.
    m_entered.resize(m_lines.size());
}

// Puts the next entry on the line and positions it from the last placed line, then moves both
// marks on. Once the entries are used up it changes nothing, and the line rolls on with its old
// text.
void ZSceneCredits::placeLine(size_t index) {
    if (m_nextEntry >= m_document.entries.size() || index >= m_lines.size()) return;
    const CreditsEnty &entry = m_document.entries[m_nextEntry];
    const ZSceneElement &look = entry.title ? *m_titleTemplate : *m_textTemplate;
    const ZSceneElement &last = *m_lines[m_lastPlaced];
    ZSceneElement &line = *m_lines[index];

    // Column -1 with an offset of 300 and the target at x 400 gives 100.
    line.cells().moveXTo(float(entry.column) * numberOr(m_horizontalOffset, 300.0f) +
                         m_target->cells().cx().numberOr0());
    float y = last.cells().y().numberOr0();
    if (entry.column == 0) y += numberOr(m_verticalOffset, 2.0f * last.transform().baseHeight() + 10.0f);
    line.cells().moveYTo(y);

    // A reused line still has the height of its former text, so its size starts from the template
    // again before the new text is measured.
    line.transform().setBaseSize(look.transform().baseWidth(), look.transform().baseHeight());
    line.cells().setScale(look.cells().sx(), look.cells().sy());
    line.makeTextPart().takeLook(look.textLook());
    line.cells().setDepth(m_target->transform().worldZ());

    const char *text = entry.hasText ? ZStringTable::instance().intern(entry.text.c_str()) : nullptr;
    if (text) {
        if (KTextFace *face = fontOf(line, engine())) {
            // The converted text only serves to measure the wrapped height; the line itself is
            // given the unconverted text.
            const char *shown = convertForFont(text, face->getEncoding());
            const float width = line.transform().baseWidth();
            line.transform().setBaseSize(width, float(face->getMultilineHeight(shown, -1, 0, truncateToInt(width), 0,
                                                                               kCentredStyle, 0.0f, -1.0f)));
        }
        line.makeTextPart().text.setText(text);
    } else {
        line.makeTextPart().text.clear();
    }
    callHook(m_onSet, line, false);
    m_lastPlaced = index;
    // The line counts as outside the band again, so its new entry gets an enter event of its own.
    m_entered[index] = 0;
    ++m_nextEntry;
}

// Writes the line and its text into the function's first two formals, then calls it. A formal the
// script did not declare is none and is skipped, so hooks with fewer parameters work too.
void ZSceneCredits::callHook(VyScriptFunction *function, ZSceneElement &line, bool resetLocals) {
    if (!function) return;
    VyScriptCommand *declaration = function->declaration;
    if (function->context && declaration && declaration->parameterCount() > kBodyPosition) {
        const ZValue arguments[2] = {line.cells().selfValue(),
                                     line.textLook().text.isText() ? line.textLook().text : ZValue()};
        for (int i = 0; i < 2; ++i) {
            ZValue &formal = declaration->parameters[kFirstFormal + i];
            if (formal.isNone()) continue;
            if (ZValue *cell = function->context->deref(formal, true)) *cell = arguments[i];
        }
    }
    function->call(resetLocals, 0);
}

void ZSceneCredits::tickStep() {
    if (m_lines.empty() || numberOr(m_paused, 0.0f) >= 0.5f) return;
    const float speed = numberOr(m_speed, 1.0f);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        ZSceneElement &line = *m_lines[i];
        if (line.cells().y().isNumber()) line.cells().moveYTo(line.cells().y().number - speed);
        const float y = line.cells().y().numberOr0(), half = line.transform().baseHeight() / 2.0f;
        const bool inBand = m_bottom > y - half && m_top < y + half;
        if (!m_entered[i] && inBand) {
            m_entered[i] = 1;
            callHook(m_onEnter, line, false);
        } else if (m_entered[i] && !inBand) {
            m_entered[i] = 0;
            callHook(m_onLeave, line, false);
        }
        if (m_nextEntry < m_document.entries.size() && y + half < kRecycleLimit) placeLine(i);
    }
    const ZSceneElement &last = *m_lines[m_lastPlaced];
    if (m_onEnd && last.cells().y().numberOr0() + last.transform().baseHeight() / 2.0f < kRecycleLimit) {
        // Once per entering: enter binds it again.
        VyScriptFunction *ended = m_onEnd;
        // Cleared before the call, so that a binding made by enter during the hook is not wiped
        // afterwards.
        m_onEnd = nullptr;
        callHook(ended, *m_lines[m_lastPlaced], true);
    }
}

// Starts the roll again from the first entry on the lines already made, raising the set event for
// each line placed. Both marks must be zero before the loop, or the first line would be placed
// below the old last one.
void ZSceneCredits::enter() {
    VyScene::enter();
    m_nextEntry = m_lastPlaced = 0;
    m_onEnd = script().function("e_on_end_credits");
    if (!m_target) return;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i]->cells().moveYTo(m_target->cells().cy().numberOr0());
        placeLine(i);
    }
}
