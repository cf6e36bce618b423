// The inventory of a content: items, the inventory list, the script view and the built-ins.

#include "engine/content/components/VySceneStack.h"
#include "engine/gameplay/VyInventory.h"

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/VyResourceFile.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/gameplay/VyInteractionBuiltins.h"
#include "engine/gameplay/VyInventoryItem.h"
#include "engine/gameplay/VyPickingAnimations.h"
#include "engine/gameplay/VyInventoryItemKinds.h"
#include "engine/gameplay/VyInventoryList.h"
#include "engine/gameplay/VyPlusInventoryItem.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "framework/resource/KResourceNames.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cmath>
#include <cstdio>

namespace {

// inventory_state v: a number 0 to 3 (truncated) sets the bar's slide state.
void runInventoryState(VySceneScript &script, VyScriptCommand &command) {
    // The fraction is cut off before the range is checked, so 2.9 sets state 2 and 3.9 sets 3,
    // while 4 or -1 leaves the state as it was. The check also keeps the conversion to int within
    // range.
    const ZValue *value = command.param(script, 0);
    VyInventory *inventory = VyInventory::of(script);
    if (!inventory || !value || !value->isNumber()) return;
    const float state = std::trunc(value->number);
    if (state >= 0.0f && state <= 3.0f) inventory->slideState = static_cast<int>(state);
}

// The root function "scroll_inventory": the argument is the new scroll index.
void runScrollInventory(VySceneScript &script, int argument) {
    if (VyInventory *inventory = VyInventory::of(script)) inventory->scrollTo(argument);
}

// Reads the file to learn whether it can be read, and drops the contents.
bool readable(const std::string &path) {
    VyResourceFile file;
    return file.readFile(path.c_str());
}

// A file of the game folder itself (whatever the case of its name), not an entry of a data pack.
bool looseFile(const std::string &path) {
    char full[KSystem::kPathSize];
    KSystem::makeDataFilePath(path.c_str(), full);
    std::string found;
    return KResourceNames::resolveNoCase(full, &found);
}

}  // namespace

// The inventory enters itself as the part of the content that writes and reads the item saves. The
// drawer calls back into this object, so it must be off its element before the object goes.
VyInventory::VyInventory(Context &context)
    : m_context(context), m_picking(std::make_unique<VyPickingAnimations>(*this)),
      m_backgroundDrawer(VyElementExtension::Draws::AfterContent,
                         [this](float, VySceneDrawState &state) { drawOnBackground(state); }) {
    context.setSaveParts(this);
}

VyInventory::~VyInventory() {
    // Withdraws just its own registration: if another inventory has been entered since, that one
    // stays.
    if (m_context.saveParts() == this) m_context.setSaveParts(nullptr);
    // Flights end first: they hand their units to the items.
    m_picking.reset();
    // The tick state holds a plain pointer to the held item, which would be left dangling once the
    // items are deleted.
    setHeldItem(nullptr);
    m_backgroundDrawer.takeOff();
    // Items go before the scenes their frames mirror (the content deletes this first). Every item
    // gives back what it holds while all of them still exist: a plus item asks the others whether
    // its frame scene is still in use.
    bar.clear();
    for (const auto &item : m_items) item->release();
    m_items.clear();
}

// Gives null when the content has no inventory or one of another type, so callers have to test the
// result.
VyInventory *VyInventory::of(VyContent &content) { return dynamic_cast<VyInventory *>(content.inventory()); }

VyInventory *VyInventory::of(VySceneScript &script) {
    VySceneHost *host = script.content().sceneHost();
    return host ? dynamic_cast<VyInventory *>(host->inventory()) : nullptr;
}

// The built-ins are put into the runtime's table, not tied to one inventory; each finds its
// inventory through the running script.
void VyInventory::installBuiltins(VyScriptRuntime &runtime) {
    runtime.setHandler(ZId::inventory_state, runInventoryState);
    VyPickingAnimations::installBuiltins(runtime);
    installUseBuiltins(runtime);
    installInteractionBuiltins(runtime);
}

VyEngine *VyInventory::engine() const { return m_context.stack().engine(); }

VySceneTickState &VyInventory::tickState() const { return m_context.stack().tickState(); }

// Without an engine the fallback is returned, as in configInt, so the inventory can be asked for
// its settings at any time.
float VyInventory::configFloat(const char *key, float fallback) const {
    VyEngine *e = engine();
    return e ? e->configFloat(key, fallback) : fallback;
}

int VyInventory::configInt(const char *key, int fallback) const {
    VyEngine *e = engine();
    return e ? e->configInt(key, fallback) : fallback;
}

bool VyInventory::hasConfig(const char *key) const {
    VyEngine *e = engine();
    return e && e->hasConfigValue(key);
}

// The fallback covers a missing engine, a missing game configuration and a missing entry alike.
std::string VyInventory::inventoryFolder(const char *fallback) const {
    VyEngine *e = engine();
    const char *text =
        e && e->config().gameConfig ? e->config().gameConfig->getText("scenes.paths.inventory", fallback) : fallback;
    return text ? text : fallback;
}

// The held item lives in the tick state and is not kept a second time here, so the event handlers
// and the inventory see the same one.
VyInventoryItem *VyInventory::heldItem() const { return m_context.stack().tickState().carried().heldItem; }

void VyInventory::setHeldItem(VyInventoryItem *item) { m_context.stack().tickState().setHeldItem(item); }

bool VyInventory::contentBlocked() const { return m_context.stack().isBlocked(); }

// Root functions are optional for the content; one that is not declared is passed over silently,
// so callers need no test of their own.
void VyInventory::callFunction(VyScriptFunction *function, const ZValue *argument) {
    if (VyContentScripts::isDeclared(function)) VyContentScripts::call(function, argument);
}

void VyInventory::callWithNumber(VyScriptFunction *function, float number) {
    ZValue value;
    value.setNumber(number);
    callFunction(function, &value);
}

// ---- items ------------------------------------------------------------------------------------

VyInventoryItem *VyInventory::addItem(std::unique_ptr<VyInventoryItem> item, const char *variable) {
    if (!item) return nullptr;
    // The plain pointer is taken before the move, after which item is empty. The inventory owns
    // the item from here on, and the returned pointer is valid as long as the inventory keeps it.
    VyInventoryItem *added = item.get();
    m_items.push_back(std::move(item));
    VyScene *root = m_context.stack().root();
    if (variable && root) {
        // The script variable is bound just if the root declares it; the item is added either way
        // and can be found by name.
        if (VyScriptVariable *bound = root->script().variable(variable); bound && bound->value)
            bound->value->setObject(added, ZValueType::InventoryItem);
    }
    return added;
}

// Counts the plus items that are picked and not yet used. The item passed as except is left out,
// so an item can ask about the others.
int VyInventory::plusItemsInUse(const VyInventoryItem *except) const {
    int n = 0;
    for (const auto &item : m_items)
        if (item.get() != except && item->kind() == VyInventoryItem::kPlus && item->isPicked() && !item->isUsed()) n++;
    return n;
}

// A result of 0 tells an item that no other one has its frame attached to this scene, so it may be
// given up.
int VyInventory::frameSceneUsers(const VyScene *scene, const VyInventoryItem *except) const {
    int n = 0;
    for (const auto &item : m_items)
        if (item.get() != except && item->frameAttached && item->frameScene == scene) n++;
    return n;
}

VyInventoryItem *VyInventory::findItem(const char *name) {
    // The lookup does not add the name to the string table: a text that was not interned before
    // cannot be an item's name. After that comparing pointers is enough, which relies on item
    // names being interned. Of two items with the same name the one added first is found.
    const char *interned = name ? ZStringTable::instance().find(name) : nullptr;
    if (!interned) return nullptr;
    for (const auto &item : m_items)
        if (item->name == interned) return item.get();
    return nullptr;
}

const char *VyInventory::itemName(VyInventoryItem *item) { return item->name; }

ZValue *VyInventory::itemMember(VyInventoryItem *item, const char *name) { return item->getMember(name); }

VyContentInventory::PointerItem VyInventory::itemUnderPointer() {
    PointerItem under;
    VyInventoryItem *item = hoveredItem;
    if (!item) return under;
    under.item = item;
    // Tells whether a press would take this item, as opposed to the pointer merely being over it.
    under.takes = item == takeCandidate;
    under.pointer = static_cast<int>(std::lround(item->hoverPointer.numberOr0()));
    const char *name = itemName(item);
    char key[260];  // the longest key the tooltip looks up
    const auto *plus = item->kind() == VyInventoryItem::kPlus ? static_cast<VyPlusInventoryItem *>(item) : nullptr;
    // States count from 0 and the keys from 1, with two digits: a plus item "lens" in state 0 asks
    // for "inventory_lens_s01". A plus item without states uses the plain "inventory_lens".
    if (plus && !plus->states.empty())
        std::snprintf(key, sizeof key, "inventory_%s_s%.2d", name ? name : "", plus->currentState + 1);
    else if (item->kind() == VyInventoryItem::kIho)
        std::snprintf(key, sizeof key, "inventory_iho_%s", name ? name : "");
    else std::snprintf(key, sizeof key, "inventory_%s", name ? name : "");
    under.tooltipKey = key;
    return under;
}

void VyInventory::setItemHasParts(VyInventoryItem *item) { item->hasParts = true; }

ZValue *VyInventory::itemProperty(VyInventoryItem *item, const char *name, bool create) {
    ZNamedValue *property = item->customProperties.find(name, create);
    // Null means the property does not exist and create was false.
    return property ? &property->value : nullptr;
}

// ---- saves -----------------------------------------------------------------------------------

bool VyInventory::serializeHudMessage(VyScriptSaveArchive &archive) {
    // The same three calls save and load: the copies carry the values out, or receive them and are
    // applied below. The order of the calls is the save format. The local named fade holds the
    // counter, not a fade time.
    bool showing = message.showing;
    int32_t length = message.duration, fade = message.counter;
    if (!archive.serializeFlag(showing) || !archive.serializeInt(length) || !archive.serializeInt(fade)) return false;
    // A save keeps the message's timing but not its text: a message that was showing does not come
    // back (it would show its strip and face with no text, or with the text of another message).
    if (archive.isLoading()) {
        // Stopping comes first, so the face gets its original picture back before the timing is
        // replaced. The loaded showing flag is read to keep the archive in step, but not applied.
        stopHudMessage();
        message.duration = length;
        message.counter = fade;
    }
    return true;
}

void VyInventory::finishPickings() { m_picking->finishAll(); }

bool VyInventory::writeItems(VyScriptSaveArchive &archive) {
    // A save holds no flight: the running ones land first, so their units are saved.
    m_picking->finishAll();
    // The items come first and the bar after them, so on loading the items have their counts
    // before the bar entries refer to them.
    for (const auto &item : m_items) {
        // Items without a positive maximum count are left out of the save.
        if (!(item->maxCount.isNumber() && item->maxCount.number > 0.0f)) continue;
        // An 'I' record is the tag, the name and the item's own data; a 'K' record further down is
        // the tag and the name alone. readItem and readBarEntry rely on this layout.
        char tag = 'I';
        const char *name = item->name;
        if (!archive.serializeBytes(&tag, 1) || !archive.serializeString(name) || !item->serialize(archive.archive()))
            return false;
    }
    // Written in bar order, which is how readBarEntry can rebuild the same order by adding one
    // after another.
    for (VyInventoryItem *item : bar) {
        char tag = 'K';
        const char *name = item->name;
        if (!archive.serializeBytes(&tag, 1) || !archive.serializeString(name)) return false;
    }
    return true;
}

bool VyInventory::readItem(VyScriptSaveArchive &archive) {
    const char *name = nullptr;
    if (!archive.serializeString(name)) return false;
    if (VyInventoryItem *item = name ? findItem(name) : nullptr) return item->serialize(archive.archive());
    KLog::warning("Inventory", "the save names the item '%s', which this content lacks", name ? name : "");
    // The record has no length to skip by, so a temporary item reads the data and is thrown away.
    // Without it the archive would stand in the middle of the record and whatever follows would be
    // misread.
    VyInventoryItem stranger(*this, name);
    return stranger.serialize(archive.archive());
}

void VyInventory::readBarEntry(const char *itemName) {
    // A name this content does not know is passed over, and the rest of the bar is still rebuilt.
    if (VyInventoryItem *item = findItem(itemName)) addToInventoryBar(item);
}

// ---- the inventory list -----------------------------------------------------------------------

void VyInventory::loadInventory() {
    VyEngine *e = engine();
    if (!e || !e->resourceManager()) return;
    const std::string folder = m_context.folder();
    const std::string listFolder = inventoryFolder(kListFolder);
    // Acquired even when the manager knows it already: a second content of the package (a reload)
    // finds the list released and unloaded by the first.
    VyConfiguration *list =
        e->resourceManager()->getConfiguration(VyInventoryList::listPath(folder, listFolder).c_str());
    if (!list) return;
    // Paired with the release at the end. No return lies between the two, and one added there
    // would leave the list acquired.
    e->resourceManager()->acquire(list);
    // The compiled close-up is taken only where it lies loose in the game folder; otherwise the
    // text one (in a pack or loose) must be readable.
    auto closeUpReadable = [&](const std::string &name) {
        // The first test just chooses between the compiled and the text path; the chosen file must
        // then be readable for the entry to count.
        const bool compiled = looseFile(VyInventoryList::closeUpPath(folder, listFolder, name, true));
        return readable(VyInventoryList::closeUpPath(folder, listFolder, name, compiled));
    };
    for (const VyInventoryListEntry &entry : VyInventoryList::read(*list, closeUpReadable)) {
        std::unique_ptr<VyInventoryItem> item;
        switch (entry.kind) {
            case VyInventoryItemKind::Plain: item = std::make_unique<VyInventoryItem>(*this, entry.name.c_str()); break;
            case VyInventoryItemKind::Aparatus:
                item = std::make_unique<VyAparatusInventoryItem>(*this, entry.name.c_str());
                break;
            case VyInventoryItemKind::Group:
                item = std::make_unique<VyGroupInventoryItem>(*this, entry.name.c_str());
                break;
            case VyInventoryItemKind::Plus: {
                // Needs its own variable of the derived type, because the close-up scene and the
                // states are not reached through the base pointer.
                auto plus = std::make_unique<VyPlusInventoryItem>(*this, entry.name.c_str());
                // A close-up file without a scene of the item's name in the content makes nothing.
                if (!plus->closeUpScene()) continue;
                // The states are set before the item is handed over, so the inventory does not
                // hold a plus item without them.
                plus->states = entry.states;
                item = std::move(plus);
                break;
            }
        }
        addItem(std::move(item), entry.variable.c_str());
    }
    e->resourceManager()->release(list);
}

void VyInventory::initInventoryItems() {
    // Comes before the test for items: the HUD message, the pointer lights and the root functions
    // are needed in a content without items too.
    findHudElements();
    if (m_items.empty()) return;
    visibleSlots = configInt("hud.inventory.visible_items", 8);
    // The images are requested before the inventory scene is looked for, so a content without that
    // scene still gets them.
    for (const auto &item : m_items) item->requestImages();
    VyScene *scene = m_context.stack().layer(VySceneStack::Layer::Inventory);
    if (!scene) return;
    VySceneScript &script = scene->script();
    // Handlers shared by the items. They fill just the slots that hold no function, so an item's
    // own hover handler wins over the one of the inventory scene.
    VyScriptFunction *defaults[3] = {script.function("s_inventory_item_hover"),
                                     script.function("s_inventory_item_hovering"),
                                     script.function("s_inventory_item_mouse_out")};
    for (const auto &item : m_items) {
        ZValue *handlers[3] = {&item->onHover, &item->onHovering, &item->onMouseOut};
        for (int i = 0; i < 3; i++)
            if (handlers[i]->type != ZValueType::Function && defaults[i])
                handlers[i]->setObject(defaults[i], ZValueType::Function);
    }
}

void VyInventory::findHudElements() {
    VyScene *hud = m_context.stack().layer(VySceneStack::Layer::Hud);
    // A missing HUD layer gives null for these elements just as a missing element does, so their
    // users test for null.
    auto element = [hud](const char *name) { return hud ? hud->findElement(name) : nullptr; };
    background = element("inventory_background");
    background2 = element("_hud_inventory_background");
    leftArrow = element("_hud_inventory_left");
    rightArrow = element("_hud_inventory_right");
    pickupBack = element("pickup_back");
    pickupFront = element("pickup_front");
    message.back = element("msg_back");
    message.text = element("msg_text");
    message.face = element("face_icon");
    message.minBackAlpha = configFloat("hud.msg.min_alpha", 0.0f);
    VyScene *pointers = m_context.stack().layer(VySceneStack::Layer::Pointers);
    for (int i = 0; i < Lights::kCount; i++) {
        char name[32];
        // Two digits with a leading zero: index 3 looks for "pointer_light_03". Indexes without an
        // element stay null, and updatePointerLights passes over them.
        std::snprintf(name, sizeof name, "pointer_light_%.2d", i);
        lights.elements[i] = pointers ? pointers->findElement(name) : nullptr;
    }
    // On a repeated call the HUD may have no background any more, and the drawer must not stay on
    // the earlier element.
    if (!background) m_backgroundDrawer.takeOff();
    if (background) {
        m_backgroundDrawer.hangOn(*background);
        // Brings the transform up to date first, since the absolute position is read right after.
        background->updateTransform();
        const ZValue *ax = background->getMember(ZId::abs_x), *ay = background->getMember(ZId::abs_y);
        const ZValue *w = background->getMember(ZId::w), *h = background->getMember(ZId::h);
        auto number = [](const ZValue *v) { return v && v->isNumber() ? v->number : 0.0f; };
        // The absolute position is taken as the centre, so half the size is subtracted to get the
        // corner: a centre at 400 with a width of 200 gives an origin of 300. Values that are no
        // numbers count as 0.
        originX = number(ax) - number(w) * 0.5f;
        originY = number(ay) - number(h) * 0.5f;
    }

    VyScene *root = m_context.stack().root();
    if (!root) return;
    VySceneScript &script = root->script();
    // These are looked up once here and kept. One the root lacks is passed over when it is called
    // through callFunction.
    functions.take = script.function("on_take_inventory_item");
    functions.pick = script.function("on_pick_inventory_item");
    functions.picked = script.function("on_picked_inventory_item");
    functions.diaryPicked = script.function("on_diary_picked");
    functions.hover = script.function("on_hover_inventory_item");
    functions.scrolling = script.function("on_inventory_scrolling");
    functions.useInventory = script.function("on_use_inventory");
    functions.scroll = script.function("on_scroll_inventory");
    functions.scrollBegin = script.function("on_scroll_inventory_begin");
    functions.scrollEnd = script.function("on_scroll_inventory_end");
    functions.slideIn = script.function("on_inventory_slidein");
    functions.slideOut = script.function("on_inventory_slideout");
    functions.untakeElement = script.function("on_untake_element");
    functions.genericRightClick = script.function("on_generic_right_click");
    // The cells are kept as pointers to the root's variables, so later reads and writes need no
    // lookup by name.
    auto cell = [root](const char *name) { return root->variable(name); };
    overrideAnimCell = cell("#e_override_inventory_anim");
    indexCell = cell("##inventory_index");
    forceCell = cell("#force_inventory");
    itemsCell = cell("##inventory_items");
    pickedCell = cell("##picked_inventory");
    // Gives the script's function a native body, so a call from the content ends in scrollTo with
    // its argument.
    if (VyScriptFunction *scroll = script.function("scroll_inventory")) scroll->nativeHandler = runScrollInventory;
}
