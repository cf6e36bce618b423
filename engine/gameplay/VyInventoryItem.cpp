// An inventory item: members, pictures and frames, entering and leaving the inventory, saves.
// The per-tick layout and the drawing are in VyInventoryItemLayout.cpp.

#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyInventoryItem.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/resources/VyResources.h"
#include "engine/core/resources/VyTexture.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/gameplay/VyInventory.h"
#include "engine/figure/VyFigure.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystemInstance.h"

#include <algorithm>
#include <cmath>

namespace {

// Counts are script numbers read rounded half away from zero; anything else is 0.
int rounded(const ZValue &value) {
    // The cast cuts towards zero, so half is added away from zero first: 2.5 becomes 3 and -2.5
    // becomes -3.
    if (!value.isNumber()) return 0;
    const float v = value.number;
    return static_cast<int>(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// A null element, a missing member and a member that isn't a number all read as 0.
float numberMember(ZSceneElement *element, const char *member) {
    const ZValue *value = element ? element->getMember(member) : nullptr;
    return value && value->isNumber() ? value->number : 0.0f;
}

}  // namespace

// Gives the script values a number from the start, so getMember hands out usable values before the
// item has entered the inventory. A null name stays null and leaves nameValue unset; imagePath
// treats it as empty text.
VyInventoryItem::VyInventoryItem(VyInventory &owner, const char *itemName, int kind)
    : m_inventory(owner), m_kind(kind) {
    name = itemName ? ZStringTable::instance().intern(itemName) : nullptr;
    if (name) nameValue.setText(name);
    index.setNumber(-1.0f);
    for (ZValue *zero : {&x, &y, &picked, &used, &count, &maxCount, &totalCount}) zero->setNumber(0.0f);
    hoverPointer.setNumber(owner.configFloat("hud.inventory.item.hover_pointer", 4.0f));
    layoutUpdate();
}

// Gives back what the item holds from outside: texture references and the shared frame scene
// through release, then the emitter to its pool. After use() the release part does nothing, since
// the item is already detached.
VyInventoryItem::~VyInventoryItem() {
    // Not the virtual release: a kind's own part is gone by now, and its destructor released it.
    VyInventoryItem::release();
    if (hoverEmitter) {
        if (VyParticlePool *pool = hoverEmitter->pool()) pool->giveBackInstance(hoverEmitter);
        hoverEmitter = nullptr;
    }
}

// Any value other than 0 counts as picked, as scripts can write this member directly.
bool VyInventoryItem::isPicked() const { return picked.numberOr0() != 0.0f; }
bool VyInventoryItem::isUsed() const { return used.numberOr0() != 0.0f; }
int VyInventoryItem::getCount() const { return rounded(count); }
int VyInventoryItem::getTotalCount() const { return rounded(totalCount); }
int VyInventoryItem::getMaxCount() const { return rounded(maxCount); }

// No separator is added between the item folder and the name, so itemFolder() must end with its
// own. An item "key" with the suffix "_02" ends in "key_02.png".
std::string VyInventoryItem::imagePath(const char *suffix) const {
    std::string path = "data/" + std::string(m_inventory.context().folder()) + "/" + m_inventory.itemFolder() +
                       (name ? name : "") + suffix + ".png";
    // The excess is cut from the end of the path.
    if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
    return path;
}

// ---- pictures and frames ----------------------------------------------------------------------

void VyInventoryItem::startHoverEmitter() {
    VyContentInventory::Context &content = m_inventory.context();
    VyScene *particles = content.stack().layer(VySceneStack::Layer::Particles);
    ZSceneElement *hover = particles ? particles->findElement("inventory_hover") : nullptr;
    VyParticlePool *pool = &content.particles();
    // An emitter that already runs is kept, so calling requestImages again doesn't take a second
    // instance from the pool.
    if (!hover || !pool || hoverEmitter) return;
    hoverEmitter = pool->takeInstance();
    if (hoverEmitter)
        hoverEmitter->start(hover, true, content.stack().layer(VySceneStack::Layer::Hud), nullptr, centreX(),
                            centreY());
}

// Only looks the textures up; the item's own references are taken in attach. Without an engine the
// request is still marked as made and the emitter started, but image stays as it was.
void VyInventoryItem::requestImages() {
    imagesRequested = true;
    startHoverEmitter();
    VyEngine *engine = m_inventory.engine();
    if (!engine) return;
    image = VyResources::texture(*engine, imagePath().c_str(), true);
    if (!hasParts) return;
    // total_count is script data, so it is limited to the size of partImages. Part numbers start
    // at 1 and array slots at 0.
    const int parts = std::min(getTotalCount(), kMaxParts);
    for (int k = 1; k <= parts; k++) {
        char suffix[16];
        // The number is padded to two digits: part 3 gives "_03" and part 12 gives "_12".
        std::snprintf(suffix, sizeof suffix, "_%.2d", k);
        partImages[k - 1] = VyResources::texture(*engine, imagePath(suffix).c_str(), true);
    }
}

// Does nothing for a null texture, so attach can pass every entry of partImages, including the
// empty ones.
void VyInventoryItem::acquire(VyTexture *texture) {
    VyEngine *engine = m_inventory.engine();
    if (texture && engine && engine->resourceManager()) engine->resourceManager()->acquire(texture);
}

// Without forget the pointer stays set after the reference is gone, so a later attach can acquire
// the same texture again.
void VyInventoryItem::giveBack(VyTexture *&texture, bool forget) {
    VyEngine *engine = m_inventory.engine();
    if (texture && engine && engine->resourceManager()) engine->resourceManager()->release(texture);
    if (forget) texture = nullptr;
}

// Takes the references that release gives back, with frameAttached keeping the two in balance: a
// second call takes nothing. Images should be requested before this, because release gives back
// whatever the pointers hold by then.
void VyInventoryItem::attach() {
    if (frameAttached) return;
    acquire(image);
    for (VyTexture *part : partImages) acquire(part);
    VyContentInventory::Context &content = m_inventory.context();
    frameScene = content.stack().findScene("inventory_frame");
    frameRoot = frameScene ? frameScene->findElement("ROOT") : nullptr;
    // Both the scene and its ROOT element are needed. If one is missing, both pointers are cleared
    // and the item works without frames; release then skips the scene part.
    if (frameScene && frameRoot) {
        if (m_inventory.engine()) frameScene->loadResources();
        frameRoot->updateTransform();
        // The frame size is ROOT's own size times its world scale: w = 100 at scale 1.2 gives 120.
        const float frameW = numberMember(frameRoot, ZId::w) * frameRoot->transform().worldScaleX();
        const float frameH = numberMember(frameRoot, ZId::h) * frameRoot->transform().worldScaleY();
        backFrame = buildFrame("back", frameW, frameH, nullptr);
        countFrame = buildFrame("count", frameW, frameH, nullptr);
    } else {
        frameScene = nullptr;
        frameRoot = nullptr;
    }
    // Set even when no frame was found, because the texture references above have been taken and
    // must be given back.
    frameAttached = true;
}

// Returns null when the scene lacks the group, so either frame may be absent. Needs frameScene and
// frameRoot, which attach checks beforehand.
std::unique_ptr<VyFigure> VyInventoryItem::buildFrame(const char *groupName, float frameW, float frameH,
                                                      VyScene *drawScene) {
    ZSceneGroup *group = frameScene->findGroup(groupName);
    if (!group) return nullptr;
    auto root = std::make_unique<VyFigure>(frameScene, nullptr, nullptr);
    root->setWidth(frameW);
    root->setHeight(frameH);
    cloneFrameGroup(*root, *group, *frameRoot, drawScene);
    // The root grows by the frame's size over the cell's, which shrinks the figures under it by
    // the cell's size over the frame's: the frame fits the cell.
    if (width > 0.0f) root->setWidth(root->width * root->scaleX * (frameW / width));
    // A frame 90 high for a cell 60 high gives the factor 1.5, so a root at scale 1 goes from 90
    // to 135. A cell height of 0 skips the step, which would divide by zero.
    if (height > 0.0f) root->setHeight(root->height * root->scaleY * (frameH / height));
    return root;
}

// Copies the group's top-level elements as figures under root. Each position is taken relative to
// the ROOT element, so the frame can be drawn away from where it stands in its scene.
void VyInventoryItem::cloneFrameGroup(VyFigure &root, ZSceneGroup &group, ZSceneElement &rootElement,
                                      VyScene *drawScene) {
    const float rootX = numberMember(&rootElement, ZId::abs_x), rootY = numberMember(&rootElement, ZId::abs_y);
    for (ZSceneElement *element : group.elements()) {
        // Elements with a parent are passed over, so only the top of each hierarchy is added
        // directly to the root.
        if (!element || element->links().parent()) continue;
        element->updateTransform();
        auto figure = std::make_unique<VyFigure>(root.scene, element, nullptr);
        // An element at abs_x 130 with ROOT at 100 is placed at 30. The transform is updated just
        // before, so that the position read here is current.
        figure->setX(numberMember(element, ZId::abs_x) - rootX);
        figure->setY(numberMember(element, ZId::abs_y) - rootY);
        figure->setWidth(figure->width * figure->scaleX);
        figure->setHeight(figure->height * figure->scaleY);
        if (drawScene) {
            // Walks the figure's whole subtree with an explicit stack instead of recursion, so
            // that nested figures get the draw scene too. Both calls in attach pass null and skip
            // this.
            std::vector<VyFigure *> pending{figure.get()};
            while (!pending.empty()) {
                VyFigure *node = pending.back();
                pending.pop_back();
                node->scene = drawScene;
                for (const auto &child : node->children()) pending.push_back(child.get());
            }
        }
        root.addChild(std::move(figure));
    }
}

// Safe to call repeatedly in the sense that only an attached item gives anything back, so use()
// followed by the destructor releases each reference once.
void VyInventoryItem::release() {
    if (!frameAttached) return;
    // The pointers are kept, so attach can take the references again without a new image request.
    giveBack(image, false);
    for (VyTexture *&part : partImages) giveBack(part, false);
    if (frameScene) {
        // The frame scene is loaded once for all items: it goes with the last item that uses it
        // (unloading it with the first would leave the others' frames without pictures).
        if (m_inventory.engine() && m_inventory.frameSceneUsers(frameScene, this) == 0) frameScene->unloadResources();
        backFrame.reset();
        countFrame.reset();
    }
    frameAttached = false;
}

// ---- entering and leaving the inventory -------------------------------------------------------

void VyInventoryItem::add(int units, int part) {
    // An item whose total was not set up counts as a single one. This must come before the clamp
    // below, which would otherwise cut the count to 0.
    if (getTotalCount() < 1) {
        totalCount.setNumber(1.0f);
        maxCount.setNumber(1.0f);
    }
    relayout = true;
    picked.setNumber(1.0f);
    // The count stays between 0 and the maximum: 2 plus 5 with a maximum of 3 gives 3, and 2 minus
    // 4 gives 0. Picked is set in either case.
    const int n = getCount() + units;
    count.setNumber(static_cast<float>(n < 0 ? 0 : std::min(n, getMaxCount())));
    if (hasParts) {
        // Part numbers start at 1; 0 or a number out of range marks no single part.
        if (part > 0 && part <= kMaxParts) partFlags[part - 1] = 1;
        // A full count marks all parts, which also covers units that were added without a part
        // number.
        if (getCount() == getMaxCount()) std::fill(std::begin(partFlags), std::end(partFlags), uint8_t(1));
    }
    m_inventory.addToInventoryBar(this);
    // The script gets the slot relative to the scrolled bar: slot 5 with 2 scrolled gives 3.
    m_inventory.callWithNumber(m_inventory.functions.picked, animatedSlot - m_inventory.scrollPosition);
    if (m_inventory.hasConfig("item_tooltip.visible") &&
        m_inventory.configFloat("item_tooltip.visible", 0.0f) != 0.0f) {
        m_inventory.tooltip.name = name;
        m_inventory.tooltip.timer = 0;
        // The configured time is multiplied by 100, so the default 2.0 gives a duration of 200.
        m_inventory.tooltip.duration =
            static_cast<int>(std::lround(m_inventory.configFloat("item_tooltip.plane.show_time", 2.0f) * 100.0f));
    }
}

// Clears picked but keeps count, part flags and the attached textures, so a later add() continues
// from the old count.
void VyInventoryItem::remove() {
    picked.setNumber(0.0f);
    m_inventory.removeFromInventoryBar(this);
    if (m_inventory.heldItem() == this) m_inventory.setHeldItem(nullptr);
}

void VyInventoryItem::use() {
    used.setNumber(1.0f);
    m_inventory.removeFromInventoryBar(this);
    if (m_inventory.heldItem() == this) m_inventory.setHeldItem(nullptr);
    // The bar size is read after the removal above, so the script function gets the number of
    // entries left.
    m_inventory.callWithNumber(m_inventory.functions.useInventory, static_cast<float>(m_inventory.bar.size()));
    // Comes last, so the textures and frames are still held while the script function runs.
    release();
}

// ---- script members, saves, resource lists ----------------------------------------------------

ZValue *VyInventoryItem::getMember(const char *memberName) {
    // Names are compared by pointer, so the caller must pass the interned identifier; equal text
    // at another address finds nothing. The result points at the live member, and a write through
    // it changes the item.
    if (memberName == ZId::name) return &nameValue;
    if (memberName == ZId::picked) return &picked;
    if (memberName == ZId::used) return &used;
    if (memberName == ZId::count) return &count;
    if (memberName == ZId::max_count) return &maxCount;
    if (memberName == ZId::total_count) return &totalCount;
    if (memberName == ZId::index) return &index;
    if (memberName == ZId::x) return &x;
    if (memberName == ZId::y) return &y;
    if (memberName == ZId::on_hovering) return &onHovering;
    if (memberName == ZId::on_hover) return &onHover;
    if (memberName == ZId::on_mouse_out) return &onMouseOut;
    if (memberName == ZId::hover_pointer) return &hoverPointer;
    return nullptr;
}

// One routine reads and writes, so the order of the calls is the save format and must not change.
// Files up to version 9 leave the item untouched and still count as success.
bool VyInventoryItem::serialize(VySaveArchive &archive) {
    if (archive.fileVersion() <= 9) return true;
    // A failure stops at once, and values read before it stay changed. total_count isn't part of
    // the save.
    for (ZValue *value : {&picked, &used, &count, &maxCount})
        if (!archive.serializeValue(*value)) return false;
    for (uint8_t &flag : partFlags)
        if (!archive.serializeBytes(&flag, 1)) return false;
    uint8_t attached = frameAttached ? 1 : 0;
    if (!archive.serializeBytes(&attached, 1)) return false;
    // A saved attached item attaches again; one attached already keeps its single use.
    if (archive.isReading() && attached && !frameAttached) attach();
    return true;
}

void VyInventoryItem::collectResourceFiles(std::vector<std::string> &files) {
    auto addUnique = [&files](const std::string &path) {
        // Each path is listed once, even when several items add to the same list.
        if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
    };
    addUnique(imagePath());
    if (!hasParts) return;
    for (int k = 1; k <= getTotalCount(); k++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%.2d", k);
        addUnique(imagePath(suffix));
    }
}

// ---- hover handlers ---------------------------------------------------------------------------

void VyInventoryItem::callHandler(ZValue &handler) {
    // A handler that isn't set to a function is skipped, so scripts need to define only those they
    // use.
    if (handler.type != ZValueType::Function || !handler.object) return;
    ZValue self;
    self.setObject(this, ZValueType::InventoryItem);
    m_inventory.callFunction(static_cast<VyScriptFunction *>(handler.object), &self);
}

// hoverFlag remembers the previous state. The first call with the pointer on the item runs
// onHover, each later one onHovering, and leaving runs onMouseOut once.
void VyInventoryItem::updateHover() {
    if (m_inventory.hoveredItem == this) {
        if (hoverFlag) {
            callHandler(onHovering);
            return;
        }
        hoverFlag = true;
        if (onHover.type == ZValueType::Function && onHover.object) {
            callHandler(onHover);
            // An item with its own onHover function ends the standard tooltip by setting its
            // duration to 0.
            m_inventory.tooltip.duration = 0;
        }
    } else if (hoverFlag && !m_inventory.contentBlocked()) {
        // Leaving is held back while the content is blocked: the flag stays set, and onMouseOut
        // follows on the first unblocked call if the item is still not hovered.
        hoverFlag = false;
        callHandler(onMouseOut);
    }
}

// Fades presence towards 1 for a picked, unused item and towards 0 otherwise. At 0.02 a call a
// full fade takes about 50 calls, and min and max stop it exactly on the target.
void VyInventoryItem::updatePresence() {
    presenceTarget = isUsed() || !isPicked() ? 0.0f : 1.0f;
    if (presence < presenceTarget) presence = std::min(presence + 0.02f, presenceTarget);
    else if (presence > presenceTarget) presence = std::max(presence - 0.02f, presenceTarget);
}
