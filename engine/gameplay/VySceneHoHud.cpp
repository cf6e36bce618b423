// The hidden-object scene's tick and its HUD list: the three disappear animations of a found
// object, the strike-out of its name, the refill of done slots and the drawing of the names.

#include "engine/gameplay/VySceneHo.h"

#include "engine/content/element/VyFontText.h"
#include "engine/content/draw/VySceneDrawState.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyEngineHost.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/gameplay/VyGameplayModule.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "engine/script/VyScriptContent.h"
#include "framework/text/KTrueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kFadeOutTicks = 20;
// Travel beyond the name's width, 10 game pixels at each end: a name 100 wide is struck over a
// length of 120.
constexpr float kStrikeExtra = 20.0f;

bool isNumberAbove0(ZSceneElement &element, const char *property) {
    ZNamedValue *value = element.findCustomProperty(property, false);
    return value && value->value.isNumber() && value->value.number > 0.0f;
}

// Characters of a text in a font encoding: UTF-8 counts code points, the others bytes.
int characterCount(const char *text, int encoding) {
    if (!text) return 0;
    int n = 0;
    for (const char *p = text; *p; p++)
        if (encoding != 1 || (static_cast<unsigned char>(*p) & 0xC0) != 0x80) n++;
    return n;
}

// The byte length of the first k characters.
size_t prefixBytes(const char *text, int k, int encoding) {
    size_t i = 0;
    int n = 0;
    for (; text[i]; i++) {
        const bool starts = encoding != 1 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // Stops at the start byte of character k, so a multi-byte character is not cut in half:
        // for the bytes C3 A9 61 and k = 1 the result is 2. With k at or beyond the character
        // count the whole length comes back.
        if (starts && n++ == k) break;
    }
    return i;
}

// The list text of an item in the font's encoding ("name (n)" while several elements are left)
// and its width at scale 1 in game pixels; empty when it cannot be converted.
std::string listText(VySceneHo &scene, const VySceneHOItem &item, KTrueText &font, float &width) {
    char text[512];
    if (item.elements.count() > 1 && item.done < item.elements.count())
        std::snprintf(text, sizeof text, "%s (%d)", scene.itemText(item), item.elements.count() - item.done);
    else std::snprintf(text, sizeof text, "%s", scene.itemText(item));
    const char *converted = convertForFont(text, font.getEncoding());
    std::string shown(converted ? converted : "");
    const float textScale = scene.layout().textScale > 0.0f ? scene.layout().textScale : 1.0f;
    width = shown.empty() ? 0.0f : font.getStringWidth(shown.c_str()) / textScale;
    return shown;
}

}  // namespace

// ---- the tick ----

void VySceneHo::tickStep() {
    tickEmitters();
    // Emitters tick from the start; the list and the animations wait until the update counter
    // reaches 3.
    if (lifecycle().updateCounter() < 3) return;
    hookListBackground();
    pruneSilhouetteEmitters();
    switchSilhouetteMode();
    applyDisableItems();
    silhouetteMode = variableIsOne("#ho_is_siluete");
    if (silhouetteMode) updateSilhouettes();
    else layoutItemList();
    // This comes before updateStrikeOut so that a strikePending it raises is taken up in the same
    // tick. The strike then depends on drawing: drawItemList marks its end with a negative
    // strikeProgress, which the next updateStrikeOut turns into a done count.
    updateDisappear();
    updateStrikeOut();
    checkCompletion();
}

void VySceneHo::hookListBackground() {
    // A zoom zone's list is drawn through its background element, while other scenes draw it from
    // drawHudInventory.
    if (!identity().isZoomZone) return;
    if (ZSceneElement *background = findElement("inventory_mho_background")) {
        m_listDrawer.hangOn(*background);
        return;
    }
    char text[VyEngine::kMaxReportText + 1];
    std::snprintf(text, sizeof text, "Missing element \"inventory_mho_background\" in scene %s",
                  identity().fullName ? identity().fullName : "");
    if (engine()) engine()->reportError(text);
}

void VySceneHo::layoutItemList() {
    // A game made for phones lists its objects in a 6 x 2 grid drawn by the HUD's "_ho_hud_list".
    VyEngine *eng = engine();
    VyScene *hud = eng && eng->host() && eng->host()->gameDescription().iPhone ? layerScene("hud") : nullptr;
    if (const ZSceneElement *grid = hud ? hud->findElement("_ho_hud_list") : nullptr) {
        // cx, cy is the middle of the grid, hudX, hudY the middle of a cell. With cells 100 wide
        // and cx = 300, slot 0 stands at 50 and slot 5 at 550; slot 7 falls in the second column
        // of the second row.
        const float cellWidth = grid->quad().width.numberOr0() / 6.0f, cellHeight = grid->quad().height.numberOr0() / 2.0f;
        const float cx = grid->cells().cx().numberOr0(), cy = grid->cells().cy().numberOr0();
        for (const auto &item : items) {
            item->cellWidth = cellWidth;
            item->cellHeight = cellHeight;
            item->hudX = cx - 2.5f * cellWidth + float(item->slot % 6) * cellWidth;
            item->hudY = cy + 0.5f * cellHeight - float(item->slot / 6) * cellHeight;
        }
        return;
    }
    // Outside a zoom zone the positions set by placeInHud stay as they are.
    if (!identity().isZoomZone) return;
    ZSceneElement *background = findElement("inventory_mho_background");
    if (!background) return;
    // Spread by index in items, centred on the background. Five items give 3 columns and 2 rows:
    // at w = 168 and h = 23 the columns stand at cx - 168, cx and cx + 168, the rows at cy + 11.5
    // and cy - 11.5.
    const int n = static_cast<int>(items.size());
    const int columns = VySceneHOItem::columnsFor(n), rows = VySceneHOItem::rowsFor(n);
    const float w = hoConfigFloat(*this, "hud.inventory_ho.w", 168.0f);
    const float h = hoConfigFloat(*this, "hud.inventory_ho.h", 23.0f);
    const float cx = background->cells().cx().numberOr0(), cy = background->cells().cy().numberOr0();
    for (int i = 0; i < n; i++) {
        VySceneHOItem &item = *items[static_cast<size_t>(i)];
        item.hudX = item.savedX = cx - float(columns - 1) * w / 2.0f + float(i % columns) * w;
        item.hudY = item.savedY = cy + float(rows - 1) * h / 2.0f - float(i / columns) * h;
    }
}

void VySceneHo::applyDisableItems() {
    const bool disable = variableIsOne("#e_ho_disable_items");
    for (const auto &item : items) {
        // hiddenByDisable marks the items this switch hid, so lifting it brings those back and
        // leaves alone items that were hidden for another reason.
        if (disable && item->shown) {
            item->shown = false;
            item->hiddenByDisable = true;
        } else if (!disable && item->hiddenByDisable) {
            item->shown = true;
            item->hiddenByDisable = false;
        }
    }
}

// ---- the disappear animations ----

void VySceneHo::updateDisappear() {
    int type = roundToInt(hoConfigFloat(*this, "hud.ho.disappear_type", 1.0f));
    // A nonzero number in the override cell wins over the configured type. Values other than 2 and
    // 3 take the type 1 path below.
    if (overridePickCell && overridePickCell->isNumber() && overridePickCell->number != 0.0f)
        type = roundToInt(overridePickCell->number);
    const float speed = numberOf("#e_ho_disappear_speed", hoConfigFloat(*this, "hud.ho.disappear_speed", 1.0f));
    const float phase = hoConfigFloat(*this, "hud.ho.disappear_phase", 1.0f);
    const float scale = hoConfigFloat(*this, "hud.ho.disappear_scale", 0.2f);
    const float minU = hoConfigFloat(*this, "hud.ho.disappear_min_x", 0.0f);
    const float clampStart = hoConfigFloat(*this, "hud.ho.disappear_clamp_start", 23.0f);
    const float clampFactor = hoConfigFloat(*this, "hud.ho.disappear_clamp_factor", 2.0f);
    // sin(u) / u, 1 at u = 0, so that a shape of phase 0 cannot divide by zero.
    auto sinc = [](float u) { return u == 0.0f ? 1.0f : std::sin(u) / u; };

    static const char *const kDissolve[VySceneElementHoInfo::kDissolveEmitters] = {
        "ho_dissolve", "ho_dissolve2", "ho_dissolve3", "ho_dissolve4", "ho_dissolve5"};

    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        if (!record || !record->item) continue;
        // Two records take part: the clicked element's holds the item, the emitters and the strike
        // progress, the picked copy's holds the counter, the bounds and the pending flags. Without
        // a separate copy both are the same record.
        ZSceneElement *picked = record->picked ? record->picked : element;
        VySceneElementHoInfo *copy = hoRecord(picked);
        if (!copy) continue;
        // Common end of types 1 and 2: the copy is hidden, gets its depth back and hands over to
        // updateStrikeOut through strikePending.
        auto endAnimation = [&] {
            forgetEmitters(*record);
            picked->setVisible(false);
            restoreRaisedZ(*element, *picked);
            copy->disappearing = false;
            copy->strikePending = true;
        };
        auto scaleBy = [&](float f) {
            picked->sizeQuad(picked->quad().width.numberOr0() * f, picked->quad().height.numberOr0() * f);
        };
        // A separate copy fades in over the element, so the original is hidden once the copy's
        // alpha has reached 1; hiding it earlier would make the object look translucent in
        // between.
        const bool hideElement = picked != element && picked->alpha().numberOr0() == 1.0f;

        if (type == 3 || type == 2) {
            if (!copy->disappearing) continue;
            // pickHoObject starts the counter at -70, so the first value seen here is -69 and 0
            // comes after 70 ticks.
            const int32_t t = ++copy->disappearCounter;
            copy->disappearType = type;
            if (hideElement) element->setVisible(false);
            if (type == 3) {
                if (t >= 0) {
                    copy->disappearing = false;
                    copy->strikePending = true;
                }
                continue;
            }
            float f = 1.0f;
            // The size is unchanged up to -50, grows to 1.3 at -30 (1 + 20 * 0.05 * 0.3), then
            // shrinks by a thirtieth per tick down to 0.3 at 0, where endAnimation hides the copy.
            if (t > -50 && t < -29) f = 1.0f + float(t + 50) * 0.05f * 0.3f;
            else if (t >= -29) f = 1.3f - float(t + 30) * 0.033333335f;
            scaleBy(f);
            // -69 is the first counter value after a pick, so the emitters start together with the
            // animation. The positioning at the end of the loop is not reached for this type.
            if (t == -69)
                for (int i = 0; i < VySceneElementHoInfo::kDissolveEmitters; i++)
                    if (!record->dissolveEmitters[i])
                        record->dissolveEmitters[i] = startEmitter(kDissolve[i], true, picked, 0.0f, 0.0f, this);
            if (t >= 0) endAnimation();
            continue;
        }

        // Type 1: a damped pulse, then a dissolve front that sweeps the object's bounds.
        if (copy->disappearing) {
            const int32_t t = ++copy->disappearCounter;
            copy->disappearType = 1;
            // With the default phase 1 and minimum 0 the first tick has u = 1 and f = (0.841 +
            // 0.22) * 0.2 + 1 = 1.212; later ticks swing with shrinking strength around 1.044.
            const float u = float(t + 70) * phase + minU;
            float f = (sinc(u) + 0.22f) * scale + 1.0f;
            if (u >= clampStart) {
                // g is the size at the clamp start, and f is blended towards it so that the pulse
                // comes to rest. With the defaults g is about 1.037 at u = 23; at u = 24 k would
                // be -1 and is held at 0, which leaves f = g.
                const float g = (sinc(clampStart) + 0.22f) * scale + 1.0f;
                const float k = std::max(0.0f, 1.0f - (u - clampStart) * clampFactor);
                f = (f - g) * k + g;
            }
            scaleBy(f);
            const bool fadingOut = element->animator().fading() && !element->animator().fade().isShow;
            if (hideElement && element->isVisible() && !fadingOut) element->startFade(false, kFadeOutTicks, true);
            if (t == 0)
                for (int i = 0; i < VySceneElementHoInfo::kDissolveEmitters; i++)
                    if (!record->dissolveEmitters[i])
                        record->dissolveEmitters[i] = startEmitter(kDissolve[i], true, nullptr, 0.0f, 0.0f, this);
        }
        // The upright box around the quad's corners is taken after the scaling, so a turned or
        // pulsing object is still swept from edge to edge. dissolveProgress divides by its width.
        VyPoint corners[4];
        picked->quad().corners(corners);
        copy->minX = copy->maxX = corners[0].x;
        copy->minY = copy->maxY = corners[0].y;
        for (const VyPoint &c : corners) {
            copy->minX = std::min(copy->minX, c.x);
            copy->maxX = std::max(copy->maxX, c.x);
            copy->minY = std::min(copy->minY, c.y);
            copy->maxY = std::max(copy->maxY, c.y);
        }
        if (copy->disappearing && copy->disappearCounter >= 0) {
            // At speed 1 the front gains one hundredth of the quad's width per tick, 2 units for a
            // width of 200; a box that wide is crossed near counter 100, at speed 2 near 50.
            copy->dissolveFront = float(copy->disappearCounter) * 0.01f * speed * picked->quad().width.numberOr0();
            if (copy->maxX - copy->minX <= copy->dissolveFront) {
                endAnimation();
                const VySceneHOItem &item = *record->item;
                // The sparkle belongs to the HUD list; without a HUD layer the scene draws it.
                VyScene *hud = layerScene("hud");
                // Items beyond the listed slots have no visible name to sparkle on. drawItemList
                // later moves this emitter along with the strike.
                if (item.slot < slotCount && !record->foundEmitter)
                    record->foundEmitter =
                        startEmitter("ho_found", false, nullptr, item.hudX - item.cellWidth / 2.0f + 10.0f, item.hudY,
                                     hud ? hud : this);
            }
        }
        for (VyParticleSystemInstance *emitter : record->dissolveEmitters) {
            if (!emitter) continue;
            emitter->positionX = copy->minX + copy->dissolveFront;
            emitter->positionY = (copy->minY + copy->maxY) / 2.0f;
            emitter->boundY = (copy->maxX - copy->minX) / 2.0f;
            // Grows with the root of the box height: 80 units give sqrt(16) * 3.5 = 14.
            emitter->density = std::sqrt(std::max(0.0f, (copy->maxY - copy->minY) * 0.2f)) * 3.5f;
        }
    }
}

// ---- strike-out and refill ----

void VySceneHo::updateStrikeOut() {
    // A lone riddle item gets no strike animation, so it is finished at once without waiting for
    // the list to be drawn.
    const bool riddleSingle = items.size() == 1 && variableIsOne("#ho_is_riddle");
    const float speed = numberOf("#e_ho_strikeout_speed", 2.0f);

    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        if (!record || !record->item) continue;
        ZSceneElement *picked = record->picked ? record->picked : element;
        VySceneElementHoInfo *copy = hoRecord(picked);
        if (!copy || !copy->strikePending) continue;
        VySceneHOItem &item = *record->item;
        // The list's draw ends a strike-out (once it passed the name, at once without a font or
        // with silhouettes); while the list is not drawn, the item waits.
        if (riddleSingle || record->strikeProgress < 0.0f) {
            forgetEmitter(record->foundEmitter);
            copy->strikePending = false;
            record->found = true;
            // A zero index means the element has not been counted yet; the test keeps one that
            // pickHoObject counted from being counted twice.
            if (record->collectedIndex == 0) {
                item.collected++;
                record->collectedIndex = item.collected;
            }
            // strikePending was cleared above, so a disappearance adds to done once. With the last
            // element the normal name goes transparent and the grey one from drawItemList remains.
            item.done++;
            if (item.done >= item.elements.count()) item.hudAlpha = 0.0f;
        } else {
            // With the default speed of 2 a name 100 wide, struck over 120, takes 60 ticks.
            record->strikeProgress += speed;
            item.hudAlpha = 1.0f;
        }
    }

    // Gives each listed slot whose item is done the first undone item still waiting. With 6 slots
    // and 8 items, a done item 2 trades places with item 6: the newcomer is listed in slot 2, the
    // done one gets slot 6, which drawItemList skips. The items themselves stay where they are in
    // memory, so the records' pointers to them remain valid.
    const int visible = std::min(static_cast<int>(items.size()), slotCount);
    for (int i = 0; i < visible; i++) {
        if (!items[static_cast<size_t>(i)]->isDone()) continue;
        for (size_t j = static_cast<size_t>(std::max(slotCount, 0)); j < items.size(); j++) {
            if (items[j]->isDone()) continue;
            std::swap(items[static_cast<size_t>(i)], items[j]);
            items[static_cast<size_t>(i)]->placeInHud(i, visible);
            items[j]->placeInHud(static_cast<int>(j), visible);
            break;
        }
    }
}

// ---- drawing ----

const char *VySceneHo::itemText(const VySceneHOItem &item) const {
    char key[2 * VySceneHOItem::kMaxName + 2];
    if (identity().parentScene && identity().parentScene->identity().fullName)
        std::snprintf(key, sizeof key, "%s_%s", identity().parentScene->identity().fullName, item.name);
    else std::snprintf(key, sizeof key, "%s", item.name);
    VyLocale *locale = engine() ? engine()->module<VyLocale>() : nullptr;
    const char *interned = ZStringTable::instance().find(key);
    const char *text = locale && interned ? locale->getLocalizedText(interned, 1) : nullptr;
    if (text) return text;
    // Without a translation ho_key shows as key. The pointer leads into the item's own name, so it
    // must not outlive the item.
    return std::strncmp(item.name, "ho_", 3) == 0 ? item.name + 3 : item.name;
}

bool VySceneHo::drawHudInventory(VySceneDrawState &) {
    if (!identity().isZoomZone) drawItemList();
    return true;
}

void VySceneHo::drawItemList() {
    // Leaving here also holds back pending strike-outs, whose end is marked further down.
    if (variableIsOne("#e_ho_disable_items")) return;
    VyEngine *eng = engine();
    if (eng) eng->unbindTexture();  // what the HUD drew before goes out first
    if (silhouetteMode) drawSilhouettes();
    VyLocale *locale = eng ? eng->module<VyLocale>() : nullptr;
    const int listSlot = hoConfigInt(*this, "hud.ho.inventory_font", 0);
    KTrueText *font = locale ? locale->getFontFace(listSlot) : nullptr;
    KTrueText *riddleFont =
        locale ? locale->getFontFace(hoConfigInt(*this, "hud.ho_riddle.inventory_font", listSlot)) : nullptr;
    const float grey = hoConfigFloat(*this, "hud.ho.found_alpha", 0.5f);
    const bool blocked = blockRenderCell && blockRenderCell->isNumber() && blockRenderCell->number != 0.0f;
    for (const auto &item : items) item->drawn = false;
    const bool riddleSingle = items.size() == 1 && variableIsOne("#ho_is_riddle");
    VyScene *hud = layerScene("hud");
    ZSceneElement *strikeImage = hud ? hud->findElement("ho_strikeout") : nullptr;
    const float noOutline[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        if (!record || !record->item || record->item->slot >= slotCount) continue;
        VySceneHOItem &item = *record->item;
        ZSceneElement *picked = record->picked ? record->picked : element;
        VySceneElementHoInfo *copy = hoRecord(picked);
        if (!font || !eng) {
            // Nothing can be measured without a font, so the strike is declared over; otherwise
            // updateStrikeOut would keep waiting.
            if (copy && copy->strikePending) record->strikeProgress = -1.0f;
            continue;
        }
        const int encoding = font->getEncoding();
        float width = 0.0f;
        const std::string shown = listText(*this, item, *font, width);
        if (shown.empty()) continue;
        const float x = float(roundToInt(item.hudX - width / 2.0f)), y = item.hudY - 10.0f;

        const float *colours = VyGameplayModule::hoColorsOf(eng);
        int colour = 0;  // normal, complex, hidden, subzone
        // Picks a group of three floats in the colour table: colour 2 reads entries 6 to 8. A
        // target outranks concealed, and concealed outranks a plain subzone.
        if (item.hasTarget) colour = isNumberAbove0(*element, "subzone") ? 3 : 1;
        else if (isNumberAbove0(*element, "concealed")) colour = 2;
        else if (isNumberAbove0(*element, "subzone")) colour = 3;

        if (riddleSingle && !silhouetteMode) {
            // One element speaks for the riddle, or its text would be drawn once per element. By
            // default the block is centred between 212 and 812 (512 minus and plus 300) at y =
            // 681; #e_inventory_ho_x moves just the left edge.
            if (element == item.elements[0] && riddleFont && !blocked) {
                float dx = hoConfigFloat(*this, "hud.inventory_ho.dx", 300.0f);
                float dy = hoConfigFloat(*this, "hud.inventory_ho.dy", 30.0f);
                dx = numberOf("#e_inventory_ho_dx", dx);
                dy = numberOf("#e_inventory_ho_dy", dy);
                const float cx = hoConfigFloat(*this, "hud.inventory_ho.x", 512.0f);
                const float x1 = numberOf("#e_inventory_ho_x", cx - dx);
                const float rgba[4] = {colours[colour * 3], colours[colour * 3 + 1], colours[colour * 3 + 2], 1.0f};
                eng->drawTextBlockCentred(riddleFont, convertForFont(itemText(item), riddleFont->getEncoding()), -1, x1,
                                          cx + dx, hoConfigFloat(*this, "hud.inventory_ho.y", 711.0f) - dy, noOutline,
                                          rgba);
            }
            continue;
        }
        // Several elements can share an item, yet its name is drawn once per pass: by the first
        // one met while none is done, afterwards by the one collected last, whose grey strike then
        // follows over the name.
        if (!silhouetteMode && !item.drawn && (item.done == 0 || record->collectedIndex == item.collected)) {
            if (item.hudAlpha > 0.0f && !blocked) {
                const int c = element->findCustomProperty("subzone", false) ? 3 : colour;
                const float rgba[4] = {colours[c * 3], colours[c * 3 + 1], colours[c * 3 + 2], item.hudAlpha};
                eng->drawTextOutlined(font, shown.c_str(), 0, x, y, noOutline, rgba);
            }
            item.drawn = true;
        }
        const float length = width + kStrikeExtra;
        // Reaching the full length sets the -1 that updateStrikeOut waits for. p then stays at
        // full length, so a finished strike keeps being shown whole.
        if (length <= record->strikeProgress || silhouetteMode) record->strikeProgress = -1.0f;
        const float p = record->strikeProgress < 0.0f ? length : record->strikeProgress;
        if (record->foundEmitter) {
            record->foundEmitter->positionX = item.hudX - length / 2.0f + p;
            record->foundEmitter->positionY = item.hudY;
        }
        // The grey overlay belongs to the element that completed the item; those collected earlier
        // merely run their strike progress and let the count in the name drop.
        if (record->collectedIndex != item.elements.count() || silhouetteMode || p <= 0.0f || blocked) continue;
        const int characters = characterCount(shown.c_str(), encoding);
        // The first 10 units of travel lie before the text. For 10 characters in a width of 100, p
        // = 60 strikes 5; p = 5 gives 0, and p = 120 gives 11, clamped to 10.
        const int k = width > 0.0f ? std::clamp(int((p - 10.0f) * float(characters) / width), 0, characters) : 0;
        const std::string struck = shown.substr(0, prefixBytes(shown.c_str(), k, encoding));
        const float greyColour[4] = {grey, grey, grey, 1.0f};
        eng->drawTextOutlined(font, struck.c_str(), 0, x, y, noOutline, greyColour);
        if (strikeImage && strikeImage->renderable() && strikeImage->renderable()->graphic()) {
            const float offset = hoConfigFloat(*this, "hud.ho.strikeout_offset_y", 0.0f);
            const float h = strikeImage->quad().baseHeight.numberOr0();
            float source[4];
            strikeImage->renderable()->frameRect(0, source);
            const float corners[8] = {x, y + offset, x + p, y + offset, x + p, y + offset + h, x, y + offset + h};
            drawElementImageQuad(*strikeImage, 1.0f, source, corners, 0, nullptr);
        }
    }
    // Drawn after the names, so that the found sparkles started on the HUD layer lie over them.
    if (hud) drawEmittersOf(hud);
    if (eng) eng->unbindTexture();
}
