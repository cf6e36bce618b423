#pragma once
// What the pointer carries, kept across ticks: the inventory item in hand (the inventory's) and
// the element taken onto the pointer (its take and drop, through VySceneHost::setTakenElement).
//
// A value record owned by the tick state (VySceneTickState::carried) and written only through its
// operations; observed pointers only. Main thread only.

class VyInventoryItem;
class ZSceneElement;

struct VyTickCarried {
    VyInventoryItem *heldItem = nullptr;
    ZSceneElement *takenElement = nullptr;
};
