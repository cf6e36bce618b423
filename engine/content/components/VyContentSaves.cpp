// The content's game saves: one per profile and content, "profile_<name>_<content>.sav" in the
// per-user state folder, written through the save-file sequence (.temp, .sav, .bak).

#include "engine/content/components/VyContentSaves.h"
#include "engine/content/components/VyContentSaveParts.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/components/VyContentMusic.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/core/save/VySaveWriter.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"
#include "engine/core/base/ZMath.h"
#include "engine/script/VyScriptValue.h"
#include "engine/script/VyVariableSet.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Saves below this version carry no HUD message, so serializeState must not try to read one from
// them.
constexpr int32_t kHudMessageVersion = 12;

// Fit for writing only: the code is passed by value, so a byte read into it would be lost. The
// load loop reads its tags itself.
bool tag(VyScriptSaveArchive &archive, char code) { return archive.serializeBytes(&code, 1); }

}  // namespace

// Writes the current music and its volume, or reads them back. With requestOnLoad false the values
// are still read, so that the archive stands at the next part, but then dropped. Music that is
// already the current one is not requested again.
bool VyContentSaves::serializeMusic(VyScriptSaveArchive &archive, bool requestOnLoad) {
    VySound *sound = archive.isLoading() ? nullptr : m_music.current();
    float volume = m_music.volume();
    if (!archive.serializeSoundRef(sound) || !archive.serializeFloat(volume)) return false;
    if (archive.isLoading() && requestOnLoad && sound != m_music.current()) m_music.request(sound, false, volume);
    return true;
}

// During a fade-out that has a target, the target is saved instead of the scene being left, so a
// load opens the place the player was heading for.
VyScene *VyContentSaves::sceneToSave() const {
    const VySceneTransition &transition = m_stack.transition();
    return transition.state() == VySceneTransition::kFadingOut && transition.target() ? transition.target()
                                                                                      : m_stack.mainScene();
}

// Finds the open zoom zone that a load should open again, and sets from to the element it was
// opened from. While a transition has a target the answer is none, since the popups belong to the
// scene being left. A zone that is already closing does not count either.
VyScene *VyContentSaves::zoomZoneToSave(ZSceneElement *&from) const {
    from = nullptr;
    if (m_stack.transition().target()) return nullptr;
    // The upper stack's zoom zone, when both have one, is the one a load opens.
    const VyPopupStack &popups = m_stack.popups();
    for (const VyPopupStack::Stack *stack : {&popups.upper(), &popups.lower()}) {
        for (const auto &record : *stack) {
            if (!record->scene || !record->scene->identity().isZoomZone || record->state == ZMiniSceneInfo::kClosing)
                continue;
            from = record->element;
            return record->scene;
        }
    }
    return nullptr;
}

// A system scene is saved only on request, when its own variable "#serialize" is one. The HUD
// layer, the root and the scenes marked as plus or gameplay are saved without asking.
bool VyContentSaves::isSceneSaved(VyScene *scene) const {
    return scene == m_stack.layer(VySceneStack::Layer::Hud) || scene == m_stack.root() || scene->identity().isPlus ||
           scene->identity().isGameplay || (scene->identity().isSystem && scene->variableIsOne("#serialize"));
}

// Both directions share the head, whose order is fixed: the scene, the HUD message, the music.
// After it come tagged records: saving writes the items, then the zoom zone, then the scenes,
// while loading takes them in whatever order they appear. A new part of the head needs a version
// check like the HUD message has; a new record needs a tag and a case in the loop below.
bool VyContentSaves::serializeState(VyScriptSaveArchive &archive) {
    if (archive.version() < kProfileListVersion) return true;
    // Without an inventory the defaults write no items, and their readItem returns false, so a
    // save that holds an 'I' record then fails to load.
    VyContentSaveParts defaults;
    VyContentSaveParts &parts = m_parts ? *m_parts : defaults;
    const bool loading = archive.isLoading();

    VyScene *scene = sceneToSave();
    if (!archive.serializeSceneRef(scene)) return false;
    if (loading && scene) {
        // The saved location opens first; the music read next then stays the next music, not
        // the one the location asks for.
        m_restoredScene = scene;
        m_stack.transition().gotoScene(scene, nullptr);
    }
    if (archive.version() >= kHudMessageVersion && !parts.serializeHudMessage(archive)) return false;
    // A cutscene, or no scene at all, leaves the saved music unrequested. The flag has no effect
    // when saving.
    if (!serializeMusic(archive, scene && !scene->identity().isCutscene)) return false;

    if (!loading) {
        if (!parts.writeItems(archive)) return false;
        ZSceneElement *opener = nullptr;
        if (VyScene *zone = zoomZoneToSave(opener)) {
            const char *popup = zone->identity().fullName;
            // A zone without an opener still writes a second string, because the load reads two
            // strings after each 'M'.
            const char *from = opener ? opener->name() : ZStringTable::instance().intern("");
            if (!tag(archive, 'M') || !archive.serializeString(popup) || !archive.serializeString(from)) return false;
        }
        const int count = m_scripts.sceneCount();
        for (int index = 0; index < count; index++) {
            VyScene *saved = m_scripts.sceneAt(index);
            // No 'S' tag or scene name is written here, so the scene's serialize has to put both
            // out itself. On loading, the loop below has consumed them before it calls the same
            // method. Changing one side means changing the other.
            if (isSceneSaved(saved) && !saved->serialize(archive)) return false;
        }
        return true;
    }

    // No count of records is stored: the end of the archive ends the loop. It is tested before
    // each tag, so an archive that stops inside a record is a failure and not an end.
    for (;;) {
        if (archive.archive().atEnd()) break;
        char code = 0;
        if (!archive.serializeBytes(&code, 1)) return false;
        switch (code) {
            case 'I':
                if (!parts.readItem(archive)) return false;
                break;
            case 'K': {
                const char *item = nullptr;
                if (!archive.serializeString(item)) return false;
                if (item) parts.readBarEntry(item);
                break;
            }
            case 'M': {
                const char *popup = nullptr, *from = nullptr;
                if (!archive.serializeString(popup) || !archive.serializeString(from)) return false;
                // A zone this content lacks gives a null pending zoom and not a failed load. The
                // opener is looked up in the scene restored above, as it is an element of that
                // scene and not of the zone.
                VyScene *zone = popup ? m_scripts.findScene(popup) : nullptr;
                m_stack.popups().setPendingZoom(zone, zone && scene && from ? scene->findElement(from) : nullptr);
                break;
            }
            case 'S': {
                const char *name = nullptr;
                if (!archive.serializeString(name)) return false;
                VyScene *saved = name ? m_scripts.findScene(name) : nullptr;
                // Unlike an unknown item, an unknown scene ends the load: the record gives no
                // length, so there is no way to step over its state to the next tag.
                if (!saved) {
                    KLog::error("Save", "the save names the scene '%s', which this content lacks", name ? name : "");
                    return false;
                }
                if (!saved->serialize(archive)) return false;
                break;
            }
            default: KLog::error("Save", "Unknown serialization type"); return false;
        }
    }
    // Set after the last record, so scripts see the flag only when the whole state has been read.
    if (VyScene *root = m_scripts.rootScene())
        if (ZValue *cell = root->variable("##hud_deserialized")) cell->setNumber(1.0f);
    return true;
}

// Saves the current profile's game for this content, then the profile list. It refuses without a
// valid slot, in the main content, and where "#singleplay" is one. These tests come before
// settleBeforeSave, so a refused save leaves the running game undisturbed.
bool VyContentSaves::saveGame() {
    const int slot = currentSlot();
    if (slot < 1 || slot > kProfileSlots) return false;
    VyScene *active = m_scripts.activeScene();
    // An active scene that is not gameplay, such as a menu, does not decide about saving; the main
    // scene behind it does.
    VyScene *deciding = active && active->identity().isGameplay ? active : m_scripts.mainScene();
    if (deciding && deciding->variableIsOne("#singleplay")) return false;
    if (m_mainContent) return false;
    const std::string stem = gameSaveStem(profileName(slot), m_contentName);
    if (stem.empty()) {
        KLog::error("Save", "profile %d has no name that can name its save", slot);
        return false;
    }

    // The state is saved at rest.
    m_context.settleBeforeSave(deciding);

    VySaveArchive archive;
    if (!archive.beginWrite()) return false;
    bool serialized = false;
    {
        VyScriptSaveArchive script(archive, m_scripts);
        serialized = serializeState(script);
    }
    if (serialized) handOver(stem, archive.bytes());
    else KLog::error("Save", "the state of '%s' could not be written; the previous save stays", stem.c_str());
    // The current index and the slots' variables are not written by serializeState itself, so the
    // list is saved along with the game.
    saveProfileList();
    return true;
}

// The bytes are complete before they come here, so the writer never sees a state that is half
// serialized. Nothing is returned: callers do not learn from this call whether the disk took the
// save.
void VyContentSaves::handOver(const std::string &stem, const std::vector<uint8_t> &bytes) {
    if (m_engine) m_engine->saveWriter().write(stem, bytes, fileOps());
    else VySaveFile::write(stem.c_str(), bytes.data(), bytes.size(), fileOps());
}

// Call this before reading or deleting a save file, or a write still pending could land after it.
// Without an engine handOver writes directly, so there is nothing to wait for.
void VyContentSaves::waitForWrites() {
    if (m_engine) m_engine->saveWriter().wait();
}

// Returns true when there is nothing to load: no path, no file, or a removal that had to be
// finished. False means that a save was there but could not be moved into place or read. A path
// that does not start with '/' is taken as relative to the data files.
bool VyContentSaves::loadGame(const char *path) {
    if (!path || !path[0]) return true;
    // A save still on its way to the disk is read whole.
    waitForWrites();
    std::string full = path;
    if (full[0] != '/') full = KSystem::makeDataFilePath(path);
    std::string stem = full;
    // Callers may pass the name with or without its extension: "profile_A_main.sav" and
    // "profile_A_main" give the same stem, from which the .sav and .bak names are built.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".sav") == 0) stem.resize(stem.size() - 4);
    VySaveFileOps &ops = fileOps();
    // A save whose deletion was cut short is no save: what is left of it is never loaded.
    if (VySaveFile::finishRemoval(stem.c_str(), ops)) return true;
    const std::string sav = VySaveFile::savName(stem.c_str());
    if (!ops.exists(sav.c_str())) {
        // A save whose last write stopped between its two moves is in .bak alone.
        const std::string bak = VySaveFile::backupName(stem.c_str());
        if (!ops.exists(bak.c_str())) return true;
        // Moved into place and not read where it lies, so that the code below deals with one file
        // name.
        if (!ops.replace(bak.c_str(), sav.c_str())) return false;
    }

    VySaveArchive archive;
    bool read = archive.openForRead(sav.c_str());
    if (read) {
        read = archive.fileVersion() >= kOldestGameSave;
        if (read) {
            archive.setResolving(true);
            VyScriptSaveArchive script(archive, m_scripts);
            read = serializeState(script);
        } else {
            KLog::error("Save", "'%s' is of version %d, older than %d", sav.c_str(), int(archive.fileVersion()),
                        int(kOldestGameSave));
        }
    }
    // Closed before the file may be moved aside, since some platforms refuse to rename an open
    // file.
    archive.close();
    if (!read) {
        // Kept aside, never deleted; the previous save takes its place for the next try.
        VySaveFile::keepDamaged(stem.c_str(), sav, ops);
        const std::string bak = VySaveFile::backupName(stem.c_str());
        if (ops.exists(bak.c_str())) ops.replace(bak.c_str(), sav.c_str());
        return false;
    }

    // Read after the state, so that the profile index and the slots end up as the list has them. A
    // list that cannot be read does not fail the game load.
    loadProfileList();
    // The root scene is part of each game save, so loading may have brought back the screen values
    // of another device. Both are set again from the present host, and to 0 when there is none.
    if (VyScene *root = m_scripts.rootScene()) {
        const VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
        if (ZValue *cell = root->variable("##hd_support")) cell->setNumber(host && host->hdSupport() ? 1.0f : 0.0f);
        const bool wide = host && host->gameDescription().wideScreen;
        if (ZValue *cell = root->variable("##widescreen")) cell->setNumber(wide ? 1.0f : 0.0f);
    }
    return true;
}

// Gives an empty string when no profile is current or its name is refused. It does not look
// whether the file exists; loadGame accepts the result either way.
std::string VyContentSaves::profileSavePath(const char *contentName) const {
    const std::string stem = gameSaveStem(profileName(currentSlot()), contentName);
    return stem.empty() ? stem : VySaveFile::savName(stem.c_str());
}

// The content's profiles: ten slots, each a name and the profile's script variables, kept in
// the profile list "profiles.sav" of the per-user state folder.

namespace {

constexpr const char *kProfileList = "profiles";

}  // namespace

VyContentSaves::VyContentSaves(VyEngine *engine, const char *contentName, bool mainContent,
                               VySceneScriptContent &scripts, VySceneStack &stack, VyContentMusic &music,
                               Context &context)
    : m_engine(engine), m_contentName(contentName), m_mainContent(mainContent), m_scripts(scripts), m_stack(stack),
      m_music(music), m_context(context) {}

VySaveFileOps &VyContentSaves::fileOps() const { return m_fileOps ? *m_fileOps : VySaveFileOps::disk(); }

std::string VyContentSaves::nameInFile(const char *name) {
    if (!name || !name[0]) return {};
    std::string out;
    for (const char *p = name; *p; p++) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%') {
            // Room for '%', two hex digits and the closing zero: a tab becomes "%09".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    // "." and ".." are never the whole file name here, but stay refused as names of their own.
    if (out == "." || out == ".." || out.size() > kMaxNameInFile) return {};
    return out;
}

std::string VyContentSaves::stateFolder() const {
    const VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    const char *folder = host ? host->stateFolder() : "";
    if (!folder || !folder[0]) return {};
    std::string path = folder;
    // The collector's edition keeps its profiles and saves in a folder of its own, apart from
    // those of the standard game.
    if (host->gameDescription().collectorsEdition) path += "/CE";
    return path;
}

std::string VyContentSaves::gameSaveStem(const char *profile, const char *content) const {
    const std::string folder = stateFolder();
    const std::string name = nameInFile(profile);
    if (folder.empty() || name.empty()) return {};
    std::string stem = folder + "/profile_" + name;
    if (content) {
        const std::string contentPart = nameInFile(content);
        if (contentPart.empty()) return {};
        stem += "_" + contentPart;
    }
    return stem;
}

int VyContentSaves::currentSlot() const {
    if (!m_profileIndexCell || !m_profileIndexCell->isNumber()) return 0;
    int slot = 0;
    // A number that roundToInt refuses counts as no profile.
    return roundToInt(m_profileIndexCell->number, slot) ? slot : 0;
}

const char *VyContentSaves::profileName(int slot) const {
    if (slot < 1 || slot > kProfileSlots) return nullptr;
    const ZValue *name = m_scripts.variableSet(slot).ownValue;
    return name && name->isText() && name->text ? name->text : nullptr;
}

void VyContentSaves::initProfileList() {
    VyScene *root = m_scripts.rootScene();
    if (!root) return;
    for (int slot = 1; slot <= kProfileSlots; slot++) {
        char name[32];
        std::snprintf(name, sizeof name, "##profile_name_%.2d", slot);
        VyScriptVariable *variable = root->script().variable(name);
        if (!variable || !variable->value) continue;
        // The root's variable and the slot's name are one cell, saved with the profile list only.
        variable->serialize = false;
        m_scripts.variableSet(slot).ownValue = variable->value;
    }
    loadProfileList();
}

bool VyContentSaves::serializeProfileList(VyScriptSaveArchive &archive) {
    int32_t current = currentSlot();
    if (!archive.serializeInt(current)) return false;
    int32_t count = kProfileSlots;
    if (!archive.serializeInt(count)) return false;
    if (archive.isLoading()) {
        if (m_profileIndexCell) m_profileIndexCell->setNumber(static_cast<float>(current));
        if (count < 0) count = 0;
        if (count > kProfileSlots) count = kProfileSlots;
    }
    for (int slot = 1; slot <= count; slot++)
        if (!m_scripts.variableSet(slot).serialize(archive)) return false;
    return true;
}

bool VyContentSaves::loadProfileList() {
    const std::string folder = stateFolder();
    if (folder.empty()) return true;
    const std::string stem = folder + "/" + kProfileList;
    // A list still on its way to the disk (saved by this content or the one before) is read whole.
    waitForWrites();
    VySaveArchive archive;
    VySaveFileOps &ops = fileOps();
    const VySaveLoad result = VySaveFile::load(
        stem.c_str(), archive,
        [this](VySaveArchive &opened) {
            // Built before the slots are reset, because it takes over their arrays first: after
            // set.reset() the variables could no longer be asked for them.
            VyScriptSaveArchive script(opened, m_scripts);
            // Each try (the second reads the backup) starts from empty slots. The arrays their
            // variables held are read into again, so a list loaded again takes nothing new.
            for (int slot = 1; slot <= kProfileSlots; slot++) {
                VyVariableSet &set = m_scripts.variableSet(slot);
                for (VyScriptVariable *variable : set.variables) script.keepArray(*variable->value);
                set.reset();
            }
            if (opened.fileVersion() < kProfileListVersion) return true;
            opened.setResolving(true);
            return serializeProfileList(script);
        },
        ops);
    if (result != VySaveLoad::Failed) {
        m_scripts.bindProfileReferences();
        return true;
    }

    // Nothing readable: the slots start empty and the scripts are told. The game saves stay, and
    // the load kept the unreadable list aside (its own log line says where).
    KLog::error("Profiles", "the profile list '%s' cannot be read; the profiles start empty", stem.c_str());
    for (int slot = 1; slot <= kProfileSlots; slot++) m_scripts.variableSet(slot).reset();
    if (m_profileIndexCell) m_profileIndexCell->setNumber(0.0f);
    m_scripts.bindProfileReferences();
    if (VyScene *root = m_scripts.rootScene())
        m_context.callSavesScript(root->script().function("on_corrupted_profiles_list"), nullptr);
    return false;
}

// True means that the list was serialized and handed over, not that it has reached the disk.
bool VyContentSaves::saveProfileList() {
    const std::string folder = stateFolder();
    if (folder.empty()) return false;
    VySaveArchive archive;
    if (!archive.beginWrite()) return false;
    VyScriptSaveArchive script(archive, m_scripts);
    if (!serializeProfileList(script)) {
        KLog::error("Profiles", "the profile list could not be written");
        return false;
    }
    handOver(folder + "/" + kProfileList, archive.bytes());
    return true;
}

// Changes the running game only; the new index reaches the disk with the next saveProfileList.
void VyContentSaves::selectProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots || !m_profileIndexCell) return;
    m_profileIndexCell->setNumber(static_cast<float>(slot));
    m_scripts.bindProfileReferences();
}

bool VyContentSaves::resetProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return false;
    if (const char *name = profileName(slot)) {
        // No save on its way to the disk brings back a file deleted here.
        waitForWrites();
        VySaveFileOps &ops = fileOps();
        auto removeSaves = [&](const char *contentName) {
            const std::string stem = gameSaveStem(name, contentName);
            if (!stem.empty()) VySaveFile::remove(stem.c_str(), ops);
        };
        // A profile can have a save in each named content, so all of them are removed. Without
        // such a list only this content's save is known.
        if (m_engine && !m_engine->packages().list().named.empty()) {
            for (const ZContentInfo &info : m_engine->packages().list().named) removeSaves(info.name);
        } else {
            removeSaves(m_contentName);
        }
    }
    m_scripts.variableSet(slot).reset();
    saveProfileList();
    return true;
}

bool VyContentSaves::deleteProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return false;
    resetProfile(slot);
    for (int k = slot; k < kProfileSlots; k++) {
        VyVariableSet &here = m_scripts.variableSet(k);
        VyVariableSet &next = m_scripts.variableSet(k + 1);
        if (here.ownValue && next.ownValue) *here.ownValue = *next.ownValue;
        // The two slots exchange their variables through this copy, so no variable is dropped or
        // held twice. The emptied set of the deleted slot moves up one place per round until it
        // reaches the last slot.
        std::vector<VyScriptVariable *> moved(here.variables.begin(), here.variables.end());
        here.variables.clear();
        for (VyScriptVariable *variable : next.variables) here.variables.append(variable);
        next.variables.clear();
        for (VyScriptVariable *variable : moved) next.variables.append(variable);
    }
    // The last slot has no successor to copy a name from, so after the loop its cell still holds
    // the name that slot 9 just took.
    m_scripts.variableSet(kProfileSlots).reset();
    m_scripts.bindProfileReferences();
    saveProfileList();
    return true;
}

void VyContentSaves::deleteGameSave(const char *contentName) {
    const int slot = currentSlot();
    if (slot < 1 || slot > kProfileSlots) return;
    // An unnamed slot gives a null name, which ends in an empty stem, so nothing is removed for
    // it.
    const std::string stem = gameSaveStem(profileName(slot), contentName);
    if (stem.empty()) return;
    // No save on its way to the disk brings back what is deleted here; the backup goes with it,
    // or the next load would take it for the save.
    waitForWrites();
    VySaveFile::remove(stem.c_str(), fileOps());
}
