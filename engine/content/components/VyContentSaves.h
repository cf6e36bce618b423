#pragma once
// The profiles and game saves of a content. Ten profile slots, each a name and the profile's
// script variables (the content's variable sets 1-10), are kept in the profile list
// "profiles.sav"; a game save is kept per profile and content ("profile_<name>_<content>.sav").
// Both live in the per-user state folder and are written through the save-file sequence (.temp,
// .sav, .bak).
//
// Owned by its content (VyContent::saves). It sees the script side of the content (variable sets,
// scenes, the root scene), the scene stack (which scene a save names, the open zoom zone, the
// scenes a save keeps) and, through its Context, the play brought to rest before a save.
// The inventory's save parts and the file operations are observed. Threads: those of the content
// (built and loaded on the loader thread, then the main thread); the files are written on the
// engine's save writer thread (VySaveWriter), through the file operations set here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VyContentMusic;
class VyContentSaveParts;
class VyEngine;
class VySaveFileOps;
class VyScene;
class VySceneScriptContent;
class VySceneStack;
class VyScriptFunction;
class VyScriptSaveArchive;
class ZSceneElement;
struct ZValue;

class VyContentSaves {
public:
    // What the saves ask of the content package that owns them besides its scene stack.
    class Context {
    public:
        // Brings the play to rest before a game save decided by that scene (may be null): the carried
        // element goes back, a drag ends, pending work runs, a location being left is left, picking
        // flights land and the pause ends.
        virtual void settleBeforeSave(VyScene *deciding) = 0;
        // Every call of a script function by the saves (tests watch it).
        virtual void callSavesScript(VyScriptFunction *function, const ZValue *argument) = 0;

    protected:
        ~Context() = default;
    };

    static constexpr int kProfileSlots = 10;
    static constexpr int32_t kProfileListVersion = 10;
    static constexpr int32_t kOldestGameSave = 35;
    // The longest file-name part a name may become (nameInFile).
    static constexpr size_t kMaxNameInFile = 120;

    // engine may be null (no state folder: nothing is read or written); contentName is interned
    // (null for a content without a name). A "main" content keeps no game save.
    VyContentSaves(VyEngine *engine, const char *contentName, bool mainContent, VySceneScriptContent &scripts,
                   VySceneStack &stack, VyContentMusic &music, Context &context);
    VyContentSaves(const VyContentSaves &) = delete;
    VyContentSaves &operator=(const VyContentSaves &) = delete;

    // ---- profiles ----
    // The root variable "##profile_index" that holds the current slot (bound with the system
    // variables; null: no slot is ever current).
    void setProfileIndexCell(ZValue *cell) { m_profileIndexCell = cell; }
    // Binds "##profile_name_01".."##profile_name_10" to the slots' names and reads the profile
    // list (at content load, after the init blocks).
    void initProfileList();
    // Reads profiles.sav (falling back to its .bak). True when read or when there is none; an
    // unreadable list empties the slots, is kept aside as profiles.bad and "on_corrupted_profiles_list"
    // runs; the profile saves are never deleted for it.
    bool loadProfileList();
    // Hands profiles.sav over to the engine's save writer (the save-file sequence runs there); false
    // when the list could not be built. A failed write is logged and keeps the previous list.
    bool saveProfileList();
    bool serializeProfileList(VyScriptSaveArchive &archive);
    // Empties a slot (deleting its game saves of every content, each with its backup and
    // temporary files, VySaveFile::remove), and deletes a slot moving the later ones down. False
    // for slots outside 1-10.
    bool resetProfile(int slot);
    bool deleteProfile(int slot);
    // Selects a slot 1-10 and rebinds the profile variables to it.
    void selectProfile(int slot);
    // The current slot ("##profile_index" rounded half away from zero), 0 when none.
    int currentSlot() const;
    // The slot's profile name, or null when it has none (or the slot is outside 1-10).
    const char *profileName(int slot) const;
    // Deletes the game save of the current profile for a content (null: the profile's save
    // without a content part), with its backup and temporary files (VySaveFile::remove).
    void deleteGameSave(const char *contentName);

    // ---- game saves (VyContentSaves.cpp) ----
    // The game save body: the main scene, the HUD message, the music, the items and bar, the
    // open zoom zone and every saved scene.
    bool serializeState(VyScriptSaveArchive &archive);
    // The current music (a sound reference) and its volume; read back, a music that differs from
    // the current one becomes the next music when requestOnLoad is set.
    bool serializeMusic(VyScriptSaveArchive &archive, bool requestOnLoad);
    // Saves the current profile's game for this content, then the profile list: the state is
    // written into bytes here, and the engine's save writer puts them on the disk. False when
    // refused (no profile slot, "#singleplay", the "main" content, a profile without a usable
    // name) or not begun; true once the profile list is handed over too.
    bool saveGame();
    // Reads a game save ("<stem>.sav"; relative paths in the game folder) into this content,
    // once the saves handed over are on the disk. True when read or when there is no such save.
    // A save that does not read is kept aside as .bad, and its .bak, when there is one, takes its
    // place for the next try; false.
    bool loadGame(const char *path);
    // Returns once every save handed over to the engine's writer is on the disk (or failed, and
    // logged). Everything here that reads or deletes a save file waits first.
    void waitForWrites();
    // The save of the current slot for a content ("" when it has none).
    std::string profileSavePath(const char *contentName) const;

    // ---- file names ----
    // "<state folder>[/CE]", empty without a host.
    std::string stateFolder() const;
    // The save stem of a profile's game save of a content: "<state folder>/profile_<name>_<content>"
    // (no content: "<state folder>/profile_<name>"); empty when the name cannot be a file name.
    std::string gameSaveStem(const char *profile, const char *content) const;
    // A name from the player or the data as part of one file name: unchanged when it holds no
    // '/', '\', '%' or control character, else those bytes written as %XX. Empty for a name that
    // is empty or longer than kMaxNameInFile bytes once written.
    static std::string nameInFile(const char *name);

    // ---- what the saves observe ----
    // File operations of the saves (tests inject failures); null: the disk. The writer thread
    // uses them, so the saves handed over through the previous ones end first, and the ones set
    // must outlive the saves handed over through them (waitForWrites).
    void setFileOps(VySaveFileOps *ops) {
        waitForWrites();
        m_fileOps = ops;
    }
    VySaveFileOps &fileOps() const;
    // The inventory's parts of a game save; null: the defaults of VyContentSaveParts.
    void setParts(VyContentSaveParts *parts) { m_parts = parts; }
    VyContentSaveParts *parts() const { return m_parts; }
    // The scene the last loaded game save opened (null: none loaded).
    VyScene *restoredScene() const { return m_restoredScene; }

private:
    // The save of stem goes to the engine's save writer; without an engine it is written here.
    void handOver(const std::string &stem, const std::vector<uint8_t> &bytes);
    // The scene a game save names: the scene being faded to while the main scene fades out, else
    // the main scene.
    VyScene *sceneToSave() const;
    // The open zoom zone a game save records, with the element it was opened from (may be null);
    // null when none is open, or while a main-scene switch is pending.
    VyScene *zoomZoneToSave(ZSceneElement *&from) const;
    // Whether a scene's state is written into a game save.
    bool isSceneSaved(VyScene *scene) const;

    VyEngine *m_engine;  // observed, may be null
    const char *m_contentName;
    bool m_mainContent;
    VySceneScriptContent &m_scripts;
    VySceneStack &m_stack;
    VyContentMusic &m_music;
    Context &m_context;
    ZValue *m_profileIndexCell = nullptr;  // a root cell
    VySaveFileOps *m_fileOps = nullptr;
    VyContentSaveParts *m_parts = nullptr;
    VyScene *m_restoredScene = nullptr;
};
