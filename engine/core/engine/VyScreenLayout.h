#pragma once
// The screen layout every drawing, hit-testing and camera routine reads: the logical size of the
// visible area, its centre and its offset inside the wide-screen picture, and the scale that text
// drawing divides the view zoom by.
//
// A value: the program (VyGame) computes its one from the game description at start-up, adjusts
// it when it makes the window and keeps it over engine restarts; the engine reaches it through its
// host (VyEngine::layout), the content and the scenes through the engine (VySceneHost::layout). An
// engine without a host, and a content without an engine, hold one of their own that tests set.
// Main thread only.

struct VyScreenLayout {
    float visibleWidth = 0.0f;
    float centreY = 0.0f;
    float offsetX = 0.0f;
    float wideScreenWidth = 0.0f;
    float centreX = 0.0f;
    float offsetY = 0.0f;
    float visibleHeight = 0.0f;

    // 1.0 for HD graphics, 0.5 for SD, or the game's FontScale when it sets one.
    float textScale = 1.0f;
};
