#pragma once
// One silhouette of an interactive hidden-object scene's strip: an inventory item of kind 2 that
// belongs to that scene, not to the content's item list. It stands for an object put together from
// pieces hidden in the scene: it fits its silhouette element into a strip cell, grows in when it
// enters the strip, grows while hovered, can be taken into the hand, draws its found pieces over
// the silhouette with a counter of found and total pieces, and shrinks away when it is used.
//
// The scene makes the items ("sil_<name>" elements), binds their pieces (addPiece), fills the
// strip record every tick and places each item in it (updateStrip); landing picks tell the item
// of found pieces (pieceFound).
//
// Ownership: the scene owns its items and the strip record they observe; elements, the scene and
// the hover emitter's pool are observed (the emitter goes back to the pool with the base item).
// Main thread only.

#include "engine/gameplay/VyInventoryItem.h"

#include <cstdint>
#include <vector>

class VyScene;

// The strip of an interactive hidden-object scene, as its items read it.
struct VyIhoStrip {
    float cellWidth = 0.0f, cellHeight = 0.0f;  // one cell
    float padding = 0.0f;                       // inner margin of a cell ("hud.inventory_iho.padding")
    float originX = 0.0f, originY = 0.0f;       // top-left corner of the strip
    float scrollPosition = 0.0f;                // cells scrolled
    int visibleSlots = 0;
    bool moving = false;       // the strip slides: no hover meanwhile
    int32_t tick = 0;          // the scene's tick count
    VyScene *scene = nullptr;  // the scene that owns the strip
};

class VyInventoryIhoItem final : public VyInventoryItem {
public:
    struct Piece {
        ZSceneElement *drawn = nullptr;    // the "picked" variant, or the piece itself
        ZSceneElement *element = nullptr;  // the piece in the scene
        const char *name = nullptr;        // the piece's interned name (its key)
        bool inFlight = false;
        bool found = false;
    };

    // An item named after the text behind the first '_' of the silhouette's name.
    VyInventoryIhoItem(VyInventory &owner, VyIhoStrip &strip, ZSceneElement &silhouette);

    // The silhouette's picture fitted into a strip cell, at the item's place in the strip.
    void requestImages() override;
    void update() override {}
    void draw(float upscaleSize) override;
    // In the hand the item is its pieces, each picture whole and opaque.
    void drawHeld(float cx, float cy, float scale, float alpha) const override;
    // Pieces are found, not added.
    void add(int count, int part) override {}
    // Both shrink the item away ("hud.inventory_iho.shrink_time" ticks) and let go of it.
    void remove() override { startShrink(); }
    void use() override { startShrink(); }
    // The base state, then the pieces' found flags by name (a save of another piece count or an
    // unknown piece fails the read).
    bool serialize(VySaveArchive &archive) override;

    // A piece element of the scene (its name must have a '_'): "total_count" grows in every case.
    void addPiece(ZSceneElement &element);
    // Every tick, with the top-left corner of the item's cell: shrink, grow, hover and take.
    void updateStrip(float cellX, float cellY);
    // A picked piece landed.
    void pieceFound(int part, ZSceneElement *element);
    // The item's drawn transform into an element (hidden from its scene's own drawing).
    void copyTransformTo(ZSceneElement &element) const;
    // Starts the grow-in of an item that enters the strip.
    void startGrow(float ticks);
    // The piece of that element's name, or null.
    Piece *findPiece(const char *elementName);

    ZSceneElement *silhouette;
    // The drawn transform: centre, size, scale of the silhouette's picture, pivot and angle.
    float drawX = 0.0f, drawY = 0.0f, drawWidth = 0.0f, drawHeight = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f, pivotX = 0.5f, pivotY = 0.5f, angle = 0.0f;
    // The size fitted into a cell, and the upscale at which it fills the cell.
    float fitWidth = 0.0f, fitHeight = 0.0f;
    float largestUpscale = 1.0f;
    std::vector<Piece> pieces;
    bool taken = false;
    bool inStrip = false;
    float shrinkTime = -1.0f, shrinkCounter = -1.0f;
    float growTime = -1.0f, growCounter = -1.0f;
    int32_t finishTick = 0;

private:
    void startShrink();
    // Drawn size f times the fitted size, the picture's scale to match.
    void setDrawnSize(float f);
    void drawQuad(ZSceneElement &element, const float corners[8]) const;

    VyIhoStrip &m_strip;
};
