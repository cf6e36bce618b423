#pragma once
// What the scenes' input found under the pointer and where the click went (VyScene::handleInput
// and a kind's dropCarried); cleared every tick.
//
// A value record owned by the tick state (VySceneTickState::targets) and written only through its
// operations; observed pointers only. Main thread only.

class VyInventoryItem;
class ZSceneElement;

struct VyPointerTargets {
    // An element under the pointer, and the one a click went to.
    struct Pair {
        ZSceneElement *hover = nullptr;
        ZSceneElement *clicked = nullptr;
    };
    Pair look, pick, useTarget, goTo, slide, drag, useOn;
    ZSceneElement *underPointer = nullptr;
    ZSceneElement *clickedElement = nullptr;
    // The held item went onto one of its targets with this tick's click.
    VyInventoryItem *itemUsed = nullptr;
    // A click with something in hand went to a scene below the HUD; the content's missed-use step
    // takes it.
    bool useAttempt = false;
};
