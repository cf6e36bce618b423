#pragma once
// A figure: one playing piece of a match-3 board. It is a node of the board's tree (placed in its
// cell, carrying the match-3 state) and owns a scene element that is not in the scene's element
// list: a copy of the scene's template element of its kind, which gives it its picture, frame
// animation and script members, with the figure's link in its extension slot. Scripts see a figure as that element; its members "row",
// "column", "isAllowedDrop", "isAllowedSelect", "isAllowedMatch", "emit_pulse", "sleep_time" and
// the names of its child figures come first.
//
// Ownership: the board's figure pool owns every figure; released figures wait on the board's free
// list. A figure observes its board and cell; its child figures are figures of the same pool.
// Playing figures share the keyframe tracks of their kind's prototype. Main thread only.

#include "engine/minigames/match3/ZMatch3Element.h"

#include "engine/content/element/ZSceneElement.h"

#include <memory>
#include <vector>

class ZSceneElementProperty;

namespace NSMatch3 {

class ZField;
class ZFigure;
class ZTable;

// A figure's record in the extension slot of its element: scripts reach the figure's members
// through the element, and ZFigure::of finds the figure.
class ZFigureLink : public VyElementExtension {
public:
    static constexpr char kExtensionKind = 0;
    explicit ZFigureLink(ZFigure &figure) : VyElementExtension(&kExtensionKind), figure(figure) {}
    // The figure's members on its own element (not on copies of it).
    ZValue *member(ZSceneElement &element, const char *name) override;

    ZFigure &figure;
};

// A keyframe track of the template element replayed on a figure's element: the scene's track,
// where its target cell sits inside an element, or else the drawn member it is (a cell of the
// element's draw record, reached through the element's member lookup), and what is taken off its
// values. A position track moves the figure from wherever it stands: a "y" track,
// and an "x" track of a template without a parent, play relative to their first key (a child's
// "x" stays as it is, an offset inside its parent).
struct ZFigureTrack {
    const ZSceneElementProperty *source = nullptr;
    size_t targetOffset = 0;
    const char *drawnMember = nullptr;  // interned; null for a cell inside the element
    float origin = 0.0f;
};
using ZFigureTracks = std::vector<ZFigureTrack>;

class ZFigure : public ZElement {
public:
    ZFigure();
    ~ZFigure() override;

    // The figure whose element this is, or null for any other element.
    static ZFigure *of(ZSceneElement *element);

    // Builds the figure from a scene element (or from nothing: a figure without a picture): the
    // element copied, the template's tracks, its "allow_*" properties, and a child figure for
    // every element whose parent is the template. With addToDrawList the board draws it.
    void makeFromElement(ZSceneElement *source, ZTable &owner, bool addToDrawList);
    // Makes a playing figure of a kind from the kind's prototype, with copies of the pattern
    // figure's children (pattern may be null).
    void copyFrom(ZFigure &prototype, ZFigure *pattern);
    // Takes the figure apart for reuse: its emitter given back to the content, its effects deleted
    // without their end, its child figures released onto the board's free list; with freeTracks
    // its track list goes too.
    void release(bool freeTracks);
    // Pushes every other figure of the board away from this figure's cell.
    void emitPulse(float strength);

    // One tick (see the source for the order); placed through its parent node.
    void update() override;
    // Draws the element (cropped to the cell while it slides in from outside), and a second time
    // additively while the cell's light wave passes.
    void draw(float drawAlpha);

    ZValue *getMember(const char *memberName);

    // The value is a number other than 0 and the figure is not busy.
    bool mayDrop() const { return permits(allowDrop); }
    bool maySelect() const { return permits(allowSelect); }
    bool mayMatch() const { return permits(allowMatch); }

    ZSceneElement element;
    ZFigureLink link{*this};  // in element's extension slot
    int kindId = -1;
    ZValue allowDrop, allowSelect, allowMatch;
    std::shared_ptr<ZFigureTracks> tracks;
    ZFigure *nextFree = nullptr;
    ZTable *board = nullptr;
    std::vector<ZFigure *> childFigures;
    ZField *cell = nullptr;
    ZValue row, column;
    float pulseVelocityX = 0.0f, pulseVelocityY = 0.0f;
    ZValue emitPulseValue;  // "emit_pulse": a strength written by a script, sent on the next tick
    bool springEnabled = true;
    ZValue sleepTime;  // "sleep_time": seconds during which the figure counts as busy

private:
    bool permits(const ZValue &value) const { return value.isNumber() && value.number != 0.0f && !isBusy(); }
    void placeElement();
    void applyTracks();
    // A figure whose element shows a particle system gets its own emitter, taken from the
    // content's free list (or its pool) and started by update; any emitter the record still held
    // goes back first.
    void takeEmitter();
};

}  // namespace NSMatch3
