// The system set-up of the root scene (VyContentSystem): the system variables, the root's handlers,
// the journal's objectives, the hint functions' natives, the localised texts ("##txt_<key>" and
// "##<key>") and the player's options, whose variables share the game's own option cells (those
// of a content built on the loader thread from the swap on).

#include "engine/content/components/VyContentSystem.h"
#include "engine/content/components/VyContentParts.h"
#include "engine/content/components/VyContentSaves.h"
#include "engine/content/components/VyHintSearch.h"
#include "engine/content/components/VyContentPointer.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/script/VySceneScript.h"
#include "engine/content/scene/VyContentScripts.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptValue.h"
#include "framework/window/KWindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A name ending in '_' and two digits names a slot of the array its first part names.
bool endsInArraySlot(const char *name, size_t length) {
    // The length test asks for at least one character before the underscore: "a_01" passes and
    // "_01" does not. The casts matter because isdigit is undefined for negative char values,
    // which bytes above 127 can give.
    return length > 3 && name[length - 3] == '_' && std::isdigit(static_cast<unsigned char>(name[length - 2])) &&
           std::isdigit(static_cast<unsigned char>(name[length - 1]));
}

// Longest array name, in bytes and without its "_NN", that setLocalisationVariables marks as
// unsaved.
constexpr size_t kMaxArrayName = 63;
// "##txt_" or "##" and a localisation key.
constexpr size_t kMaxLocalisationName = 259;

// The hint search of the content a script runs in, or null.
VyHintSearch *hintSearchOf(VySceneScript &script) {
    // The cast gives null when the script runs in another kind of content, and the hint natives
    // then do nothing.
    auto *content = dynamic_cast<VySceneScriptContent *>(&script.content());
    return content ? content->hintSearch() : nullptr;
}

}  // namespace

// The flag is cleared on every call, so a variable the scripts made earlier leaves the saves as
// well. The result can be null and callers test it.
VyScriptVariable *VyContentSystem::unsavedRootVariable(const char *name) {
    VyScriptVariable *variable = m_stack.root() ? m_stack.root()->script().variable(name) : nullptr;
    if (variable) variable->serialize = false;
    return variable;
}

// Each entry yields two variables, and a third lookup when its key looks like an array slot. The
// key "menu_01" sets "##txt_menu_01" to "menu_01" and "##menu_01" to the text, then marks "##menu"
// as unsaved.
void VyContentSystem::setLocalisationVariables() {
    VyEngine *engine = m_stack.engine();
    VyLocale *locale = engine ? engine->module<VyLocale>() : nullptr;
    const VyLocalization *table = locale ? locale->localization() : nullptr;
    if (!m_stack.root() || !table) return;
    char name[kMaxLocalisationName + 1];
    for (const VyLocalizationEntry *entry : table->entries()) {
        if (!entry || !entry->key) continue;
        // snprintf cuts what does not fit in 259 characters, so a key of up to 253 bytes keeps its
        // full name here and one of up to 257 bytes in the "##" form below.
        std::snprintf(name, sizeof name, "##txt_%s", entry->key);
        if (VyScriptVariable *key = unsavedRootVariable(name)) key->value->setText(entry->key);

        // The script layer makes the array of a "_NN" name itself; it is not saved either.
        std::snprintf(name, sizeof name, "##%s", entry->key);
        if (VyScriptVariable *text = unsavedRootVariable(name)) text->value->setText(entry->text);
        const size_t length = std::strlen(name);
        if (endsInArraySlot(name, length) && length - 3 <= kMaxArrayName) {
            // Ending the string at the underscore leaves the array's name: "##menu_01" has 9
            // characters, so the zero goes to index 6. The buffer can be changed in place because
            // the next entry writes it afresh.
            name[length - 3] = 0;
            unsavedRootVariable(name);
        }
    }
}

namespace {

// Each row carries its own option, and both loops index by that option and not by row, so the rows
// may stand in any order.
const struct OptionVariable {
    const char *name;
    VyEngineHost::Option option;
} kOptionVariables[] = {
    {"##fullscreen_mode", VyEngineHost::kFullscreen}, {"##hardware_cursor", VyEngineHost::kHardwareCursor},
    {"##music_volume", VyEngineHost::kMusic},         {"##sound_volume", VyEngineHost::kSfx},
    {"##voice_volume", VyEngineHost::kVoice},         {"##fixed_aspect_ratio", VyEngineHost::kFixedAspectRatio},
    {"##hd_graphic", VyEngineHost::kHdGraphics},      {"##music_fade_off", VyEngineHost::kMusicFadeOff},
};

// An exact comparison of type and content, without tolerance: it asks whether a cell was changed,
// not whether two numbers are close.
bool sameValue(const ZValue &a, const ZValue &b) { return a.type == b.type && a.integer64 == b.integer64; }

}  // namespace

void VyContentSystem::bindOptionVariables() {
    if (!m_stack.root()) return;
    VyEngine *engine = m_stack.engine();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    VySceneScript &root = m_stack.root()->script();
    // Built on the loader thread, the content must leave the game's cells alone: the main thread
    // reads them, and the current content's scripts write them. Its variables hold the options as
    // the load began until the swap (adoptOptions).
    m_deferred.active = host && engine && !engine->onMainThread();
    for (const OptionVariable &entry : kOptionVariables) {
        // The variable's cell is the game's option value: a script assignment changes the option.
        ZValue *cell = host ? host->optionCell(entry.option) : nullptr;
        // On the loader thread only the address of the game's cell has been asked for. Its content
        // is neither read nor written there, and the address is replaced by that of the set-up's
        // own cell.
        if (cell && m_deferred.active) {
            DeferredOption &deferred = m_deferred.options[entry.option];
            // Both copies start equal, which is what lets adoptOptions recognise a script's change
            // by comparing them. The value comes from the packages' record of the load's start
            // because the live cell belongs to the main thread.
            deferred.atLoadStart = deferred.value = engine->packages().optionAtLoadStart(entry.option);
            // The root variable will point into m_deferred, so this object must stay where it is
            // and outlive that use until adoptOptions points the variable elsewhere.
            cell = &deferred.value;
        }
        VyScriptVariable *variable = root.variable(entry.name, cell);
        if (!variable) continue;
        // The assignment makes the variable use this cell whatever cell it had before. When the
        // host has no cell for the option, the variable only receives a copy of the number, and
        // later script assignments do not reach the game.
        if (cell) variable->value = cell;
        else if (host) variable->value->setNumber(host->optionVolume(entry.option));
        // Options belong to the player and not to a profile's progress, so a game save must not
        // carry them.
        variable->serialize = false;
    }
}

// Belongs on the main thread at the swap, since it writes the game's cells. It does nothing when
// the options were not deferred, and a second call finds the flag cleared and returns.
void VyContentSystem::adoptOptions() {
    if (!m_deferred.active || !m_stack.root()) return;
    // This must come before the kept functions run. Each of them first asks deferOptionCall, and
    // with the flag still set it would put itself back in the list instead of doing its work.
    m_deferred.active = false;
    VyEngine *engine = m_stack.engine();
    VyEngineHost *host = engine ? engine->host() : nullptr;
    if (!host) return;
    VySceneScript &root = m_stack.root()->script();
    for (const OptionVariable &entry : kOptionVariables) {
        ZValue *cell = host->optionCell(entry.option);
        VyScriptVariable *variable = root.variable(entry.name);
        if (!cell || !variable) continue;
        // Only what the new content's scripts set: a change made meanwhile on the main thread stays.
        const DeferredOption &deferred = m_deferred.options[entry.option];
        // Say an option was 0.8 when the load began. If the scripts set 0.5, the game gets 0.5. If
        // they left 0.8 while the player chose 0.3, the values compare equal and 0.3 stays. A
        // script that ends on the starting value counts as having changed nothing.
        if (!sameValue(deferred.value, deferred.atLoadStart)) *cell = deferred.value;
        // From here the scripts read the game's value, which may differ from the one they saw
        // during the load.
        variable->value = cell;
    }
    // The calls wait until the loop has settled the options, because the functions read them
    // through the host and would otherwise act on the old values.
    std::vector<OptionCall> calls;
    calls.swap(m_deferred.calls);
    for (OptionCall call : calls) call(root, 0);
}

// Only the function is kept, not the argument of the script call, so it suits functions that read
// none. Repeated calls are not merged: two calls run twice at the swap.
bool VyContentSystem::deferOptionCall(OptionCall call) {
    if (!m_deferred.active) return false;
    m_deferred.calls.push_back(call);
    return true;
}

// ---- the system set-up ----

void VyContentSystem::setSystemVariable(const char *name, const ZValue &value) {
    VyScene *root = m_stack.root();
    if (!root) return;
    VyScriptVariable *variable = root->script().variable(name);
    if (!variable || !variable->value) return;
    *variable->value = value;
    // The set-up writes these from the running game, so a value from an older save must not
    // replace them.
    variable->serialize = false;
}

// Needs the layers to be built, since it looks up elements and functions in them. The options are
// bound before the engine functions, so a native bound here finds the choice between deferring and
// running already made.
void VyContentSystem::setUp() {
    VyScene *rootScene = m_stack.root();
    if (!rootScene) return;
    VySceneScript &root = rootScene->script();
    ZStringTable &strings = ZStringTable::instance();

    m_rootFunctions.invalidUse = root.function("on_invalid_use");
    m_rootFunctions.genericDummyUse = root.function("on_generic_dummy_use");
    m_rootFunctions.genericRightClick = root.function("on_generic_right_click");

    ZValue value;
    const char *contentName = m_context.contentName();
    // A content without a name gets an empty text and not a null one, so the variable holds a text
    // in both cases.
    value.setText(contentName ? contentName : strings.intern(""));
    setSystemVariable("##content_name", value);
    value.setText(strings.intern("WIN"));
    setSystemVariable("##platform", value);
    value.setText(strings.intern("PC_QPX_UDID"));
    setSystemVariable("##UDID", value);
    const char *version = "";
    VyEngineHost *host = m_stack.engine() ? m_stack.engine()->host() : nullptr;
    if (host) version = host->gameDescription().gameVersion.c_str();
    value.setText(strings.intern(version));
    setSystemVariable("##version", value);
    value.setText(strings.intern("PC_session_id"));
    setSystemVariable("##sessionId", value);
    value.setNumber(0.0f);
    setSystemVariable("##streaming", value);
    // Switches reach the scripts as the numbers 1 and 0. Without a host this one and
    // "##widescreen" are both 0.
    value.setNumber(host && host->hdSupport() ? 1.0f : 0.0f);
    setSystemVariable("##hd_support", value);
    const bool wide = host && host->gameDescription().wideScreen;
    value.setNumber(wide ? 1.0f : 0.0f);
    setSystemVariable("##widescreen", value);

    bindOptionVariables();

    // Hands out the address of a root variable's value, so the pointer and the saves work on the
    // same cell as the scripts and need no copying between them.
    auto cell = [rootScene](const char *name) { return rootScene->variable(name); };
    m_pointer.bindPositionCells(cell("##pointer_x"), cell("##pointer_y"));
    m_stack.bindRootCells();
    ZValue *inventorySceneCell = cell("##inventory_scene");
    m_context.bindProfileIndexCell(cell("##profile_index"));

    m_pointer.loadCursors();
    findJournalObjectives();
    // Without an inventory layer the variable is left as it was.
    if (VyScene *inventory = m_stack.layer(VySceneStack::Layer::Inventory); inventory && inventorySceneCell)
        inventorySceneCell->setObject(inventory, ZValueType::Scene);
    bindHintFunctions();
    bindEngineFunctions();
}

// Callers need not check the index: -1 or 10 gives a shared entry whose three elements are null,
// the same as for an objective the journal lacks.
const VyContentSystem::JournalObjective &VyContentSystem::journalObjective(int index) const {
    static const JournalObjective kNone;
    return index >= 0 && index < kObjectiveCount ? m_journalObjectives[index] : kNone;
}

void VyContentSystem::findJournalObjectives() {
    for (int i = 0; i < kObjectiveCount; i++) {
        JournalObjective &objective = m_journalObjectives[i];
        // Cleared before the layer test, so a set-up without a journal keeps no pointers from an
        // earlier one.
        objective = JournalObjective{};
        if (!m_stack.layer(VySceneStack::Layer::Journal)) continue;
        char name[32];
        // The precision pads to two digits: index 7 looks for "objective_title_07".
        std::snprintf(name, sizeof name, "objective_title_%.2d", i);
        objective.title = m_stack.layer(VySceneStack::Layer::Journal)->findElement(name);
        std::snprintf(name, sizeof name, "objective_text_%.2d", i);
        objective.text = m_stack.layer(VySceneStack::Layer::Journal)->findElement(name);
        std::snprintf(name, sizeof name, "completed_title_%.2d", i);
        objective.completedTitle = m_stack.layer(VySceneStack::Layer::Journal)->findElement(name);
    }
}

void VyContentSystem::bindHintFunctions() {
    // A missing layer or function is passed over. The handlers capture nothing and look up the
    // hint search from the calling script each time, so they hold no pointer to a content.
    auto bind = [](VyScene *layer, const char *name, VyScriptFunction::NativeHandler handler) {
        if (!layer) return;
        if (VyScriptFunction *function = layer->script().function(name)) function->nativeHandler = handler;
    };
    bind(m_stack.layer(VySceneStack::Layer::Hud), "engine_request_hint", [](VySceneScript &script, int) {
        if (VyHintSearch *search = hintSearchOf(script)) search->requestHint();
    });
    bind(m_stack.layer(VySceneStack::Layer::Hud), "engine_request_glitter_hint", [](VySceneScript &script, int) {
        if (VyHintSearch *search = hintSearchOf(script)) search->requestGlitterHint();
    });
    bind(m_stack.layer(VySceneStack::Layer::Journal), "check_location_tasks", [](VySceneScript &script, int) {
        if (VyHintSearch *search = hintSearchOf(script)) search->checkLocationTasks(nullptr, nullptr);
    });
}

// The engine functions (VyContentSystem): script functions of the root scene whose bodies are
// engine routines (profiles and saves, the player's options, the window). Scripts call them like
// their own; each finds the content package its script runs in.

namespace {

// The engine of the content package a script runs in, or null.
VyEngine *engineOf(VySceneScript &script) {
    // Looked up at each call because the natives are plain functions shared by every content.
    // During a switch, two contents can exist, and each script must reach its own.
    VyContentParts *parts = VyContentParts::of(script);
    return parts ? parts->stack().engine() : nullptr;
}

VyEngineHost *hostOf(VySceneScript &script) {
    VyEngine *engine = engineOf(script);
    return engine ? engine->host() : nullptr;
}

// The first argument of the call that runs the function, or null.
const ZValue *argument(VySceneScript &script) {
    // The argument is read from the command being run, so there is none when a function is called
    // directly, as adoptOptions does. The first argument has index 1.
    VyScriptCommand *command = script.content().callingCommand();
    return command ? command->param(script, 1) : nullptr;
}

// The saves of the content a script runs in, or null.
VyContentSaves *savesOf(VySceneScript &script) {
    VyContentParts *parts = VyContentParts::of(script);
    return parts ? &parts->saves() : nullptr;
}

// The slot a number argument names (halves away from zero), else the current slot.
int slotArgument(VySceneScript &script, const VyContentSaves &saves) {
    // With 2.5 the slot is 3. A missing or non-number argument, or a number that roundToInt
    // refuses, means the current slot. A plain 0 is returned as 0 and does not mean the current
    // slot.
    const ZValue *value = argument(script);
    int slot = 0;
    if (value && value->isNumber() && roundToInt(value->number, slot)) return slot;
    return saves.currentSlot();
}

const char *textArgument(VySceneScript &script) {
    const ZValue *value = argument(script);
    return value && value->isText() ? value->text : nullptr;
}

// The loop stops at the first difference or at the end of the shorter text. The last comparison
// then requires both to have ended, so "Ann" and "Anna" differ. Case is folded one byte at a time.
bool sameIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The functions that reach the game's options or window wait for the swap when the content is
// being built on the loader thread (the main thread owns both).
bool keptForTheSwap(VySceneScript &script, VyContentSystem::OptionCall call) {
    // A script whose content has no parts gets false, and the function runs at once.
    VyContentParts *parts = VyContentParts::of(script);
    return parts && parts->system().deferOptionCall(call);
}

void checkFullscreenMode(VySceneScript &script, int) {
    if (keptForTheSwap(script, checkFullscreenMode)) return;
    if (VyEngineHost *host = hostOf(script)) host->checkFullscreenMode();
}

void updateAspectRatio(VySceneScript &script, int) {
    if (keptForTheSwap(script, updateAspectRatio)) return;
    VyEngineHost *host = hostOf(script);
    KWindow *window = host ? host->hostWindow() : nullptr;
    if (!window) return;
    window->setFixedAspectRatio(host->optionSwitch(VyEngineHost::kFixedAspectRatio) != 0);
    // The ratio is set first, and full screen is then left and entered again with the new ratio in
    // place. The option decides this, not the window's present state.
    if (host->optionSwitch(VyEngineHost::kFullscreen) != 0) {
        window->toggleFullScreen(false);
        window->toggleFullScreen(true);
    }
}

void updateHdGraphics(VySceneScript &script, int) {
    if (keptForTheSwap(script, updateHdGraphics)) return;
    // The option is a number read as a switch: 0.5 and above turns HD graphics on.
    if (VyEngineHost *host = hostOf(script)) host->setHdGraphics(host->optionVolume(VyEngineHost::kHdGraphics) >= 0.5f);
}

void updateHardwareCursor(VySceneScript &script, int) {
    if (keptForTheSwap(script, updateHardwareCursor)) return;
    if (VyEngineHost *host = hostOf(script)) host->applyHardwareCursor();
}

void saveSettings(VySceneScript &script, int) {
    if (keptForTheSwap(script, saveSettings)) return;
    if (VyEngineHost *host = hostOf(script)) host->saveOptions();
}

void resetProfile(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->resetProfile(slotArgument(script, *saves));
}

void deleteProfile(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->deleteProfile(slotArgument(script, *saves));
}

// Takes no argument: the slot must be selected beforehand, since the packages are not told which
// one to load. With no current slot (0) nothing happens.
void loadProfile(VySceneScript &script, int) {
    VyEngine *engine = engineOf(script);
    VyContentSaves *saves = savesOf(script);
    if (!engine || !saves) return;
    const int slot = saves->currentSlot();
    if (slot < 1 || slot > VyContentSaves::kProfileSlots) return;
    engine->packages().loadProfile();
}

void selectProfile(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->selectProfile(slotArgument(script, *saves));
}

void deleteSavegame(VySceneScript &script, int) {
    // A call without a text argument passes null, which selects the profile's save that has no
    // content part.
    if (VyContentSaves *saves = savesOf(script)) saves->deleteGameSave(textArgument(script));
}

void loadQuicksave(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->loadGame("quicksave.sav");
}

void saveProfile(VySceneScript &script, int) {
    VyContentParts *parts = VyContentParts::of(script);
    // A call during the fade-out is dropped and not kept for later, so the script has to ask
    // again.
    if (parts && parts->stack().transition().state() != VySceneTransition::kFadingOut) parts->saves().saveGame();
}

void saveProfiles(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->saveProfileList();
}

// The answer goes to "##duplicated_profile" on every call, so a 1 from an earlier check does not
// linger. All ten slots are compared, the current one included: checking a profile's own name
// reports a duplicate.
void checkProfileName(VySceneScript &script, int) {
    VyContentSaves *saves = savesOf(script);
    VySceneScript *root = saves ? script.content().rootScript() : nullptr;
    if (!root) return;
    const char *text = textArgument(script);
    bool duplicated = false;
    // Without a text argument the loop does not run and the answer is 0. Slots without a name are
    // skipped.
    for (int slot = 1; slot <= VyContentSaves::kProfileSlots && text; slot++) {
        const char *name = saves->profileName(slot);
        if (name && sameIgnoringCase(name, text)) duplicated = true;
    }
    if (VyScriptVariable *cell = root->variable("##duplicated_profile"))
        if (cell->value) cell->value->setNumber(duplicated ? 1.0f : 0.0f);
}

struct Binding {
    const char *name;
    VyScriptFunction::NativeHandler handler;
};

// The names are those the scripts call. A new handler that touches the options or the window must
// start with keptForTheSwap, as the first five do, or it would reach them from the loader thread.
const Binding kRootFunctions[] = {
    {"check_fullscreen_mode", checkFullscreenMode},
    {"update_aspect_ratio", updateAspectRatio},
    {"update_hd_graphics", updateHdGraphics},
    {"update_hardware_cursor", updateHardwareCursor},
    {"save_settings", saveSettings},
    {"reset_profile", resetProfile},
    {"delete_profile", deleteProfile},
    {"load_profile", loadProfile},
    {"select_profile", selectProfile},
    {"delete_savegame", deleteSavegame},
    {"load_quicksave", loadQuicksave},
    {"save_profile", saveProfile},
    {"save_profiles", saveProfiles},
    {"check_profile_name", checkProfileName},
};

}  // namespace

void VyContentSystem::bindEngineFunctions() {
    VyScene *root = m_stack.root();
    if (!root) return;
    for (const Binding &binding : kRootFunctions)
        if (VyScriptFunction *function = root->script().function(binding.name))
            function->nativeHandler = binding.handler;
}
