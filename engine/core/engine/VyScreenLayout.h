#pragma once
// The screen layout every drawing, hit-testing and camera routine reads: the logical size of the
// visible area, its centre and its offset inside the wide-screen picture, and the scale that text
// drawing divides the view zoom by. Computed once from the game description at start-up and
// adjusted by window creation; main thread only.

struct VyScreenLayout {
    static inline float visibleWidth = 0.0f;
    static inline float centreY = 0.0f;
    static inline float offsetX = 0.0f;
    static inline float wideScreenWidth = 0.0f;
    static inline float centreX = 0.0f;
    static inline float offsetY = 0.0f;
    static inline float visibleHeight = 0.0f;

    // 1.0 for HD graphics, 0.5 for SD, or the game's FontScale when it sets one.
    static inline float textScale = 1.0f;
};
