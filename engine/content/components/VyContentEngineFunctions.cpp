// The engine functions (VyContentSystem): script functions of the root scene whose bodies are
// engine routines (profiles and saves, the player's options, the window). Scripts call them like
// their own; each finds the content package its script runs in.

#include "engine/content/components/VyContentSystem.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentScripts.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptValue.h"
#include "framework/window/KWindow.h"

#include <cctype>

namespace {

// Null at any missing link: no content for the script, no engine or no host. The option functions
// below then do nothing.
VyEngineHost *hostOf(VySceneScript &script) {
    VyContent *content = VyContent::of(script);
    VyEngine *engine = content ? content->engine() : nullptr;
    return engine ? engine->host() : nullptr;
}

// The first argument of the call that runs the function, or null.
const ZValue *argument(VySceneScript &script) {
    // The handlers receive no argument list, so the value is fetched from the command that is
    // calling the function. Without such a command there is no argument.
    VyScriptCommand *command = script.content().callingCommand();
    return command ? command->param(script, 1) : nullptr;
}

// The saves of the content a script runs in, or null.
VyContentSaves *savesOf(VySceneScript &script) {
    VyContent *content = VyContent::of(script);
    return content ? &content->saves() : nullptr;
}

// The slot a number argument names (halves away from zero), else the current slot.
int slotArgument(VySceneScript &script, const VyContentSaves &saves) {
    // A missing argument, one that is not a number or one that roundToInt rejects falls back to
    // the current slot. A number that converts is returned without a range check, so 2.5 gives
    // slot 3 and 40 gives 40.
    const ZValue *value = argument(script);
    int slot = 0;
    if (value && value->isNumber() && roundToInt(value->number, slot)) return slot;
    return saves.currentSlot();
}

// Null when the argument is missing or is not text; the pointer belongs to the script value and is
// not copied.
const char *textArgument(VySceneScript &script) {
    const ZValue *value = argument(script);
    return value && value->isText() ? value->text : nullptr;
}

// Compares byte by byte through tolower. The casts to unsigned char are needed because tolower is
// undefined for negative values other than EOF, which bytes above 127 can be where char is signed.
bool sameIgnoringCase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop stops at the end of the shorter text, so the two are equal only if both ended
    // there. "Ann" against "anna" compares the terminator with 'a' and gives false.
    return *a == *b;
}

// The functions that reach the game's options or window wait for the swap when the content is
// being built on the loader thread (the main thread owns both).
bool keptForTheSwap(VySceneScript &script, VyContentSystem::OptionCall call) {
    // Each caller passes itself as the call to keep and returns at once on true, so its body does
    // not run now. Without a content nothing is deferred and the caller goes on.
    VyContent *content = VyContent::of(script);
    return content && content->system().deferOptionCall(call);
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
    // The ratio is set before the full-screen toggle, so the window already has the new setting
    // when it enters full screen again.
    window->setFixedAspectRatio(host->optionSwitch(VyEngineHost::kFixedAspectRatio) != 0);
    // A window that is already full screen is taken out and put back in, in that order; a windowed
    // one is left as it is.
    if (host->optionSwitch(VyEngineHost::kFullscreen) != 0) {
        window->toggleFullScreen(false);
        window->toggleFullScreen(true);
    }
}

void updateHdGraphics(VySceneScript &script, int) {
    if (keptForTheSwap(script, updateHdGraphics)) return;
    // The option is read as a level and turned into a switch at the middle: 0.5 turns HD graphics
    // on, 0.49 turns them off.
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
    // The slot comes from the script's argument, or is the current one when the script gives none.
    if (VyContentSaves *saves = savesOf(script)) saves->resetProfile(slotArgument(script, *saves));
}

void deleteProfile(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->deleteProfile(slotArgument(script, *saves));
}

void loadProfile(VySceneScript &script, int) {
    VyContent *content = VyContent::of(script);
    VyEngine *engine = content ? content->engine() : nullptr;
    if (!engine) return;
    // Unlike its neighbours this function ignores the argument and uses the current slot. Outside
    // 1 to kProfileSlots no profile is loaded.
    const int slot = content->saves().currentSlot();
    if (slot < 1 || slot > VyContentSaves::kProfileSlots) return;
    engine->packages().loadProfile();
}

void selectProfile(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->selectProfile(slotArgument(script, *saves));
}

void deleteSavegame(VySceneScript &script, int) {
    // The text may be null when the script passes none, and it is handed on as it is.
    if (VyContentSaves *saves = savesOf(script)) saves->deleteGameSave(textArgument(script));
}

void loadQuicksave(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->loadGame("quicksave.sav");
}

void saveProfile(VySceneScript &script, int) {
    VyContent *content = VyContent::of(script);
    // Saving is skipped while the content is fading out toward another main scene.
    if (content && content->transitionState() != VyContent::kTransitionFadingOut) content->saves().saveGame();
}

void saveProfiles(VySceneScript &script, int) {
    if (VyContentSaves *saves = savesOf(script)) saves->saveProfileList();
}

// Tells the scripts whether a profile name is already taken, ignoring case. The answer goes into
// the root scene's "##duplicated_profile" variable, as 1 or 0, rather than being returned.
void checkProfileName(VySceneScript &script, int) {
    VyContent *content = VyContent::of(script);
    VySceneScript *root = content ? content->rootScript() : nullptr;
    if (!root) return;
    const char *text = textArgument(script);
    bool duplicated = false;
    // Slots count from 1. Without a text the loop does not run and the answer is 0; the current
    // slot's own name is compared like the others.
    for (int slot = 1; slot <= VyContentSaves::kProfileSlots && text; slot++) {
        const char *name = content->saves().profileName(slot);
        if (name && sameIgnoringCase(name, text)) duplicated = true;
    }
    // A root scene without this variable gets no answer, and nothing is created for it.
    if (VyScriptVariable *cell = root->variable("##duplicated_profile"))
        if (cell->value) cell->value->setNumber(duplicated ? 1.0f : 0.0f);
}

// Ties a script function's name to the native routine that stands in for its body.
struct Binding {
    const char *name;
    VyScriptFunction::NativeHandler handler;
};

// The names must match those declared in the root scene's script exactly, since binding looks them
// up by name. A new engine function needs its handler above and a row here.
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

// Needs the root scene to exist, since the handlers are attached to its script's functions. A name
// the script does not have is skipped, so a root scene may declare only some of them.
void VyContentSystem::bindEngineFunctions() {
    VyScene *root = m_stack.root();
    if (!root) return;
    for (const Binding &binding : kRootFunctions)
        if (VyScriptFunction *function = root->script().function(binding.name))
            function->nativeHandler = binding.handler;
}
