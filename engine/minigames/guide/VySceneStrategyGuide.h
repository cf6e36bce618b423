#pragma once
// The strategy-guide scene: the guide (VyStrategyGuideDocument, read from
// "data/strategy_guide/guide.xml") shown page by page, with a title, the page's steps as one text
// block and up to five screenshots, or the table of contents with one line per chapter. The
// scene's scripts turn pages through four functions: "e_sg_next_page", "e_sg_prev_page",
// "e_sg_goto_toc" and "e_sg_goto_page" (chapter, page), and read "#e_sg_chapter_current_page"
// (page + 1, -1 on the table of contents) and "#e_sg_chapter_total_pages".
//
// The scene file gives "sg_title", "sg_text", "sg_toc_title", "sg_toc_text" (the look of the
// table-of-contents lines) and the screenshot slots "sg_image_01" to "sg_image_05". The slots'
// pictures are the scene's while the guide is not shown, so that unloading the scene's elements
// never unloads a screenshot; a slot holds a use of its screenshot only while its page is shown.
// Screenshots load from their own files, never from an atlas: the scene says so to the engine's
// textures configuration, in memory only (the game folder is never written).
//
// Ownership: the table-of-contents lines and the slot pictures come from the scene's pools; the
// document is the scene's. Built on the content loader's thread, then main thread only.

#include "engine/content/scene/VyScene.h"
#include "engine/minigames/guide/VyStrategyGuideDocument.h"

#include <cstdint>
#include <vector>

class VySceneStrategyGuide : public VyScene {
public:
    static constexpr int kSlots = 5;
    static constexpr const char *kDocument = "data/strategy_guide/guide.xml";

    VySceneStrategyGuide(VyScriptContent &content, VyEngine *engine = nullptr);
    ~VySceneStrategyGuide() override;

    // The scene file, the guide, and the table-of-contents lines.
    void build() override;
    // The elements, the slots' pictures, the four functions and the screenshots' registration.
    void init() override;
    // The guide cut to "#e_limit_guide_steps" and "#e_limit_guide_imgs".
    void onContentLoaded() override;
    void unloadResources() override;
    void enter() override;
    void leave() override;
    // Opening as a popup reads the guide again.
    void open() override;
    void closed() override;

    // Reads the guide (with the limits the scene's variables hold); false when it could not be
    // read, leaving it empty.
    bool loadGuide();
    void applyGuideLimits();
    // Shows the current page (or the table of contents) and loads its screenshots.
    void showPage();

    // ---- page turning: what the four script functions do ----
    // The next page, on to the next chapter; from the table of contents the first page.
    void nextPage();
    // The previous page, back to the previous chapter's last; nothing on the table of contents.
    void prevPage();
    void gotoToc();
    // Chapter c, page p (page 0 when p is not one of the chapter's); nothing when c is not a
    // chapter.
    void gotoPage(double chapter, double page);

    const VyStrategyGuideDocument &guide() const { return m_guide; }
    const std::vector<ZSceneElement *> &tocLines() const { return m_tocLines; }
    int currentChapter = -1;  // -1: the table of contents
    int currentPage = 0;

private:
    // The screenshots of a page into the slots, each with a use; releasing gives back every use a
    // slot holds.
    void loadPageImages(int chapter, int page);
    void releasePageImages();
    // Every slot without its picture (the scene keeps them).
    void detachSlots();
    void attachSlots();
    // Screenshots are files of their own: listed in the engine's textures configuration.
    void registerScreenshots();
    void buildTocLines();
    float numberOf(const char *variableName) const;
    const StrategyGuidePage *page(int chapter, int page) const;

    VyStrategyGuideDocument m_guide;
    bool m_ready = false;  // every element was found and the slots hold their pictures
    ZSceneElement *m_title = nullptr;
    ZSceneElement *m_text = nullptr;
    ZSceneElement *m_tocTitle = nullptr;
    ZSceneElement *m_tocText = nullptr;
    ZSceneElement *m_slots[kSlots] = {};
    VySceneImage *m_slotImages[kSlots] = {};  // from the image pool
    bool m_slotLoaded[kSlots] = {};           // the slot's picture holds a use of a screenshot
    std::vector<ZSceneElement *> m_tocLines;  // from the element pool, in the scene's lists
};
