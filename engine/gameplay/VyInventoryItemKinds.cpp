// Aparatus items (framed by two HUD groups) and group items (element groups of the inventory
// scene drawn into the item's cell).

#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyInventoryItemKinds.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/objects/VyParticleSystemInstance.h"
#include "engine/objects/VyRenderable.h"
#include "framework/system/KLog.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The key of an item kind's hover pointer, when game.cfg has it.
void applyAparatusPointer(VyInventory &owner, ZValue &hoverPointer) {
    // Without the key, the pointer value from the base constructor stays. Group items read this
    // same key.
    if (owner.hasConfig("hud.inventory.item_aparatus.hover_pointer"))
        hoverPointer.setNumber(owner.configFloat("hud.inventory.item_aparatus.hover_pointer", 4.0f));
}

// Whether ancestor is the element or one of its parents (a parent chain that loops counts as no).
bool hangsUnder(const ZSceneElement *element, const ZSceneElement *ancestor) {
    // The search starts at the element itself, so a root counts as hanging under itself. The step
    // limit ends a looping parent chain.
    int steps = 0;
    for (const ZSceneElement *e = element; e && steps < 10000; e = e->links().parent(), steps++)
        if (e == ancestor) return true;
    return false;
}

void flush(VyInventory &owner) {
    if (VyEngine *engine = owner.engine()) engine->unbindTexture();
}

}  // namespace

// ---- aparatus ---------------------------------------------------------------------------------

VyAparatusInventoryItem::VyAparatusInventoryItem(VyInventory &owner, const char *itemName)
    : VyInventoryItem(owner, itemName, kAparatus) {
    applyAparatusPointer(owner, hoverPointer);
}

// The order gives the depth: back group, then picture, parts and counter from drawBase, then front
// group. Without a HUD layer or the named groups, the item is drawn like a plain one.
void VyAparatusInventoryItem::draw(float upscaleSize) {
    VyScene *hud = inventory().context().stack().layer(VySceneStack::Layer::Hud);
    ZSceneGroup *back = hud ? hud->findGroup("inventory_aparatus_back") : nullptr;
    ZSceneGroup *front = hud ? hud->findGroup("inventory_aparatus_front") : nullptr;
    if (back) {
        drawGroupAtItem(*back);
        flush(inventory());
    }
    drawBase(upscaleSize);
    if (front) {
        drawGroupAtItem(*front);
        flush(inventory());
    }
}

// Places each element by the cell's centre and ignores its own position in the HUD scene. The size
// is the element's own w and h, so these groups do not grow with the hover.
void VyAparatusInventoryItem::drawGroupAtItem(ZSceneGroup &group) {
    const float alpha = barAlpha(), cx = centreX(), cy = centreY();
    for (ZSceneElement *element : group.elements()) {
        if (!element || !element->renderable()) continue;
        if (element->emitters().any()) {
            ZValue *ax = element->getMember(ZId::abs_x), *ay = element->getMember(ZId::abs_y);
            // These are copies of the cells' values, put back after drawing. The element belongs
            // to the HUD scene and must keep its own position there.
            const ZValue savedX = *ax, savedY = *ay;
            ax->setNumber(cx);
            ay->setNumber(cy);
            for (VyParticleSystemInstance *emitter :
                 {element->emitters().emitter(), element->emitters().fadingEmitter()})
                if (emitter) emitter->draw(alpha);
            *ax = savedX;
            *ay = savedY;
            continue;
        }
        const ZValue *w = element->getMember(ZId::w), *h = element->getMember(ZId::h);
        const float hw = (w ? w->numberOr0() : 0.0f) * 0.5f, hh = (h ? h->numberOr0() : 0.0f) * 0.5f;
        float source[4] = {};
        element->renderable()->frameRect(roundedFrameTime(*element), source);
        // Corners run from top left through top right and bottom right to bottom left. With centre
        // (100, 50), w 40 and h 20 they are (80, 40), (120, 40), (120, 60), (80, 60). A missing w
        // or h gives a quad of zero size.
        const float corners[8] = {cx - hw, cy - hh, cx + hw, cy - hh, cx + hw, cy + hh, cx - hw, cy + hh};
        drawElementImageQuad(*element, alpha, source, corners, inventory().context().stack().tickCount(), nullptr);
    }
}

// ---- group ------------------------------------------------------------------------------------

VyGroupInventoryItem::VyGroupInventoryItem(VyInventory &owner, const char *itemName)
    : VyInventoryItem(owner, itemName, kGroup) {
    applyAparatusPointer(owner, hoverPointer);
}

// The release must run here, while groups is still filled: a virtual call from the base destructor
// would no longer reach this class's override, and the elements' resources would stay taken.
VyGroupInventoryItem::~VyGroupInventoryItem() {
    release();
    groups.clear();
    roots.clear();
}

void VyGroupInventoryItem::reportError(const char *text) {
    if (VyEngine *engine = inventory().engine()) engine->reportError(text);
    KLog::error("Inventory", "%s", text);
}

void VyGroupInventoryItem::reportMissingRoot() {
    char text[1024];
    std::snprintf(text, sizeof text, "ERROR: Inventory group item %s: Missing element %s_root in group %s", name, name,
                  name);
    reportError(text);
}

void VyGroupInventoryItem::reportUnlinked(const ZSceneElement &element) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "ERROR: Inventory group item %s: Element %s mora biti linkovan za root element u grupi ili neki drugi "
        "plen koji je linkovan za root",
        name, element.name() ? element.name() : "");
    reportError(text);
}

// Fills groups and roots in step, so that entry i of one belongs to entry i of the other. A group
// is added only after its root is found and its elements are checked; an error is reported and
// ends the set-up there.
void VyGroupInventoryItem::requestImages() {
    VyInventoryItem::requestImages();
    VyScene *scene = inventory().context().stack().layer(VySceneStack::Layer::Inventory);
    if (!scene || !name) return;
    const std::string item = name;

    ZSceneGroup *own = scene->findGroup(name);
    if (own) {
        const std::string rootName = item + "_root";
        ZSceneElement *root = scene->findElement(rootName.c_str());
        if (!root) {
            reportMissingRoot();
            return;
        }
        // In the item's own group an element may hang under the root at any depth.
        for (ZSceneElement *element : own->elements()) {
            if (element && !hangsUnder(element, root)) {
                reportUnlinked(*element);
                return;
            }
        }
        roots.push_back(root);
        groups.push_back(own);
    }
    if (!hasParts) return;
    int found = 0;
    // Parts are numbered from 01 without gaps, as in "key_01" with the root "key_root_01". The
    // first missing number ends the search, so 01, 02 and 04 give two parts, and no more than the
    // total count are taken.
    for (int n = 1; found < getTotalCount(); n++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.2d", n);
        ZSceneGroup *part = scene->findGroup((item + suffix).c_str());
        if (!part) break;
        ZSceneElement *root = scene->findElement((item + "_root" + suffix).c_str());
        if (!root) {
            reportMissingRoot();
            return;
        }
        for (ZSceneElement *element : part->elements()) {
            // Stricter than for the own group: a part's element must be the root or a direct child
            // of it.
            if (element && element != root && element->links().parent() != root) {
                reportUnlinked(*element);
                return;
            }
        }
        roots.push_back(root);
        groups.push_back(part);
        found++;
    }
    // With no part groups, draw stops after the item's own group.
    if (found == 0) hasParts = false;
}

void VyGroupInventoryItem::attach() {
    // Tested here as well as in the base, so that a repeated call does not acquire the elements'
    // resources a second time against a single release.
    if (frameAttached) return;
    VyInventoryItem::attach();
    if (!inventory().engine()) return;
    for (ZSceneGroup *group : groups)
        for (ZSceneElement *element : group->elements())
            if (element) element->acquireResources();
}

void VyGroupInventoryItem::release() {
    // Mirrors attach: without this test, the destructor's call on an item already released would
    // give the elements' resources back twice.
    if (!frameAttached) return;
    VyInventoryItem::release();
    if (!inventory().engine()) return;
    for (ZSceneGroup *group : groups)
        for (ZSceneElement *element : group->elements())
            if (element) element->releaseResources();
}

void VyGroupInventoryItem::update() {
    // Must come first: the root placement below uses the x, y, width, height and upscale it
    // computes for this tick. It may also call this class's attach.
    layoutUpdate();
    for (ZSceneGroup *group : groups) group->sortByWorldZ();
    if (inventory().context().stack().layer(VySceneStack::Layer::Inventory)) {
        const float k = inventory().configFloat("hud.inventory.upscale_size", 0.3f);
        // With the default 0.3, an upscale of 0.5 gives 1.15 and full growth gives 1.3; a negative
        // upscale gives less than 1.
        const float grow = upscale * k + 1.0f;
        for (ZSceneElement *root : roots) {
            root->cells().moveTo(x.numberOr0(), y.numberOr0());
            // Scales the root's base width to the cell width, then applies the growth: cell 55
            // over base 110 is 0.5, or 0.65 at full hover. A base size of 0 leaves that axis alone
            // and avoids a division by zero.
            if (root->transform().baseWidth() > 0.0f)
                root->cells().setScaleX(width / root->transform().baseWidth() * grow);
            if (root->transform().baseHeight() > 0.0f)
                root->cells().setScaleY(height / root->transform().baseHeight() * grow);
        }
    }
    for (ZSceneGroup *group : groups)
        for (ZSceneElement *element : group->elements())
            if (element) element->setHoverAmount(upscale);
}

// The size argument is unused because update has already put the hover growth into the roots'
// scales.
void VyGroupInventoryItem::draw(float) {
    VyScene *scene = inventory().context().stack().layer(VySceneStack::Layer::Inventory);
    if (!scene || groups.empty()) return;
    const float alpha = barAlpha();
    VySceneDrawState &state = inventory().context().drawState();
    scene->draw(alpha, groups[0], state);
    if (!hasParts) return;
    // Part flag i goes with groups[i + 1], since the item's own group stands at index 0:
    // partFlags[2] draws the "_03" group. The size test covers a total count larger than the
    // number of part groups found.
    for (int i = 0; i < getTotalCount() && i < kMaxParts; i++)
        if (partFlags[i] && static_cast<size_t>(i + 1) < groups.size()) scene->draw(alpha, groups[i + 1], state);
}
