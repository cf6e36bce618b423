// Dragging (VyInputRouting): the element pressed by the scene input follows the pointer inside its
// move target while the primary button is held.
#include "engine/content/components/VyContentInput.h"
#include "engine/content/package/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyInputSnapshot.h"
#include "engine/script/VySceneScript.h"

namespace {

// The lower bound is applied first, then the upper one (a band narrower than nothing keeps the
// upper bound).
float limited(float value, float low, float high) {
    // With low 50 and high 250, a value of 30 becomes 50, 300 becomes 250 and 120 is kept.
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

}  // namespace

// Advances the drag by one tick, working on the tick state's drag record. It ends early when
// nothing is pressed or when the button has been let go, and it moves the element only if that has
// a drag part with a move target.
void VyInputRouting::updateDrag() {
    VySceneTickState &state = m_stack.tickState();
    VyTickDrag &press = state.drag;
    ZSceneElement *element = press.pressed;
    if (!element) return;
    // On release the element moves from pressed to released, so the rest of the tick can still
    // find out what was let go.
    if (!m_stack.input().buttonHeld[0]) {
        press.released = element;
        press.pressed = nullptr;
        element->stopDragging();
        return;
    }
    // Progress counts the ticks of the hold, so zero marks the first one, and only then is the
    // element reported as started.
    if (press.progress == 0.0f) press.started = element;
    press.progress += 1.0f;
    press.dragged = element;
    ZSceneElementDrag *drag = element->dragPart();
    ZSceneElement *target = drag ? drag->moveTarget : nullptr;
    if (!target) return;
    drag->dragging = true;

    // The grab offset keeps the element at the distance from the pointer at which it was seized,
    // instead of jumping its origin to the pointer.
    const VyPoint pointer = pointerOf(m_stack.input());
    const float px = pointer.x + press.grabOffset.x, py = pointer.y + press.grabOffset.y;
    const VyQuadTransform &band = target->quad;
    const float w = band.width.numberOr0(), h = band.height.numberOr0();
    const float ax = band.x.numberOr0(), ay = band.y.numberOr0();
    const float pivotX = band.pivotX.numberOr0(), pivotY = band.pivotY.numberOr0();
    // The target's position is its pivot, so the band reaches unevenly to both sides. With ax 100,
    // width 200 and pivotX 0.25, x is held between 50 and 250.
    const float x = limited(px, ax - w * pivotX, ax + (1.0f - pivotX) * w);
    const float y = limited(py, ay - h * pivotY, ay + (1.0f - pivotY) * h);
    const ZSceneElement *parent = element->links.parent;
    // Mode 0 follows on both axes in the target's coordinates. Modes 1 and 3 write one axis only,
    // less the parent's position, so the other cell keeps its value.
    switch (drag->mode) {
        case 0:
            element->cells.x.setNumber(x);
            element->cells.y.setNumber(y);
            break;
        case 1: element->cells.x.setNumber(x - (parent ? parent->quad.x.numberOr0() : 0.0f)); break;
        // Mode 2 takes the unclamped pointer position. It is stored in the two custom properties
        // and the cells before the script call, so pre_process_move sees this tick's position and
        // can still change the cells.
        case 2: {
            element->findCustomProperty("forced_x", true)->value.setNumber(px);
            element->findCustomProperty("forced_y", true)->value.setNumber(py);
            element->cells.x.setNumber(px);
            element->cells.y.setNumber(py);
            if (VyScene *scene = element->scene()) {
                ZValue argument;
                argument.setObject(element, ZValueType::Element);
                m_context.callScript(scene->script().function("pre_process_move"), &argument);
            }
            break;
        }
        case 3: element->cells.y.setNumber(y - (parent ? parent->quad.y.numberOr0() : 0.0f)); break;
        default: break;
    }
}

// Ends a drag before the button is released. The end-move event fires first, while the element
// still counts as dragging.
void VyInputRouting::endDrag() {
    VyTickDrag &press = m_stack.tickState().drag;
    ZSceneElement *element = press.pressed;
    if (!element || !element->isDragging()) return;
    element->fireOnEndMove();
    // The drag is over: the button held on makes no new drag, its release no second end.
    element->stopDragging();
    // Each pointer is cleared only if it still names this element, so a different element put
    // there in the meantime is kept.
    if (press.pressed == element) press.pressed = nullptr;
    if (press.dragged == element) press.dragged = nullptr;
    press.progress = 0.0f;
}
