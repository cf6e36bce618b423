// The hidden-object scene: its script bindings and natives, the building of the item list
// (ignored, forced, reward, interactive and random items, iterations) and completion.

#include "engine/gameplay/VySceneHo.h"

#include "engine/content/element/VyFontText.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "framework/system/KLog.h"
#include "framework/system/KRandom.h"
#include "framework/text/KTextFace.h"
#include "framework/text/KTrueText.h"
#include "engine/gameplay/VyHiddenObjectKind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// name cut at its first '|', at most 63 characters.
void itemKey(const char *elementName, char (&key)[VySceneHOItem::kMaxName + 1]) {
    std::snprintf(key, sizeof key, "%s", elementName ? elementName : "");
    // Elements that differ only after the bar share one item: "ho_key|1" and "ho_key|2" both give
    // "ho_key".
    if (char *bar = std::strchr(key, '|')) *bar = 0;
}

// Null for a script whose scene is not a hidden-object scene; the natives then do nothing.
VySceneHo *hoSceneOf(VySceneScript &script) {
    auto *scene = dynamic_cast<VySceneHo *>(script.scene());
    return scene && VyHiddenObjectKind::isHiddenObject(scene) ? scene : nullptr;
}

// Reads its parameters from the calling command: debug flag, number of items, number of
// iterations. Missing ones give no debug, kDefaultCount and no iterations.
void nativeDoInit(VySceneScript &script, int) {
    if (VySceneHo *scene = hoSceneOf(script))
        scene->initItems(hoCallArgument(script, 1, 0) != 0, hoCallArgument(script, 2, VySceneHo::kDefaultCount),
                         hoCallArgument(script, 3, 0));
}

void nativeReset(VySceneScript &script, int) {
    if (VySceneHo *scene = hoSceneOf(script)) {
        // collectItems() passes over elements whose record is still marked enabled, so the marks
        // are cleared before building again. The parameters are then read from the ho_reset call
        // itself.
        scene->clearItems();
        nativeDoInit(script, 0);
    }
}

void nativeFindRandomItem(VySceneScript &script, int) {
    if (VySceneHo *scene = hoSceneOf(script)) scene->findRandomItem();
}

void nativePickNextItem(VySceneScript &script, int) {
    if (VySceneHo *scene = hoSceneOf(script)) scene->pickNextItem();
}

}  // namespace

// Gives the fallback when no command is calling or the parameter is not a number; other values are
// rounded, so 2.6 gives 3.
int hoCallArgument(VySceneScript &script, int i, int fallback) {
    VyScriptCommand *command = script.content().callingCommand();
    const ZValue *value = command ? command->param(script, i) : nullptr;
    return value && value->isNumber() ? roundToInt(value->number) : fallback;
}

VySceneHo::VySceneHo(VyScriptContent &content, VyEngine *engine)
    : VyScene(content, engine),
      m_listDrawer(VyElementExtension::Draws::AfterContent, [this](float, VySceneDrawState &) { drawItemList(); }) {
    setKind(VyHiddenObjectKind::of(VyHiddenObjectKind::Ho));
    currentIterationValue.setNumber(0.0f);
    totalItemsValue.setNumber(0.0f);
}

VySceneHo::~VySceneHo() {
    // Emitters stay with the particle pool, which frees them with itself.
    visibleSilhouettes.clear();
    silhouetteEmitters.clear();
    items.clear();
}

ZValue *VySceneHo::getMember(const char *memberName) {
    if (memberName && std::strcmp(memberName, "total_items") == 0) return &totalItemsValue;
    if (memberName && std::strcmp(memberName, "current_iteration") == 0) {
        // The number is copied into the cell at each read, so a value a script wrote there does
        // not change the iteration.
        currentIterationValue.setNumber(float(currentIteration));
        return &currentIterationValue;
    }
    return VyScene::getMember(memberName);
}

void VySceneHo::init() {
    VySceneScript &s = script();
    finishedFunction = s.function("ho_finished");
    takeFunction = s.function("ho_take");
    untakeFunction = s.function("ho_untake");
    foundFunction = s.function("ho_found");
    enableItemFunction = s.function("e_on_enable_ho_item");
    foundObjectCell = variable("#ho_found_object");
    nextSlotDelayCell = variable("#ho_next_slot_delay");
    iterationsDelayCell = variable("#ho_iterations_delay");
    silRefreshAfterCell = variable("#sil_refresh_after");
    isSilhouetteCell = variable("#ho_is_siluete");
    disableItemsCell = variable("#e_ho_disable_items");
    placedFunction = s.function("ho_placed");
    const std::pair<const char *, VyScriptFunction::NativeHandler> natives[] = {
        {"ho_do_init", nativeDoInit},
        {"ho_find_random_item", nativeFindRandomItem},
        {"ho_pick_next_item", nativePickNextItem},
        {"ho_reset", nativeReset},
    };
    for (const auto &[name, handler] : natives) {
        // A native the scene's script does not declare is left out.
        if (VyScriptFunction *function = s.function(name)) {
            function->nativeHandler = handler;
            function->nativeContext = &s;
        }
    }

    // The natives are bound before the base init, so a script call made during it already reaches
    // them.
    VyScene::init();
    inventoryWidthCell = variable("#e_inventory_ho_w");

    // Every element that takes part in hidden-object play carries a record (the element scripts
    // attach them; elements added since, and scenes built without them, get theirs here).
    for (ZSceneElement *element : elements()) {
        // attachRecord() leaves an element that already has an extension as it is, so going over
        // all elements again makes no second record.
        if (startsWith(element->name(), "ho_") || startsWith(element->name(), "picked_ho_") ||
            startsWith(element->name(), "target_"))
            attachRecord(*element);
        // Silhouettes and picked copies start hidden; they are shown only in the course of play.
        if (startsWith(element->name(), "sil_") || startsWith(element->name(), "picked_ho_"))
            element->setVisible(false);
    }
    blockRenderCell = variable("#e_block_ho_inventory_render");
    overridePickCell = variable("#e_override_ho_pick");
}

// Brings the scene back to its state before init(), which has to run again before play because it
// fills the cached pointers cleared here.
void VySceneHo::clearPlayState() {
    // The records lose their emitters here, but the instances stay in m_emitters until
    // tickEmitters() gives them back.
    for (ZSceneElement *element : elements())
        if (VySceneElementHoInfo *record = hoRecord(element)) forgetEmitters(*record);
    deleteItems();
    clearSilhouettes();
    active = finished = false;
    currentIteration = totalIterations = slotCount = iterationTimer = silhouetteTimer = 0;
    currentIterationValue.setNumber(0.0f);
    // These point into the script's functions and variables and must not be used once the script's
    // context is replaced.
    for (VyScriptFunction **function :
         {&finishedFunction, &takeFunction, &untakeFunction, &foundFunction, &enableItemFunction, &placedFunction})
        *function = nullptr;
    for (ZValue **cell : {&foundObjectCell, &nextSlotDelayCell, &iterationsDelayCell, &silRefreshAfterCell,
                          &isSilhouetteCell, &disableItemsCell, &blockRenderCell, &overridePickCell})
        *cell = nullptr;
}

void VySceneHo::attachElement(ZSceneElement &element) {
    if (!VyHiddenObjectKind::isHiddenObject(this) || !element.name()) return;
    const char *n = element.name();
    if (startsWith(n, "ho_")) {
        // The text key is the parent scene's full name, "_" and the element name up to its bar:
        // parent "attic" and "ho_key|2" give "attic_ho_key". Without a parent scene it is just
        // "ho_key".
        std::string key =
            identity().parentScene
                ? std::string(identity().parentScene->identity().fullName ? identity().parentScene->identity().fullName : "") +
                      "_" + n
                : n;
        key = key.substr(0, key.find('|'));
        VyEngine *owner = engine();
        VyLocale *locale = owner ? owner->module<VyLocale>() : nullptr;
        // The locale is asked with the interned string; a key the table does not hold counts as a
        // missing text. The text is looked up only for the log line, and the record is attached
        // either way.
        const char *interned = ZStringTable::instance().find(key.c_str());
        const char *shown = locale && interned ? locale->getLocalizedText(interned, KTextFace::kEncodingUtf8) : nullptr;
        if (!shown) KLog::info("Scene element", "Missing localization for %s", key.c_str());
        attachRecord(element);
    } else if (startsWith(n, "picked_ho_") || startsWith(n, "target_")) {
        attachRecord(element);
    }
}

VySceneElementHoInfo *VySceneHo::attachRecord(ZSceneElement &element, bool wholePicture) {
    // An element has a single extension, so an existing one is never replaced; the result is then
    // whatever hoRecord() finds in it.
    if (element.extension()) return hoRecord(&element);
    VySceneElementHoInfo *record = m_records.allocate();
    // Null also means that no record could be allocated, so callers have to check.
    if (!record) return nullptr;
    if (wholePicture) element.setExtension(record);  // so that reset undoes the cuts
    record->reset(&element);
    element.setExtension(record);
    return record;
}

bool VySceneHo::takeClick(ZSceneElement &element) {
    VySceneElementHoInfo *record = VyHiddenObjectKind::isHiddenObject(this) ? hoRecord(&element) : nullptr;
    // Having a record is not enough: the item link is set only for elements of the current list,
    // so other pieces leave the click to the rest of the scene.
    if (!record || !record->item) return false;
    takeHoObject(element);
    return true;
}

// False means that the carried element is no hidden-object piece and the caller should handle it.
// True means it was handled here, even when the pointer is over no target; overTarget tells the
// two apart.
bool VySceneHo::dropCarried(VySceneTickState &state, ZSceneElement &taken, bool &overTarget) {
    VySceneElementHoInfo *record = VyHiddenObjectKind::isHiddenObject(this) ? hoRecord(&taken) : nullptr;
    if (!record) return false;
    ZSceneElement *target = record->target;
    const VyInputSnapshot &input = host()->input();
    // The target counts only when it belongs to this scene, this scene is the active one and the
    // pointer is in the visible area. A target of another scene is never hit.
    overTarget = host()->activeScene() == this && target && target->scene() == this && target->isVisible() &&
                 pointerInVisibleArea(input, layout()) && target->hitTest(pointerOf(input));
    if (!overTarget) return true;
    state.markTarget(&VyPointerTargets::useOn, target, state.pointer().clicked);
    // Hovering only marks the target; the piece is placed on a click.
    if (state.pointer().clicked) pickHoObject(taken);
    return true;
}

// A variable that is missing or holds no number gives the fallback.
float VySceneHo::numberOf(const char *variableName, float fallback) {
    const ZValue *value = variable(variableName);
    return value && value->isNumber() ? value->number : fallback;
}

// The number fills the format, so "#ho_forced_object_%.2d" with 3 reads "#ho_forced_object_03".
// Empty text counts as missing and gives null.
ZValue *VySceneHo::textVariable(const char *format, int number) {
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    ZValue *value = variable(name);
    return value && value->isText() && value->text && value->text[0] ? value : nullptr;
}

void VySceneHo::callFunction(const char *functionName) {
    // A function the script does not have is passed over, so the "init_" functions and the like
    // are optional.
    if (VyScriptFunction *function = script().function(functionName)) function->call(true, 0);
}

// ---- building the list ----

void VySceneHo::initItems(bool debug, int count, int iterations) {
    totalIterations = static_cast<int16_t>(iterations);
    // After a finished scene the iteration number is kept, so a new init goes on with the next
    // group instead of starting at the first.
    if (!finished) {
        currentIteration = 0;
        currentIterationValue.setNumber(0.0f);
    }
    buildItemList(debug, count);
    variable("#DEBUG_MODE")->setNumber(debug ? 1.0f : 0.0f);
    variable("#NUM_OBJECTS")->setNumber(float(count));
    variable("#TOTAL_ITERATIONS")->setNumber(float(totalIterations));
    // Requested last, when the list and the three variables above are already set for its
    // handlers.
    if (VyScriptSignal *signal = script().signal("ho_init")) signal->raiseRequest = true;
}

void VySceneHo::deleteItems() {
    // Records and the silhouette list hold plain pointers to the items, so both are cleared before
    // the items are freed.
    for (ZSceneElement *element : elements())
        if (VySceneElementHoInfo *record = hoRecord(element)) record->item = nullptr;
    visibleSilhouettes.clear();
    items.clear();
}

// Removes one item and each link to it. Later items move down by one, so a caller that removes
// inside a loop has to go backwards or stop.
void VySceneHo::removeItemAt(size_t index) {
    if (index >= items.size()) return;
    VySceneHOItem *item = items[index].get();
    // A record that already points to another item keeps that link.
    for (ZSceneElement *element : item->elements)
        if (VySceneElementHoInfo *record = hoRecord(element); record && record->item == item) record->item = nullptr;
    visibleSilhouettes.erase(std::remove(visibleSilhouettes.begin(), visibleSilhouettes.end(), item),
                             visibleSilhouettes.end());
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
}

// Builds the list in a fixed order: gather all candidates, reduce them to the wanted number or to
// the iteration's group, set the order, then give out places and link the records. Also called by
// checkCompletion() for each further iteration.
void VySceneHo::buildItemList(bool debug, int count) {
    active = true;
    finished = false;
    deleteItems();
    clearSilhouettes();
    collectItems(debug);
    countTotalItems(true);
    // A count below 1 gives the default. checkCompletion() passes 0, where the iteration's group
    // decides the size anyway.
    slotCount = count >= 1 ? count : kDefaultCount;
    if (totalIterations < 1) {
        chooseItems(debug, slotCount);
    } else {
        nextIteration();
        slotCount = static_cast<int32_t>(items.size());
    }
    // With 15 items and 12 slots, 12 are visible; with 8 items, only 8.
    const int visible = std::min(static_cast<int>(items.size()), slotCount);
    // This may reorder the items, so it comes before places are given out by index.
    applyLongNameRule();

    int total = 0;
    for (size_t i = 0; i < items.size(); i++) {
        VySceneHOItem &item = *items[i];
        item.placeInHud(static_cast<int>(i), visible);
        char functionName[VySceneHOItem::kMaxName + 8];
        std::snprintf(functionName, sizeof functionName, "init_%s", item.name);
        // Calls for example "init_ho_key". The item's elements are linked only after it, so the
        // script runs before their records point to this item.
        callFunction(functionName);
        for (ZSceneElement *element : item.elements) {
            VySceneElementHoInfo *record = hoRecord(element);
            if (!record) continue;
            record->item = &item;
            // Also marks the element as used: collectItems() leaves it out of later lists until
            // clearItems() removes the mark.
            record->enabled = true;
            // The link works both ways: the record knows its target, and the target's record knows
            // which element belongs on it.
            if (VySceneElementHoInfo *target = hoRecord(record->target)) target->placedElement = element;
        }
        total += item.elements.count();
    }
    variable("#total_ho_items")->setNumber(float(total));
    hookListBackground();
    countTotalItems(false);
}

// Makes one item for each distinct key among the scene's "ho_" elements and prepares the elements'
// records. Nothing is chosen here; kept only protects an item from the choice made later.
void VySceneHo::collectItems(bool debug) {
    const ZValue *rewardValue = variable("#reward");
    const char *reward = rewardValue && rewardValue->isText() ? rewardValue->text : nullptr;
    const bool riddle = variableIsOne("#ho_is_riddle");

    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        if (record) {
            // The emitters are let go before the reset, while the record still points to them.
            forgetEmitters(*record);
            record->reset(element);
        }
        element->cells().setDepthOffset(0.0f);
        if (!startsWith(element->name(), "ho_")) {
            if (startsWith(element->name(), "picked_ho_")) element->setVisible(false);
            continue;
        }
        if (!record) continue;  // an element renamed after the build carries none
        char key[VySceneHOItem::kMaxName + 1];
        itemKey(element->name(), key);
        // Drops "ho_", so the ignore and forced variables can say "key" for "ho_key".
        const char *shortKey = std::strlen(key) >= 3 ? key + 3 : "";

        bool ignored = false;
        if (!debug) {
            // In a riddle the reward is held back; checkCompletion() offers it alone once the
            // other items are done.
            if (riddle && reward && std::strcmp(key, reward) == 0) ignored = true;
            for (int i = 1; i <= kMaxForced && !ignored; i++)
                if (const ZValue *ignore = textVariable("#ho_ignore_object_%.2d", i))
                    ignored = std::strcmp(shortKey, ignore->text) == 0;
        }
        char targetName[64];
        std::snprintf(targetName, sizeof targetName, "target_%s", element->name());
        if (ignored || record->enabled) {
            // Elements left out of the list are set up only in the first build. An ignored one
            // that was never used stays visible as part of the scenery. One used before is hidden
            // if it is ignored or has a target, and the target is hidden with it.
            if (currentIteration == 0) {
                element->setVisible(true);
                ZSceneElement *target = findElement(targetName);
                if (record->enabled && (ignored || target)) {
                    element->setVisible(false);
                    if (target) target->setVisible(false);
                }
            }
            continue;
        }

        // Elements with the same key join one item, so "ho_key|1" and "ho_key|2" make one entry
        // with two pieces to find.
        VySceneHOItem *item = findItem(key);
        if (!item) {
            items.push_back(std::make_unique<VySceneHOItem>(this, key));
            item = items.back().get();
        }
        // Outside a riddle the reward is an ordinary item, but the choice must not drop it.
        if (reward && std::strcmp(key, reward) == 0) item->kept = true;
        for (int i = 1; i <= kMaxForced; i++) {
            const ZValue *forced = textVariable("#ho_forced_object_%.2d", i);
            if (!forced) continue;
            // A forced name may be the short key or the full element name; the latter also reaches
            // a name with a bar. The variable's number becomes the item's order.
            if (std::strcmp(forced->text, shortKey) == 0 || std::strcmp(forced->text, element->name()) == 0) {
                item->kept = true;
                item->forcedOrder = i;
                break;
            }
        }
        // The target is found by the full name, bar included, so each piece of a shared item can
        // have its own target: "ho_key|2" goes with "target_ho_key|2".
        record->target = findElement(targetName);
        if (record->target) item->hasTarget = true;
        char pickedName[64];
        std::snprintf(pickedName, sizeof pickedName, "picked_%s", element->name());
        ZSceneElement *picked = findElement(pickedName);
        // Without a separate picked copy, the element stands in for it.
        record->picked = picked ? picked : element;
        // In later iterations the elements keep the visibility that play left them with.
        if (currentIteration == 0) element->setVisible(true);
        if (record->target) record->target->setVisible(true);
        record->found = false;
        if (VySceneElementHoInfo *copy = hoRecord(record->picked)) {
            copy->disappearing = false;
            copy->strikePending = false;
        }
        item->elements.append(element);
    }

    // Shuffle the items that are not kept; kept ones keep their places.
    const int count = static_cast<int>(items.size());
    for (int i = 0; i < count; i++) {
        if (items[static_cast<size_t>(i)]->kept) continue;
        // The partner comes from the places not yet handled. If it is a kept item there is no
        // swap: with five items, place 1 draws from 1 to 4, and a kept item at 3 leaves place 1 as
        // it is.
        const int j = randomInt(i, count - 1);
        if (j > i && !items[static_cast<size_t>(j)]->kept)
            std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]);
    }
}

// Cuts the list to count in two steps: first the interactive items are limited, then random items
// that are not kept are dropped. Debug keeps everything.
void VySceneHo::chooseItems(bool debug, int count) {
    if (debug) return;
    // A list of a single item skips the limit, so its one item may be interactive.
    if (count > 1) {
        // n is how many more interactive items may stay. With the default 2, one kept interactive
        // item leaves room for one more; of three others, the last in the list is kept and two are
        // removed. Below zero, all others go.
        int n = roundToInt(numberOf("#ho_num_forced_interactive_items", 2.0f));
        auto interactive = [](const VySceneHOItem &item) { return item.hasTarget || item.hasConcealedElement(); };
        for (const auto &item : items)
            if (item->kept && interactive(*item)) n--;
        // Going backwards keeps the indexes still to be visited valid after a removal.
        for (size_t i = items.size(); i-- > 0;) {
            VySceneHOItem &item = *items[i];
            if (!interactive(item) || item.kept) continue;
            if (n >= 1) {
                item.kept = true;
                n--;
            } else {
                removeItemAt(i);
            }
        }
    }
    // With 15 items and a count of 12, three are dropped, one in each round.
    int excess = static_cast<int>(items.size()) - count;
    for (; excess > 0; excess--) {
        int unkept = 0;
        for (const auto &item : items) unkept += item->kept ? 0 : 1;
        // Only kept items are left, so the list stays longer than count, and slotCount limits how
        // many are visible.
        if (unkept == 0) break;
        int r = randomInt(1, unkept);
        for (size_t i = 0; i < items.size(); i++) {
            if (items[i]->kept) continue;
            // r counts only items that are not kept: if those are at 0, 2 and 5, r = 2 removes the
            // one at 2.
            if (--r == 0) {
                removeItemAt(i);
                break;
            }
        }
    }
}

// Moves to the next iteration and keeps only the items of its group. Groups are numbered from 1,
// so the first list uses "ho_iteration_1".
void VySceneHo::nextIteration() {
    currentIteration++;
    char groupName[32];
    std::snprintf(groupName, sizeof groupName, "ho_iteration_%d", currentIteration);
    ZSceneGroup *group = findGroup(groupName);
    for (size_t i = items.size(); i-- > 0;) {
        VySceneHOItem &item = *items[i];
        // The item's first element decides for the whole item, so elements with a shared key
        // belong in the same group. A group that does not exist leaves the list empty.
        const bool inGroup = group && item.elements.count() > 0 && group->elements().indexOf(item.elements[0]) >= 0;
        if (!inGroup) removeItemAt(i);
    }
    if (VyScriptFunction *function = script().function("ho_init_iteration")) {
        ZValue argument;
        // The script gets the new iteration number after the list has been filtered.
        argument.setNumber(float(currentIteration));
        function->callWithArgument(&argument);
    }
}

// Goes further than deleteItems(): it also drops the enabled marks and the targets' links, so that
// the next build can offer all elements again.
void VySceneHo::clearItems() {
    deleteItems();
    clearSilhouettes();
    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        if (!record) continue;
        record->item = nullptr;
        record->enabled = false;
        if (VySceneElementHoInfo *target = hoRecord(record->target)) target->placedElement = nullptr;
    }
}

// The name must be the full key with its "ho_" prefix, cut at the bar; a null name finds nothing.
VySceneHOItem *VySceneHo::findItem(const char *itemName) const {
    if (!itemName) return nullptr;
    for (const auto &item : items)
        if (std::strcmp(item->name, itemName) == 0) return item.get();
    return nullptr;
}

// Works out "total_items" once, in the first build. With iterations it has to count before the
// choice, because nextIteration() then removes the other groups' items; without them it counts the
// elements that the choice left.
void VySceneHo::countTotalItems(bool beforeChoice) {
    if (!totalPending) return;
    if (beforeChoice) {
        if (totalIterations < 1) return;
        iterationGroupCount = totalIterations;
        float total = totalItemsValue.numberOr0();
        for (int n = 1; n <= totalIterations; n++) {
            char groupName[32];
            std::snprintf(groupName, sizeof groupName, "ho_iteration_%d", n);
            ZSceneGroup *group = findGroup(groupName);
            if (!group) continue;
            // Counts elements, not items: groups with 5 and 7 elements add 12 to the total. As in
            // nextIteration(), an item's first element decides its group.
            for (const auto &item : items)
                if (item->elements.count() > 0 && group->elements().indexOf(item->elements[0]) >= 0)
                    total += float(item->elements.count());
        }
        totalItemsValue.setNumber(total);
        return;
    }
    if (totalIterations == 0) {
        float total = totalItemsValue.numberOr0();
        for (const auto &item : items) total += float(item->elements.count());
        totalItemsValue.setNumber(total);
    }
    // Later builds, such as those for further iterations, leave the total as it is.
    totalPending = false;
}

void VySceneHo::applyLongNameRule() {
    // Any text in a forced-object variable, even an empty one, leaves the order as it is.
    for (int i = 1; i <= static_cast<int>(items.size()); i++) {
        char name[64];
        std::snprintf(name, sizeof name, "#ho_forced_object_%.2d", i);
        if (const ZValue *forced = variable(name); forced && forced->isText()) return;
    }
    VyLocale *locale = engine() ? engine()->module<VyLocale>() : nullptr;
    KTrueText *font = locale ? locale->getFontFace(hoConfigInt(*this, "hud.ho.inventory_font", 0)) : nullptr;
    // Without a locale or font no text can be measured, and the order stays as the shuffle left
    // it.
    if (!font) return;

    struct Measured {
        VySceneHOItem *item;
        float width;
    };
    std::vector<Measured> measured;
    // Dividing by the text scale makes widths independent of the screen: 150 at scale 1.5 counts
    // as 100.
    const float textScale = layout().textScale > 0.0f ? layout().textScale : 1.0f;
    for (const auto &item : items) {
        char key[2 * VySceneHOItem::kMaxName + 2];
        if (identity().parentScene && identity().parentScene->identity().fullName)
            std::snprintf(key, sizeof key, "%s_%s", identity().parentScene->identity().fullName, item->name);
        else std::snprintf(key, sizeof key, "%s", item->name);
        const char *interned = ZStringTable::instance().find(key);
        const char *text = interned ? locale->getLocalizedText(interned, 1) : nullptr;
        // An item without a text is not measured and does not count towards the twelve needed
        // below.
        if (!text) continue;
        measured.push_back({item.get(), font->getStringWidth(convertForFont(text, font->getEncoding())) / textScale});
    }
    const int n = static_cast<int>(measured.size());
    // The exchanges below use place 11, so the rule needs at least twelve measured texts.
    if (n <= 11) return;
    std::stable_sort(measured.begin(), measured.end(),
                     [](const Measured &a, const Measured &b) { return a.width < b.width; });
    // The narrowest text gets order 0 and the widest n - 1. The stable sort keeps items of equal
    // order as they were.
    for (int i = 0; i < n; i++) measured[static_cast<size_t>(i)].item->forcedOrder = i;
    std::stable_sort(items.begin(), items.begin() + std::min<std::ptrdiff_t>(n, std::ssize(items)),
                     [](const auto &a, const auto &b) { return a->forcedOrder < b->forcedOrder; });
    // Spreads the widest texts: with n = 12 they move from places 11, 10, 9 and 8 to 0, 3, 4 and
    // 7. The last pair then swaps place 6 with 11, which by then holds the narrowest text. The
    // pairs depend on each other, so their order matters.
    const int pairs[][2] = {{n - 1, 0}, {n - 2, 3}, {n - 3, 4}, {n - 4, 7}, {n - 6, 11}};
    for (const auto &pair : pairs)
        if (pair[0] >= 0 && pair[1] < std::ssize(items) && pair[0] < std::ssize(items))
            std::swap(items[static_cast<size_t>(pair[0])], items[static_cast<size_t>(pair[1])]);
}

// ---- completion ----

void VySceneHo::checkCompletion() {
    if (!active) return;
    bool allCollected = true, allDone = true;
    for (const auto &item : items) {
        if (!item->isCollected()) {
            // An item not collected is shown in full again, for example after it was put back.
            item->hudAlpha = 1.0f;
            allCollected = false;
        } else if (!item->isDone()) {
            allDone = false;
        }
    }
    if (finished || !allCollected) return;
    if (!allDone) {
        if (VySceneHost *sceneHost = host()) sceneHost->reportBusy();  // the objects still animate
        return;
    }
    if (totalIterations >= 1 && currentIteration < totalIterations) {
        // Zero means the timer is not running; otherwise it holds the counter value to wait for. A
        // delay of 30 started at 100 gives 130, and the next list is built at 131.
        if (iterationTimer == 0)
            iterationTimer = static_cast<int32_t>(numberOf("#ho_iterations_delay", 0.0f)) + lifecycle().updateCounter();
        if (iterationTimer < lifecycle().updateCounter()) {
            iterationTimer = 0;
            buildItemList(false, 0);
        }
        return;
    }
    const bool riddle = variableIsOne("#ho_is_riddle");
    const ZValue *rewardValue = variable("#reward");
    const char *reward = rewardValue && rewardValue->isText() ? rewardValue->text : nullptr;
    ZSceneElement *rewardElement = reward ? findElement(reward) : nullptr;
    // A reward element without a hidden-object record cannot be collected: the scene then
    // finishes as if it had no riddle.
    if (riddle && rewardElement && hoRecord(rewardElement) && !findItem(reward)) {
        for (ZSceneElement *element : elements())
            if (VySceneElementHoInfo *record = hoRecord(element)) {
                forgetEmitters(*record);
                record->reset(element);
            }
        deleteItems();
        clearSilhouettes();
        // The reward becomes the only item. It does not go through buildItemList(), so its place,
        // picked copy, target and links are set here by hand.
        items.push_back(std::make_unique<VySceneHOItem>(this, reward));
        VySceneHOItem &item = *items.back();
        item.placeInHud(0, 1);
        VySceneElementHoInfo &record = *hoRecord(rewardElement);
        record.found = false;
        char pickedName[64];
        std::snprintf(pickedName, sizeof pickedName, "picked_%s", rewardElement->name());
        ZSceneElement *picked = findElement(pickedName);
        record.picked = picked ? picked : rewardElement;
        if (VySceneElementHoInfo *copy = hoRecord(record.picked)) {
            copy->disappearing = copy->strikePending = false;
            forgetEmitters(*copy);
        }
        char targetName[64];
        std::snprintf(targetName, sizeof targetName, "target_%s", rewardElement->name());
        record.target = findElement(targetName);
        item.elements.append(rewardElement);
        record.item = &item;
        record.enabled = true;
        if (VySceneElementHoInfo *target = hoRecord(record.target)) target->placedElement = rewardElement;
        callFunction("ho_riddle_activated");
        // The scene stays active, so this check runs again until the reward is done.
        return;
    }
    // Cleared before the script is told, so a later check returns at its first line and the finish
    // is reported once.
    active = false;
    finished = true;
    if (VyScriptSignal *signal = script().signal("ho_finish")) signal->raiseRequest = true;
    callFunction("ho_finished");
}

// ---- natives ----

void VySceneHo::findRandomItem() {
    std::vector<VySceneHOItem *> candidates;
    for (const auto &item : items) {
        if (item->isCollected()) continue;
        for (ZSceneElement *element : item->elements)
            if (const VySceneElementHoInfo *record = hoRecord(element); record && !record->collected) {
                candidates.push_back(item.get());
                break;
            }
    }
    if (candidates.empty()) return;
    // A single candidate needs no random number.
    VySceneHOItem *item = candidates.size() == 1 ? candidates[0] : candidates[KRandom::next() % candidates.size()];
    for (ZSceneElement *element : item->elements) {
        if (const VySceneElementHoInfo *record = hoRecord(element);
            element->isVisible() || (record && record->target)) {
            pickHoObject(*element);
            return;
        }
    }
    if (item->elements.count() == 0) return;
    // No element was visible or had a target, so the item's first element goes to the script, both
    // in the variable and as the argument.
    ZValue argument;
    argument.setObject(item->elements[0], ZValueType::Element);
    if (ZValue *cell = variable("#ho_found_object")) *cell = argument;
    if (VyScriptFunction *function = script().function("ho_on_find_random_item")) function->callWithArgument(&argument);
}

// Picks the first open element in list order, one for each call, and tells the script which one it
// was.
void VySceneHo::pickNextItem() {
    for (const auto &item : items) {
        if (item->done >= item->elements.count()) continue;
        for (ZSceneElement *element : item->elements) {
            VySceneElementHoInfo *record = hoRecord(element);
            // The mark keeps a second call from choosing the same element before it counts as
            // found, so repeated calls move on to the next one.
            if (!record || record->found || record->nextItemMark) continue;
            pickHoObject(*element);
            record->nextItemMark = true;
            if (ZValue *cell = variable("#ho_found_object")) cell->setObject(element, ZValueType::Element);
            callFunction("ho_on_find_random_item");
            // The pick was made for the player, so earlier missed clicks no longer count.
            if (VySceneHost *sceneHost = host()) sceneHost->clearMissedClicks();
            return;
        }
    }
}

// ---- input ----

void VySceneHo::markItemTargets() {
    VyScene::markItemTargets();
    for (ZSceneElement *element : elements()) {
        VySceneElementHoInfo *record = hoRecord(element);
        // Only elements of items now shown in the list react to the pointer; pieces of items
        // waiting for a slot stay unmarked.
        if (!record || !record->item || record->found || !record->item->shown) continue;
        if (element->isVisible()) element->interaction().addMarks(ZSceneElement::kMarkClick);
    }
}

// ---- emitters ----

VyScene *VySceneHo::layerScene(const char *sceneName) const {
    const char *interned = ZStringTable::instance().find(sceneName);
    // A name that was never interned cannot belong to a scene, so it gives null.
    return interned ? content().findScene(interned) : nullptr;
}

// Starts a copy of a particle element from the "particles" scene. m_emitters owns the instance,
// and the caller only keeps a pointer to it until forgetEmitter(). Null when the host, the
// template or a free instance is lacking.
VyParticleSystemInstance *VySceneHo::startEmitter(const char *templateName, bool looping, ZSceneElement *anchor,
                                                  float x, float y, VyScene *drawnBy) {
    VyParticlePool *pool = host() ? &host()->particles() : nullptr;
    VyScene *particles = layerScene("particles");
    ZSceneElement *source = particles ? particles->findElement(templateName) : nullptr;
    if (!pool || !source || !source->particleSystem()) return nullptr;
    VyParticleSystemInstance *instance = pool->takeInstance();
    if (!instance) return nullptr;
    instance->start(source, looping, drawnBy, anchor, 0.0f, 0.0f);
    // The position is set after start(), which was given a zero offset.
    instance->positionX = x;
    instance->positionY = y;
    m_emitters.push_back({instance, true});
    return instance;
}

// Lets go of an emitter without cutting it off: it is told to stop and runs out, and
// tickEmitters() returns it to the pool afterwards. The caller's pointer becomes null, because the
// instance may soon serve another effect.
void VySceneHo::forgetEmitter(VyParticleSystemInstance *&slot) {
    if (!slot) return;
    for (OwnedEmitter &owned : m_emitters)
        if (owned.instance == slot) {
            owned.held = false;
            owned.instance->stopped = true;
        }
    slot = nullptr;
}

void VySceneHo::forgetEmitters(VySceneElementHoInfo &record) {
    forgetEmitter(record.foundEmitter);
    for (VyParticleSystemInstance *&emitter : record.dissolveEmitters) forgetEmitter(emitter);
}

// Steps the running emitters and returns the finished ones to the pool.
void VySceneHo::tickEmitters() {
    VyParticlePool *pool = host() ? &host()->particles() : nullptr;
    for (size_t i = 0; i < m_emitters.size();) {
        OwnedEmitter &owned = m_emitters[i];
        if (owned.instance->running) owned.instance->update(2);
        // An emitter still held stays in the list even when it has run out; given back now, it
        // could be reused while a record still points to it.
        if (!owned.instance->running && !owned.held) {
            if (pool) pool->giveBackInstance(owned.instance);
            m_emitters.erase(m_emitters.begin() + static_cast<std::ptrdiff_t>(i));
            // The next emitter has moved into this index, so i stays the same.
            continue;
        }
        i++;
    }
}

void VySceneHo::drawEmittersOf(const VyScene *drawnBy) {
    // Each emitter is drawn only with the scene it was started for, so none appears twice when
    // several scenes draw.
    for (const OwnedEmitter &owned : m_emitters)
        if (owned.instance->running && owned.instance->scene == drawnBy) owned.instance->draw(1.0f);
}

void VySceneHo::drawKind(DrawStep step, ZSceneElement *, VySceneDrawState &) {
    // The scene's own emitters go over its elements; those started for another scene need a
    // drawEmittersOf() call with that scene.
    if (step == DrawStep::OverElements) drawEmittersOf(this);
}
