#pragma once
// Where the engine's neighbour modules plug into its start-up, frame and shutdown: the resource
// manager, the video manager, the built-in command tables, glyph sets, fonts and localisation,
// atlases, and the content packages. Each module fills its own entries once, before the first
// engine is built (a static registrar in the module is enough). An entry left null is skipped:
// configurations are then read straight from their files, and with no content factory the
// content list is read but no package can be built.

class KGraphic;
class VyConfiguration;
class VyEngine;
class VyEngineContent;

struct VyEngineHooks {
    static VyEngineHooks &get();

    // Resource manager: made at construction, deleted with the engine.
    void (*createResourceManager)(VyEngine &engine) = nullptr;
    void (*deleteResourceManager)(VyEngine &engine) = nullptr;
    // The configuration resource of a data file, loaded now, owned by the resource manager.
    VyConfiguration *(*getConfiguration)(VyEngine &engine, const char *path) = nullptr;
    // HD switch: drop graphics, then reload what changed after the packs were remounted.
    void (*unloadGraphics)(VyEngine &engine) = nullptr;
    void (*reloadGraphics)(VyEngine &engine) = nullptr;
    // Pause and resume of playing videos; volume recomputation after the options changed.
    void (*pauseVideos)(VyEngine &engine) = nullptr;
    void (*resumeVideos)(VyEngine &engine) = nullptr;
    void (*updateSoundVolumes)(VyEngine &engine) = nullptr;

    // Video manager: made first in init (one precached frame by default), deleted with the engine.
    void (*createVideoManager)(VyEngine &engine) = nullptr;
    void (*deleteVideoManager)(VyEngine &engine) = nullptr;

    // The built-in command tables; called once per process.
    void (*registerBuiltinTables)() = nullptr;

    // Localisation and fonts.
    void (*loadGlyphSets)(VyEngine &engine) = nullptr;
    void (*runFontGenerator)(VyEngine &engine) = nullptr;
    void (*setFontInUse)(VyEngine &engine, int slot, bool inUse) = nullptr;
    void (*loadLocalization)(VyEngine &engine) = nullptr;
    void (*deleteFontsAndTexts)(VyEngine &engine) = nullptr;

    // Atlas maps (read again by the HD switch) and their deletion.
    void (*loadAtlasMaps)(VyEngine &engine) = nullptr;
    void (*deleteAtlases)(VyEngine &engine) = nullptr;

    // A new, not yet loaded, content package of a folder and an (interned) name.
    VyEngineContent *(*createContent)(VyEngine &engine, const char *folder, const char *name) = nullptr;
};
