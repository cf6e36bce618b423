#pragma once
// The engine object: one per run (rebuilt for a restart), reached through VyEngine::instance().
// It owns the engine configuration (data/game.cfg, links.cfg), the content list and the contents,
// the quad batch every engine drawing goes through, the engine input state, and through the
// hooks of VyEngineHooks the resource manager, video manager, fonts, localisation and atlases.
//
// VyEngine.cpp: construction, start-up sequence, destruction;
// VyEngineFrame.cpp: the per-frame work, input, content switching, options, texture binding,
// error report, survey link and the text-scale bracket;
// VyEngineText.cpp: the text drawing operations.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/base/ZArray.h"
#include "framework/text/KTextFace.h"

class KBatch;
class KGraphic;
class KThread;
class KTrueText;
class TheoraVideoManager;
class VyAtlas;
class VyConfiguration;
class VyEngineContent;
class VyFont;
class VyGame;
class VyLocalization;
class VyResourceManager;
class VyTexture;
struct VyAtlasTextureInfo;

// A content package named in data/content.cfg.
struct ZContentInfo {
    const char *name = nullptr;    // interned
    const char *folder = nullptr;  // interned
};

// A content package made at run time from another one.
struct ZGeneratedContentInfo {
    const char *name = nullptr;  // interned
    const char *folder = nullptr;
    const char *originalName = nullptr;  // interned
    ZArray<char *, 0> sceneNames;        // interned scene names
};

class VyEngine {
public:
    static constexpr int kBatchQuads = 1024;
    static constexpr int kKeyCount = 100;
    static constexpr int kRestartSceneNameSize = 64;
    static constexpr int kLanguageSize = 32;
    static constexpr int kMaxReportText = 259;

    // Framework key indexes the engine reads itself.
    static constexpr int kKeyEnter = 7;
    static constexpr int kKeyNumLock = 80;
    static constexpr int kKeyScrollLock = 81;

    // The engine input state, filled once per frame by pollInput and rolled over by the content
    // update after every logic tick. Index 0 of the mouse tables is the primary button.
    struct InputState {
        uint8_t keyDown[kKeyCount];
        uint8_t keyHeld[kKeyCount];
        uint8_t keyPressed[kKeyCount];
        uint8_t mouseDown[2];
        uint8_t mouseHeld[2];
        uint8_t mousePressed[2];
        int16_t wheel;

        void clear() { *this = InputState{}; }
    };

    using ErrorCallback = void (*)(const char *text, void *user);

    explicit VyEngine(VyGame *game);
    VyEngine(const VyEngine &) = delete;
    VyEngine &operator=(const VyEngine &) = delete;
    ~VyEngine();

    // The engine of the process, from construction to destruction; null otherwise.
    static VyEngine *instance() { return s_instance.load(std::memory_order_acquire); }

    // ---- start-up ----

    void init();
    void selectTextureFormat();
    void loadAtlasMaps();
    void createBatch();

    // ---- per frame (VyEngineFrame.cpp) ----

    void frame();
    void pollInput();
    // Fills the held states of the input state the way the poll does (the tests call it with
    // their own readings): a press sets down and pressed once until the down state is released.
    void recordInput(const bool (&keys)[kKeyCount], const bool (&buttons)[2], int16_t wheelDelta);

    // ---- content switching ----

    // Starts building the named content on the loader thread; refused while another load runs.
    bool startContentLoad(const char *name);
    void pushContent(const char *name);
    bool checkContentExists(const char *name);
    // The loader thread's work; called directly it runs on the calling thread.
    void contentLoadThread(const char *name);
    // The content loader's progress report.
    void setLoadingPercentage(float percentage) { loadingPercentage.store(percentage); }
    bool isLoading() const { return loading.load(); }
    // True while a loader thread exists that has not finished.
    bool isLoaderRunning() const;

    // ---- options, drawing, reports ----

    void applyOptions();
    // Binds a picture to the engine batch with a blend mode, flushing what was bound before.
    void bindPicture(KGraphic *picture, int blendMode);
    void unbindTexture();
    void reportError(const char *text);
    void openSurveyLink();
    void beginTextScale();
    void endTextScale();
    // A position or a length under the text scale: p' = (p - c) * textScale + c.
    float textScaleX(float x) const;
    float textScaleY(float y) const;

    // ---- text drawing (VyEngineText.cpp) ----
    // Texts are in the face's encoding. Colours are r, g, b, a; an outline or a text whose alpha is
    // 0 or less is not drawn. Positions are game pixels, mapped by the text scale.

    // One line: alignment 0 left at x, 2 centred on x; the outline is the text at the four
    // diagonal one-pixel offsets.
    void drawTextOutlined(KTextFace *face, const void *text, int alignment, float x, float y, const float outline[4],
                          const float colour[4]);
    void drawTextLine(KTextFace *face, const void *text, float x, float y, const float colour[4]);
    // A block between x1 and x2 from y in a layout style (KTextFace::drawMultiline), at most maxChars
    // characters (-1: all); the outline is a filled square of offsets up to the radius (at least 1).
    void drawTextBlock(KTextFace *face, const void *text, int maxChars, int style, float x1, float x2, float y,
                       const float outline[4], const float colour[4], float spacing = 0.0f, int outlineRadius = 1,
                       float lineHeight = -1.0f);
    // The same block, centred, placed so that its middle is on y.
    void drawTextBlockCentred(KTextFace *face, const void *text, int maxChars, float x1, float x2, float y,
                              const float outline[4], const float colour[4], float spacing = 0.0f,
                              int outlineRadius = 1, float lineHeight = -1.0f);
    // Corners x, y: top-left, top-right, bottom-right, bottom-left.
    void drawTextOnQuad(KTextFace *face, const void *text, const float corners[8], float spacing = 0.0f,
                        bool vertical = false, bool centre = false, bool wrap = false);
    // A clipped line with a per-character callback (the text-input caret) and its caller's record.
    void drawTextWithCaret(KTextFace *face, const void *text, float left, float top, float right, float bottom,
                           float xOffset, float yOffset, KTextCallback caret, void *caller);

    // The interned copy of a text (added to the string table when new); null stays null.
    static const char *intern(const char *text);

    // ---- configuration ----

    // The configuration of a data file: the resource manager's when it is installed, else one
    // the engine reads and keeps. Loaded at once.
    VyConfiguration *getConfiguration(const char *path);
    // data/game.cfg readings with a default for an absent key.
    int configInt(const char *key, int fallback) const;
    float configFloat(const char *key, float fallback) const;
    bool hasConfigValue(const char *key) const;

    // ---- localisation and fonts (defined in engine/core/locale: callers link vy_core_locale) ----

    // Glyph sets of data/texts/Localization.cfg into the framework's character set.
    void loadGlyphSets();
    // The text table (Localization.xml or .loc).
    void loadLocalization();
    // The text of an interned key in a text encoding: the stored UTF-8 text for encoding 1, else
    // a conversion in a shared buffer that the next conversion overwrites. Null when the key has
    // no text.
    const char *getLocalizedText(const char *key, int encoding);
    // fonts.cfg into the font table.
    void runFontGenerator();
    // The text face of a font number (an alias is followed, 0 means 1); null for a negative,
    // unknown or unloaded one.
    KTrueText *getFontFace(int slot);
    // Acquires (true) or releases (false) the font of a font number; nothing for an unknown one.
    void setFontInUse(int slot, bool inUse);

    // ---- textures and atlases (defined in engine/core/resources: callers link vy_core_resources) ----

    // The texture resource for a picture name: the atlas sprite of that name when allowAtlas is
    // set, atlases are on, data/textures.cfg does not list the name and an atlas has it; else the
    // plain texture of that name. Made (not loaded) when new; not acquired.
    VyTexture *getTexture(const char *name, bool allowAtlas);
    // The first atlas sprite of that name (atlases in order, then lines in order), or null.
    VyAtlasTextureInfo *findAtlasTextureInfo(const char *name) const;
    // Binds a texture's picture to the batch with a blend mode; nothing without a picture.
    void bindTexture(VyTexture *texture, int blendMode);

    // The scene the main content opens first after a (re)start; empty: its start-up scene.
    static const char *restartSceneName() { return s_restartSceneName; }
    // Sets it; a name of 64 characters or more is refused (logged) and leaves it empty.
    static void setRestartSceneName(const char *name);

    // ---- data ----

    VyGame *game;
    ZNamedArray<ZContentInfo *> contents;
    ZNamedArray<ZGeneratedContentInfo *> generatedContents;
    VyEngineContent *currentContent = nullptr;
    std::atomic<VyEngineContent *> loadedContent{nullptr};
    VyEngineContent *pushedContent = nullptr;
    bool initialised = false;
    bool active = false;
    bool quitRequested = false;
    bool restartRequested = false;
    bool shuttingDown = false;
    std::atomic<float> loadingPercentage{0.0f};
    std::atomic<bool> loading{false};
    std::recursive_mutex engineLock;
    KThread *loaderThread = nullptr;
    VyResourceManager *resourceManager = nullptr;
    TheoraVideoManager *videoManager = nullptr;
    ZArray<VyAtlas *, 0> atlases;
    VyConfiguration *atlasConfig = nullptr;
    VyConfiguration *texturesConfig = nullptr;
    VyConfiguration *hoverConfig = nullptr;
    VyConfiguration *systemScenesConfig = nullptr;
    VyConfiguration *missingSoundsConfig = nullptr;
    char language[kLanguageSize] = "English";
    VyLocalization *localization = nullptr;  // the text table and glyph sets
    ZArray<VyFont *, 0> fonts;
    ZArray<int, 0> fontRemap;
    KBatch *batch = nullptr;
    KGraphic *boundGraphic = nullptr;
    int boundBlendMode = 0;
    InputState input{};
    int qpxAdsPosition = -1;
    VyConfiguration *gameConfig = nullptr;
    VyConfiguration *linksConfig = nullptr;
    // normal, complex, hidden, subzone; r, g, b each, 0..1.
    float hoColors[12] = {};
    int reportLevel = 0;
    bool fullscreenState = false;
    // The script function "on_forced_fullscreen_mode", bound by the content set-up.
    std::function<void()> forcedFullscreenHandler;
    ErrorCallback errorCallback = nullptr;
    void *errorUserData = nullptr;

    // Process-wide: line breaks after any character (data/game.cfg "localization.charset").
    static inline int localizationCharset = 0;

private:
    static void loaderThreadMain(void *user, void *argument);
    void swapInLoadedContent();
    void showNoContentError();

    static inline std::atomic<VyEngine *> s_instance{nullptr};
    static inline char s_restartSceneName[kRestartSceneNameSize] = {};
    static inline bool s_builtinTablesRegistered = false;

    // Configurations read by the engine itself while no resource manager provides them.
    std::vector<std::unique_ptr<VyConfiguration>> m_ownConfigurations;
    // Guards the hand-over between the loader thread and the main thread (loaded and pushed
    // contents). The engine lock is never taken by the loader thread.
    std::mutex m_handOverLock;
};

// The blend factors of an engine blend mode on a picture: mode 1 (0, 5), 2 (4, 1), 3 (2, 3),
// any other (4, 5).
void applyEngineBlendMode(KGraphic *picture, int blendMode);
