#pragma once
// The credits scene: the game's credits roll upwards, titles and names read from the scene's
// "credits.xml" spreadsheet (ZCreditsDocument), on a pool of at most 50 text lines that are used
// again as they leave the top of the screen.
//
// The scene file gives three elements: "e_credits_target" (where the roll starts and its centre
// column), "e_credits_title" and "e_credits_text" (the look of titles and names). The scene's
// script hears when a line is given its text ("e_on_text_set"), enters or leaves the visible band
// ("e_on_text_enter", "e_on_text_leave"), each with the line and its text, and when the roll has
// ended ("e_on_end_credits", once per entering of the scene). '#' variables steer it: "#e_speed",
// "#e_paused", "#e_vertical_offset", "#e_horizontal_offset", "#e_top_limit", "#e_bottom_limit",
// "#e_split_num".
//
// Ownership: the line elements come from the scene's element pool and live in its element lists
// (the scene frees them); the document is the scene's. Templates, target and script functions are
// observed. Built on the content loader's thread, then main thread only.

#include "engine/content/scene/VyScene.h"
#include "engine/minigames/credits/ZCreditsDocument.h"

#include <cstdint>
#include <vector>

class ZSceneCredits : public VyScene {
public:
    static constexpr int kMaxLines = 50;
    // A line whose lower edge has gone above this is used for the next entry.
    static constexpr float kRecycleLimit = -10.0f;

    ZSceneCredits(VyScriptContent &content, VyEngine *engine = nullptr);

    // The elements and the four script functions.
    void init() override;
    // Reads and lays out the credits and makes the lines.
    void onContentLoaded() override;
    // The roll's step of a tick, after the scene's elements.
    void tickStep() override;
    // The roll starts again from the first entry.
    void enter() override;

    // Reads the document from memory in place of the scene's file, and lays it out (tests and
    // tools; onContentLoaded reads the file).
    bool readCredits(const char *data, size_t size, const char *source);

    const ZCreditsDocument &document() const { return m_document; }
    const std::vector<ZSceneElement *> &lines() const { return m_lines; }
    size_t nextEntry() const { return m_nextEntry; }

private:
    // Gives line the next entry: its template's look, its place below (or beside) the line placed
    // last, its text; "e_on_text_set" hears of it.
    void placeLine(size_t line);
    void buildLines();
    // Calls a script hook with the line and its text in its first two formal parameters.
    void callHook(VyScriptFunction *function, ZSceneElement &line, bool resetLocals);
    float numberOr(ZValue *cell, float fallback) const;
    // The height of a template's font in scene units, or the template's own height without one.
    void fitTemplateToFont(ZSceneElement &element);

    ZCreditsDocument m_document;
    bool m_read = false;
    ZSceneElement *m_target = nullptr;
    ZSceneElement *m_titleTemplate = nullptr;
    ZSceneElement *m_textTemplate = nullptr;
    VyScriptFunction *m_onEnd = nullptr;
    VyScriptFunction *m_onEnter = nullptr;
    VyScriptFunction *m_onLeave = nullptr;
    VyScriptFunction *m_onSet = nullptr;

    std::vector<ZSceneElement *> m_lines;  // from the element pool, in the scene's lists
    std::vector<uint8_t> m_entered;        // per line: inside the visible band
    size_t m_nextEntry = 0;
    size_t m_lastPlaced = 0;
    float m_top = 0.0f;
    float m_bottom = 0.0f;

    ZValue *m_speed = nullptr;
    ZValue *m_paused = nullptr;
    ZValue *m_verticalOffset = nullptr;
    ZValue *m_horizontalOffset = nullptr;
};
