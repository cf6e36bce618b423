// The content's profiles: ten slots, each a name and the profile's script variables, kept in
// the profile list "profiles.sav" of the per-user state folder.

#include "engine/content/components/VyContentSaves.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneScriptContent.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/script/VyScriptValue.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyVariableSet.h"
#include "framework/system/KLog.h"

#include <cstdio>
#include <vector>

namespace {

// This is a stem without an extension: VySaveFile derives the names on disk from it, so ".sav"
// must not be added here.
constexpr const char *kProfileList = "profiles";

}  // namespace

// The engine may be null. stateFolder then gives an empty path, and the methods that build file
// names from it stop there.
VyContentSaves::VyContentSaves(VyEngine *engine, const char *contentName, bool mainContent,
                               VySceneScriptContent &scripts, VySceneStack &stack, VyContentMusic &music,
                               VyContentSavesContext &context)
    : m_engine(engine), m_contentName(contentName), m_mainContent(mainContent), m_scripts(scripts), m_stack(stack),
      m_music(music), m_context(context) {}

VySaveFileOps &VyContentSaves::fileOps() const { return m_fileOps ? *m_fileOps : VySaveFileOps::disk(); }

// Makes a name fit to stand inside a file name: control characters, slashes and '%' become '%' and
// two hex digits, so "A/B" gives "A%2FB". Escaping '%' as well keeps a profile really called
// "A%2FB" apart, since that one gives "A%252FB". An empty result means the name is refused.
std::string VyContentSaves::nameInFile(const char *name) {
    if (!name || !name[0]) return {};
    std::string out;
    for (const char *p = name; *p; p++) {
        // Unsigned, because a byte above 0x7F in a signed char is negative and would pass the test
        // against 0x20. This way UTF-8 letters are kept as they are.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%') {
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

// An empty result means there is no place for saves, and callers test for it. A folder that is not
// empty can only have come from a host, so the host needs no second test below.
std::string VyContentSaves::stateFolder() const {
    const VyEngineHost *host = m_engine ? m_engine->host() : nullptr;
    const char *folder = host ? host->stateFolder() : "";
    if (!folder || !folder[0]) return {};
    std::string path = folder;
    if (host->gameDescription().collectorsEdition) path += "/CE";
    return path;
}

// A null content gives the profile's stem alone, but a content name that nameInFile refuses gives
// an empty stem, so no save lands under a shortened name.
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

// Zero stands for no profile. The range is not checked here: a cell holding 12 gives 12, so
// callers compare the result with 1 and kProfileSlots themselves.
int VyContentSaves::currentSlot() const {
    if (!m_profileIndexCell || !m_profileIndexCell->isNumber()) return 0;
    int slot = 0;
    return roundToInt(m_profileIndexCell->number, slot) ? slot : 0;
}

// The pointer is the name cell's own text, not a copy, so use it before the slot is reset or
// moved.
const char *VyContentSaves::profileName(int slot) const {
    if (slot < 1 || slot > kProfileSlots) return nullptr;
    const ZValue *name = m_scripts.variableSet(slot).ownValue;
    return name && name->isText() && name->text ? name->text : nullptr;
}

// Looks up "##profile_name_01" to "##profile_name_10" and passes over those the root lacks. The
// cells are joined before the list is read, so the names it brings appear in the root's variables.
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

// One routine serves both directions, so the order of the index, the count and the slots is the
// file format.
bool VyContentSaves::serializeProfileList(VyScriptSaveArchive &archive) {
    int32_t current = currentSlot();
    if (!archive.serializeInt(current)) return false;
    int32_t count = kProfileSlots;
    if (!archive.serializeInt(count)) return false;
    if (archive.isLoading()) {
        if (m_profileIndexCell) m_profileIndexCell->setNumber(static_cast<float>(current));
        // The count comes from the file and is held to the slots that exist: 12 reads the first
        // ten, -1 reads none, and 4 leaves slots 5 to 10 as the caller reset them.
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
            // A second try (the backup) starts from empty slots.
            for (int slot = 1; slot <= kProfileSlots; slot++) m_scripts.variableSet(slot).reset();
            // A list older than this leaves the slots empty and still counts as read, so the
            // corruption script is not called for it.
            if (opened.fileVersion() < kProfileListVersion) return true;
            opened.setResolving(true);
            VyScriptSaveArchive script(opened, m_scripts);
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
    // A try that failed halfway may have filled some slots, so they are emptied once more. Index 0
    // belongs to no slot, so saveGame refuses until a profile is selected.
    for (int slot = 1; slot <= kProfileSlots; slot++) m_scripts.variableSet(slot).reset();
    if (m_profileIndexCell) m_profileIndexCell->setNumber(0.0f);
    m_scripts.bindProfileReferences();
    if (VyScene *root = m_scripts.rootScene())
        m_context.callSavesScript(root->script().function("on_corrupted_profiles_list"), nullptr);
    return false;
}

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
        if (m_engine && !m_engine->packages().list().named.empty()) {
            for (const ZContentInfo &info : m_engine->packages().list().named) removeSaves(info.name);
        } else {
            removeSaves(m_contentName);
        }
    }
    // The reset comes after the files are removed, because their stems are built from the name it
    // takes away.
    m_scripts.variableSet(slot).reset();
    saveProfileList();
    return true;
}

// Closes the gap by moving the later profiles down one place: deleting slot 3 puts 4 into 3, 5
// into 4, and so on up to 10 into 9. Game saves are named after the profile and not its number, so
// their files need no renaming.
bool VyContentSaves::deleteProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return false;
    resetProfile(slot);
    for (int k = slot; k < kProfileSlots; k++) {
        VyVariableSet &here = m_scripts.variableSet(k);
        VyVariableSet &next = m_scripts.variableSet(k + 1);
        // The value is copied and the pointers stay, because each name cell is also the root's
        // variable for that slot number.
        if (here.ownValue && next.ownValue) *here.ownValue = *next.ownValue;
        std::vector<VyScriptVariable *> moved(here.variables.begin(), here.variables.end());
        here.variables.clear();
        for (VyScriptVariable *variable : next.variables) here.variables.append(variable);
        next.variables.clear();
        for (VyScriptVariable *variable : moved) next.variables.append(variable);
    }
    m_scripts.variableSet(kProfileSlots).reset();
    m_scripts.bindProfileReferences();
    saveProfileList();
    return true;
}

void VyContentSaves::deleteGameSave(const char *contentName) {
    const int slot = currentSlot();
    if (slot < 1 || slot > kProfileSlots) return;
    const std::string stem = gameSaveStem(profileName(slot), contentName);
    if (stem.empty()) return;
    // No save on its way to the disk brings back what is deleted here; the backup goes with it,
    // or the next load would take it for the save.
    waitForWrites();
    VySaveFile::remove(stem.c_str(), fileOps());
}
