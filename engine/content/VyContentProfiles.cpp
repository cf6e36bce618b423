// The content's profiles: ten slots, each a name and the profile's script variables, kept in
// the profile list "profiles.sav" of the per-user state folder.

#include "engine/content/VyContent.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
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

constexpr const char *kProfileList = "profiles";

VySaveFileOps &opsOf(VySaveFileOps *ops) { return ops ? *ops : VySaveFileOps::disk(); }

}  // namespace

// Turns a profile or content name into one safe path part, or an empty string when it is empty or
// refused. Control bytes, slashes and the percent sign become %XX: "a/b" gives "a%2Fb". Because
// the percent sign is escaped too, a name typed as "a%2Fb" gives "a%252Fb" and the two cannot
// share a file. Bytes from 0x80 up pass unchanged. The length limit applies to the escaped text,
// so a short name with many escapes can still be refused.
std::string VyContent::nameInFile(const char *name) {
    if (!name || !name[0]) return {};
    std::string out;
    for (const char *p = name; *p; p++) {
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

// Empty when there is no engine, host or folder; callers take that as having no place for files.
// The collector's edition keeps its files in a subfolder, apart from those of the other edition.
std::string VyContent::stateFolder() const {
    const VyEngineHost *host = m_engine ? m_engine->host : nullptr;
    const char *folder = host ? host->stateFolder() : "";
    if (!folder || !folder[0]) return {};
    std::string path = folder;
    if (host->gameDescription().collectorsEdition) path += "/CE";
    return path;
}

// Path of a game save without its extension, as VySaveFile adds the endings: profile "Ann" and
// content "main" give "<folder>/profile_Ann_main". A null content leaves the last part out, while
// a content name that nameInFile refuses empties the whole stem.
std::string VyContent::gameSaveStem(const char *profile, const char *content) const {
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

// Slots count from 1, so 0 means that no profile is selected or the cell holds no usable number.
// The upper bound is not checked here; callers compare with kProfileSlots.
int VyContent::currentSlot() {
    if (!profileIndexCell || !profileIndexCell->isNumber()) return 0;
    int slot = 0;
    return roundToInt(profileIndexCell->number, slot) ? slot : 0;
}

const char *VyContent::profileName(int slot) {
    if (slot < 1 || slot > kProfileSlots) return nullptr;
    const ZValue *name = variableSets[slot]->ownValue;
    return name && name->isText() && name->text ? name->text : nullptr;
}

// Ties each slot's name to the root scene's variable, "##profile_name_03" for slot 3, and then
// loads the list. The binding has to come first, so that the names read from the file land in the
// cells the scripts see.
void VyContent::initProfileList() {
    if (!m_root) return;
    for (int slot = 1; slot <= kProfileSlots; slot++) {
        char name[32];
        std::snprintf(name, sizeof name, "##profile_name_%.2d", slot);
        VyScriptVariable *variable = m_root->script().variable(name);
        if (!variable || !variable->value) continue;
        // The root's variable and the slot's name are one cell, saved with the profile list only.
        variable->serialize = false;
        variableSets[slot]->ownValue = variable->value;
    }
    loadProfileList();
}

// One routine for both directions, so the order of fields is the file format: current slot, slot
// count, then each slot from 1.
bool VyContent::serializeProfileList(VyScriptSaveArchive &archive) {
    int32_t current = currentSlot();
    if (!archive.serializeInt(current)) return false;
    int32_t count = kProfileSlots;
    if (!archive.serializeInt(count)) return false;
    if (archive.isLoading()) {
        if (profileIndexCell) profileIndexCell->setNumber(static_cast<float>(current));
        // The count comes from the file and is used as an index bound, so it is clamped: -1 reads
        // no slots, and 12 reads ten and leaves the rest unread. With a smaller count the later
        // slots stay as the load reset them.
        if (count < 0) count = 0;
        if (count > kProfileSlots) count = kProfileSlots;
    }
    for (int slot = 1; slot <= count; slot++)
        if (!variableSets[slot]->serialize(archive)) return false;
    return true;
}

// Returns false only when the load fails; having no state folder counts as success. The slots are
// filled in place while reading, and the profile references are bound again after success and
// failure alike.
bool VyContent::loadProfileList() {
    const std::string folder = stateFolder();
    if (folder.empty()) return true;
    const std::string stem = folder + "/" + kProfileList;
    VySaveArchive archive;
    VySaveFileOps &ops = opsOf(saveFileOps);
    const VySaveLoad result = VySaveFile::load(
        stem.c_str(), archive,
        [this](VySaveArchive &opened) {
            // A second try (the backup) starts from empty slots.
            for (int slot = 1; slot <= kProfileSlots; slot++) variableSets[slot]->reset();
            // A list older than this format is accepted but not read: the slots stay empty and the
            // selected index keeps its value.
            if (opened.fileVersion() < kProfileListVersion) return true;
            opened.setResolving(true);
            VyScriptSaveArchive script(opened, *this);
            return serializeProfileList(script);
        },
        ops);
    if (result != VySaveLoad::Failed) {
        bindProfileReferences();
        return true;
    }

    // Nothing readable: the slots start empty and the scripts are told. The game saves stay, and
    // the load kept the unreadable list aside (its own log line says where).
    KLog::error("Profiles", "the profile list '%s' cannot be read; the profiles start empty", stem.c_str());
    // The failed attempt may have filled some slots before it stopped, so they are emptied once
    // more.
    for (int slot = 1; slot <= kProfileSlots; slot++) variableSets[slot]->reset();
    if (profileIndexCell) profileIndexCell->setNumber(0.0f);
    bindProfileReferences();
    if (m_root) callScript(m_root->script().function("on_corrupted_profiles_list"), nullptr);
    return false;
}

// The list is built in memory first, so a failure while serializing leaves the file on disk
// untouched.
bool VyContent::saveProfileList() {
    const std::string folder = stateFolder();
    if (folder.empty()) return false;
    VySaveArchive archive;
    if (!archive.beginWrite()) return false;
    VyScriptSaveArchive script(archive, *this);
    if (!serializeProfileList(script)) {
        KLog::error("Profiles", "the profile list could not be written");
        return false;
    }
    const std::string stem = folder + "/" + kProfileList;
    return VySaveFile::write(stem.c_str(), archive.bytes().data(), archive.bytes().size(), opsOf(saveFileOps));
}

// Changes only the index and what is bound to it; nothing is written until saveProfileList runs.
void VyContent::selectProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots || !profileIndexCell) return;
    profileIndexCell->setNumber(static_cast<float>(slot));
    bindProfileReferences();
}

// Deletes the game saves of a slot, empties it and writes the list. The saves are found through
// the profile's name, so they must go before the reset clears it.
bool VyContent::resetProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return false;
    if (const char *name = profileName(slot)) {
        VySaveFileOps &ops = opsOf(saveFileOps);
        auto removeSaves = [&](const char *contentName) {
            const std::string stem = gameSaveStem(name, contentName);
            if (stem.empty()) return;
            ops.remove(VySaveFile::savName(stem.c_str()).c_str());
            // The backup has to go as well: loadGame moves a lone .bak into the place of a missing
            // .sav, which would bring the old progress back.
            ops.remove(VySaveFile::backupName(stem.c_str()).c_str());
        };
        // A profile has one save per content, so the saves of every content the engine lists are
        // removed, not just this one's.
        if (m_engine && !m_engine->contents.empty()) {
            for (const ZContentInfo &info : m_engine->contents) removeSaves(info.name);
        } else {
            removeSaves(m_name);
        }
    }
    variableSets[slot]->reset();
    saveProfileList();
    return true;
}

// Removes a slot and closes the gap: deleting slot 3 moves 4 to 3 and so on up to 10 to 9, leaving
// slot 10 empty.
bool VyContent::deleteProfile(int slot) {
    if (slot < 1 || slot > kProfileSlots) return false;
    resetProfile(slot);
    for (int k = slot; k < kProfileSlots; k++) {
        VyVariableSet &here = *variableSets[k];
        VyVariableSet &next = *variableSets[k + 1];
        // The value is copied, not the pointer, because each ownValue is the root scene's cell for
        // that fixed slot number.
        if (here.ownValue && next.ownValue) *here.ownValue = *next.ownValue;
        // The variable lists trade places by pointer, so no variable is lost or held by two slots.
        // The list of the deleted slot climbs one place per step and ends in the last slot.
        std::vector<VyScriptVariable *> moved(here.variables.begin(), here.variables.end());
        here.variables.clear();
        for (VyScriptVariable *variable : next.variables) here.variables.append(variable);
        next.variables.clear();
        for (VyScriptVariable *variable : moved) next.variables.append(variable);
    }
    // The loop copied the last slot's name down but did not clear it there, so this reset keeps
    // the last profile from showing twice.
    variableSets[kProfileSlots]->reset();
    bindProfileReferences();
    saveProfileList();
    return true;
}
