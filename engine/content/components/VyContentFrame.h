#pragma once
// The frame of a content: its scenes back to front, each through its own camera, the darkening
// backdrops of popups, the pointer and its tooltips, the black fade of a main-scene switch, and the
// paused menu drawn at once over its veil when the game pauses. It keeps what the drawing of a
// frame shares across scenes (VySceneDrawState) and the content's one masked drawer.
//
// Owned by its content (VyContent::frame), which draws it once per frame. It reads the content's
// scene stack (the scenes and layers, the popups, the transition, the tick's targets, the engine,
// the screen) and asks the content to draw the pointer through its Context. Main thread only.

#include "engine/content/components/VyPopupStack.h"
#include "engine/content/draw/VySceneDrawState.h"

#include <memory>

class VyMaskedDrawer;
class VyScene;
class VySceneStack;
class VyTexture;

class VyContentFrame {
public:
    // What the frame asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // The over-click's emitter, then the pointer with what it carries and its tooltip.
        virtual void drawPointer() = 0;
        // The tooltip announcing an item just added to the inventory (nothing without one).
        virtual void drawItemTooltip() = 0;
    };

    VyContentFrame(const VySceneStack &stack, Context &context);
    ~VyContentFrame();
    VyContentFrame(const VyContentFrame &) = delete;
    VyContentFrame &operator=(const VyContentFrame &) = delete;

    // One frame: the main scene (cross-faded with its fade-to scene while switching to it), the
    // lower popups over their backdrops, the HUD layer (unless the main scene's "#no_hud" is set),
    // the upper popups, the over_hud and system_messages layers, each through its own camera; then
    // the pointer, the fade overlay and the item tooltip.
    void draw();
    // The "paused_menu" scene drawn at once over a black veil, centred on the screen; nothing
    // without the scene or the "white" picture.
    void drawPausedMenu();
    // The "paused_menu" scene, or null.
    VyScene *pausedMenu() const;
    // The content's one masked drawer, made at its first use.
    VyMaskedDrawer *maskedDrawer();
    // What the drawing of a frame shares across scenes (crop, glow, masks, view); a scene drawn
    // outside the frame (an inventory item, a test) draws with it too.
    VySceneDrawState &drawState() { return m_drawState; }

private:
    // The black fade of a main-scene switch while the transition visibility is below 1: the
    // "##transition_scene" scene when there is one, else nothing during a cross-fade to the
    // fade-to scene, else a black veil.
    void drawFadeOverlay();
    // A new frame of the draw state: frame with the masked drawer and the engine's host.
    void bindDrawers(VyDrawFrame frame);
    void drawScene(VyScene *scene, float alpha);
    // The picture of the images layer's element "white" (backdrops and fades), or null.
    VyTexture *whiteTexture() const;
    // A black rectangle over the whole wide-screen picture through the "white" picture.
    void drawBlackVeil(float alpha);
    void drawPopupStack(const VyPopupStack::Stack &stack);

    const VySceneStack &m_stack;
    Context &m_context;
    VySceneDrawState m_drawState;
    std::unique_ptr<VyMaskedDrawer> m_masks;  // made at the first draw
};
