#pragma once
// The popup stack of a content: the popups and zoom zones open over the main scene, in two stacks
// (below the HUD and above it, by the scene's "#layer"), each popup opening and closing over its
// own timed zoom, the main scene's camera following the bottom popup opened from an element, and
// the zoom zone a loaded game reopens once its location has faded in.
//
// Owned by its content's scene stack (VySceneStack::popups), stepped once per tick before the
// active scene is chosen; it owns its records, and only observes the scenes and elements they
// name. Main thread only.

#include "engine/content/components/ZMiniSceneInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyScene;
class VySceneStack;
struct VyScreenLayout;
class ZSceneElement;
struct ZValue;

// The length in ticks of a fade or popup phase from its seconds cell: 50 without the cell, a
// non-number counts as 0, and at least 1 (so a time of 0 never divides by zero).
int32_t phaseTicks(const ZValue *seconds);

class VyPopupStack {
public:
    // A scene of this "#layer" or above opens in the upper stack (drawn over the HUD).
    static constexpr int kUpperLayer = 2;
    using Stack = std::vector<std::unique_ptr<ZMiniSceneInfo>>;

    // The popups of the stack's scenes: it reads the main scene, whether it is being left, the
    // game.cfg zoom settings and the screen there, and counts its moving popups as busy work.
    explicit VyPopupStack(VySceneStack &stack) : m_stack(stack) {}
    VyPopupStack(const VyPopupStack &) = delete;
    VyPopupStack &operator=(const VyPopupStack &) = delete;

    // Opens a popup over element (may be null) in its stack; a popup already open only comes to
    // the top of its stack. A plus popup first closes every open plus popup, and does not open
    // again when it was one of them.
    void open(VyScene *scene, ZSceneElement *element, bool transparent);
    // Starts closing a popup (null: the top one, upper stack first) over frames ticks (negative:
    // the scene's close time; 0: closed at once).
    void close(VyScene *scene, int frames);
    // Every open popup, upper stack first, closes at once (the main scene was left).
    void closeAllAtOnce();
    // One tick: every record steps, and the ones whose close has finished go.
    void update();
    // Forgets every record (the content goes).
    void clear();

    // A fully open popup that is not "#non_blocking".
    bool isBlockingPopupOpen() const;
    // The records opening or closing.
    int movingCount() const;
    // The top record (the upper stack's, else the lower one's), or null without popups.
    const ZMiniSceneInfo *top() const;
    // The last record is the top of its stack.
    const Stack &lower() const { return m_lower; }
    const Stack &upper() const { return m_upper; }

    // A zoom zone (and the element it opens from) that opens when its location has faded in as
    // the main scene: a saved game loaded with it open.
    void setPendingZoom(VyScene *scene, ZSceneElement *element) {
        m_pendingZoomScene = scene;
        m_pendingZoomElement = element;
    }
    VyScene *pendingZoomScene() const { return m_pendingZoomScene; }
    // The main scene has faded in: the pending zoom zone opens when it is a zoom zone of it, and
    // is forgotten either way.
    void openPendingZoom(VyScene *mainScene);

private:
    Stack &stackOf(VyScene *scene);
    void step(ZMiniSceneInfo &record);
    void placeCamera(ZMiniSceneInfo &record, float fx, float fy);
    bool isBottomLowerPopup(const ZMiniSceneInfo &record) const;
    void readZoomBounce();

    VySceneStack &m_stack;
    Stack m_lower;
    Stack m_upper;
    bool m_zoomBounce = false;
    float m_zoomBounceTerms[5] = {-0.3f, 5.1f, -5.0f, 2.5475f, -1.3475f};
    VyScene *m_pendingZoomScene = nullptr;
    ZSceneElement *m_pendingZoomElement = nullptr;
};
