// A plus item: state pictures, the "inventory_plus" frame and the close-up popup.

#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyPlusInventoryItem.h"

#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/gameplay/VyInventoryList.h"
#include "engine/figure/VyFigure.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A cell that holds no number counts as off, just as zero does, so a script turns a flag on only
// with a nonzero number.
bool isNonZeroNumber(const ZValue &cell) { return cell.isNumber() && cell.number != 0.0f; }

// The name without a state suffix ("_sNN").
std::string baseName(const char *name) {
    std::string text = name ? name : "";
    // stateSuffix() is negative when there is no suffix; otherwise the last four characters go, so
    // "lamp_s02" becomes "lamp".
    if (VyInventoryList::stateSuffix(text) >= 0) text.resize(text.size() - 4);
    return text;
}

std::string stateSuffix(int state) {
    char suffix[16];
    // At least two digits are written: state 3 gives "_s03" and state 12 gives "_s12".
    std::snprintf(suffix, sizeof suffix, "_s%.2d", state);
    return suffix;
}

}  // namespace

// The base gets the name already stripped of its suffix, and the close-up is looked up by that
// stored name, so "lamp_s01" finds the scene "lamp".
VyPlusInventoryItem::VyPlusInventoryItem(VyInventory &owner, const char *itemName)
    : VyInventoryItem(owner, baseName(itemName).c_str(), kPlus) {
    hoverPointer.setNumber(owner.configFloat("hud.inventory.item.hover_pointer", 1.0f));
    isPlus.setNumber(1.0f);
    m_closeUp = name ? owner.context().stack().findScene(name) : nullptr;
    if (m_closeUp) m_alwaysCheck = m_closeUp->script().function("always_check");
}

// The inventory must still exist here, because release() asks it for its engine and for the other
// plus items. For an item that is not attached, release() returns at once.
VyPlusInventoryItem::~VyPlusInventoryItem() { release(); }

// Only notes the request; the pictures themselves are loaded in attach().
void VyPlusInventoryItem::requestImages() { imagesRequested = true; }

void VyPlusInventoryItem::attach() {
    // A second attach would take the pictures' uses twice while release() gives them back once. A
    // used item takes none.
    if (frameAttached || isUsed()) return;
    startHoverEmitter();
    if (VyEngine *engine = inventory().engine()) {
        if (states.empty()) {
            image = VyResources::texture(*engine, imagePath().c_str(), true);
            acquire(image);
        } else {
            for (size_t i = 1; i <= states.size(); i++) {
                VyTexture *texture =
                    VyResources::texture(*engine, imagePath(stateSuffix(static_cast<int>(i)).c_str()).c_str(), true);
                acquire(texture);
                // Index 0 holds "_s01", index 1 "_s02" and so on; update() picks from this list by
                // the value of "state".
                m_stateImages.push_back(texture);
            }
            // This only points into the list and takes no use of its own, which is why release()
            // gives image back only when there are no states.
            image = m_stateImages.front();
        }
    }
    VyContentInventory::Context &content = inventory().context();
    m_plusScene = content.stack().findScene("inventory_plus");
    m_plusRoot = m_plusScene ? m_plusScene->findElement("ROOT") : nullptr;
    if (m_plusScene && m_plusRoot) {
        if (inventory().engine()) {
            m_plusScene->loadResources();
            if (m_closeUp) m_closeUp->loadResources();
        }
        // The frames are built as the plain frame is, from this frame scene and its ROOT.
        frameScene = m_plusScene;
        frameRoot = m_plusRoot;
        // The world scales read below are valid only after this update. A ROOT 200 wide at world
        // scale 0.5 gives a frame 100 wide.
        m_plusRoot->updateTransform();
        const ZValue *w = m_plusRoot->getMember(ZId::w), *h = m_plusRoot->getMember(ZId::h);
        const float frameW = (w ? w->numberOr0() : 0.0f) * m_plusRoot->transform().worldScaleX();
        const float frameH = (h ? h->numberOr0() : 0.0f) * m_plusRoot->transform().worldScaleY();
        m_back = buildFrame("back", frameW, frameH, content.stack().layer(VySceneStack::Layer::Hud));
        m_frontInactive = buildFrame("front_inactive", frameW, frameH, content.stack().layer(VySceneStack::Layer::Hud));
        m_frontActive = buildFrame("front_active", frameW, frameH, content.stack().layer(VySceneStack::Layer::Hud));
        // The base members are set only while the three figures are built; m_plusScene keeps the
        // scene for release() to unload.
        frameScene = nullptr;
        frameRoot = nullptr;
    }
    // Set even when the frame scene or the engine is absent, so that each attach is paired with
    // one release.
    frameAttached = true;
}

void VyPlusInventoryItem::release() {
    if (!frameAttached) return;
    for (VyTexture *&texture : m_stateImages) giveBack(texture, true);
    m_stateImages.clear();
    // With states, image is one of the pictures given back above, and a second give-back would
    // drop a use that was never taken.
    if (states.empty()) giveBack(image, false);
    image = nullptr;
    if (inventory().engine()) {
        // Another plus item still in the inventory keeps using the frame scene. (Used items stay
        // "picked": counting them too would keep the frame scene loaded for good once two plus
        // items were used.)
        if (m_plusScene && inventory().plusItemsInUse(this) == 0) m_plusScene->unloadResources();
        if (m_closeUp) m_closeUp->unloadResources();
    }
    m_back.reset();
    m_frontActive.reset();
    m_frontInactive.reset();
    frameAttached = false;
}

void VyPlusInventoryItem::update() {
    if (isUsed()) return;
    const bool noScene = disableScene.isNumber() && disableScene.number == 1.0f;
    // Repeated each tick because a script may change "disable_scene": the fallback pointer is 4
    // while it is 1, and 1 otherwise.
    hoverPointer.setNumber(inventory().configFloat("hud.inventory.item.hover_pointer", noScene ? 4.0f : 1.0f));
    if (m_closeUp) {
        // Written again each tick, so the close-up's scripts find this item even after the
        // variable was overwritten.
        if (ZValue *cell = m_closeUp->variable("#this_item")) cell->setObject(this, ZValueType::InventoryItem);
    }
    layoutUpdate();
    isPlus.setNumber(1.0f);
    m_updates++;
    if (!isNonZeroNumber(disableTemplate)) {
        for (VyFigure *frame : {m_back.get(), m_frontActive.get(), m_frontInactive.get()})
            if (frame) frame->update();
    }
    const int n = static_cast<int>(m_stateImages.size());
    if (n > 0) {
        const int s = state.isNumber() ? static_cast<int>(std::trunc(state.number)) : 0;
        // The state is cut to a whole number and clamped to the list: with three pictures, -1
        // gives 0, 1.9 gives 1 and 5 gives 2. A state that is not a number shows the first
        // picture.
        currentState = s < n ? std::max(s, 0) : n - 1;
        image = m_stateImages[static_cast<size_t>(currentState)];
    }
    // Runs on every tenth counted update (10, 20, 30); updates of a used item are not counted.
    if (m_updates % 10 == 0 && VyContentScripts::isDeclared(m_alwaysCheck)) m_alwaysCheck->call(false, 0);
}

void VyPlusInventoryItem::drawFrame(VyFigure *frame, float scale, float alpha) {
    if (!frame) return;
    // A negative scale would mirror the frame, so it stops at zero.
    frame->setScaleX(std::max(scale, 0.0f));
    frame->setScaleY(std::max(scale, 0.0f));
    frame->setX(centreX());
    frame->setY(centreY());
    frame->draw(alpha);
    if (VyEngine *engine = inventory().engine()) engine->unbindTexture();
}

void VyPlusInventoryItem::draw(float upscaleSize) {
    if (!frameAttached) return;
    // The frames grow with the picture: upscale 0.5 and upscaleSize 0.2 give a scale of 1.1.
    const float scale = upscale * upscaleSize + 1.0f, alpha = barAlpha();
    const bool framed = !isNonZeroNumber(disableTemplate);
    // The order makes the layers: back frame, then the picture, then one of the two front frames.
    if (framed) drawFrame(m_back.get(), scale, alpha);
    drawBase(upscaleSize);
    if (framed) drawFrame(isNonZeroNumber(markActive) ? m_frontActive.get() : m_frontInactive.get(), scale, alpha);
}

ZValue *VyPlusInventoryItem::getMember(const char *memberName) {
    // Names are compared by address, so memberName has to be the interned string.
    if (memberName == ZId::state) return &state;
    if (memberName == ZId::mark_active) return &markActive;
    if (memberName == ZId::is_plus) return &isPlus;
    if (memberName == ZId::disable_scene) return &disableScene;
    if (memberName == ZId::disable_template) return &disableTemplate;
    return VyInventoryItem::getMember(memberName);
}

bool VyPlusInventoryItem::serialize(VySaveArchive &archive) {
    // Older archives do not hold these four values, and reading them would shift everything after.
    // Their order is the save format. "is_plus" is left out because update() sets it anyway.
    if (archive.fileVersion() >= 10) {
        for (ZValue *value : {&state, &markActive, &disableScene, &disableTemplate})
            if (!archive.serializeValue(*value)) return false;
    }
    return VyInventoryItem::serialize(archive);
}

void VyPlusInventoryItem::collectResourceFiles(std::vector<std::string> &files) {
    if (states.empty()) {
        VyInventoryItem::collectResourceFiles(files);
        return;
    }
    for (int number : states) {
        const std::string path = imagePath(stateSuffix(number).c_str());
        // Two states may lead to the same path, and a path already in the list is not added again.
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    }
}

void VyPlusInventoryItem::onClick() {
    VyInventory &owner = inventory();
    // The hand is emptied even when there is no close-up to open.
    owner.setHeldItem(nullptr);
    if (!m_closeUp) return;
    VyScriptFunction *click = m_closeUp->script().function("on_click_item");
    // The script runs before the popup opens, so it can prepare the close-up.
    if (VyContentScripts::isDeclared(click)) click->call(false, 0);
    owner.context().stack().popups().open(m_closeUp, nullptr, false);
}
