#pragma once
// The pointer's part of one scene's input for one tick (VyScene::handleInput): the drop target of
// a held item or a taken element, the pointer routed to the frontmost element that takes it (the
// element list is in world-z order, smallest first), and what the routing leaves for the content
// (missed clicks reset, a use attempted).
//
// Made for one input step and gone after it; the scene and the content's tick state are observed,
// the targets written through the tick state's operations. Main thread only.

class VyScene;
struct VySceneTickState;

class VyScenePointer {
public:
    VyScenePointer(VyScene &scene, VySceneTickState &state) : m_scene(scene), m_state(state) {}
    VyScenePointer(const VyScenePointer &) = delete;
    VyScenePointer &operator=(const VyScenePointer &) = delete;

    // The use-on target of the held item, or the drop place of the taken element (the scene's
    // kind may decide it, VyScene::dropCarried); true when the pointer is over one, which then
    // gets the hover sounds only.
    bool findDropTarget();
    // The front-most element under the pointer that takes it (handled: only the hover sound is
    // left to claim) becomes the tick's target of its sort, and takes the click.
    void routePointer(bool handled);
    // A clicked target resets the missed clicks; a click with something in hand on a scene below
    // the HUD (notHud) is a use attempt.
    void finishInput(bool notHud);

private:
    VyScene &m_scene;
    VySceneTickState &m_state;
};
