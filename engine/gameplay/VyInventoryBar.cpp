// The inventory bar: adding and removing items, scrolling, the slide state machine, the hot zone,
// the arrows, the bar input, the items' presence fades and the bar's drawing.

#include "engine/content/element/VyFontText.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VyPlusInventoryItem.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "framework/text/KTrueText.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Runs the inventory bar tick by tick: it keeps the ordered slots, eases the view towards the
// scroll target, slides the bar in and out, turns pointer input into hovering, taking, dropping
// and scrolling, and draws the result. Adding and removing keep each item's slotIndex equal to its
// place in bar, and the item updates, the scrolling and the arrows rely on that. The slide state
// set by updateInventorySlide decides which input handleBarInput accepts and how large the hot
// zone is. Scrolling has two parts: scrollIndex is the goal, and scrollPosition follows it in
// updateInventoryBar. Script functions are called at many of these steps and may change the bar.
bool isNonZeroNumber(const ZValue *cell) { return cell && cell->isNumber() && cell->number != 0.0f; }

// A cell that exists and holds no non-zero number ("#no_hud" and friends).
bool isOff(const ZValue *cell) { return cell && !isNonZeroNumber(cell); }

// Rounds halves away from zero: 0.5 gives 1, 0.4 gives 0 and -0.5 gives -1. A missing or
// non-number cell counts as 0.
int roundedCell(const ZValue *cell) {
    if (!cell || !cell->isNumber()) return 0;
    return static_cast<int>(cell->number > 0.0f ? cell->number + 0.5f : cell->number - 0.5f);
}

// Only a number above 0 disables the bar; a negative one does not, unlike in isNonZeroNumber.
bool inventoryDisabled(VyScene *active) {
    const ZValue *cell = active ? active->variable("#disable_inventory") : nullptr;
    return cell && cell->isNumber() && cell->number > 0.0f;
}

}  // namespace

// While this is true the slide steps leave the state and the backgrounds alone, and handleBarInput
// accepts item input in every slide state.
bool VyInventory::overrideAnimation() const { return isNonZeroNumber(overrideAnimCell); }

// Looked up at each call. Null without an engine, a locale or a face; drawBar then leaves the
// count texts out.
KTextFace *VyInventory::countFont() const {
    VyEngine *e = engine();
    VyLocale *locale = e ? e->module<VyLocale>() : nullptr;
    return locale ? locale->getFontFace(configInt("hud.inventory.font", 0)) : nullptr;
}

// ---- adding and removing ----------------------------------------------------------------------

void VyInventory::addToInventoryBar(VyInventoryItem *item) {
    if (!item) return;
    // An item already in the bar, a used one or a kIho item is not added. The call then only
    // clears the layout flags of the bar's items that have parts and a count above 0.
    if (item->slotIndex >= 0 || item->isUsed() || item->kind() == VyInventoryItem::kIho) {
        for (VyInventoryItem *other : bar)
            if (other->hasParts && other->getTotalCount() > 0) other->relayout = other->noSlide = false;
        return;
    }
    bar.push_back(item);
    item->slotIndex = static_cast<int>(bar.size()) - 1;
    // The new item starts at its own slot position, while the other items are flagged for a new
    // layout.
    item->animatedSlot = static_cast<float>(item->slotIndex);
    for (VyInventoryItem *other : bar) {
        if (other == item) continue;
        other->relayout = true;
        other->noSlide = false;
    }
    // Only an item with parts and a total count of at least 1 has noSlide off on entry.
    item->noSlide = !item->hasParts || item->getTotalCount() < 1;
    item->update();
    if (itemsCell) itemsCell->setNumber(static_cast<float>(bar.size()));
}

// Closes the gap and moves every later item down one slot. Does nothing for null or for an item
// that is not in the bar.
void VyInventory::removeFromInventoryBar(VyInventoryItem *item) {
    auto it = item ? std::find(bar.begin(), bar.end(), item) : bar.end();
    if (it == bar.end()) return;
    gapIndex = static_cast<int>(it - bar.begin());
    bar.erase(it);
    for (size_t i = static_cast<size_t>(gapIndex); i < bar.size(); i++) bar[i]->slotIndex = static_cast<int>(i);
    // Pulls the view back so that it does not end in an empty cell. With 10 items, 8 visible and
    // scrollIndex 2, removing slot 5 leaves 9 items; 9 is below 8 + 5, so scrollIndex becomes 1
    // and slots 1 to 8 show.
    if (static_cast<int>(bar.size()) < visibleSlots + gapIndex && scrollIndex > 0) scrollIndex--;
    item->slotIndex = -1;
    for (VyInventoryItem *other : bar) {
        other->relayout = true;
        other->noSlide = false;
    }
    // The item's slotIndex is now -1, so a scroll request left pointing at it would aim at slot
    // -1. Hover and take must not refer to an item outside the bar either.
    if (scrollToItem == item) scrollToItem = nullptr;
    if (hoveredItem == item) hoveredItem = nullptr;
    if (takeCandidate == item) takeCandidate = nullptr;
}

void VyInventory::scrollTo(int index) {
    // Going from index 0 to 4 gives 0.1 per tick. The distance is measured from the old
    // scrollIndex, not from scrollPosition, so the 40 ticks hold for a view at rest. Scrolling to
    // the current index gives 0, which means the configured speed.
    scrollSpeed = std::fabs(static_cast<float>(index - scrollIndex)) * 0.025f;
    scrollIndex = index;
}

// ---- per tick ---------------------------------------------------------------------------------

void VyInventory::updateInventoryBar() {
    VyScene *main = m_context.stack().mainScene();
    // An interactive hidden-object main scene lays out its own strip instead.
    if (main && VyHiddenObjectKind::isInteractive(main)) {
        // This path also skips the update of the inventory layer's scene at the end.
        main->updateHudInventory();
        return;
    }
    if (main && !VyHiddenObjectKind::isHiddenObject(main)) {
        if (VyInventoryItem *item = scrollToItem) {
            const int b = scrollIndex, c = item->slotIndex, v = visibleSlots;
            // Smallest move that makes the slot visible. With b = 2 and v = 8, slots 2 to 9 show:
            // slot 1 gives target 1, slot 5 keeps 2, and slot 12 gives 5, so that slots 5 to 12
            // show.
            const int target = c < b ? c : c < b + v ? b : c - v + 1;
            if (target != b) {
                // A configured speed of 0 or less means jumping, so no timed speed is set for it
                // here.
                if (configFloat("hud.inventory.scroll_speed", 0.04f) > 0.0f)
                    scrollSpeed = std::fabs(static_cast<float>(target - b)) * 0.025f;
                scrollIndex = target;
            }
            if (VyContentScripts::isDeclared(functions.pick)) {
                // The picked cell holds the item only while the pick function runs. The number
                // passed is the cell within the new view: slot 12 with scrollIndex 5 gives 7, the
                // last of 8 cells.
                if (pickedCell) pickedCell->setObject(item, ZValueType::InventoryItem);
                callWithNumber(functions.pick, item->animatedSlot - static_cast<float>(scrollIndex));
                if (pickedCell) pickedCell->clear();
            }
            scrollToItem = nullptr;
        }
        const float step = scrollSpeed > 0.0f ? scrollSpeed : configFloat("hud.inventory.scroll_speed", 0.04f);
        if (scrollIndex < 0) scrollIndex = 0;
        const float target = static_cast<float>(scrollIndex);
        // A special speed lasts for one scroll: once the view rests at its target, the speed
        // returns to the configured one. The min and max below stop exactly on the target, which
        // lets this test and the one in updateInventoryScrollArrows compare floats for equality.
        if (scrollPosition == target) scrollSpeed = 0.0f;
        else if (step <= 0.0f) scrollPosition = target;
        else
            scrollPosition = scrollPosition < target ? std::min(scrollPosition + step, target)
                                                     : std::max(scrollPosition - step, target);
        // Called only while the view is still on its way, not on the tick it arrives.
        if (scrollPosition != target) callWithNumber(functions.scrolling, scrollPosition);
        if (indexCell) indexCell->setNumber(scrollPosition);
        // A script run by an item's update may take items out of the bar or put new ones in:
        // every item that was in the bar at the start is visited once, if it is still there.
        const std::vector<VyInventoryItem *> snapshot = bar;
        // Removal sets slotIndex to -1 and renumbers the rest, so an item is still in the bar
        // exactly when its slot points back at it. Items added during the loop were already
        // updated by addToInventoryBar.
        for (VyInventoryItem *item : snapshot)
            if (item->slotIndex >= 0 && item->slotIndex < static_cast<int>(bar.size()) && bar[item->slotIndex] == item)
                item->update();
    }
    if (VyScene *inventory = m_context.stack().layer(VySceneStack::Layer::Inventory)) inventory->update();
}

// Goes over all owned items, including those that are not in the bar.
void VyInventory::updateInventoryItemFades() {
    for (const auto &item : m_items) item->updatePresence();
}

void VyInventory::updateHud() {
    // With an active scene the item fades (not over a hidden-object scene) and the flights step,
    // then the HUD message.
    if (m_context.stack().activeScene()) {
        VyScene *main = m_context.stack().mainScene();
        if (!(main && VyHiddenObjectKind::isHiddenObject(main))) updateInventoryItemFades();
        m_picking->update();
    }
    // Runs even without an active scene.
    updateHudMessage();
}

// The zone grows once the bar is no longer hidden, so the bar does not flicker at its edge. By
// default the pointer must come within 40 units of the bottom to call the bar and may move up to
// 140 units away while it is out.
bool VyInventory::isPointerInInventoryZone() const {
    float xr = configFloat("hud.inventory.x_range", 150.0f);
    const float in = configFloat("hud.inventory.x_range_in", 0.0f),
                out = configFloat("hud.inventory.x_range_out", 0.0f);
    // The separate side margins replace x_range only when both are set above 0.
    if (in > 0.0f && out > 0.0f) xr = slideState != kHidden ? out : in;
    const float yr = slideState != kHidden ? configFloat("hud.inventory.y_range_out", 140.0f)
                                           : configFloat("hud.inventory.y_range_in", 40.0f);
    const VyScreenLayout &screen = m_context.stack().layout();
    const VyPoint p = pointerOf(m_context.stack().input());
    const float px = p.x, py = p.y, screenH = screen.visibleHeight;
    return xr < px && px <= screen.wideScreenWidth - xr && screenH - yr <= py && py < screenH;
}

void VyInventory::moveInventoryBar(int fromFrame, int toFrame) {
    if (overrideAnimation()) return;
    // Both backgrounds get the same frames so that they move together.
    for (ZSceneElement *element : {background, background2})
        if (element)
            element->startFrameAnimation(1.0f, static_cast<float>(fromFrame), static_cast<float>(toFrame), true);
}

void VyInventory::slideTo(int state, bool in) {
    slideState = state;
    callFunction(in ? functions.slideIn : functions.slideOut, nullptr);
    // The configured frames are negated: by default the bar slides in from frame -70 to 0 and out
    // from 0 to -70.
    const int from = configInt("hud.inventory.animate_from", 70), to = configInt("hud.inventory.animate_to", 0);
    if (in) moveInventoryBar(-from, -to);
    else moveInventoryBar(-to, -from);
    // The end of a slide is read from the background's animation. Without a background nothing
    // would ever end it, so the final state is set at once.
    if (!background) slideState = in ? kShown : kHidden;
}

void VyInventory::updateInventorySlide() {
    // The target lists are emptied at every call, before any early return, so old targets do not
    // survive when the slide is overridden or no scene is active.
    for (const auto &item : m_items) item->usableOn.clear();
    if (overrideAnimation()) return;
    if (showTimer > 0) showTimer--;
    if (slideOutTimeout > 0) slideOutTimeout--;
    VyScene *active = m_context.stack().activeScene(), *main = m_context.stack().mainScene();
    if (!active) return;

    bool want = false;
    if (main && VyHiddenObjectKind::isHiddenObjectOrInteractive(main)) {
        want = true;
    } else {
        // Both cells must exist and be off; a missing cell also keeps the pointer from calling the
        // bar.
        if (main && isOff(main->cells().noHud) && isOff(active->cells().noInventory) && !inventoryDisabled(active)) {
            // Each tick in the zone restarts the timeout. The default 1.0 becomes 100 ticks, so
            // the bar stays wanted for a while after the pointer leaves.
            if (!m_context.stack().isWaiting() && isPointerInInventoryZone())
                slideOutTimeout =
                    static_cast<int>(std::lround(configFloat("hud.inventory.slideout_timeout", 1.0f) * 100.0f));
            want = slideOutTimeout > 0;
        }
        // These requests bring the bar in even where the scene's cells keep the pointer from doing
        // so.
        if (pickingWithItem || roundedCell(forceCell) > 0 || showTimer > 0) want = true;
    }

    if (slideState == kHidden && want) slideTo(kSlidingIn, true);
    if (slideState == kSlidingIn && background && !background->animator().animation().running) slideState = kShown;
    // The countdown of 1 is normally used up just below in the same tick. If the inventory is
    // disabled then, the bar stays shown and the attempt repeats on the next tick.
    if (slideState == kShown && !want && hideCountdown == 0) hideCountdown = 1;
    if (hideCountdown > 0) {
        // A pointer in the zone keeps the bar out even when it could not call it, for example
        // while the stack is waiting.
        if (isPointerInInventoryZone()) hideCountdown = 0;
        else if (--hideCountdown == 0 && !inventoryDisabled(active)) slideTo(kSlidingOut, false);
    }
    // A slide out is not reversed halfway: a new wish for the bar takes effect on the tick after
    // it is hidden.
    if (slideState == kSlidingOut && background && !background->animator().animation().running) slideState = kHidden;
}

void VyInventory::resetInventorySlide() {
    // Flights end with the scene they started in: their items get their units now.
    m_picking->finishAll();
    VyScene *main = m_context.stack().mainScene();
    const bool ho = main && VyHiddenObjectKind::isHiddenObject(main);
    if (VyScene *hud = m_context.stack().layer(VySceneStack::Layer::Hud)) {
        for (ZSceneElement *element : hud->elements()) {
            // "_ho_hud_" elements show in hidden-object play, the other HUD elements outside it.
            const bool hoHud = element && element->name() && std::strncmp(element->name(), "_ho_hud_", 8) == 0;
            if (element && (element->interaction().isHudElement() || hoHud))
                element->setVisible(ho ? hoHud : element->interaction().isHudElement());
        }
    }
    if (pickupBack) pickupBack->setVisible(false);
    if (pickupFront) pickupFront->setVisible(false);
    if (overrideAnimation()) return;
    // The new scene starts with the bar at rest, without the slide functions being called.
    slideState = ho || roundedCell(forceCell) > 0 ? kShown : kHidden;
    // Clears requests left from the previous scene, which would otherwise bring the bar in again.
    hideCountdown = showTimer = slideOutTimeout = 0;
    const int frame =
        slideState == kShown ? -configInt("hud.inventory.animate_to", 0) : -configInt("hud.inventory.animate_from", 70);
    // Equal start and end frames place the background at its resting frame: 0 when shown, -70 when
    // hidden, by default.
    moveInventoryBar(frame, frame);
}

// ---- input ------------------------------------------------------------------------------------

void VyInventory::updateInventoryScrollArrows() {
    leftArrowEnabled = rightArrowEnabled = false;
    VyScene *main = m_context.stack().mainScene();
    if (scrollPosition != static_cast<float>(scrollIndex) || !main || !isOff(main->cells().noHud) ||
        VyHiddenObjectKind::isHiddenObject(main) || !main->isInventoryAllowed())
        return;
    leftArrowEnabled = scrollIndex > 0;
    rightArrowEnabled = visibleSlots + scrollIndex < static_cast<int>(bar.size());
}

bool VyInventory::handleBarInput() {
    updateInventoryScrollArrows();
    // Hover and take candidate are found anew at each call, so a click never uses those of an
    // earlier tick.
    takeCandidate = hoveredItem = nullptr;
    VySceneTickState &tick = tickState();
    const VyTickPointer &pointer = tick.pointer();
    const VyPoint at = pointerOf(m_context.stack().input());
    const VyTickCarried &carried = tick.carried();
    VyScene *main = m_context.stack().mainScene(), *active = m_context.stack().activeScene();

    if ((heldItem() || carried.takenElement) && m_context.stack().input().buttonPressed[1]) {
        // The press drops what the hand holds and nothing else: the scenes never see it.
        m_context.stack().consumePress(1);
        setHeldItem(nullptr);
        if (ZSceneElement *taken = carried.takenElement) {
            // The function runs before the untake, while the element is still taken. Dropping only
            // an item does not call it.
            callFunction(functions.genericRightClick, nullptr);
            taken->untake();
            tick.setTakenElement(nullptr);
        }
    }

    bool overBackground = false;
    const bool itemsAllowed = main && !VyHiddenObjectKind::isHiddenObjectOrInteractive(main) &&
                              !isNonZeroNumber(active ? active->variable("#block_inventory_item_input") : nullptr);
    if (itemsAllowed && (slideState == kSlidingIn || slideState == kShown || overrideAnimation())) {
        VyPoint point = at;
        // While something is carried, items are hit-tested at a point moved up by the configured
        // offset. The visible area and the arrows still use the real pointer position.
        if (heldItem() || carried.takenElement) point.y -= configFloat("pointer.element.offset_y", 5.0f);
        pointerOverBar = false;
        if (background && m_context.stack().isInVisibleArea(at.x, at.y) && background->hitTest(point)) {
            overBackground = true;
            for (VyInventoryItem *item : bar) {
                // Right and bottom edges are excluded, so a point on the border of two adjoining
                // cells belongs to one only: with left 100 and width 60, x = 160 is in the next
                // cell.
                if (!(item->left <= point.x && point.x < item->left + item->width && item->top <= point.y &&
                      point.y < item->top + item->height))
                    continue;
                // The first cell under the point ends the search even if its item is used or faded
                // out. A hovered item can be taken only when it is picked and no flight is still
                // going to it.
                if (!item->isUsed() && item->stripFade != 0.0f) {
                    hoveredItem = item;
                    pointerOverBar = true;
                    if (item->isPicked() && item->pendingPicks == 0) takeCandidate = item;
                }
                break;
            }
        }
        if (pointer.clicked) {
            if (VyInventoryItem *item = takeCandidate) {
                // Clicking the held item puts it back, and clicking another one swaps to it.
                if (item == heldItem()) {
                    setHeldItem(nullptr);
                } else {
                    // Set before the take function runs, so the script already finds the item in
                    // the hand.
                    setHeldItem(item);
                    ZValue value;
                    value.setObject(item, ZValueType::InventoryItem);
                    callFunction(functions.take, &value);
                    // The cast relies on kind() being kPlus only for this class.
                    if (item->kind() == VyInventoryItem::kPlus && !isNonZeroNumber(item->getMember(ZId::disable_scene)))
                        static_cast<VyPlusInventoryItem *>(item)->onClick();
                }
            } else if (overBackground) {
                // A click on the background, or on an item that cannot be taken now, empties the
                // hand.
                setHeldItem(nullptr);
            }
        }
    }

    bool arrowClicked = false;
    if (pointer.clicked) {
        auto hit = [at](ZSceneElement *arrow) { return arrow && arrow->isVisible() && arrow->hitTest(at); };
        const int n = static_cast<int>(bar.size());
        if (leftArrowEnabled && hit(leftArrow)) {
            arrowClicked = true;
            tooltip.duration = 0;
            callFunction(functions.scroll, nullptr);
            // Only the goal moves; updateInventoryBar brings the view there over the next ticks.
            scrollIndex = std::max(scrollIndex - 1, 0);
            if (scrollIndex == 0) callFunction(functions.scrollBegin, nullptr);
        } else if (rightArrowEnabled && hit(rightArrow)) {
            arrowClicked = true;
            tooltip.duration = 0;
            callFunction(functions.scroll, nullptr);
            // The highest index is n - visibleSlots, 3 for 11 items and 8 slots. The outer max
            // keeps it at 0 when all items fit.
            scrollIndex = std::max(std::min(scrollIndex + 1, n - visibleSlots), 0);
            if (visibleSlots + scrollIndex == n) callFunction(functions.scrollEnd, nullptr);
        }
    }
    // True when the pointer is on the bar's background, even without a click, or when an arrow was
    // clicked.
    return hoveredItem || overBackground || arrowClicked;
}

// False while the bar is still sliding, even over its background.
bool VyInventory::barHolds(float x, float y) {
    return slideState == kShown && background && m_context.stack().isInVisibleArea(x, y) &&
           background->hitTest(VyPoint{x, y});
}

// ---- drawing ----------------------------------------------------------------------------------

void VyInventory::drawOnBackground(VySceneDrawState &state) {
    // A hidden-object main scene shows its list of things to find in place of the bar.
    VyScene *main = m_context.stack().mainScene();
    if (main && VyHiddenObjectKind::isHiddenObjectOrInteractive(main) && main->drawHudInventory(state)) return;
    drawBar();
}

void VyInventory::drawHeldItem(float x, float y, float alpha) {
    VyInventoryItem *item = heldItem();
    if (!item) return;
    // The sign of upscale does not matter: 1 or -1 gives a factor of 1.3 with the default size.
    const float grow = 1.0f + std::fabs(item->upscale) * configFloat("hud.inventory.upscale_size", 0.3f);
    item->drawHeld(x, y, grow, alpha);
}

void VyInventory::drawBar() {
    VyScene *main = m_context.stack().mainScene();
    if (main && VyHiddenObjectKind::isHiddenObjectOrInteractive(main)) return;
    VyEngine *e = engine();
    // Emitters are drawn before all items, so they appear behind them.
    for (VyInventoryItem *item : bar)
        if (item->hoverEmitter) item->hoverEmitter->draw(1.0f);
    if (e) e->unbindTexture();

    const float upscaleSize = configFloat("hud.inventory.upscale_size", 0.3f);
    const float counterX = configFloat("hud.inventory.num.counter.x", 0.0f);
    const float counterY = configFloat("hud.inventory.num.counter.y", 0.0f);
    const ZValue *backAlpha = background ? background->getMember(ZId::a) : nullptr;
    // The count texts fade with the background; without a numeric alpha the bar counts as opaque.
    const float barA = backAlpha && backAlpha->isNumber() ? backAlpha->number : 1.0f;
    KTextFace *face = countFont();
    // Works on a copy, so a change to bar during drawing cannot invalidate the loop.
    for (VyInventoryItem *item : std::vector<VyInventoryItem *>(bar)) {
        if (item == heldItem()) continue;
        // An item whose first unit is still in flight is left out until it lands, and so is one
        // flying back to its slot.
        if (item->pendingPicks > 0 && (item->getCount() <= 0 || item->flyingBack)) continue;
        item->draw(upscaleSize);
        const float shown = item->stripFade * item->presence;
        // No text for single items or fully faded ones. An item with 2 of 3 units shows "2/3".
        if (item->getTotalCount() <= 1 || shown <= 0.0f || !face || !e) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", item->getCount(), item->getMaxCount());
        const float colour[4] = {1.0f, 1.0f, 1.0f, barA * shown};
        const float outline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        e->drawTextOutlined(face, convertForFont(text, face->getEncoding()), 2,
                            std::round(item->width + item->left - 3.0f) + counterX,
                            std::round(item->height + item->top - 23.0f) + counterY, outline, colour);
    }
    if (e) e->unbindTexture();
    // Flights come last, so they pass over the items and their counts.
    m_picking->draw();
}
