/*
 * Supplies the settings, list cells and per-element state that hidden-object play runs on.
 * Settings are looked up in the scene's game configuration, with the caller's fallback when there
 * is no entry. An item derives its cell from its slot and the number of visible entries, and finds
 * its silhouette by name. An element's record points at its item and answers for hints, script
 * members and putting back through it, declining while it has none; reset cuts that link and makes
 * the element its own picked copy.
 */
#include "engine/gameplay/VySceneHoRecords.h"

#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/gameplay/VySceneHo.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const VyConfigurationValue *configValue(VyScene &scene, const char *key) {
    const VyConfiguration *config = scene.content().gameConfiguration();
    return config ? config->findValue(key) : nullptr;
}

}  // namespace

float hoConfigFloat(VyScene &scene, const char *key, float fallback) {
    const VyConfigurationValue *value = configValue(scene, key);
    return value ? value->number : fallback;
}

int hoConfigInt(VyScene &scene, const char *key, int fallback) {
    const VyConfigurationValue *value = configValue(scene, key);
    return value ? value->integer : fallback;
}

// ---- VySceneHOItem ----

VySceneHOItem::VySceneHOItem(VySceneHo *owner, const char *itemName) : scene(owner) {
    // A name longer than 63 bytes is cut, a null one becomes empty.
    std::snprintf(name, sizeof name, "%s", itemName ? itemName : "");
    elements.setGrowStep(10);
}

// 2 to 4 entries take 2 columns, 5 to 9 take 3, more take 4.
int VySceneHOItem::columnsFor(int n) { return n < 2 ? 1 : n < 5 ? 2 : n < 10 ? 3 : 4; }

int VySceneHOItem::rowsFor(int n) {
    const int columns = columnsFor(n);
    // Rounds up: 7 entries in 3 columns give 3 rows. 13 in 4 columns would give 4, held to 3.
    return std::min((n + columns - 1) / columns, 3);
}

void VySceneHOItem::placeInHud(int hudSlot, int visibleCount) {
    shown = true;
    slot = hudSlot;
    const int columns = columnsFor(visibleCount), rows = rowsFor(visibleCount);
    float w = hoConfigFloat(*scene, "hud.inventory_ho.w", 168.0f);
    const float h = hoConfigFloat(*scene, "hud.inventory_ho.h", 23.0f);
    float centreX = 0.0f, centreY = 0.0f;
    bool place = true;
    if (!scene->identity().isZoomZone) {
        centreX = hoConfigFloat(*scene, "hud.inventory_ho.x", 512.0f);
        centreY = hoConfigFloat(*scene, "hud.inventory_ho.y", 711.0f);
    } else if (ZSceneElement *background = scene->findElement("inventory_mho_background")) {
        centreX = background->cells().cx().numberOr0();
        centreY = background->cells().cy().numberOr0();
    } else {
        place = false;  // the zoom zone reports the missing element every tick
    }
    if (place) {
        if (scene->inventoryWidthCell && scene->inventoryWidthCell->isNumber()) w = scene->inventoryWidthCell->number;
        cellWidth = w;
        cellHeight = h;
        // A negative value is kept in slot but laid out as cell 0.
        const int safeSlot = std::max(hudSlot, 0);
        // For slot 4 of 6 with the default centre and cell size, 3 columns and 2 rows give column
        // 1 and row 1: hudX = 512 - 168 + 168 = 512 and hudY = 711 + 11.5 - 23 = 699.5.
        hudX = savedX = centreX - float(columns - 1) * w / 2.0f + float(safeSlot % columns) * w;
        hudY = savedY = centreY + float(rows - 1) * h / 2.0f - float(safeSlot / columns) * h;
    }
    silhouette = findSilhouette();
}

bool VySceneHOItem::hasConcealedElement() const {
    for (ZSceneElement *element : elements) {
        ZNamedValue *concealed = element ? element->findCustomProperty("concealed", false) : nullptr;
        if (concealed && concealed->value.isNumber() && concealed->value.number > 0.0f) return true;
    }
    return false;
}

ZSceneElement *VySceneHOItem::findSilhouette() const {
    char buffer[kMaxName + 8];
    std::snprintf(buffer, sizeof buffer, "sil_%s", name);
    if (ZSceneElement *found = scene->findElement(buffer)) return found;
    // With fewer than three characters, name + 3 would pass the terminator. ho_key is tried as
    // sil_ho_key, then as sil_key.
    if (std::strlen(name) < 3) return nullptr;
    std::snprintf(buffer, sizeof buffer, "sil_%s", name + 3);
    return scene->findElement(buffer);
}

// ---- VySceneElementHoInfo ----

void VySceneElementHoInfo::reset(ZSceneElement *element) {
    item = nullptr;
    collectedIndex = 0;
    target = nullptr;
    placedElement = nullptr;
    strikeProgress = 0.0f;
    foundEmitter = nullptr;
    disappearCounter = 0;
    dissolveFront = 0.0f;
    std::fill(std::begin(dissolveEmitters), std::end(dissolveEmitters), nullptr);
    found = disappearing = strikePending = collected = false;
    picked = element;
    disappearType = 1;
    minX = minY = 0.0f;
    const VyScreenLayout &screen = VyScene::layoutOf(element ? element->scene() : nullptr);
    maxX = screen.visibleWidth;
    maxY = screen.visibleHeight;
    nextItemMark = false;
    // A cut left by an earlier disappear would hide part of the element once it is listed again.
    if (element && element->extension() == this) element->resetRangeValues();
}

float VySceneElementHoInfo::dissolveProgress() const {
    const float width = maxX - minX;
    // The negated test also turns away a NaN width. A front at 50 in bounds 200 wide gives 0.25;
    // one past the right edge is held at 1.
    if (!(width > 0.0f)) return 0.0f;
    const float progress = dissolveFront / width;
    return progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
}

// -1 lies outside the 0 to 1 of dissolveProgress, so types 2 and 3 can be told from a sweep that
// has not begun.
float VySceneElementHoInfo::sweepProgress() const { return disappearType == 1 ? dissolveProgress() : -1.0f; }

bool VySceneElementHoInfo::untake(ZSceneElement &element) {
    if (!item) return false;
    untakeHoObject(element);
    return true;
}

ZSceneElement *VySceneElementHoInfo::hintPartner() const { return item ? item->linkedElement : nullptr; }

ZValue *VySceneElementHoInfo::member(ZSceneElement &, const char *name) {
    if (!item) return nullptr;
    // The cell is the record's own and is refilled on each read, so writing to it does not move
    // the item.
    if (name == ZId::ho_text_x) {
        textX.setNumber(item->hudX);
        return &textX;
    }
    if (name == ZId::ho_text_y) {
        textY.setNumber(item->hudY);
        return &textY;
    }
    return nullptr;
}
