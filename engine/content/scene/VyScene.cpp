#include "engine/content/scene/VyScene.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneCamera.h"
#include "engine/content/scene/VyTextInput.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptContent.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

// ---- ZSceneGroup ----

void ZSceneGroup::init(VyScene *scene, const char *groupName) {
    owner = scene;
    name = ZStringTable::instance().intern(groupName ? groupName : "");
    selfValue.setObject(this, ZValueType::Group);
    changed = false;
}

void ZSceneGroup::bindCropOrMask() {
    if (!owner || !name) return;
    const bool crop = std::strncmp(name, "crop_", 5) == 0;
    const bool mask = std::strncmp(name, "mask_", 5) == 0;
    if (!crop && !mask) return;
    ZSceneElement *shape = owner->findElement(name);
    if (!shape) return;
    if (mask) {
        if (!shape->renderable()) return;
        shape->setVisible(false);
    }
    for (ZSceneElement *member : elements) {
        if (crop) member->setCropElement(shape);
        else member->setMaskElement(shape);
    }
}

// ---- VyScene ----

VyScene::VyScene(VyScriptContent &content, VyEngine *engine)
    : pools(content.sceneHost() ? &content.sceneHost()->drawCells() : nullptr), m_content(content),
      m_host(content.sceneHost()), m_engine(engine) {
    parts.groups.setGrowStep(10);
    parts.tracks.setGrowStep(10);
    parts.updateOrder.setGrowStep(10);
    parts.rootGroup.init(this, "*");
    parts.rootGroup.elements.setGrowStep(50);
    m_script = std::make_unique<VySceneScript>(content, this, pools.value);
}

const VyScreenLayout &VyScene::layoutOf(const VyScene *scene) {
    static const VyScreenLayout kNone;
    return scene && scene->m_host ? scene->m_host->layout() : kNone;
}

const VyScreenLayout &VyScene::layout() const { return layoutOf(this); }

VyScene::~VyScene() {
    view.camera.reset();
    // Effects and pending closures refer to the elements and the script context: they go first.
    parts.effects.clear();
    // One pass: a large scene's elements are no longer in the caches.
    for (ZSceneElement *element : parts.rootGroup.elements) {
        element->dropClosures();
        if (element->bookkeeping.resourcesAcquired) element->releaseResources();
    }
    parts.updateOrder.clear();
    parts.rootGroup.elements.clear();
    m_clones.clear();
    m_ghostClones.clear();
    m_script.reset();
    // The pools go in the reverse order of their declaration, as members do.
}

ZValue *VyScene::getMember(const char *memberName) {
    if (memberName == ZId::name) return &identity.nameValue;
    if (memberName == ZId::local_name) return &identity.localNameValue;
    if (memberName == ZId::parent_scene) return &identity.parentValue;
    if (memberName == ZId::main_group) return &parts.mainGroupValue;
    if (!view.camera) return nullptr;
    auto snapshot = [](ZValue &member, float value) {
        member.setNumber(value);
        return &member;
    };
    if (memberName == ZId::scale) return snapshot(view.camera->scaleMember, view.camera->zoom);
    if (memberName == ZId::x) return snapshot(view.camera->xMember, view.camera->centreX);
    if (memberName == ZId::y) return snapshot(view.camera->yMember, view.camera->centreY);
    return nullptr;
}

namespace {

// What the pointer mapping takes of a "CAMERA" element (none: not shown).
VySceneView::CameraElement cameraElementOf(const ZSceneElement *camera) {
    VySceneView::CameraElement taken;
    if (!camera || !camera->isVisible()) return taken;
    taken.shown = true;
    taken.scale = camera->transform.worldScaleX;
    taken.angle = camera->cells.angle.numberOr0();
    taken.x = camera->cells.cx.numberOr0();
    taken.y = camera->cells.cy.numberOr0();
    return taken;
}

// An element's parent as an index into the element list, or one of these.
constexpr int kNoParent = -1, kPlacedParentOutside = -2, kUnplacedParentOutside = -3;

// The order is that of repeated passes over the list: first the elements without a parent, then
// pass after pass the elements whose parent is already placed, each pass in list order, until a
// pass places none; the members of parent cycles (and their descendants) go last, in list order.
// An element's pass follows from its parent's: the parent's own pass when the parent comes
// earlier in the list, for then that pass places the parent first, else the pass after it (the
// elements placed before the passes count as pass 0, so their children are placed in pass 1).
// Each element's pass is found once, so a deep parent chain costs no more than a flat one.
void orderByParentIndices(const ZArray<ZSceneElement *, 0> &list, const std::vector<int> &parentAt,
                          ZArray<ZSceneElement *, 0> &updateOrder) {
    constexpr int kUnknown = -1, kVisiting = -2, kNever = -3;
    const int count = list.count();
    std::vector<int> pass(size_t(count), kUnknown);
    auto passFromParent = [&](int i) {
        const int parent = parentAt[size_t(i)];
        if (parent == kNoParent) return 0;
        if (parent == kPlacedParentOutside) return 1;
        if (parent == kUnplacedParentOutside) return kNever;
        const int parentPass = pass[size_t(parent)];
        if (parentPass == kNever) return kNever;
        if (parentPass == 0) return 1;
        return parent < i ? parentPass : parentPass + 1;
    };
    std::vector<int> chain;
    int lastPass = 0;
    for (int start = 0; start < count; start++) {
        // Up the parents to one whose pass is known (or to a cycle), then back down.
        for (int i = start; i >= 0 && pass[size_t(i)] == kUnknown; i = parentAt[size_t(i)]) {
            pass[size_t(i)] = kVisiting;
            chain.push_back(i);
        }
        const bool cycle = !chain.empty() && parentAt[size_t(chain.back())] >= 0 &&
                           pass[size_t(parentAt[size_t(chain.back())])] == kVisiting;
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            pass[size_t(*at)] = cycle ? kNever : passFromParent(*at);
            lastPass = std::max(lastPass, pass[size_t(*at)]);
        }
        chain.clear();
    }

    // Elements by pass, each pass in list order; the never placed after the last.
    std::vector<int> firstOfPass(size_t(lastPass) + 3, 0);
    auto slotOf = [lastPass](int p) { return p == kNever ? lastPass + 1 : p; };
    for (int i = 0; i < count; i++) firstOfPass[size_t(slotOf(pass[size_t(i)])) + 1]++;
    for (size_t p = 1; p < firstOfPass.size(); p++) firstOfPass[p] += firstOfPass[p - 1];
    std::vector<ZSceneElement *> ordered(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) ordered[size_t(firstOfPass[size_t(slotOf(pass[size_t(i)]))]++)] = list[i];

    updateOrder.clear();
    for (ZSceneElement *element : ordered) {
        updateOrder.append(element);
        element->bookkeeping.placedInUpdateOrder = true;
    }
}

// The list index of the first element of each name, keyed by the interned name's address in an
// open-addressed table of at least twice as many slots as elements: a lookup probes a few
// neighbouring slots of one array instead of following a node per entry.
class FirstElementOfName {
public:
    explicit FirstElementOfName(const ZArray<ZSceneElement *, 0> &list) {
        int bits = 4;
        while ((size_t(1) << bits) < size_t(list.count()) * 2) bits++;
        m_slots.assign(size_t(1) << bits, Slot{});
        m_mask = (size_t(1) << bits) - 1;
        m_shift = 64 - bits;
        for (int i = 0; i < list.count(); i++) {
            const char *name = list[i]->name();
            if (!name) continue;
            Slot &slot = m_slots[find(name)];
            if (!slot.name) slot = Slot{name, i};
        }
    }

    // The index of the first element named name, or -1.
    int indexOf(const char *name) const {
        const Slot &slot = m_slots[find(name)];
        return slot.name ? slot.index : -1;
    }

private:
    struct Slot {
        const char *name = nullptr;
        int index = -1;
    };

    // The slot holding name, else the empty slot where it would go.
    size_t find(const char *name) const {
        // The product's top bits, which every bit of the address stirs.
        size_t at = size_t((uint64_t(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[at].name && m_slots[at].name != name) at = (at + 1) & m_mask;
        return at;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 64;
};

}  // namespace

ZSceneElement *VyScene::findElement(const char *elementName) const {
    const char *interned = ZStringTable::instance().find(elementName);
    if (!interned) return nullptr;
    for (ZSceneElement *element : parts.rootGroup.elements)
        if (element->name() == interned) return element;
    return nullptr;
}

ZSceneGroup *VyScene::findGroup(const char *groupName) const {
    const char *interned = ZStringTable::instance().find(groupName);
    return interned ? parts.groups.find(interned) : nullptr;
}

ZSceneElement *VyScene::cloneElement(const ZSceneElement &source, const char *newName) {
    auto copy = std::make_unique<ZSceneElement>(source);
    copy->bookkeeping.modified = false;
    copy->cells.noSerialize.setNumber(0.0f);
    copy->rename(ZStringTable::instance().intern(newName ? newName : ""));
    copy->cells.nameValue.setText(copy->name());
    copy->links.imageName = nullptr;
    copy->bookkeeping.placedInUpdateOrder = true;
    ZSceneElement *element = copy.get();
    m_clones.push_back(std::move(copy));
    parts.rootGroup.elements.append(element);
    parts.updateOrder.append(element);
    return element;
}

bool VyScene::isClone(const ZSceneElement *element) const {
    for (const auto &clone : m_clones)
        if (clone.get() == element) return true;
    return false;
}

bool VyScene::isInventoryAllowed() const {
    if (!cells.noInventory) return false;
    return !(cells.noInventory->isNumber() && cells.noInventory->number != 0.0f);
}

ZValue *VyScene::variable(const char *variableName) {
    VyScriptVariable *found = m_script->variable(variableName ? variableName : "");
    return found ? found->value : nullptr;
}

void VyScene::buildUpdateOrder() {
    ZArray<ZSceneElement *, 0> &list = parts.rootGroup.elements;
    // Names are interned, so the first element of each name is found by its name's address; a
    // scan per parent would make a large scene's load quadratic. A parent name is interned as
    // well (read so, or taken from the parent itself), so it is looked up as it is.
    const FirstElementOfName byName(list);
    std::vector<int> parentAt(size_t(list.count()), kNoParent);
    for (int i = 0; i < list.count(); i++) {
        ZSceneElement *element = list[i];
        element->links.parent = nullptr;
        if (!element->links.parentName) continue;
        const int found = byName.indexOf(element->links.parentName);
        if (found < 0 || found == i) continue;
        element->links.parent = list[found];
        parentAt[size_t(i)] = found;
    }
    orderByParentIndices(list, parentAt, parts.updateOrder);
}

void VyScene::orderByParents() {
    ZArray<ZSceneElement *, 0> &list = parts.rootGroup.elements;
    std::unordered_map<const ZSceneElement *, int> indexOf;
    indexOf.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); i++) indexOf.try_emplace(list[i], i);
    std::vector<int> parentAt(size_t(list.count()), kNoParent);
    for (int i = 0; i < list.count(); i++) {
        const ZSceneElement *parent = list[i]->links.parent;
        if (!parent) continue;
        const auto found = indexOf.find(parent);
        if (found != indexOf.end()) parentAt[size_t(i)] = found->second;
        else
            parentAt[size_t(i)] =
                parent->bookkeeping.placedInUpdateOrder ? kPlacedParentOutside : kUnplacedParentOutside;
    }
    orderByParentIndices(list, parentAt, parts.updateOrder);
}

void VyScene::build() {
    load(identity.folder, identity.localName);
    const int elementsBefore = parts.rootGroup.elements.count();
    const int tracksBefore = parts.tracks.count();

    // A zoom zone without its own backdrop takes the frame scene of its background's size.
    bool frameLoaded = false;
    ZSceneElement *background = findElement("BACKGROUND");
    if (identity.isZoomZone && !findElement("BACKDROP") && background) {
        char frameName[100];
        std::snprintf(frameName, sizeof frameName, "zz_%d_%d", roundToInt(background->transform.baseWidth),
                      roundToInt(background->transform.baseHeight));
        const char *frameFullName = ZStringTable::instance().find(frameName);
        if (VyScene *frame = frameFullName ? m_content.findScene(frameFullName) : nullptr) {
            load(frame->identity.folder, frame->identity.localName);
            frameLoaded = true;
            // The frame's script goes into this scene's context.
            char scriptPath[VySceneScript::kMaxPath + 1];
            std::snprintf(scriptPath, sizeof scriptPath, "%s/%s.script",
                          frame->identity.folder ? frame->identity.folder : "", frameName);
            m_script->compileFile(scriptPath, m_script->topBlock, scriptPath);
        }
    }

    buildUpdateOrder();

    ZSceneElement *root = frameLoaded ? findElement("BACKGROUND_ROOT") : nullptr;
    if (!root) return;
    const float dx = root->cells.x.numberOr0(), dy = root->cells.y.numberOr0(), dz = root->cells.z.numberOr0();
    for (int i = 0; i < elementsBefore; i++) {
        ZSceneElement *element = parts.rootGroup.elements[i];
        if (!element->links.parent) {
            element->cells.x.setNumber(element->cells.x.numberOr0() + dx);
            element->cells.y.setNumber(element->cells.y.numberOr0() + dy);
        }
        element->cells.z.setNumber(element->cells.z.numberOr0() + dz);
    }
    for (int i = 0; i < tracksBefore; i++) {
        ZSceneElementProperty *track = parts.tracks[i];
        ZSceneElement *element = track->element;
        if (!element) continue;
        float offset = 0.0f;
        if (track->target == &element->cells.x && !element->links.parent) offset = dx;
        else if (track->target == &element->cells.y && !element->links.parent) offset = dy;
        else if (track->target == &element->cells.z) offset = dz;
        else continue;
        for (int k = 0; k < track->count; k++) track->values[k] += offset;
    }
}

void VyScene::init() {
    lifecycle.initialising = true;
    parts.mainGroupValue.setObject(&parts.rootGroup, ZValueType::Group);
    for (ZSceneElement *element : parts.rootGroup.elements) element->finishLoading();
    for (ZSceneGroup *group : parts.groups) group->bindCropOrMask();
    view.parallaxFollowsPointer = true;

    cells.zoomScale = variable("#zoom_scale");
    cells.zoomAlpha = variable("#zoom_alpha");
    struct Default {
        ZValue *VyScene::Cells::*cell;
        const char *name;
        float value;
    };
    // "#background_fade" takes game.cfg's "scenes.background_fade" when the game sets it.
    float backgroundFade = 1.0f;
    if (const VyConfiguration *configuration = m_content.gameConfiguration())
        if (const VyConfigurationValue *value = configuration->findValue("scenes.background_fade"))
            backgroundFade = value->number;
    const Default defaults[] = {
        {&VyScene::Cells::noInventory, "#no_inventory", 0.0f},
        {&VyScene::Cells::noPointer, "#no_pointer", 0.0f},
        {&VyScene::Cells::noHud, "#no_hud", 0.0f},
        {&VyScene::Cells::layer, "#layer", 0.0f},
        {&VyScene::Cells::openTime, "#open_time", 0.5f},
        {&VyScene::Cells::closeTime, "#close_time", 0.5f},
        {&VyScene::Cells::backgroundFade, "#background_fade", backgroundFade},
        {&VyScene::Cells::nonBlocking, "#non_blocking", 0.0f},
    };
    for (const Default &entry : defaults) {
        cells.*entry.cell = variable(entry.name);
        if (cells.*entry.cell) (cells.*entry.cell)->setNumber(entry.value);
    }
    cells.backgroundMusic = variable("#background_music");
    cells.backgroundMusicRandomSeek = variable("#background_music_random_seek");

    view.camera = std::make_unique<VySceneCamera>(this);
    view.camera->bindVariables();

    update();
    for (ZSceneElement *element : parts.rootGroup.elements) element->generateScripts();
    lifecycle.initialising = false;
    cells.punishmentFunction = m_script->function("ho_punishment");
}

ZSceneElement *VyScene::findFocusedTextInput() const {
    for (ZSceneElement *element : parts.updateOrder)
        if (element && element->textInput() && element->textInput()->focused) return element;
    return nullptr;
}

VySceneView VyScene::cameraView() const {
    VySceneView view;
    view.screen = layout();
    if (const VySceneCamera *sceneCamera = this->view.camera.get()) {
        view.zoom = sceneCamera->zoom;
        view.centreX = sceneCamera->centreX;
        view.centreY = sceneCamera->centreY;
        view.cameraElement = cameraElementOf(sceneCamera->cameraElement);
        return view;
    }
    // Before init made the camera: an unmoved one, on the visible area's centre.
    view.centreX = view.screen.offsetX + view.screen.centreX;
    view.centreY = view.screen.offsetY + view.screen.centreY;
    view.cameraElement = cameraElementOf(findElement("CAMERA"));
    return view;
}
