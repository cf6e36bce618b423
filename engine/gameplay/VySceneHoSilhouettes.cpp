// The silhouette strip of a hidden-object scene: while "#ho_is_siluete" is 1 the items show as
// pictures ("sil_" elements) in a strip instead of names; a found item's silhouette pulses while
// its object disappears and crumbles away with the sand effect once the item is done.

#include "engine/gameplay/VySceneHo.h"

#include "engine/content/scene/VySceneHost.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/objects/VyEffectSand.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "framework/text/KTrueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSandColumns = 50;
constexpr int kSandRows = 30;
constexpr float kSandSeconds = 1.5f;

// An effect matches only if it targets this very element and is a sand effect; other effects on
// the element do not count. A null element gives false.
bool hasSandOn(const VyEffectList &effects, ZSceneElement *element) {
    bool found = false;
    effects.forEach([&](VyEffect &effect) {
        if (element && effect.target == &element->effectTarget() && dynamic_cast<VyEffectSand *>(&effect)) found = true;
    });
    return found;
}

}  // namespace

// Acts only when the script cell and silhouetteMode disagree. It does not assign silhouetteMode
// itself, so the same branch runs again on the next call for as long as that member keeps its old
// value.
void VySceneHo::switchSilhouetteMode() {
    const bool wanted = isSilhouetteCell && isSilhouetteCell->isNumber() && isSilhouetteCell->number != 0.0f;
    if (silhouetteMode && !wanted) {
        for (const auto &item : items) {
            // updateSilhouettes has been moving hudX and hudY along the strip, so the positions
            // saved for the name list are put back.
            item->hudX = item->savedX;
            item->hudY = item->savedY;
            item->shown = true;
        }
    } else if (!silhouetteMode && variableIsOne("#ho_is_siluete")) {
        bool refused = false;
        for (const auto &item : items) {
            // Clearing shown makes updateSilhouettes call enableItemFunction when the item first
            // enters the strip.
            item->shown = false;
            if (!item->silhouette) refused = true;
        }
        // A single item without a silhouette refuses the whole mode: the script variable goes back
        // to 0 and every item counts as shown again.
        if (refused) {
            if (ZValue *cell = variable("#ho_is_siluete")) cell->setNumber(0.0f);
            for (const auto &item : items) item->shown = true;
        }
    }
}

// Each emitter is released before its pointer leaves the list. A sand effect that finishes later
// finds no match in onSilhouetteSandDone, which then does nothing.
void VySceneHo::clearSilhouettes() {
    silhouetteTimer = 0;
    visibleSilhouettes.clear();
    for (VyParticleSystemInstance *&emitter : silhouetteEmitters) forgetEmitter(emitter);
    silhouetteEmitters.clear();
    silhouetteMode = false;
}

// Fills the strip in one of two ways. With refresh at 0 it works in pages, and a new page comes
// only when the strip is empty; otherwise it tops the strip up once at least that many places are
// free.
void VySceneHo::chooseVisibleSilhouettes() {
    int visible = hoConfigInt(
        *this, identity().isZoomZone ? "hud.inventory_mho.sil_visible_items" : "hud.inventory_ho.sil_visible_items", 5);
    visible = roundToInt(numberOf("#e_ho_siluete_visible_items_count", float(visible)));
    int refresh = hoConfigInt(*this, "hud.inventory_ho.sil_refresh_after", 0);
    // A number in the script cell overrides the configuration, and a negative one becomes 0, which
    // selects paging.
    if (silRefreshAfterCell && silRefreshAfterCell->isNumber())
        refresh = std::max(0, roundToInt(silRefreshAfterCell->number));
    // Also protects the division by visible below. The strip keeps its present content.
    if (visible < 1) return;

    auto isVisible = [this](VySceneHOItem *item) {
        return std::find(visibleSilhouettes.begin(), visibleSilhouettes.end(), item) != visibleSilhouettes.end();
    };
    if (refresh == 0) {
        if (!visibleSilhouettes.empty()) return;
        // The end starts at the full list so that the search for the first open item can cross
        // pages that are completely done.
        size_t pageEnd = items.size();
        int page = 0;
        for (size_t k = 0; k < items.size() && k < pageEnd; k++) {
            VySceneHOItem *item = items[k].get();
            if (item->isDone()) continue;
            if (page == 0) {
                // Pages count from 1 and have fixed borders. With 5 visible and the first open
                // item at index 7, the page is 7 / 5 + 1 = 2 and ends at index 10, so only 7, 8
                // and 9 are considered.
                page = static_cast<int>(k) / visible + 1;
                pageEnd = std::min(items.size(), static_cast<size_t>(page * visible));
            }
            if (!item->silhouette) {
                visibleSilhouettes.clear();
                if (ZValue *cell = variable("#ho_is_siluete")) cell->setNumber(0.0f);
                return;
            }
            const float delay = numberOf("#ho_next_slot_delay", 0.0f);
            if (page < 2 || delay <= 0.0f) {
                visibleSilhouettes.push_back(item);
            } else {
                // From page 2 on, the items wait. A delay of 30 at counter 100 stores 130, and the
                // page appears in the pass where the counter reads 131. Zero means that no wait
                // has been started.
                if (silhouetteTimer == 0) silhouetteTimer = static_cast<int32_t>(delay) + lifecycle().updateCounter();
                if (silhouetteTimer < lifecycle().updateCounter()) visibleSilhouettes.push_back(item);
            }
        }
        // Reset only after the loop, so that all items of the page see the same expired timer.
        if (silhouetteTimer < lifecycle().updateCounter()) silhouetteTimer = 0;
        return;
    }
    // With 5 visible and a refresh of 2, four silhouettes leave one free place and nothing
    // happens; three leave two, and the strip is filled up again.
    if (refresh > visible - static_cast<int>(visibleSilhouettes.size())) return;
    for (const auto &item : items) {
        if (static_cast<int>(visibleSilhouettes.size()) >= visible) break;
        // Newcomers go to the end, so silhouettes already in the strip keep their order.
        if (!item->isDone() && item->silhouette && !isVisible(item.get())) visibleSilhouettes.push_back(item.get());
    }
}

// Performs one step of the strip: work out the geometry, choose the silhouettes, then size and
// slide each one before a finished item starts its sand or an open one pulses. Positions and sizes
// are written to the elements here, and drawSilhouettes only uses them.
void VySceneHo::updateSilhouettes() {
    if (variableIsOne("#e_ho_disable_items")) return;
    float centreX = hoConfigFloat(*this, "hud.inventory_ho.x", 512.0f);
    float centreY = hoConfigFloat(*this, "hud.inventory_ho.sil_y", 512.0f);
    float slotW = hoConfigFloat(*this, "hud.inventory_ho.sil_w", 300.0f);
    float slotH = hoConfigFloat(*this, "hud.inventory_ho.sil_h", 300.0f);
    const char *distKey = identity().isZoomZone ? "hud.inventory_mho.sil_dist" : "hud.inventory_ho.sil_dist";
    if (identity().isZoomZone) {
        ZSceneElement *background = findElement("inventory_mho_background");
        if (!background) {
            hookListBackground();  // reports the missing element
            return;
        }
        centreX = background->cells().x().isNumber() ? background->cells().x().number : 1280.0f;
        centreY = background->cells().y().isNumber() ? background->cells().y().number : 0.0f;
        const int v = std::max(1, hoConfigInt(*this, "hud.inventory_mho.sil_visible_items", 5));
        const float d = hoConfigFloat(*this, distKey, 0.0f);
        const float sx = background->cells().sx().numberOr0(), sy = background->cells().sy().numberOr0();
        const float imageW = background->transform().baseWidth(), imageH = background->transform().baseHeight();
        // Nine tenths of the scaled background, less the gaps, shared among the slots. A width of
        // 1000 with 5 slots and a distance of 10 gives (900 - 40) / 5 = 172.
        slotW = (imageW * sx * 0.9f - float(v - 1) * d) / float(v);
        slotH = imageH * sy - hoConfigFloat(*this, "hud.inventory_ho.h", 23.0f) * sy * 0.2f;
    }
    // Kept for drawSilhouettes, which places the counters relative to the slot size.
    silhouetteSlotWidth = slotW;
    silhouetteSlotHeight = slotH;
    const float gap = numberOf("#e_ho_siluete_distance", hoConfigFloat(*this, distKey, 0.0f));
    // The step per call is at least 0.1, so a configured 0 or negative speed cannot keep a
    // silhouette from reaching its place.
    const float speed = std::max(
        0.1f,
        hoConfigFloat(*this, identity().isZoomZone ? "hud.inventory_mho.scroll_speed" : "hud.inventory_ho.scroll_speed",
                      identity().isZoomZone ? 10.0f : 1.0f));

    chooseVisibleSilhouettes();
    const int n = static_cast<int>(visibleSilhouettes.size());
    // Centres the whole row. Three slots of 100 with a gap of 10 around 512 start at 352, which
    // puts the centres at 402, 512 and 622.
    float left = centreX - float(n) * slotW / 2.0f;
    if (n > 1) left -= float(n - 1) * gap / 2.0f;

    // The index advances only at the end of the body, because erasing moves the next silhouette
    // into place i. The row keeps the width computed above, so it is centred anew on the next
    // call.
    for (size_t i = 0; i < visibleSilhouettes.size();) {
        VySceneHOItem &item = *visibleSilhouettes[i];
        ZSceneElement *s = item.silhouette;
        if (!s) {
            visibleSilhouettes.erase(visibleSilhouettes.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!item.shown) {
            // Tells the script, by item name, that the item has appeared. The shown flag limits
            // this to once per item until switchSilhouetteMode clears it.
            if (enableItemFunction) {
                ZValue argument;
                argument.setText(item.name);
                enableItemFunction->callWithArgument(&argument);
            }
            item.shown = true;
        }
        // Fit into the slot keeping the picture's aspect; a picture of size 0 keeps its size.
        const float imageW = s->transform().baseWidth(), imageH = s->transform().baseHeight();
        if (imageW > 0.0f && imageH > 0.0f && slotW > 0.0f && slotH > 0.0f) {
            // The smaller scale wins. A 200 by 100 picture in a 100 by 100 slot compares 0.5 with
            // 1 and becomes 100 by 50. Setting the size on each call also undoes the previous
            // pulse, which would otherwise build up.
            if (slotW / imageW <= slotH / imageH) {
                s->sizeQuad(slotW, slotW / imageW * imageH);
            } else {
                s->sizeQuad(slotH / imageH * imageW, slotH);
            }
        }
        float target = left + float(i) * slotW + slotW / 2.0f;
        if (i > 0) target += float(i) * gap;
        const float distance = target - item.hudX;
        // Snaps to the target once it is nearer than one step, so the silhouette does not swing
        // back and forth around it.
        item.hudX = std::fabs(distance) < speed ? target : item.hudX + (distance > 0.0f ? speed : -speed);
        item.hudY = centreY;
        s->placeQuad(item.hudX, item.hudY);

        if (item.isDone()) {
            // sandCount grows on each pass after the item is done, so the sand and its emitter are
            // started only on the first.
            if (item.sandCount == 0) {
                auto sand = std::make_unique<VyEffectSand>(&s->effectTarget(), kSandColumns, kSandRows, kSandSeconds);
                sand->drawn = false;
                sand->onFinish.callbackKind = VyEffect::Callback::kNative;
                // The callback holds a plain pointer to this scene, so the effect must not finish
                // after the scene is gone.
                sand->onFinish.native = [this](VyEffect &effect) { onSilhouetteSandDone(effect); };
                effects().append(std::move(sand));
                if (VyParticleSystemInstance *emitter = startEmitter("ho_siluete_found", true, s, 0.0f, 0.0f, nullptr))
                    silhouetteEmitters.push_back(emitter);
            }
            item.sandCount++;
            // Removes the silhouette when its sand is gone by some way other than the finish
            // callback, which normally does it through onSilhouetteSandDone.
            if (!hasSandOn(effects(), s)) {
                visibleSilhouettes.erase(visibleSilhouettes.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        } else {
            // Looks for something of this item that is just disappearing: first the picked copy or
            // the linked element of an element that is not disappearing itself, and failing that
            // the last element's own record.
            VySceneElementHoInfo *pulse = nullptr;
            for (ZSceneElement *element : item.elements) {
                VySceneElementHoInfo *record = hoRecord(element);
                if (!record || record->disappearing) continue;
                VySceneElementHoInfo *copy = record->picked ? hoRecord(record->picked) : nullptr;
                if (copy && copy->disappearing) {
                    pulse = copy;
                    break;
                }
                VySceneElementHoInfo *linked = item.linkedElement ? hoRecord(item.linkedElement) : nullptr;
                if (linked && linked->disappearing) {
                    pulse = linked;
                    break;
                }
            }
            if (!pulse && item.elements.count() > 0) {
                VySceneElementHoInfo *last = hoRecord(item.elements[item.elements.count() - 1]);
                if (last && last->disappearing) pulse = last;
            }
            if (pulse) {
                // A triangle wave with a period of 35 counts. It climbs to 17.5 and falls back,
                // which the factor turns into 0 to 10 degrees, so the size swings between 1 and
                // about 1.17 times the fitted one.
                float v = std::fmod(float(pulse->disappearCounter + 71), 35.0f);
                if (v > 17.5f) v = 35.0f - v;
                const float f = 1.0f + ZTrigTables::sinDeg(v * 0.5714286f);
                s->sizeQuad(s->quad().width.numberOr0() * f, s->quad().height.numberOr0() * f);
            }
        }
        i++;
    }
    pruneSilhouetteEmitters();
}

// An emitter whose silhouette has left the strip is first only stopped. It stays in the list, and
// is still drawn, until it no longer runs.
void VySceneHo::pruneSilhouetteEmitters() {
    for (size_t i = 0; i < silhouetteEmitters.size();) {
        // A reference into the vector, which the erase below invalidates; the loop therefore
        // continues at once without touching it again.
        VyParticleSystemInstance *&emitter = silhouetteEmitters[i];
        bool onVisible = false;
        for (VySceneHOItem *item : visibleSilhouettes)
            if (item->silhouette && emitter->anchor == item->silhouette) onVisible = true;
        emitter->stopped = !onVisible;
        if (!emitter->running) {
            forgetEmitter(emitter);
            silhouetteEmitters.erase(silhouetteEmitters.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        i++;
    }
}

// The effect knows only its target, so the silhouette is found by comparing target addresses. If
// it has already left the strip, nothing happens.
void VySceneHo::onSilhouetteSandDone(VyEffect &effect) {
    for (size_t i = 0; i < visibleSilhouettes.size(); i++) {
        if (visibleSilhouettes[i]->silhouette && &visibleSilhouettes[i]->silhouette->effectTarget() == effect.target) {
            visibleSilhouettes.erase(visibleSilhouettes.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// The strip's own emitters are drawn before the silhouettes and so lie beneath them, while an
// element's own emitter follows its picture. Without an engine or a font the pictures still
// appear, only the counters are left out.
void VySceneHo::drawSilhouettes() {
    const bool runtimeLoading = variableIsOne("#runtime_loading");
    for (VyParticleSystemInstance *emitter : silhouetteEmitters)
        if (emitter->running) emitter->draw(1.0f);
    VyEngine *eng = engine();
    VyLocale *locale = eng ? eng->module<VyLocale>() : nullptr;
    KTrueText *font = locale ? locale->getFontFace(hoConfigInt(*this, "hud.inventory.font", 0)) : nullptr;
    const float counterX = hoConfigFloat(*this, "hud.sil_inventory.num.counter.x", 0.0f);
    const float counterY = hoConfigFloat(*this, "hud.sil_inventory.num.counter.y", 0.0f);
    for (VySceneHOItem *item : visibleSilhouettes) {
        ZSceneElement *s = item->silhouette;
        if (!s) continue;
        // During runtime loading a silhouette's resources are acquired when it first has to be
        // drawn.
        if (runtimeLoading && !s->bookkeeping().resourcesAcquired()) s->acquireResources();
        // The plain image is drawn only if no effect has already drawn the element.
        if (!drawThroughEffect(*s, 1.0f) && s->renderable()) {
            drawElementImage(*s, 1.0f, roundedFrameTime(*s), host() ? host()->tickCount() : 0, nullptr);
        }
        // Only items with several elements show progress, for example "1/3" after one of three.
        if (item->elements.count() > 1 && font && eng) {
            char counter[32];
            std::snprintf(counter, sizeof counter, "%d/%d", item->done, item->elements.count());
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f}, none[4] = {};
            eng->drawTextOutlined(font, counter, 2, s->quad().x.numberOr0() + silhouetteSlotWidth * 0.2f + counterX,
                                  s->quad().y.numberOr0() + silhouetteSlotHeight * 0.5f - 27.0f + counterY, none, white);
        }
        if (s->emitters().emitter()) s->emitters().emitter()->draw(1.0f);
    }
}
