#pragma once
// The match-3 node tree: a board (ZTable) holds its cells (ZField), and figures (ZFigure) hang
// under cells or under other figures. Every node carries a 2D transform relative to its parent,
// a size, a colour, a busy count and its running effects.
//
// A node is busy while something works on it: whatever does raises busyCount during the tick,
// and the node's update turns that into wasBusy for the next tick. Most game rules leave a busy
// node alone.
//
// Ownership: a node owns its effects. Its children list only observes (cells belong to their
// board, figures to the board's pool). Main thread only.

#include <memory>
#include <vector>

namespace NSMatch3 {

class ZEffect;

struct ZPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// A script number truncated toward zero into the int range (NaN gives 0).
inline int truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return 2147483520;
    if (value <= -2147483520.0f) return -2147483520;
    return int(value);
}

// Four corners: top-left, top-right, bottom-right, bottom-left.
using ZQuad = ZPoint[4];

class ZElement {
public:
    enum Kind { kBoard = 1, kCell = 2, kFigure = 3 };

    explicit ZElement(int kind) : kind(kind) {}
    ZElement(const ZElement &) = delete;
    ZElement &operator=(const ZElement &) = delete;
    virtual ~ZElement();

    // The corners from this node's space to the root's.
    void toParentQuad(ZQuad quad) const;
    // One point from this node's space to the root's; scale and angle (radians) gather this node's
    // and every ancestor's.
    void toParent(ZPoint &point, float &scaleX, float &scaleY, float &angle) const;
    // The inverse of toParent for a point of the root's space.
    void fromParent(ZPoint &point) const;
    // The centred rectangle of the node's size.
    void localQuad(ZQuad quad) const;

    virtual void init();
    // Effects, children, then wasBusy := busyCount > 0 and busyCount := 0.
    virtual void update();
    virtual void start();

    // Runs the effects once: an ended effect is deleted, a running one steps (counter 1..duration)
    // or ends.
    void tickEffects();
    // Appends an effect made for this node (see ZEffect).
    ZEffect &addEffect(std::unique_ptr<ZEffect> effect);
    // Deletes every effect without ending it.
    void clearEffects() { effects.clear(); }
    // Ends the first effect with that key at once (nothing when that one has ended already), or
    // with all every running one (a new effect supersedes them); they are deleted on the next
    // tick. The number ended.
    int endEffects(int key, bool all);

    bool isBusy() const { return wasBusy || busyCount > 0; }
    void removeChild(ZElement *child);

    // The transform, in the parent's space: p' = R(rotation) ((p + offset) * scale) + position.
    float x = 0.0f, y = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float rotation = 0.0f;       // radians
    ZElement *parent = nullptr;  // null for a board

    const int kind;
    int busyCount = 0;
    bool wasBusy = false;
    std::vector<ZElement *> children;  // updated with this node; observed
    float width = 0.0f, height = 0.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float sortKey = 0.0f;  // drawing order of figures (their z)
    std::vector<std::unique_ptr<ZEffect>> effects;

protected:
    void updateChildrenAndSettle();
};

// A timed change of one node. Each effect has a key; a new effect with the key of one already
// running on the node ends the old one first. An effect steps once per tick for `duration` ticks
// (step sees counter 1..duration), ends in the tick after, and is deleted in the next.
class ZEffect {
public:
    // Ends the node's running effects with the same key (their end runs) before the new one's
    // own set-up reads the node.
    ZEffect(ZElement &element, int key);
    virtual ~ZEffect() = default;
    ZEffect(const ZEffect &) = delete;
    ZEffect &operator=(const ZEffect &) = delete;

    virtual void step() {}
    virtual void end() {}

    unsigned counter = 0;
    unsigned duration = 0;
    bool ended = false;
    const int key;
    ZElement &element;
};

}  // namespace NSMatch3
