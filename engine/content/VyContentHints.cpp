// Hints and location tasks: every scene's script runs once in the hint pass, in which its event
// handlers register candidates instead of acting; a breadth-first search follows zoom zones and
// portals from the active scene; the choice goes into the HUD layer's "#hint_..." variables.
#include "engine/content/VyContent.h"
#include "engine/content/VyScene.h"
#include "engine/content/VySceneCamera.h"
#include "engine/content/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Null items are ignored. Order of registration is kept, which matters because requestHint takes
// the front of these lists.
template <class T>
void appendUnique(std::vector<T *> &list, T *item) {
    if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Climbs one level only, and gives null for no element or an element without a scene.
VyScene *topLevelOf(const ZSceneElement *element) {
    VyScene *scene = element ? element->ownerScene : nullptr;
    if (!scene || scene->isTopLevel) return scene;
    return scene->parentScene;
}

// Takes the first portal of a list, the last moving into its place.
VyScenePortal takeSwapping(std::vector<VyScenePortal> &list) {
    VyScenePortal taken = list.front();
    // Constant time, but the order changes: taking from A, B, C returns A and leaves C, B. The
    // list must not be empty.
    list.front() = list.back();
    list.pop_back();
    return taken;
}

}  // namespace

// ---- what the handlers register ----

int VyContent::addHintCandidate(ZSceneElement *element, VyInventoryItem *item) {
    // While a portal with an element is explored, that element stands for whatever is found behind
    // it: an object inside a zoom zone is hinted by the zone. The result is 0 for nothing to
    // register, 1 for a near candidate and 2 for a far one.
    ZSceneElement *e = hints.current && hints.current->element ? hints.current->element : element;
    if (!e) return 0;
    VyScene *top = topLevelOf(e);
    VyScene *givenTop = topLevelOf(element);
    // Far means that the element leads to another scene, or that the thing found lies under
    // another top-level scene than the element standing for it. The three lists drop repeats
    // separately, so equal indices need not belong together: two elements for one scene leave two
    // entries in farElements and one in farScenes.
    if (e->portalScene || top != givenTop) {
        appendUnique(hints.farElements, e);
        appendUnique(hints.farScenes, givenTop);
        appendUnique(hints.farLinkedScenes, e->portalScene);
        return 2;
    }
    VyScene *scene = e->ownerScene;
    if (scene != activeScene && scene != layerHud) {
        // An element that waits for an item the player has not found yet has nothing to do.
        ZNamedValue *needed = e->findCustomProperty("inventory_item", true);
        if (needed && needed->value.type == ZValueType::InventoryItem && needed->value.object) {
            auto *wanted = static_cast<VyInventoryItem *>(needed->value.object);
            const ZValue *picked = itemMember(wanted, ZStringTable::instance().intern("picked"));
            // The result is 1 here too, although nothing was registered.
            if (!picked || roundToInt(picked->numberOr0()) == 0) return 1;
        }
    }
    appendUnique(hints.elements, e);
    // The test is on the element given, not on the portal's that may stand for it, so an item is
    // kept only for something directly in the active scene.
    if (element && element->ownerScene == activeScene && item) hints.items.push_back(item);
    return 1;
}

void VyContent::addHintTask(VyScriptTask *task) {
    if (task) hints.tasks.push_back(task);
}

// With toExplore the scene joins the queue of zones, which the searches empty before they follow
// another found portal. Without it the scene joins the found portals, which a glitter search
// refuses, so that search stays within the active scene and its zones.
void VyContent::addHintPortal(ZSceneElement *element, VyScene *scene, bool toExplore) {
    if (!scene) return;
    if (toExplore) {
        // Zones that lead to each other would be queued for ever: a zone is explored once per
        // search.
        if (!hints.reaches(scene)) hints.toExplore.push_back({element, scene});
        return;
    }
    if (glitterSearch || hintPortalExplored(scene)) return;
    hints.found.push_back({element, scene});
}

// Compares scenes only, so a second element leading to the same scene counts as explored.
bool VyContent::hintPortalExplored(VyScene *scene) {
    for (const VyScenePortal &portal : hints.explored)
        if (portal.scene == scene) return true;
    return false;
}

// A start portal has no element and gives false, leaving the caller's pointer untouched.
bool VyContent::exploredPortal(ZSceneElement **element) {
    if (!hints.current || !hints.current->element) return false;
    if (element) *element = hints.current->element;
    return true;
}

// ---- the hint pass of one scene ----

void VyContent::collectSceneHints(VyScene *scene, bool glitter) {
    if (!scene) return;
    // A true result means that the scene has dealt with its own hints, so its script is not run.
    // Unless it is a zoom zone, the portals found so far are dropped as well, which ends the
    // search there.
    if (scene->collectHints(glitter)) {
        if (!scene->isZoomZone) hints.found.clear();
        return;
    }
    // Both flags hold only during this tick. Left on, hinting would outlast the pass, and
    // glitterSearch would make addHintPortal refuse portals in the next ordinary search.
    hinting = true;
    glitterSearch = glitter;
    scene->script().topBlock.tick(scene->script());
    hinting = false;
    glitterSearch = false;
    // Hints do not search beyond a hidden-object scene.
    if (scene->hasKind(kVySceneHiddenObject) && !scene->isZoomZone) hints.found.clear();
}

namespace {

// A mini-game or zoom zone whose "skip" is started or enabled counts as something to do there.
bool offersSkip(VyScene &scene, bool zoomZonesToo) {
    if (!scene.isMiniGame && !(zoomZonesToo && scene.isZoomZone)) return false;
    return isExactly(scene.variable("#skip_started"), 1.0f) || isExactly(scene.variable("#skip_enabled"), 1.0f);
}

// Explores one portal: its scene's hint pass with the portal current; a mini-game (and, with
// zoomZonesToo, a zoom zone) other than the active scene whose skip is on registers its first
// element. The start portal (no element) fixes the candidate count.
void explorePortal(VyContent &content, const VyScenePortal &portal, bool glitter, bool skipRule, bool zoomZonesToo) {
    VyHintState &hints = content.hints;
    // Recorded before the pass, so that a handler leading back to this same scene finds it already
    // explored.
    hints.explored.push_back(portal);
    hints.current = portal;
    content.collectSceneHints(portal.scene, glitter);
    VyScene *scene = portal.scene;
    // Must come before current is reset: addHintCandidate then registers the portal's element in
    // place of the scene's first one, when the portal has an element.
    if (skipRule && scene && scene != content.activeScene && offersSkip(*scene, zoomZonesToo) &&
        !scene->elements().isEmpty())
        content.addHintCandidate(scene->elements()[0], nullptr);
    hints.current.reset();
    // The count covers all far elements so far, and every portal without an element writes it
    // again, including a forced scene for which the HUD has no element. requestHint reads it to
    // choose between a near and a far hint.
    if (!portal.element) hints.candidateCount = static_cast<int>(hints.farElements.size());
}

}  // namespace

// Stops at the first near candidate; far ones do not end it. Zones found on the way join the same
// queue and are explored too.
void VyContent::exploreZoomZones() {
    while (hints.elements.empty() && !hints.toExplore.empty())
        explorePortal(*this, takeSwapping(hints.toExplore), false, false, false);
}

void VyContent::searchHints() {
    auto set = [this](const char *name) -> ZValue * { return layerHud ? layerHud->variable(name) : nullptr; };
    // Cleared before the test for an active scene, so that a search which cannot run leaves no old
    // hint showing.
    for (const char *name : {"#hint_shown", "#hint_for_glitter"})
        if (ZValue *cell = set(name)) cell->setNumber(0.0f);
    for (const char *name : {"#hint_element", "#hint_element_item", "#hint_element_2"})
        if (ZValue *cell = set(name)) cell->clear();
    if (!activeScene) return;

    hints.clearPortals();
    // The active scene goes in first and found is read from the front, so it is explored before
    // the forced and plus scenes queued below.
    hints.found.push_back({nullptr, activeScene});
    for (const auto &scene : m_scenes) {
        const ZValue *forced = scene->variable("#is_forced_to_hint_scene");
        // The fraction is cut off, so 1.5 counts as forced and 0.9 does not.
        if (!forced || !forced->isNumber() || static_cast<int>(forced->number) != 1) continue;
        ZSceneElement *element =
            scene.get() != activeScene && layerHud ? layerHud->findElement(scene->fullName) : nullptr;
        hints.found.push_back({element, scene.get()});
    }
    const bool hoMain = mainScene && mainScene->hasKind(kVySceneHiddenObject | kVySceneInteractiveHiddenObject);
    ZStringTable &strings = ZStringTable::instance();
    for (const auto &scene : m_scenes) {
        if (!scene->isPlus || hoMain) continue;
        VyInventoryItem *item = findInventoryItem(scene.get(), scene->fullName);
        if (!item) continue;
        const ZValue *disabled = itemMember(item, strings.intern("disable_scene"));
        const ZValue *picked = itemMember(item, strings.intern("picked"));
        const ZValue *used = itemMember(item, strings.intern("used"));
        // A plus scene is searched while its item is picked, not used and not disabled. A missing
        // "picked" rules it out, whereas a missing "used" or "disable_scene" counts as 0.
        if ((disabled && disabled->isNumber() && disabled->number != 0.0f) || !picked ||
            roundToInt(picked->numberOr0()) == 0 || (used && roundToInt(used->numberOr0()) != 0))
            continue;
        ZSceneElement *element =
            scene.get() != activeScene && layerHud ? layerHud->findElement(scene->fullName) : nullptr;
        hints.found.push_back({element, scene.get()});
    }
    // Only the candidates are cleared here, since the portals just queued are the starting points
    // of the loop.
    hints.clearCandidates();

    for (;;) {
        VyScenePortal portal;
        // Waiting zones come before other portals, so a scene's close-ups are searched before the
        // search moves on. Both queues are read from the front, which keeps the search
        // breadth-first.
        if (!hints.toExplore.empty()) {
            portal = hints.toExplore.front();
            hints.toExplore.erase(hints.toExplore.begin());
        } else if (!hints.found.empty()) {
            portal = hints.found.front();
            hints.found.erase(hints.found.begin());
            // Two ways into one scene: it is searched once.
            bool seen = false;
            for (const VyScenePortal &done : hints.explored) seen = seen || done.scene == portal.scene;
            if (seen) continue;
        } else {
            break;
        }
        explorePortal(*this, portal, false, true, true);
        // A near candidate ends the search only after the queued zones are done. Far elements and
        // tasks do not end it, because something near may still turn up.
        if (!hints.elements.empty() && hints.toExplore.empty()) break;
    }
    // The candidates stay, as requestHint chooses from them.
    hints.clearPortals();
}

// ---- the choice ----

namespace {

// The element's place on the screen with its scene's camera undone.
void hintPosition(const ZSceneElement &element, bool glitter, float &x, float &y) {
    const VySceneCamera *camera = element.ownerScene ? element.ownerScene->camera.get() : nullptr;
    const float zoom = camera ? camera->zoom : 1.0f;
    // Both forms of the x shift agree at zoom 1. At zoom 2, k is 0.5, and with an offsetX of 100
    // the glitter form takes off the whole 100 instead of 50, which puts its x 50 further right.
    const float k = zoom != 0.0f ? 1.0f / zoom : 1.0f;  // a zoom of 0 shows nothing to undo
    const float cx = camera ? camera->centreX : VyScreenLayout::offsetX + VyScreenLayout::centreX;
    const float cy = camera ? camera->centreY : VyScreenLayout::offsetY + VyScreenLayout::centreY;
    const float centreX = VyScreenLayout::centreX, centreY = VyScreenLayout::centreY;
    const float offsetX = VyScreenLayout::offsetX;
    const float shiftX = glitter ? (cx - centreX) * k + centreX - offsetX - k * centreX
                                 : (cx - centreX) * k + centreX - (offsetX + centreX) * k;
    x = element.cx.numberOr0() - shiftX;
    y = element.cy.numberOr0() - ((cy - centreY) * k + centreY - centreY * k);
}

// Gives false when either scene is null.
bool isAncestorOrSelf(const VyScene *ancestor, const VyScene *scene) {
    for (const VyScene *s = scene; s; s = s->parentScene)
        if (s == ancestor) return true;
    return false;
}

}  // namespace

// Near elements come first, then tasks, then far elements. "#hint_shown" tells the HUD which it
// got: 1 for something near or an item, 2 for something far, 3 for a task, and 0, left by
// searchHints, for nothing.
void VyContent::requestHint() {
    searchHints();
    if (!layerHud || !activeScene) return;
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
        // The extension's partner wins over the drop target, which counts only for an element
        // taken on press.
        if (ZSceneElement *partner = e->extension ? e->extension->hintPartner() : nullptr) second = partner;
        else if (e->takeOnPress && e->dropTarget) second = e->dropTarget;
        if (second && second != e) hud.variable("#hint_element_2")->setObject(second, ZValueType::Element);
        else hud.variable("#hint_element_2")->clear();
        // An element whose name starts with "zz_" is shown as near even when it was found as far.
        if (far && e->name && std::strncmp(e->name, "zz_", 3) == 0) far = false;
        // Something inside the location the player stands in (the main scene or one of its
        // close-ups) is near.
        if (far && farScene) {
            if (isAncestorOrSelf(mainScene, farScene)) {
                far = false;
            } else {
                // The hint names the top-level scene rather than a close-up in it. If that top is
                // the active scene itself, the close-up is kept, since naming the place the player
                // is in would say nothing.
                VyScene *top = farScene;
                while (top->parentScene) top = top->parentScene;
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
        // An item is passed on only for a candidate in the active scene or the HUD; a candidate
        // elsewhere is turned into an item hint below, or into none.
        if (c->ownerScene == activeScene || c->ownerScene == layerHud) {
            writeElement(c, hints.items.empty() ? nullptr : hints.items.front(), false, nullptr, nullptr);
            return;
        }
        // A hidden-object zone whose list is played keeps the hint to itself.
        if (activeScene->keepsHints()) return;
        // Something to do elsewhere that needs an item: the hint points at the item.
        const ZNamedValue *needed = c->findCustomProperty("inventory_item", false);
        if (needed && needed->value.type == ZValueType::InventoryItem && needed->value.object) {
            auto *item = static_cast<VyInventoryItem *>(needed->value.object);
            const ZValue *picked = itemMember(item, strings.intern("picked"));
            // If the item is not picked or its scene is disabled, nothing is written and
            // "#hint_shown" stays 0. The return still applies, so tasks and far elements are not
            // tried.
            if (picked && picked->numberOr0() != 0.0f &&
                !isExactly(itemMember(item, strings.intern("disable_scene")), 1.0f))
                writeItem(item);
            return;
        }
        // Without a needed item, the hint falls back to the inventory item that bears the full
        // name of the candidate's scene, if there is one.
        if (c->ownerScene)
            if (VyInventoryItem *item = findInventoryItem(c->ownerScene, c->ownerScene->fullName)) writeItem(item);
        return;
    }
    if (!hints.tasks.empty()) {
        hud.variable("#hint_element")->setObject(hints.tasks.front(), ZValueType::Task);
        hud.variable("#hint_shown")->setNumber(3.0f);
        return;
    }
    if (hints.farElements.empty()) return;
    // The start scene registered far elements itself, so the first of them is shown as near,
    // without a scene to go to.
    if (hints.candidateCount > 0) {
        writeElement(hints.farElements.front(), nullptr, false, nullptr, nullptr);
        return;
    }
    writeElement(hints.farElements.front(), nullptr, true, hints.farScenes.empty() ? nullptr : hints.farScenes.front(),
                 hints.farLinkedScenes.empty() ? nullptr : hints.farLinkedScenes.front());
}

void VyContent::requestGlitterHint() {
    if (!layerHud) return;
    VyScene &hud = *layerHud;
    hud.variable("#hint_for_glitter")->setNumber(1.0f);
    hud.variable("#hint_glitter_element")->clear();
    if (!activeScene) return;

    hints.clearCandidates();
    hints.clearPortals();
    // Collected directly, with no portal current, so candidates in the active scene register as
    // themselves. Zones then go through explorePortal and are represented by their elements.
    collectSceneHints(activeScene, true);
    while (!hints.toExplore.empty()) explorePortal(*this, takeSwapping(hints.toExplore), true, true, true);

    ZSceneElement *choice = nullptr;
    const int near = static_cast<int>(hints.elements.size());
    if (near > 0) {
        // Never the same element twice in a row while there is another.
        do {
            // The loop ends because the list holds no element twice: with two or more, at least
            // one differs from the previous choice. A lone element is accepted even if it repeats.
            choice = hints.elements[static_cast<size_t>(randomInt(0, near - 1))];
        } while (choice == hints.previousGlitter && near > 1);
    } else if (!hints.farElements.empty()) {
        choice = hints.farElements[static_cast<size_t>(randomInt(0, static_cast<int>(hints.farElements.size()) - 1))];
    }
    // Also stored when nothing was found, so after an empty search any element may be chosen
    // again.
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

void VyContent::checkLocationTasks(ZValue *result, VyScene *scene) {
    // The scene given counts only together with a result cell. Otherwise the name comes from the
    // root's "##check_location_name"; text that was never interned finds no scene, and the answer
    // is then -1.
    VyScene *location = result && scene ? scene : nullptr;
    if (!location && m_root) {
        const ZValue *named = m_root->variable("##check_location_name");
        const char *interned = named && named->isText() ? ZStringTable::instance().find(named->text) : nullptr;
        location = interned ? findScene(interned) : nullptr;
    }
    bool tasksLeft = false;
    if (location) {
        hints.clearCandidates();
        hints.clearPortals();
        collectSceneHints(location, false);
        exploreZoomZones();
        // Follows portals only to scenes inside the location and drops the others, so work waiting
        // elsewhere does not count. A near candidate is enough to stop.
        while (hints.elements.empty() && !hints.found.empty()) {
            const VyScenePortal portal = takeSwapping(hints.found);
            if (!portal.scene || portal.scene == location || !isAncestorOrSelf(location, portal.scene)) continue;
            bool seen = false;
            for (const VyScenePortal &done : hints.explored) seen = seen || done.scene == portal.scene;
            if (seen) continue;
            explorePortal(*this, portal, false, true, false);
            if (!hints.toExplore.empty()) exploreZoomZones();
        }
        // Near and far elements both count as work left; registered tasks are not looked at.
        tasksLeft = !hints.elements.empty() || !hints.farElements.empty();
        hints.clearPortals();
    }
    ZValue *out = result;
    if (!out && m_root) out = m_root->variable("##location_tasks_state");
    // 0 means something is left to do, -1 that nothing is or that no location was found.
    if (out) out->setNumber(tasksLeft ? 0.0f : -1.0f);
}

// ---- the natives ----

void VyContent::bindHintFunctions() {
    // A layer or function that the content lacks is passed over, so its scripts need not declare
    // all three.
    auto bind = [](VyScene *layer, const char *name, VyScriptFunction::NativeHandler handler) {
        if (!layer) return;
        if (VyScriptFunction *function = layer->script().function(name)) function->nativeHandler = handler;
    };
    bind(layerHud, "engine_request_hint", [](VySceneScript &script, int) {
        if (auto *content = VyContent::of(script)) content->requestHint();
    });
    bind(layerHud, "engine_request_glitter_hint", [](VySceneScript &script, int) {
        if (auto *content = VyContent::of(script)) content->requestGlitterHint();
    });
    // With both arguments null, the scene's name and the answer pass through the root's two "##"
    // variables.
    bind(layerJournal, "check_location_tasks", [](VySceneScript &script, int) {
        if (auto *content = VyContent::of(script)) content->checkLocationTasks(nullptr, nullptr);
    });
}
