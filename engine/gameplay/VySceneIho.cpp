/*
 * Runs a scene whose items wait in a centred strip of silhouettes while their pieces lie in this
 * scene or its child scenes. init measures the strip, makes one item per "sil_" element and binds
 * the "iho_" pieces to the items by name. Each updateStrip call then copies the layout into the
 * strip record shared with the items, sorts them and slides them together as items are used up.
 * When none is left, the script function "iho_finished" is called and the strip stands still.
 * Saving and loading expect the items to exist already, so init has to come first.
 */
#include "engine/gameplay/VySceneIho.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryIhoItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VySceneHoRecords.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VyScriptContent.h"
#include "framework/system/KLog.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

VySceneIho::VySceneIho(VyScriptContent &content, VyEngine *engine) : VyScene(content, engine) {
    setKind(VyHiddenObjectKind::of(VyHiddenObjectKind::Iho));
}

// The items were built with the strip and the scene's elements, so they are destroyed here, before
// the members and the base class go.
VySceneIho::~VySceneIho() { items.clear(); }

// visibleCount and shownCount are not touched; init sets them again when it refills the list.
void VySceneIho::clearPlayState() {
    items.clear();
    finished = false;
    tickCount = 0;
    scrollOffset = scrollRemaining = 0.0f;
}

VyInventory *VySceneIho::inventory() const { return VyInventory::of(script()); }

void VySceneIho::init() {
    VyScene::init();
    const float fullW = layout().visibleWidth + 2.0f * layout().offsetX;
    const float fullH = layout().visibleHeight;
    stripWidth = hoConfigFloat(*this, "hud.inventory_iho.w", fullW / 2.0f);
    stripHeight = hoConfigFloat(*this, "hud.inventory_iho.h", fullH * 0.2f);
    const float y = hoConfigFloat(*this, "hud.inventory_iho.y", 0.0f);
    const float x = hoConfigFloat(*this, "hud.inventory_iho.x", -1.0f);
    // An x of -1 asks for a centred strip: a full width of 1000 and a strip of 500 give 250.
    stripX = x == -1.0f ? (fullW - stripWidth) / 2.0f : x;
    // The configured y is the distance from the bottom edge up to the strip's lower side.
    stripY = fullH - y - stripHeight;
    padding = hoConfigFloat(*this, "hud.inventory_iho.padding", 10.0f);
    // At least 1, because the slot width is divided by it.
    visibleCount = shownCount = std::max(1, hoConfigInt(*this, "hud.inventory_iho.visible_items", 5));
    scrollStep = 1.0f;
    scrollOffset = 0.0f;
    slotWidth = stripWidth / float(visibleCount);

    fillStrip();
    VyInventory *owner = inventory();
    if (!owner) return;  // a content without an inventory has no strip
    for (ZSceneElement *element : elements()) {
        if (!startsWith(element->name(), "sil_")) continue;
        element->setVisible(false);
        items.push_back(std::make_unique<VyInventoryIhoItem>(*owner, strip, *element));
        items.back()->animatedSlot = 0.0f;
    }
    // Pieces are bound only after all items exist, since bindPieces passes over a piece whose item
    // it cannot find.
    bindPieces(*this);
    if (VySceneHost *scenes = host()) {
        for (int i = 0; i < scenes->sceneCount(); i++) {
            VyScene *child = scenes->sceneAt(i);
            if (child && child != this && child->identity().parentScene == this) bindPieces(*child);
        }
    }
    sortItems();
    for (const auto &item : items) item->requestImages();
}

// Derives the item from the piece's name: "iho_vase_01" loses its number and prefix and looks up
// "vase". Each item also gets one script task per scene, however many pieces it has there.
void VySceneIho::bindPieces(VyScene &scene) {
    for (ZSceneElement *element : scene.elements()) {
        if (!startsWith(element->name(), "iho_")) continue;
        std::string base = element->name();
        const size_t n = base.size();
        // Only an underscore with exactly two digits counts as a piece number, so "iho_vase_1"
        // looks up "vase_1". The casts are needed because isdigit is undefined for negative char
        // values.
        if (n >= 3 && base[n - 3] == '_' && std::isdigit(static_cast<unsigned char>(base[n - 2])) &&
            std::isdigit(static_cast<unsigned char>(base[n - 1])))
            base.resize(n - 3);
        const std::string key = base.substr(4);
        if (key.empty()) continue;
        VyInventoryIhoItem *item = findItem(key.c_str());
        if (!item) continue;
        // Must be settled before addPiece, or the new piece would count as an earlier one and the
        // task would not be compiled.
        bool hadPieceHere = false;
        for (const VyInventoryIhoItem::Piece &piece : item->pieces)
            if (piece.element && piece.element->scene() == &scene) hadPieceHere = true;
        item->addPiece(*element);
        element->cells().setInventoryItem(item);
        if (hadPieceHere) continue;
        char text[VySceneScript::kMaxPath + 1];
        // For "iho_vase_01" the text is "task iho_vase $iho_vase { include task_iho_inventory }".
        std::snprintf(text, sizeof text, "task iho_%s $%s { include task_iho_inventory }", item->name, base.c_str());
        scene.script().compileText(text, scene.script().topBlock, "inline task_inventory", true);
    }
}

VyInventoryItem *VySceneIho::findInventoryItem(const char *itemName) { return findItem(itemName); }

// Compares pointers, not characters, so it relies on item names coming from the same string table.
// A null name or one the table lacks gives null.
VyInventoryIhoItem *VySceneIho::findItem(const char *itemName) const {
    const char *interned = itemName ? ZStringTable::instance().find(itemName) : nullptr;
    if (!interned) return nullptr;
    for (const auto &item : items)
        if (item->name == interned) return item.get();
    return nullptr;
}

// The items see these copies and not the scene's members, so the copies must be renewed whenever a
// member changes; updateStrip does so on each pass.
void VySceneIho::fillStrip() {
    strip.cellWidth = slotWidth;
    strip.cellHeight = stripHeight;
    strip.padding = padding;
    strip.originX = stripX;
    strip.originY = stripY;
    strip.visibleSlots = visibleCount;
    strip.moving = scrollRemaining > 0.0f;
    strip.tick = tickCount;
    strip.scene = this;
}

// Items still waiting are renumbered from 0 without gaps, while used ones keep their old index.
// Equal indices can therefore occur, and the stable sort keeps such items in their present order.
void VySceneIho::sortItems() {
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &a, const auto &b) { return a->index.numberOr0() < b->index.numberOr0(); });
    float next = 0.0f;
    for (const auto &item : items)
        if (!item->isUsed()) item->index.setNumber(next++);
}

void VySceneIho::updateStrip() {
    if (finished) return;
    const int scrollTime = std::max(1, hoConfigInt(*this, "hud.inventory_iho.scroll_time", 20));
    tickCount++;
    fillStrip();
    sortItems();
    int left = 0;
    for (const auto &item : items) {
        left += item->isUsed() ? 0 : 1;
        // Emptied on each pass, so markItemTargets sees only elements entered since then.
        item->usableOn.clear();
    }
    // Fewer items than slots keep the row centred by shifting it half a slot for each missing one.
    // With 5 slots of 100 and 4 items left it moves 50, or 2.5 per tick over 20 ticks. Lowering
    // shownCount starts this once per drop.
    if (left < shownCount) {
        scrollRemaining = float(shownCount - left) * 0.5f * slotWidth;
        scrollStep = scrollRemaining / float(scrollTime);
        shownCount = left;
    }
    if (scrollRemaining > 0.0f) {
        scrollOffset += scrollStep;
        scrollRemaining -= scrollStep;
    } else if (visibleCount > left) {
        // At rest the offset is computed directly, which also removes rounding left over from the
        // steps.
        scrollOffset = float(visibleCount - left) * 0.5f * slotWidth;
    }
    int k = 1;
    VyInventoryIhoItem *previous = nullptr;
    for (const auto &owned : items) {
        VyInventoryIhoItem &item = *owned;
        const bool waiting = !item.isUsed();
        // A used item keeps its place in the chain for scrollTime ticks while those behind it
        // close up.
        const bool slidingOut = item.isUsed() && tickCount - item.finishTick <= scrollTime;
        if (waiting && k <= visibleCount) {
            float cellX = stripX + scrollOffset;
            if (previous) {
                cellX = previous->x.numberOr0() + slotWidth / 2.0f;
                // Halfway through, 10 of 20 ticks with slots of 100, the follower has moved 50 to
                // the left. At the end it has covered the full slot, so nothing jumps when the
                // used item leaves the chain.
                if (previous->isUsed())
                    cellX -= float(tickCount - previous->finishTick) * slotWidth / float(scrollTime);
            }
            item.updateStrip(cellX, stripY);
            item.inStrip = true;
        }
        if (waiting || slidingOut) {
            if (slidingOut)
                item.x.setNumber(previous ? previous->x.numberOr0() + slotWidth
                                          : stripX + scrollOffset + slotWidth / 2.0f);
            // Items sliding out count as well, so the next waiting item enters only after they are
            // gone.
            k++;
            previous = &item;
        }
    }
    // The finished flag stops later passes, so the function is called once until clearPlayState
    // resets it.
    if (left == 0) {
        finished = true;
        if (VyScriptFunction *function = script().function("iho_finished")) function->call(true, 0);
    }
}

bool VySceneIho::updateHudInventory() {
    updateStrip();
    return true;
}

void VySceneIho::drawItems() {
    for (const auto &item : items) item->draw(1.0f);
    if (engine()) engine()->unbindTexture();
}

// The picking animations are drawn last and so lie over the strip.
bool VySceneIho::drawHudInventory(VySceneDrawState &) {
    drawItems();
    if (VyInventory *owner = inventory()) owner->picking().draw();
    return true;
}

// Targets of an unused item get the general mark, and those of the currently picked item a second
// one as well.
void VySceneIho::markItemTargets() {
    for (const auto &item : items) {
        if (item->isUsed()) continue;
        for (ZSceneElement *element : item->usableOn) {
            element->interaction().addMarks(ZSceneElement::kMarkUseTarget);
            if (item->isPicked()) element->interaction().addMarks(ZSceneElement::kMarkSecondUseTarget);
        }
    }
}

// Writes the item count, then each name followed by the item's own data. Loading fills existing
// items and creates none, so the count must match and each name must be known, or the load fails.
bool VySceneIho::serializeKind(VySaveArchive &raw) {
    int32_t count = static_cast<int32_t>(items.size());
    if (!raw.serializeInt(count)) return false;
    if (raw.isReading() && count != static_cast<int32_t>(items.size())) {
        KLog::error("Save", "scene '%s' has %d strip items, the save %d", identity().fullName ? identity().fullName : "",
                    static_cast<int>(items.size()), static_cast<int>(count));
        return false;
    }
    for (int32_t i = 0; i < count; i++) {
        const char *name = raw.isReading() ? nullptr : items[static_cast<size_t>(i)]->name;
        if (!raw.serializeString(name)) return false;
        // Looked up by name because sortItems may have put the items in a different order from the
        // saved one.
        VyInventoryIhoItem *item = raw.isReading() ? findItem(name) : items[static_cast<size_t>(i)].get();
        if (!item || !item->serialize(raw)) return false;
    }
    return true;
}
