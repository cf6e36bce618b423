#pragma once
// The table-driven match-3 scene: an ordinary scene whose elements describe the game. The element
// "match3" and every element named "match3_..." become boards, ordered by their "value"; an element
// "figure_..." whose "value" is 0-29 is the template of that figure kind; "selected_figure",
// "hint_figure" and "figure_pattern" give the selection marker, the hint arrow and a decoration
// every figure carries. The boards' layouts come from the scene's level file
// ("<folder>/<name>.m3bin", else the built-in level). The scene's script reaches the boards as
// the array member "table" and plays through their events and the match-3 built-ins.
//
// Ownership: the scene owns its boards and its level file. Main thread, except construction and
// init on the content loader thread.

#include "engine/minigames/match3/ZMatch3LevelFile.h"
#include "engine/minigames/match3/ZMatch3Table.h"

#include "engine/content/scene/VyScene.h"

#include <memory>
#include <vector>

namespace NSMatch3 {

class ZMatch3 : public VyScene {
public:
    // Registers the match-3 built-in table with the content's script runtime (once per runtime).
    explicit ZMatch3(VyScriptContent &content, VyEngine *engine = nullptr);
    ~ZMatch3() override;

    // The scene's init, then the boards, the templates and the level records (one per board).
    void init() override;
    // Every board built from its record and started.
    void onContentLoaded() override;
    // After the scene's tick: every board whose element is visible (they read the tick's input).
    void tickStep() override;
    // "table": the boards as an array of function values; else the scene's members.
    ZValue *getMember(const char *memberName) override;

    std::vector<std::unique_ptr<ZTable>> boards;
    ZTemplates templates{};
    ZSceneElement *selectedFigureElement = nullptr;
    ZSceneElement *hintFigureElement = nullptr;
    std::unique_ptr<ZLevelFile> levels;

private:
    // The template of every kind and the boards in the order of their element's "value" (the
    // scene file or the scene's init blocks give elements their values).
    void takeTemplatesAndOrder();

    ZValue m_tableValue;
    ZScriptArray *m_boardValues = nullptr;
};

}  // namespace NSMatch3
