#pragma once
// The click of this tick as the content's input step found it (VyInputRouting::processInput and
// the parts it runs: the drop of a taken element, the over-click); where the pointer is, is the
// tick's input's (VySceneHost::input).
//
// A value record owned by the tick state (VySceneTickState::pointer) and written only through its
// operations; observed pointers only. Main thread only.

class ZSceneElement;

struct VyTickPointer {
    // The primary button went down this tick, cleared again when a taken element, its drop or the
    // over-click's penalty used the click (whether it went down at all is the tick's input's:
    // pressedThisTick(input)).
    bool clicked = false;
    // After the scenes' input: the element the pointer came onto and the one it left.
    ZSceneElement *hoverEntered = nullptr;
    ZSceneElement *mouseOut = nullptr;
};
