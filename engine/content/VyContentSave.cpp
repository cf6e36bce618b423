// The content's game saves: one per profile and content, "profile_<name>_<content>.sav" in the
// per-user state folder, written through the save-file sequence (.temp, .sav, .bak).

#include "engine/content/VyContent.h"
#include "engine/content/VyContentScripts.h"
#include "engine/content/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VySceneScript.h"
#include "framework/system/KLog.h"
#include "framework/system/KSystem.h"

#include <cstring>

namespace {

constexpr int32_t kHudMessageVersion = 12;

VySaveFileOps &opsOf(VySaveFileOps *ops) { return ops ? *ops : VySaveFileOps::disk(); }

bool tag(VyScriptSaveArchive &archive, char code) { return archive.serializeBytes(&code, 1); }

}  // namespace

// The default for contents without their own save parts: it writes a message that is not showing.
// On load it reads the three values and drops them, which keeps the archive positioned for the
// music that follows.
bool VyContentSaveParts::serializeHudMessage(VyScriptSaveArchive &archive) {
    bool showing = false;
    int32_t length = 0, fade = 0;
    return archive.serializeFlag(showing) && archive.serializeInt(length) && archive.serializeInt(fade);
}

// Stores the music now playing, not a pending request. On load the values go into locals and reach
// the player only through a request, so the saved music fades in like any other. With
// requestOnLoad false they are still read, to keep the archive in step.
bool VyContent::serializeMusic(VyScriptSaveArchive &archive, bool requestOnLoad) {
    VySound *sound = archive.isLoading() ? nullptr : music.current;
    float volume = music.volume;
    if (!archive.serializeSoundRef(sound) || !archive.serializeFloat(volume)) return false;
    if (archive.isLoading() && requestOnLoad && sound != music.current) music.request(sound, false, volume);
    return true;
}

// Reads or writes the whole state in a fixed order: location, HUD message, music, then tagged
// records up to the end of the archive. Loading changes the content as it reads, so a false result
// can leave it partly restored. An archive older than kProfileListVersion yields nothing and
// counts as success.
bool VyContent::serializeState(VyScriptSaveArchive &archive) {
    if (archive.version() < kProfileListVersion) return true;
    VyContentSaveParts defaults;
    VyContentSaveParts &parts = saveParts ? *saveParts : defaults;
    const bool loading = archive.isLoading();

    VyScene *scene =
        m_transition.state() == kTransitionFadingOut && m_transition.target() ? m_transition.target() : mainScene;
    if (!archive.serializeSceneRef(scene)) return false;
    if (loading && scene) {
        // The saved location opens first; the music read next then stays the next music, not
        // the one the location asks for.
        restoredScene = scene;
        gotoScene(scene, nullptr);
    }
    // A save of version 11 has no message fields; reading them anyway would shift everything after
    // them.
    if (archive.version() >= kHudMessageVersion && !parts.serializeHudMessage(archive)) return false;
    // When the saved location is a cutscene, or there is none, the stored music is read but not
    // requested.
    if (!serializeMusic(archive, scene && !scene->isCutscene)) return false;

    if (!loading) {
        if (!parts.writeItems(archive)) return false;
        // Open zooms are recorded only while no transition has a target. Each stack gives at most
        // one, the first in its order that is a zoom and not closing.
        if (m_transition.target() == nullptr) {
            for (auto *stack : {&m_popups.lower(), &m_popups.upper()}) {
                for (const auto &record : *stack) {
                    if (!record->scene || !record->scene->isZoomZone || record->state == ZMiniSceneInfo::kClosing)
                        continue;
                    const char *popup = record->scene->fullName;
                    const char *from = record->element ? record->element->name : ZStringTable::instance().intern("");
                    if (!tag(archive, 'M') || !archive.serializeString(popup) || !archive.serializeString(from))
                        return false;
                    break;
                }
            }
        }
        for (const auto &each : m_scenes) {
            VyScene *saved = each.get();
            // The HUD, the root, plus scenes and gameplay scenes are saved in every case; a system
            // scene has to opt in with its "#serialize" variable.
            const bool serialized = saved == layerHud || saved == m_root || saved->isPlus || saved->isGameplay ||
                                    (saved->isSystem && saved->variableIsOne("#serialize"));
            if (serialized && !saved->serialize(archive)) return false;
        }
        return true;
    }

    // There is no record count and no length per record: the end of the archive ends the loop, and
    // each case must consume exactly its own bytes. An unknown tag therefore fails the load, since
    // nothing tells how far to skip.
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
                VyScene *zone = popup ? findScene(popup) : nullptr;
                // The zoom is only noted here as pending. Its source element is looked up in the
                // restored location, and a zoom this content lacks is passed on as null without
                // failing the load.
                m_popups.setPendingZoom(zone, zone && scene && from ? scene->findElement(from) : nullptr);
                break;
            }
            case 'S': {
                const char *name = nullptr;
                if (!archive.serializeString(name)) return false;
                VyScene *saved = name ? findScene(name) : nullptr;
                // Unlike an unknown zoom, an unknown scene is fatal: only the scene itself can
                // read its data, so the next tag could not be found.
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
    // Tells the scripts that a state was restored. It is set after the last record, so that
    // reading the root scene cannot overwrite it.
    if (m_root)
        if (ZValue *cell = m_root->variable("##hud_deserialized")) cell->setNumber(1.0f);
    return true;
}

// Brings the content to rest, writes its state in memory and then to disk, followed by the profile
// list. The checks that refuse a save come first, so a refused call leaves the game undisturbed.
// The later steps do change the running game: they end drags, finish actions and clear the pause.
bool VyContent::saveGame() {
    const int slot = currentSlot();
    if (slot < 1 || slot > kProfileSlots) return false;
    // An active scene that is not gameplay, such as a menu popup, leaves the decision to the main
    // scene beneath it.
    VyScene *deciding = activeScene && activeScene->isGameplay ? activeScene : mainScene;
    if (deciding && deciding->variableIsOne("#singleplay")) return false;
    if (m_type && m_type->kind == 10) return false;
    const std::string stem = gameSaveStem(profileName(slot), m_name);
    if (stem.empty()) {
        KLog::error("Save", "profile %d has no name that can name its save", slot);
        return false;
    }

    // The state is saved at rest: the carried element goes back, a drag ends, pending work runs
    // now, a location being left is left, and flights land.
    if (tickState.takenElement) tickState.takenElement->untake();
    endDrag();
    const bool cutscene = deciding && deciding->isCutscene;
    // Finishing one action can start another, so rounds repeat until one finds nothing to do. The
    // limit keeps actions that go on starting new ones from hanging the save. During a cutscene
    // only the two HUD layers are completed.
    for (int round = 0; round < VyScene::kMaxPendingRounds; round++) {
        int done = 0;
        if (deciding && !cutscene) {
            done += deciding->completePendingActions();
            for (auto *stack : {&m_popups.lower(), &m_popups.upper()})
                for (const auto &record : *stack)
                    if (record->scene) done += record->scene->completePendingActions();
        }
        if (layerHud) done += layerHud->completePendingActions();
        if (layerOverHud) done += layerOverHud->completePendingActions();
        if (done == 0) break;
    }
    if (m_transition.state() == kTransitionFadingOut && deciding) {
        // The save names the scene being faded to: the one being left saves as it will be left.
        // Two rounds of script passes let the scripts answer its signals.
        deciding->leaving();
        deciding->leave();
        runScriptPasses();
        runScriptPasses();
    }
    if (saveParts) saveParts->finishPickings();
    // Cleared before the archive is filled, so that a save made while paused does not carry the
    // pause.
    if (pausedCell) pausedCell->setNumber(0.0f);

    VySaveArchive archive;
    if (!archive.beginWrite()) return false;
    {
        VyScriptSaveArchive script(archive, *this);
        if (!serializeState(script)) {
            KLog::error("Save", "the state of '%s' could not be written; the previous save stays", stem.c_str());
            return true;
        }
    }
    VySaveFile::write(stem.c_str(), archive.bytes().data(), archive.bytes().size(), opsOf(saveFileOps));
    // The profile variables live in the list, not in the game save, so both are written together
    // to stay in step.
    saveProfileList();
    return true;
}

// Takes an absolute path or one relative to the data files, with or without ".sav":
// "/s/profile_Ann.sav" and "/s/profile_Ann" name the same save. An empty path or a save with
// neither file returns true, with nothing to restore. After false the content may be partly
// loaded, so the caller should not play on from it.
bool VyContent::loadGame(const char *path) {
    if (!path || !path[0]) return true;
    std::string full = path;
    if (full[0] != '/') full = KSystem::makeDataFilePath(path);
    std::string stem = full;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".sav") == 0) stem.resize(stem.size() - 4);
    VySaveFileOps &ops = opsOf(saveFileOps);
    const std::string sav = VySaveFile::savName(stem.c_str());
    if (!ops.exists(sav.c_str())) {
        // A save whose last write stopped between its two moves is in .bak alone.
        const std::string bak = VySaveFile::backupName(stem.c_str());
        if (!ops.exists(bak.c_str())) return true;
        if (!ops.replace(bak.c_str(), sav.c_str())) return false;
    }

    VySaveArchive archive;
    bool read = archive.openForRead(sav.c_str());
    if (read) {
        // Checked before any state is read, so a save that is too old leaves the scenes as they
        // were. It then takes the same path as a damaged one.
        read = archive.fileVersion() >= kOldestGameSave;
        if (read) {
            archive.setResolving(true);
            VyScriptSaveArchive script(archive, *this);
            read = serializeState(script);
        } else {
            KLog::error("Save", "'%s' is of version %d, older than %d", sav.c_str(), int(archive.fileVersion()),
                        int(kOldestGameSave));
        }
    }
    // Closed before the failure path below moves the file aside.
    archive.close();
    if (!read) {
        // Kept aside, never deleted; the previous save takes its place for the next try.
        VySaveFile::keepDamaged(stem.c_str(), sav, ops);
        const std::string bak = VySaveFile::backupName(stem.c_str());
        // Only prepares the next call: this one still returns false, even when the backup is good.
        if (ops.exists(bak.c_str())) ops.replace(bak.c_str(), sav.c_str());
        return false;
    }

    // Read after the game state, so the slots end up with what the profile list holds.
    loadProfileList();
    if (m_root) {
        // These two cells describe the running program, not the one that made the save. The root
        // scene was just restored with the saved values, so they are set again afterwards.
        if (ZValue *cell = m_root->variable("##hd_support")) cell->setNumber(1.0f);
        const bool wide = m_engine && m_engine->host && m_engine->host->gameDescription().wideScreen;
        if (ZValue *cell = m_root->variable("##widescreen")) cell->setNumber(wide ? 1.0f : 0.0f);
    }
    return true;
}
