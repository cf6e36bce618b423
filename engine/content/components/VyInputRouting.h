#pragma once
// The input routing of a content: once per tick it marks the tick's click and press for the
// scenes, hands the focused text box its keystrokes, raises the root's "on_generic_click", moves
// the pressed element while the button is held, answers Escape, and routes the input to the
// active scene, the HUD layers and the inventory bar in their order (a popup above the HUD first,
// a scene below it last; the "dummy_click" function while the scripts wait); then it counts the
// missed click, and names the element the pointer came onto and the one it left. After the script
// passes it sends back what was used where nothing took it, and late in the tick it raises the
// wheel's signals. It also puts the taken element back and drops it on a click into its own scene.
//
// Owned by its content (VyContent::inputRouting), which takes the tick's input snapshot from the
// engine and runs the steps in its tick. It keeps only which element the pointer was on and the
// one a popup opened over; everything else is the tick state it shares with the scenes. It reads
// the content's scene stack, moves the content's pointer, steps its over-click, and asks the
// content the rest through its Context. Main thread only.

class VyContentInventory;
class VyContentPointer;
class VyOverclick;
class VyScene;
class VySceneStack;
class VyScriptFunction;
class ZSceneElement;
struct ZValue;

class VyInputRouting {
public:
    // What the input routing asks of its content besides the scene stack.
    class Context {
    public:
        virtual ~Context() = default;
        // The inventory (null: the content has no items).
        virtual VyContentInventory *inventory() const = 0;
        // The localised text of a key (UTF-8), or null.
        virtual const char *localizedText(const char *key) const = 0;
        // Calls a script function with one argument or none (a null function does nothing).
        virtual void callScript(VyScriptFunction *function, const ZValue *argument) = 0;
        // The root's "on_invalid_use", told of a use nothing took (null: none).
        virtual VyScriptFunction *invalidUseFunction() const = 0;
    };

    // The routing of the stack's scenes: it reads the tick's state and input, the active, main and
    // root scene, the HUD layers, the waiting and whether the HUD shows there.
    VyInputRouting(VySceneStack &stack, VyContentPointer &pointer, VyOverclick &overclick, Context &context)
        : m_stack(stack), m_pointer(pointer), m_overclick(overclick), m_context(context) {}
    VyInputRouting(const VyInputRouting &) = delete;
    VyInputRouting &operator=(const VyInputRouting &) = delete;

    // The tick's input step, once the tick's input snapshot is in place: the targets of the last
    // tick are cleared, the pointer moves, and the click goes where it belongs.
    void processInput();
    // After the script passes: a held item or taken element used where nothing
    // took it goes back (the item flies to its slot, "on_invalid_use" is told).
    void handleMissedUse();
    // Late in the tick: the active scene's "mouse_wheel_up" or "mouse_wheel_down".
    void raiseWheelSignals();

    // The element being dragged (pressed and moving) runs its "on_end_move" handlers at once and
    // its drag ends; nothing without one.
    void endDrag();
    // A popup opens over the element the pointer is on: it stops being the element under the
    // pointer and becomes the mouse-out target of the next tick, whatever that tick's input finds.
    void leaveHoveredElement();
    // The first element that took this tick's click, or null.
    ZSceneElement *pendingClickTarget() const;
    // The taken element is put back (ZSceneElement::untake), no longer taken, and the next carried
    // thing sits on the pointer.
    void putBackTakenElement();
    // A click into the empty part of the taken element's own scene (or its target's) puts it back
    // (the click is consumed). True when a click came while an element was taken.
    bool dropTakenElementOnClick(VyScene *scene);

private:
    // The steps of processInput.
    void raiseGenericClick();
    // The pressed element follows the pointer inside its move target while the button is held.
    void updateDrag();
    void handleEscape();
    // The over_hud and hud scenes' input, then the inventory bar's; true when they took the pointer.
    bool handleHudInput();

    VySceneStack &m_stack;
    VyContentPointer &m_pointer;
    VyOverclick &m_overclick;
    Context &m_context;
    ZSceneElement *m_underPointerLast = nullptr;  // the element under the pointer in the last tick
    ZSceneElement *m_leftForPopup = nullptr;      // the next tick's mouse-out target (leaveHoveredElement)
};
