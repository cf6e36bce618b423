// Hints and location tasks (VyHintSearch): the records the hint pass fills, the search over zoom
// zones and portals, and the choice written into the HUD layer's "#hint_..." variables.
#include "engine/content/components/VyHintSearch.h"
#include "engine/content/components/VySceneStack.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneReplay.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>
#include <cstring>

namespace {

template <class T>
void appendUnique(std::vector<T *> &list, T *item) {
    // Null is dropped here, so callers pass optional pointers unchecked. The scan keeps
    // registration order, which matters because requestHint takes the front of each list.
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Goes up one parent at most. The result is null for a null element, for an element without a
// scene, and for a scene that is neither top-level nor has a parent.
VyScene *topLevelOf(const ZSceneElement *element) {
    VyScene *scene = element ? element->scene() : nullptr;
    if (!scene || scene->identity().isTopLevel) return scene;
    return scene->identity().parentScene;
}

// A cell holding exactly 1 (a script's flag that is set).
bool hintFlagSet(const ZValue *cell) { return cell && cell->isNumber() && cell->number == 1.0f; }

// Takes the first portal of a list, the last moving into its place.
VyScenePortal takeSwapping(std::vector<VyScenePortal> &list) {
    // The list must not be empty. Filling the gap with the last entry avoids shifting the rest but
    // changes the order: from A, B, C it takes A and leaves C, B, so C comes next. search() erases
    // from the front instead, because there the order decides which hint wins.
    VyScenePortal taken = list.front();
    list.front() = list.back();
    list.pop_back();
    return taken;
}

}  // namespace

// ---- what the handlers register ----

int VyHintSearch::addCandidate(ZSceneElement *element, VyInventoryItem *item) {
    VyHintState &hints = m_state;
    // While a portal with an element is explored, that element stands in for whatever the handler
    // offers: the hint points at the way in, not at something inside a scene the player has not
    // opened. The start portal has no element, so there the handler's own element is used.
    ZSceneElement *e = hints.current && hints.current->element ? hints.current->element : element;
    if (!e) return 0;
    VyScene *top = topLevelOf(e);
    VyScene *givenTop = topLevelOf(element);
    if (e->links().portalScene() || top != givenTop) {
        // The three far lists each drop nulls and duplicates on their own, so equal indexes in
        // them do not belong together.
        appendUnique(hints.farElements, e);
        appendUnique(hints.farScenes, givenTop);
        appendUnique(hints.farLinkedScenes, e->links().portalScene());
        return 2;
    }
    VyScene *activeScene = m_stack.activeScene();
    VyScene *scene = e->scene();
    // This is left for an element in another scene under the same top-level scene, such as a
    // close-up. Elements of the active scene and of the HUD layer skip the item test.
    if (scene != activeScene && scene != m_stack.layer(VySceneStack::Layer::Hud)) {
        // An element that waits for an item the player has not found yet has nothing to do.
        ZNamedValue *needed = e->findCustomProperty("inventory_item", true);
        if (needed && needed->value.type == ZValueType::InventoryItem && needed->value.object) {
            auto *wanted = static_cast<VyInventoryItem *>(needed->value.object);
            const ZValue *picked = m_context.itemMember(wanted, ZStringTable::instance().intern("picked"));
            // A missing "picked" member counts as not picked. The result is 1 although nothing was
            // recorded, so a caller cannot take 1 as proof that the list grew.
            if (!picked || roundToInt(picked->numberOr0()) == 0) return 1;
        }
    }
    appendUnique(hints.elements, e);
    if (element && element->scene() == activeScene && item) hints.items.push_back(item);
    return 1;
}

void VyHintSearch::addTask(VyScriptTask *task) {
    if (task) m_state.tasks.push_back(task);
}

void VyHintSearch::addPortal(ZSceneElement *element, VyScene *scene, bool toExplore) {
    VyHintState &hints = m_state;
    if (!scene) return;
    if (toExplore) {
        // Zones that lead to each other would be queued for ever: a zone is explored once per
        // search.
        if (!hints.reaches(scene)) hints.toExplore.push_back({element, scene});
        return;
    }
    // found may still receive several portals to one unexplored scene; those repeats are sorted
    // out when the entries are taken.
    if (m_glitterPass || portalExplored(scene)) return;
    hints.found.push_back({element, scene});
}

// Compares scenes only, so a second way into the same scene through another element counts as
// explored. explore() records a portal before running its scene, which makes the scene being
// explored count too.
bool VyHintSearch::portalExplored(VyScene *scene) const {
    for (const VyScenePortal &portal : m_state.explored)
        if (portal.scene == scene) return true;
    return false;
}

// On false the caller's pointer is left untouched, so it must not be read then. Passing null just
// asks the question.
bool VyHintSearch::exploredPortal(ZSceneElement **element) const {
    if (!m_state.current || !m_state.current->element) return false;
    if (element) *element = m_state.current->element;
    return true;
}

// Rewrites the element and task pointers, including the one remembered between glitter hints. The
// item and scene lists stay as they are.
void VyHintSearch::mendReplayed(const VySceneReplay &replay) {
    VyHintState &hints = m_state;
    replay.mendList(hints.tasks);
    replay.mendList(hints.elements);
    replay.mendList(hints.farElements);
    for (std::vector<VyScenePortal> *portals : {&hints.toExplore, &hints.found, &hints.explored})
        for (VyScenePortal &portal : *portals) portal.element = replay.mend(portal.element);
    if (hints.current) hints.current->element = replay.mend(hints.current->element);
    hints.previousGlitter = replay.mend(hints.previousGlitter);
}

// ---- the hint pass of one scene ----

void VyHintSearch::collectScene(VyScene *scene, bool glitter) {
    if (!scene) return;
    // A scene that gathers its own candidates returns true and its script pass is skipped. Unless
    // it is a zoom zone, it also ends the way outwards by dropping the waiting portals; queued
    // zoom zones remain.
    if (scene->collectHints(glitter)) {
        if (!scene->identity().isZoomZone) m_state.found.clear();
        return;
    }
    // Set before the pass because addPortal reads it while the handlers run, and reset afterwards
    // so that later passes can record portals again.
    m_glitterPass = glitter;
    m_context.runHintPass(*scene, glitter);
    m_glitterPass = false;
    // Hints do not search beyond a scene whose kind ends the search.
    if (scene->kind().endsHintSearch(*scene)) m_state.found.clear();
}

namespace {

// A mini-game or zoom zone whose "skip" is started or enabled counts as something to do there.
bool offersSkip(VyScene &scene, bool zoomZonesToo) {
    // A mini-game always qualifies for the flag test, a zoom zone only on request, and other
    // scenes never do, even with a skip variable set.
    if (!scene.identity().isMiniGame && !(zoomZonesToo && scene.identity().isZoomZone)) return false;
    return hintFlagSet(scene.variable("#skip_started")) || hintFlagSet(scene.variable("#skip_enabled"));
}

}  // namespace

// Its scene's hint pass with the portal current; a mini-game (and, with zoomZonesToo, a zoom zone)
// other than the active scene whose skip is on registers its first element. The start portal (no
// element) fixes the candidate count.
void VyHintSearch::explore(const VyScenePortal &portal, bool glitter, bool skipRule, bool zoomZonesToo) {
    VyHintState &hints = m_state;
    // Recorded before the scene runs, so a portal leading straight back to this scene is refused
    // by addPortal. The reference must not point into the portal lists, since the pass can grow or
    // clear them; callers hand over copies.
    hints.explored.push_back(portal);
    hints.current = portal;
    collectScene(portal.scene, glitter);
    VyScene *scene = portal.scene;
    // This has to run while current is still set: addCandidate then registers the portal's
    // element, and the scene's first element only tells which scene the offer came from.
    if (skipRule && scene && scene != m_stack.activeScene() && offersSkip(*scene, zoomZonesToo) &&
        !scene->elements().isEmpty())
        addCandidate(scene->elements()[0], nullptr);
    hints.current.reset();
    if (!portal.element) hints.candidateCount = static_cast<int>(hints.farElements.size());
}

void VyHintSearch::exploreZoomZones() {
    while (m_state.elements.empty() && !m_state.toExplore.empty())
        explore(takeSwapping(m_state.toExplore), false, false, false);
}

void VyHintSearch::search() {
    VyHintState &hints = m_state;
    VyScene *layerHud = m_stack.layer(VySceneStack::Layer::Hud);
    VyScene *activeScene = m_stack.activeScene();
    VyScene *mainScene = m_stack.mainScene();
    // Yields null without a HUD layer, so the resets below are skipped but the search itself still
    // runs.
    auto set = [layerHud](const char *name) -> ZValue * { return layerHud ? layerHud->variable(name) : nullptr; };
    for (const char *name : {"#hint_shown", "#hint_for_glitter"})
        if (ZValue *cell = set(name)) cell->setNumber(0.0f);
    for (const char *name : {"#hint_element", "#hint_element_item", "#hint_element_2"})
        if (ZValue *cell = set(name)) cell->clear();
    if (!activeScene) return;

    hints.clearPortals();
    // The active scene goes in first and is therefore explored before the forced and plus scenes
    // queued below.
    hints.found.push_back({nullptr, activeScene});
    const int sceneCount = m_stack.sceneCount();
    for (int i = 0; i < sceneCount; i++) {
        VyScene *scene = m_stack.sceneAt(i);
        const ZValue *forced = scene ? scene->variable("#is_forced_to_hint_scene") : nullptr;
        // The cast cuts off the fraction, so 1.5 also counts as set, while 0.9 and 2 do not.
        if (!forced || !forced->isNumber() || static_cast<int>(forced->number) != 1) continue;
        // A scene other than the active one is represented by the HUD element that bears its full
        // name, so its candidates are hinted through that element. If there is none, the portal
        // has no element.
        ZSceneElement *element =
            scene != activeScene && layerHud ? layerHud->findElement(scene->identity().fullName) : nullptr;
        hints.found.push_back({element, scene});
    }
    // Without a main scene the plus scenes are included.
    const bool plusScenes = !mainScene || mainScene->kind().hintsPlusScenes();
    ZStringTable &strings = ZStringTable::instance();
    for (int i = 0; i < sceneCount; i++) {
        VyScene *scene = m_stack.sceneAt(i);
        if (!scene || !scene->identity().isPlus || !plusScenes) continue;
        VyInventoryItem *item = m_context.findInventoryItem(scene, scene->identity().fullName);
        if (!item) continue;
        const ZValue *disabled = m_context.itemMember(item, strings.intern("disable_scene"));
        const ZValue *picked = m_context.itemMember(item, strings.intern("picked"));
        const ZValue *used = m_context.itemMember(item, strings.intern("used"));
        // The item has to be picked, not used up and not disabled. Missing members are read
        // differently: no "picked" rules the scene out, while no "used" or "disable_scene" does
        // not.
        if ((disabled && disabled->isNumber() && disabled->number != 0.0f) || !picked ||
            roundToInt(picked->numberOr0()) == 0 || (used && roundToInt(used->numberOr0()) != 0))
            continue;
        ZSceneElement *element =
            scene != activeScene && layerHud ? layerHud->findElement(scene->identity().fullName) : nullptr;
        hints.found.push_back({element, scene});
    }
    hints.clearCandidates();

    for (;;) {
        VyScenePortal portal;
        // Zoom zones go before portals, so a location is finished before the search moves on. With
        // zones Z1, Z2 and portal P waiting, the order is Z1, Z2, P, and a zone found inside Z1
        // still comes before P.
        if (!hints.toExplore.empty()) {
            portal = hints.toExplore.front();
            hints.toExplore.erase(hints.toExplore.begin());
        } else if (!hints.found.empty()) {
            portal = hints.found.front();
            hints.found.erase(hints.found.begin());
            // Two ways into one scene: it is searched once.
            bool seen = false;
            // Only entries from found need this test; toExplore refuses repeats when they are
            // added.
            for (const VyScenePortal &done : hints.explored) seen = seen || done.scene == portal.scene;
            if (seen) continue;
        } else {
            break;
        }
        explore(portal, false, true, true);
        // A near candidate ends the search only once the queued zones are done. Far candidates do
        // not end it, because a later scene may still offer something near.
        if (!hints.elements.empty() && hints.toExplore.empty()) break;
    }
    // Only the portals go; the candidates stay for requestHint to choose from.
    hints.clearPortals();
}

// ---- the choice ----

namespace {

// The element's place on the screen with its scene's camera undone.
void hintPosition(const ZSceneElement &element, bool glitter, float &x, float &y) {
    const VySceneCamera *camera = element.scene() ? element.scene()->view().camera() : nullptr;
    const float zoom = camera ? camera->zoom() : 1.0f;
    const float k = zoom != 0.0f ? 1.0f / zoom : 1.0f;  // a zoom of 0 shows nothing to undo
    const VyScreenLayout &screen = element.layout();
    const float cx = camera ? camera->centreX() : screen.offsetX + screen.centreX;
    const float cy = camera ? camera->centreY() : screen.offsetY + screen.centreY;
    const float centreX = screen.centreX, centreY = screen.centreY;
    const float offsetX = screen.offsetX;
    // The two forms differ by offsetX * (1 - k). With centreX 500, offsetX 40, cx 600 and zoom 2,
    // k is 0.5 and the shift is 260 for glitter, 280 otherwise. At zoom 1 they agree, and without
    // a camera both are 0.
    const float shiftX = glitter ? (cx - centreX) * k + centreX - offsetX - k * centreX
                                 : (cx - centreX) * k + centreX - (offsetX + centreX) * k;
    x = element.cells().cx().numberOr0() - shiftX;
    y = element.cells().cy().numberOr0() - ((cy - centreY) * k + centreY - centreY * k);
}

// A null on either side gives false, so a missing main scene is nobody's ancestor.
bool isAncestorOrSelf(const VyScene *ancestor, const VyScene *scene) {
    for (const VyScene *s = scene; s; s = s->identity().parentScene)
        if (s == ancestor) return true;
    return false;
}

}  // namespace

// The order of preference is a near element, then a task, then a far element. "#hint_shown" tells
// the HUD which it got: 1 near, 2 far, 3 a task, and the 0 set by search() when nothing was
// chosen.
void VyHintSearch::requestHint() {
    search();
    VyScene *layerHud = m_stack.layer(VySceneStack::Layer::Hud);
    VyScene *activeScene = m_stack.activeScene();
    VyScene *mainScene = m_stack.mainScene();
    if (!layerHud || !activeScene) return;
    const VyHintState &hints = m_state;
    VyScene &hud = *layerHud;
    ZStringTable &strings = ZStringTable::instance();

    auto writeElement = [&](ZSceneElement *e, VyInventoryItem *item, bool far, VyScene *farScene, VyScene *farLinked) {
        hud.variable("#hint_element")->setObject(e, ZValueType::Element);
        float x = 0.0f, y = 0.0f;
        hintPosition(*e, false, x, y);
        hud.variable("#hint_x")->setNumber(x);
        hud.variable("#hint_y")->setNumber(y);
        // The second element to show with it: the one linked in place of a hidden object, or
        // the element a carried one is dropped on.
        ZSceneElement *second = nullptr;
        // A hint partner wins over the drop target, and the drop target counts only for elements
        // that are taken on press.
        if (ZSceneElement *partner = e->extension() ? e->extension()->hintPartner() : nullptr) second = partner;
        else if (e->parts().drag() && e->parts().drag()->takeOnPress && e->parts().drag()->dropTarget)
            second = e->parts().drag()->dropTarget;
        if (second && second != e) hud.variable("#hint_element_2")->setObject(second, ZValueType::Element);
        else hud.variable("#hint_element_2")->clear();
        // An element whose name starts with "zz_" is shown as near wherever its candidate came
        // from, so no scene is written for it.
        if (far && e->name() && std::strncmp(e->name(), "zz_", 3) == 0) far = false;
        // Something inside the location the player stands in (the main scene or one of its
        // close-ups) is near.
        if (far && farScene) {
            if (isAncestorOrSelf(mainScene, farScene)) {
                far = false;
            } else {
                // The hint names the outermost scene rather than a close-up in it. If that
                // outermost scene is the active one, the close-up is kept, as the player is
                // already there.
                VyScene *top = farScene;
                while (top->identity().parentScene) top = top->identity().parentScene;
                if (top != activeScene) farScene = top;
            }
        }
        hud.variable("#hint_shown")->setNumber(far ? 2.0f : 1.0f);
        if (far) {
            if (farScene) hud.variable("#hint_scene")->setObject(farScene, ZValueType::Scene);
            if (farLinked) hud.variable("#hint_scene2")->setObject(farLinked, ZValueType::Scene);
        } else if (item) {
            hud.variable("#hint_element_item")->setObject(item, ZValueType::InventoryItem);
        }
    };
    auto writeItem = [&](VyInventoryItem *item) {
        hud.variable("#hint_element_item")->setObject(item, ZValueType::InventoryItem);
        hud.variable("#hint_shown")->setNumber(1.0f);
    };

    if (!hints.elements.empty()) {
        ZSceneElement *c = hints.elements.front();
        if (c->scene() == activeScene || c->scene() == layerHud) {
            writeElement(c, hints.items.empty() ? nullptr : hints.items.front(), false, nullptr, nullptr);
            return;
        }
        // A hidden-object zone whose list is played keeps the hint to itself.
        if (activeScene->keepsHints()) return;
        // Something to do elsewhere that needs an item: the hint points at the item.
        const ZNamedValue *needed = c->findCustomProperty("inventory_item", false);
        if (needed && needed->value.type == ZValueType::InventoryItem && needed->value.object) {
            auto *item = static_cast<VyInventoryItem *>(needed->value.object);
            const ZValue *picked = m_context.itemMember(item, strings.intern("picked"));
            // An item not yet picked, or with its scene disabled, gives no hint at all: the return
            // below is taken either way and "#hint_shown" stays 0.
            if (picked && picked->numberOr0() != 0.0f &&
                !hintFlagSet(m_context.itemMember(item, strings.intern("disable_scene"))))
                writeItem(item);
            return;
        }
        // With no item required, the element's scene may itself belong to an inventory item of the
        // same name, and the hint then shows that item.
        if (c->scene())
            if (VyInventoryItem *item = m_context.findInventoryItem(c->scene(), c->scene()->identity().fullName))
                writeItem(item);
        return;
    }
    if (!hints.tasks.empty()) {
        hud.variable("#hint_element")->setObject(hints.tasks.front(), ZValueType::Task);
        hud.variable("#hint_shown")->setNumber(3.0f);
        return;
    }
    if (hints.farElements.empty()) return;
    // Far candidates found from the start portal are within the player's reach already, so the
    // first one is shown as near, without scenes.
    if (hints.candidateCount > 0) {
        writeElement(hints.farElements.front(), nullptr, false, nullptr, nullptr);
        return;
    }
    writeElement(hints.farElements.front(), nullptr, true, hints.farScenes.empty() ? nullptr : hints.farScenes.front(),
                 hints.farLinkedScenes.empty() ? nullptr : hints.farLinkedScenes.front());
}

void VyHintSearch::requestGlitterHint() {
    VyScene *layerHud = m_stack.layer(VySceneStack::Layer::Hud);
    VyScene *activeScene = m_stack.activeScene();
    if (!layerHud) return;
    VyHintState &hints = m_state;
    VyScene &hud = *layerHud;
    hud.variable("#hint_for_glitter")->setNumber(1.0f);
    hud.variable("#hint_glitter_element")->clear();
    if (!activeScene) return;

    // The glitter hint shares its lists with the ordinary search, so the candidates of the last
    // requestHint are lost here.
    hints.clearCandidates();
    hints.clearPortals();
    collectScene(activeScene, true);
    while (!hints.toExplore.empty()) explore(takeSwapping(hints.toExplore), true, true, true);

    ZSceneElement *choice = nullptr;
    const int near = static_cast<int>(hints.elements.size());
    if (near > 0) {
        // Never the same element twice in a row while there is another.
        do {
            // The near > 1 test stops this from looping for ever on a single candidate. With two
            // or more it can end because the list holds no duplicates, so at least one entry
            // differs from the previous choice.
            choice = hints.elements[static_cast<size_t>(randomInt(0, near - 1))];
        } while (choice == hints.previousGlitter && near > 1);
    } else if (!hints.farElements.empty()) {
        choice = hints.farElements[static_cast<size_t>(randomInt(0, static_cast<int>(hints.farElements.size()) - 1))];
    }
    // Stored even when null, so after a pass that found nothing the next one may pick any element.
    hints.previousGlitter = choice;
    hints.clearPortals();
    if (!choice) return;
    hud.variable("#hint_glitter_element")->setObject(choice, ZValueType::Element);
    float x = 0.0f, y = 0.0f;
    hintPosition(*choice, true, x, y);
    hud.variable("#hint_glitter_x")->setNumber(x);
    hud.variable("#hint_glitter_y")->setNumber(y);
}

// ---- location tasks ----

void VyHintSearch::checkLocationTasks(ZValue *result, VyScene *scene) {
    VyHintState &hints = m_state;
    VyScene *root = m_stack.root();
    // A scene given without a result is ignored, and the name in the root's variable decides
    // instead.
    VyScene *location = result && scene ? scene : nullptr;
    if (!location && root) {
        const ZValue *named = root->variable("##check_location_name");
        const char *interned = named && named->isText() ? ZStringTable::instance().find(named->text) : nullptr;
        location = interned ? m_stack.findScene(interned) : nullptr;
    }
    // Stays false if no location is found, so an unknown name is answered with -1, like a finished
    // location.
    bool tasksLeft = false;
    if (location) {
        hints.clearCandidates();
        hints.clearPortals();
        collectScene(location, false);
        exploreZoomZones();
        while (hints.elements.empty() && !hints.found.empty()) {
            const VyScenePortal portal = takeSwapping(hints.found);
            // Portals leading out of the location are dropped, so work left in a neighbouring
            // location does not count. Only scenes below this one are followed.
            if (!portal.scene || portal.scene == location || !isAncestorOrSelf(location, portal.scene)) continue;
            bool seen = false;
            for (const VyScenePortal &done : hints.explored) seen = seen || done.scene == portal.scene;
            if (seen) continue;
            // Here a started or enabled skip counts for mini-games but not for zoom zones.
            explore(portal, false, true, false);
            if (!hints.toExplore.empty()) exploreZoomZones();
        }
        // Near and far elements both count as work left; tasks registered through addTask do not
        // affect the answer.
        tasksLeft = !hints.elements.empty() || !hints.farElements.empty();
        hints.clearPortals();
    }
    ZValue *out = result;
    if (!out && root) out = root->variable("##location_tasks_state");
    if (out) out->setNumber(tasksLeft ? 0.0f : -1.0f);
}
