// The strategy-guide scene: its elements and slots, the table-of-contents lines, showing a page,
// the screenshots' uses and the four page-turning functions.

#include "engine/minigames/guide/VySceneStrategyGuide.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRecords.h"
#include "framework/system/KLog.h"
#include "framework/text/KTrueText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char *kScreensFolder = "data/strategy_guide/screens/";

// The cast gives null when the script belongs to another kind of scene, and the four handlers
// below then do nothing.
VySceneStrategyGuide *guideOf(VySceneScript &script) { return dynamic_cast<VySceneStrategyGuide *>(script.scene()); }

// Argument i (1-2) of the running `call` as a number, 0 when absent or not a number.
double callArgument(VySceneScript &script, int i) {
    VyScriptCommand *command = script.content().callingCommand();
    const ZValue *value = command ? command->param(script, i) : nullptr;
    return value && value->isNumber() ? value->number : 0.0;
}

void nativeNextPage(VySceneScript &script, int) {
    if (VySceneStrategyGuide *guide = guideOf(script)) guide->nextPage();
}
void nativePrevPage(VySceneScript &script, int) {
    if (VySceneStrategyGuide *guide = guideOf(script)) guide->prevPage();
}
void nativeGotoToc(VySceneScript &script, int) {
    if (VySceneStrategyGuide *guide = guideOf(script)) guide->gotoToc();
}
// A missing argument arrives as 0, so a call without arguments asks for chapter 0, page 0.
void nativeGotoPage(VySceneScript &script, int) {
    if (VySceneStrategyGuide *guide = guideOf(script))
        guide->gotoPage(callArgument(script, 1), callArgument(script, 2));
}

// The screenshot's path, cut to the longest path an element names.
std::string screenshotPath(const std::string &file) {
    // The cut counts the folder too. Registration and loading both build their path here, so a
    // long name is shortened the same way in both and still matches.
    return (kScreensFolder + file).substr(0, ZSceneElement::kMaxPathLength);
}

const char *intern(const std::string &text) { return ZStringTable::instance().intern(text.c_str()); }

}  // namespace

VySceneStrategyGuide::VySceneStrategyGuide(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {}

VySceneStrategyGuide::~VySceneStrategyGuide() { releasePageImages(); }

// A variable that is missing or holds something other than a number counts as 0. The cast is there
// because variable() is called on a non-const scene.
float VySceneStrategyGuide::numberOf(const char *variableName) const {
    const ZValue *value = const_cast<VySceneStrategyGuide *>(this)->variable(variableName);
    return value && value->isNumber() ? value->number : 0.0f;
}

bool VySceneStrategyGuide::loadGuide() {
    // Cleared before the file is opened, so a failed read leaves an empty guide and not the
    // previous one.
    m_guide.clear();
    VyResourceFile file;
    if (!file.readFile(kDocument)) return false;
    return m_guide.read(file.data, static_cast<size_t>(file.size), kDocument,
                        truncateToInt(numberOf("#e_limit_guide_steps")),
                        truncateToInt(numberOf("#e_limit_guide_imgs")));
}

void VySceneStrategyGuide::applyGuideLimits() {
    m_guide.applyLimits(truncateToInt(numberOf("#e_limit_guide_steps")),
                        truncateToInt(numberOf("#e_limit_guide_imgs")));
}

// The order matters: the scene's own build comes first because the line template is looked up
// among its elements, and the guide must be read before its contents entries can become lines.
void VySceneStrategyGuide::build() {
    VyScene::build();
    loadGuide();
    buildTocLines();
}

// Makes one text element per entry of the first contents page, stacked from the top of the
// "sg_toc_text" template. The lines are made only here; showPage() later just shows or hides them.
void VySceneStrategyGuide::buildTocLines() {
    ZSceneElement *look = findElement("sg_toc_text");
    if (!look) return;
    float height = look->transform().baseHeight();
    if (VyEngine *owner = engine()) {
        // The lines are as high as the template's font; without one there are none.
        VyLocale *locale = owner->module<VyLocale>();
        KTextFace *face = locale ? locale->getFontFace(look->textLook().fontIndex) : nullptr;
        if (!face) return;
        height = face->getHeight() / (layout().textScale > 0.0f ? layout().textScale : 1.0f);
    }
    const float x = look->cells().x().numberOr0() + look->textLook().textOffsetX.numberOr0();
    float y = look->cells().y().numberOr0() + look->textLook().textOffsetY.numberOr0() -
              look->transform().baseHeight() * look->cells().sy().numberOr0() * look->quad().pivotY.numberOr0() +
              height / 2.0f;
    // Both branches yield a temporary vector, so this is a copy of the entries, kept alive by the
    // reference until the function ends.
    const std::vector<std::string> &entries =
        m_guide.toc.pages.empty() ? std::vector<std::string>() : m_guide.toc.pages[0].lines;
    char name[32];
    for (size_t i = 0; i < entries.size(); ++i) {
        ZSceneElement *line = pools().element().allocate();
        // When the pool gives no more elements, the lines made so far are kept and the remaining
        // entries get none.
        if (!line) break;
        std::snprintf(name, sizeof name, "e_sg_toc_%02d", int(i + 1));
        line->init(this, name);
        line->bookkeeping().setPlacedInUpdateOrder(true);
        elements().append(line);
        parts().appendToUpdateOrder(line);
        std::snprintf(name, sizeof name, "$e_sg_toc_%02d", int(i + 1));
        // Scripts reach the line through this variable, "$e_sg_toc_01" for the first. It holds a
        // reference to an element made anew by each build, so it is kept out of serialization.
        if (VyScriptVariable *variable = script().variable(name)) {
            variable->serialize = false;
            if (variable->value) variable->value->setObject(line, ZValueType::Element);
        }
        // The index wraps at 100: the first line has 1, the 99th 99 and the 100th 0.
        line->cells().setIndex((i + 1) % 100);
        line->cells().moveTo(x, y);
        line->cells().setDepth(look->cells().z());
        line->transform().setBaseSize(look->transform().baseWidth(), height);
        // The vertical scale is 1 because the base height is already the finished line height;
        // only the horizontal scale follows the template.
        ZValue one;
        one.setNumber(1.0f);
        line->cells().setScale(look->cells().sx(), one);
        line->makeTextPart().takeLook(look->textLook());
        line->setPivot(0.5f, 0.5f);
        line->makeTextPart().text.setText(intern(entries[i]));
        m_tocLines.push_back(line);
        y += height;
    }
}

void VySceneStrategyGuide::init() {
    VyScene::init();
    m_title = findElement("sg_title");
    m_text = findElement("sg_text");
    m_tocTitle = findElement("sg_toc_title");
    m_tocText = findElement("sg_toc_text");
    char name[32];
    for (int k = 0; k < kSlots; ++k) {
        std::snprintf(name, sizeof name, "sg_image_%02d", k + 1);
        m_slots[k] = findElement(name);
    }
    // With any element or slot missing, init() stops here: m_ready stays false, showPage() does
    // nothing and the script functions are not bound.
    if (!m_title || !m_text || !m_tocTitle || !m_tocText) return;
    for (ZSceneElement *slot : m_slots)
        if (!slot) return;

    for (int k = 0; k < kSlots; ++k) {
        ZSceneElement &slot = *m_slots[k];
        // An empty slot gets a picture from the pool. A slot that has one hands it over to
        // m_slotImages and stays without it until attachSlots(). Any other kind of renderable is
        // reported and leaves the entry null, which loadPageImages() skips.
        if (!slot.renderable()) {
            m_slotImages[k] = pools().image().allocate();
        } else if (slot.renderable()->kind == VyRenderable::kSceneImage) {
            m_slotImages[k] = static_cast<VySceneImage *>(slot.renderable());
            slot.setRenderable(nullptr);
        } else if (engine()) {
            engine()->reportError("Error Strategy guide: sg_image should be image objects");
        }
    }
    m_ready = true;

    VySceneScript &s = script();
    const std::pair<const char *, VyScriptFunction::NativeHandler> natives[] = {
        {"e_sg_next_page", nativeNextPage},
        {"e_sg_prev_page", nativePrevPage},
        {"e_sg_goto_toc", nativeGotoToc},
        {"e_sg_goto_page", nativeGotoPage},
    };
    for (const auto &[function, handler] : natives) {
        // A function the scene's script does not have is passed over; the others are still bound.
        if (VyScriptFunction *bound = s.function(function)) {
            bound->nativeHandler = handler;
            bound->nativeContext = &s;
        }
    }
    registerScreenshots();
}

void VySceneStrategyGuide::registerScreenshots() {
    VyConfiguration *textures = engine() ? engine()->config().texturesConfig : nullptr;
    if (!textures) return;
    // A separate copy is read with both limits given as 0, not the scene's variables, so m_guide
    // and its cuts are left untouched.
    VyStrategyGuideDocument whole;
    VyResourceFile file;
    if (!file.readFile(kDocument) || !whole.read(file.data, static_cast<size_t>(file.size), kDocument, 0, 0)) return;
    for (const StrategyGuideChapter &chapter : whole.chapters)
        for (const StrategyGuidePage &page : chapter.pages)
            for (const std::string &screenshot : page.screenshots) {
                const std::string path = screenshotPath(screenshot);
                // A path already listed keeps its value, so a screenshot used on two pages is
                // added once.
                if (textures->findValue(intern(path))) continue;
                if (VyConfigurationValue *value = textures->addValue(intern(path))) value->setToFile();
            }
}

// build() read the guide with the limits the variables held then; this cuts it again with their
// present values. The contents lines are not rebuilt.
void VySceneStrategyGuide::onContentLoaded() { applyGuideLimits(); }

// Gives null for the contents (chapter -1) and for indexes outside the guide. The pointer goes
// into m_guide, so it must not be kept across loadGuide() or applyGuideLimits().
const StrategyGuidePage *VySceneStrategyGuide::page(int chapter, int pageIndex) const {
    if (chapter < 0 || size_t(chapter) >= m_guide.chapters.size()) return nullptr;
    const std::vector<StrategyGuidePage> &pages = m_guide.chapters[size_t(chapter)].pages;
    return pageIndex >= 0 && size_t(pageIndex) < pages.size() ? &pages[size_t(pageIndex)] : nullptr;
}

// Hides everything first and then turns on what the current place needs, so nothing of the
// previous page remains. The page-turning functions, enter() and open() all end here.
void VySceneStrategyGuide::showPage() {
    if (!m_ready) return;
    for (ZSceneElement *element : {m_title, m_text, m_tocTitle, m_tocText}) element->setVisible(false);
    for (ZSceneElement *slot : m_slots) slot->setVisible(false);
    for (ZSceneElement *line : m_tocLines) line->setVisible(false);

    // A guide read again may have fewer chapters or pages than the one the place was taken in.
    const StrategyGuidePage *shown = page(currentChapter, currentPage);
    if (!shown) currentChapter = -1;
    if (currentChapter < 0) {
        m_tocTitle->makeTextPart().text.setText(intern(m_guide.toc.title));
        m_tocText->setVisible(true);
        m_tocTitle->setVisible(true);
        // The lines date from build(), while the guide may have been cut or read again since, so
        // the smaller of the two counts is shown.
        const size_t count = std::min(m_tocLines.size(), size_t(std::max(m_guide.tocCount, 0)));
        for (size_t i = 0; i < count; ++i) m_tocLines[i]->setVisible(true);
        variable("#e_sg_chapter_current_page")->setNumber(-1.0f);
    } else {
        const StrategyGuideChapter &chapter = m_guide.chapters[size_t(currentChapter)];
        m_title->makeTextPart().text.setText(intern(chapter.title));
        std::string text;
        // Each step is followed by a line break, the last one included.
        for (const std::string &step : shown->lines) text += step + "\n";
        m_text->makeTextPart().text.setText(intern(text));
        m_text->setVisible(true);
        m_title->setVisible(true);
        for (size_t k = 0; k < std::min<size_t>(shown->screenshots.size(), kSlots); ++k) m_slots[k]->setVisible(true);
        // Scripts count pages from 1, so page index 0 is written as 1. The total is written only
        // here and keeps its last value on the table of contents.
        variable("#e_sg_chapter_current_page")->setNumber(float(currentPage + 1));
        variable("#e_sg_chapter_total_pages")->setNumber(float(chapter.pages.size()));
    }
    // The old uses are given back before the slots' pictures are pointed at new files, since one
    // flag per slot can record only one use. On the table of contents the load that follows finds
    // no page and takes nothing.
    releasePageImages();
    loadPageImages(currentChapter, currentPage);
}

void VySceneStrategyGuide::loadPageImages(int chapter, int pageIndex) {
    const StrategyGuidePage *shown = page(chapter, pageIndex);
    if (!shown || !engine()) return;
    // Screenshots beyond the five slots are ignored; a page with seven shows its first five.
    for (size_t k = 0; k < std::min<size_t>(shown->screenshots.size(), kSlots); ++k) {
        VySceneImage *image = m_slotImages[k];
        if (!image) continue;
        image->setImage(*engine(), intern(screenshotPath(shown->screenshots[k])));
        image->acquire();
        // Records the use just taken, so that releasePageImages() gives back exactly one for this
        // slot.
        m_slotLoaded[k] = true;
    }
}

// Clearing the flag makes repeated calls harmless: after leave() or closed() has run, the
// destructor finds nothing left to release.
void VySceneStrategyGuide::releasePageImages() {
    for (int k = 0; k < kSlots; ++k) {
        if (!m_slotLoaded[k]) continue;
        m_slotImages[k]->release();
        m_slotLoaded[k] = false;
    }
}

// Only the link from the element is cut; m_slotImages still points to the picture, ready for
// attachSlots().
void VySceneStrategyGuide::detachSlots() {
    for (ZSceneElement *slot : m_slots)
        if (slot) slot->setRenderable(nullptr);
}

void VySceneStrategyGuide::attachSlots() {
    for (int k = 0; k < kSlots; ++k)
        if (m_slots[k] && !m_slots[k]->renderable()) m_slots[k]->setRenderable(m_slotImages[k]);
}

void VySceneStrategyGuide::unloadResources() {
    // Must come before the base class unloads, otherwise the elements would still carry the slot
    // pictures and unload them too.
    detachSlots();
    VyScene::unloadResources();
}

void VySceneStrategyGuide::enter() {
    VyScene::enter();
    attachSlots();
    showPage();
}

void VySceneStrategyGuide::open() {
    VyScene::open();
    // The current chapter and page survive the new read; showPage() checks them against it and
    // falls back to the table of contents if that place is gone.
    loadGuide();
    attachSlots();
    showPage();
}

void VySceneStrategyGuide::leave() {
    VyScene::leave();
    releasePageImages();
    detachSlots();
}

void VySceneStrategyGuide::closed() {
    VyScene::closed();
    releasePageImages();
    detachSlots();
}

// ---- page turning ----

void VySceneStrategyGuide::nextPage() {
    const int chapters = int(m_guide.chapters.size());
    // With chapters of 2 and 3 pages the steps are contents, (0,0), (0,1), (1,0), and so on to
    // (1,2), where a further call changes nothing.
    if (currentChapter < 0) {
        if (chapters == 0) return;
        currentChapter = currentPage = 0;
    } else if (currentChapter >= chapters) {
        return;
    } else if (currentPage + 1 < int(m_guide.chapters[size_t(currentChapter)].pages.size())) {
        ++currentPage;
    } else if (currentChapter + 1 < chapters) {
        ++currentChapter;
        currentPage = 0;
    } else {
        return;
    }
    showPage();
}

void VySceneStrategyGuide::prevPage() {
    if (currentChapter < 0 || currentChapter >= int(m_guide.chapters.size())) return;
    if (currentPage > 0) {
        --currentPage;
    } else if (currentChapter > 0) {
        --currentChapter;
        // Going back from the first page of chapter 1 lands on the last page of chapter 0: with 2
        // pages there, index 1.
        currentPage = int(m_guide.chapters[size_t(currentChapter)].pages.size()) - 1;
    } else {
        return;
    }
    showPage();
}

void VySceneStrategyGuide::gotoToc() {
    // currentPage keeps its old value, which has no effect here because nextPage() resets it when
    // it leaves the contents.
    currentChapter = -1;
    showPage();
}

void VySceneStrategyGuide::gotoPage(double chapter, double pageIndex) {
    // Numbers from scripts: checked before they become indexes.
    chapter = std::trunc(chapter);
    pageIndex = std::trunc(pageIndex);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // Fractions are already gone: 1.9 asks for chapter 1.
    if (!(chapter >= 0.0 && chapter < double(m_guide.chapters.size()))) return;
    currentChapter = int(chapter);
    const double pages = double(m_guide.chapters[size_t(currentChapter)].pages.size());
    // In a chapter of 3 pages, index 2 is accepted, while 3, -1 and NaN open page 0. The
    // conversion to int happens only after the range test.
    currentPage = pageIndex >= 0.0 && pageIndex < pages ? int(pageIndex) : 0;
    showPage();
}
