// Root-scene variables that mirror the engine: the localised texts ("##txt_<key>" and "##<key>")
// and the player's options, whose variables share the game's own option cells (those of a
// content built on the loader thread from the swap on).

#include "engine/content/package/VyContent.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/locale/VyLocale.h"
#include "engine/core/locale/VyLocalization.h"
#include "engine/script/VySceneScript.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A name ending in '_' and two digits names a slot of the array its first part names.
bool endsInArraySlot(const char *name, size_t length) {
    return length > 3 && name[length - 3] == '_' && std::isdigit(static_cast<unsigned char>(name[length - 2])) &&
           std::isdigit(static_cast<unsigned char>(name[length - 1]));
}

constexpr size_t kMaxArrayName = 63;

}  // namespace

VyScriptVariable *VyContent::unsavedRootVariable(const char *name) {
    VyScriptVariable *variable = m_stack.root() ? m_stack.root()->script().variable(name) : nullptr;
    if (variable) variable->serialize = false;
    return variable;
}

void VyContent::setLocalisationVariables() {
    VyLocale *locale = m_engine ? m_engine->module<VyLocale>() : nullptr;
    const VyLocalization *table = locale ? locale->localization() : nullptr;
    if (!m_stack.root() || !table) return;
    char name[kMaxNameBuffer + 1];
    for (const VyLocalizationEntry *entry : table->entries()) {
        if (!entry || !entry->key) continue;
        std::snprintf(name, sizeof name, "##txt_%s", entry->key);
        if (VyScriptVariable *key = unsavedRootVariable(name)) key->value->setText(entry->key);

        // The script layer makes the array of a "_NN" name itself; it is not saved either.
        std::snprintf(name, sizeof name, "##%s", entry->key);
        if (VyScriptVariable *text = unsavedRootVariable(name)) text->value->setText(entry->text);
        const size_t length = std::strlen(name);
        if (endsInArraySlot(name, length) && length - 3 <= kMaxArrayName) {
            name[length - 3] = 0;
            unsavedRootVariable(name);
        }
    }
}

namespace {

const struct OptionVariable {
    const char *name;
    VyEngineHost::Option option;
} kOptionVariables[] = {
    {"##fullscreen_mode", VyEngineHost::kFullscreen}, {"##hardware_cursor", VyEngineHost::kHardwareCursor},
    {"##music_volume", VyEngineHost::kMusic},         {"##sound_volume", VyEngineHost::kSfx},
    {"##voice_volume", VyEngineHost::kVoice},         {"##fixed_aspect_ratio", VyEngineHost::kFixedAspectRatio},
    {"##hd_graphic", VyEngineHost::kHdGraphics},      {"##music_fade_off", VyEngineHost::kMusicFadeOff},
};

bool sameValue(const ZValue &a, const ZValue &b) { return a.type == b.type && a.integer64 == b.integer64; }

}  // namespace

void VyContent::bindOptionVariables() {
    if (!m_stack.root()) return;
    VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    VySceneScript &root = m_stack.root()->script();
    // Built on the loader thread, the content must leave the game's cells alone: the main thread
    // reads them, and the current content's scripts write them. Its variables hold the options as
    // the load began until the swap (adoptOptions).
    m_deferred.active = host && m_engine && !m_engine->onMainThread();
    for (const OptionVariable &entry : kOptionVariables) {
        // The variable's cell is the game's option value: a script assignment changes the option.
        ZValue *cell = host ? host->optionCell(entry.option) : nullptr;
        if (cell && m_deferred.active) {
            DeferredOption &deferred = m_deferred.options[entry.option];
            deferred.atLoadStart = deferred.value = m_engine->packages().optionAtLoadStart(entry.option);
            cell = &deferred.value;
        }
        VyScriptVariable *variable = root.variable(entry.name, cell);
        if (!variable) continue;
        if (cell) variable->value = cell;
        else if (host) variable->value->setNumber(host->optionVolume(entry.option));
        variable->serialize = false;
    }
}

void VyContent::adoptOptions() {
    if (!m_deferred.active || !m_stack.root()) return;
    m_deferred.active = false;
    VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    if (!host) return;
    VySceneScript &root = m_stack.root()->script();
    for (const OptionVariable &entry : kOptionVariables) {
        ZValue *cell = host->optionCell(entry.option);
        VyScriptVariable *variable = root.variable(entry.name);
        if (!cell || !variable) continue;
        // Only what the new content's scripts set: a change made meanwhile on the main thread stays.
        const DeferredOption &deferred = m_deferred.options[entry.option];
        if (!sameValue(deferred.value, deferred.atLoadStart)) *cell = deferred.value;
        variable->value = cell;
    }
    std::vector<OptionCall> calls;
    calls.swap(m_deferred.calls);
    for (OptionCall call : calls) call(root, 0);
}

bool VyContent::deferOptionCall(OptionCall call) {
    if (!m_deferred.active) return false;
    m_deferred.calls.push_back(call);
    return true;
}
