#pragma once
// The base class of every scene kind (location, zoom zone, popup, layer, hidden-object scene,
// mini-game): a named set of elements read from scene files, with groups, keyframe tracks and
// scene variables.
//
// Ownership: a scene owns its elements, groups, tracks and every small record they point at,
// through its pools (blocks of 100, freed with the scene; nothing is freed singly) and, for
// elements made by cloneElement, through its clone list. The content that created it owns the
// scene. The engine is observed (null in tools and tests: then videos are not bound).
//
// Scene variables: the scene reaches its script variables through variable(); until the script
// context is part of the scene, the scene keeps the variable cells itself.
//
// Threads: built and initialised on the thread that builds the content; afterwards main thread
// only. The scene holds no lock.

#include "engine/content/ZSceneElement.h"
#include "engine/content/ZSceneElementProperty.h"
#include "engine/content/ZSceneTypes.h"
#include "engine/core/base/ZArray.h"
#include "engine/core/base/ZProducer.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class VyContent;
class VyEngine;
class VyScene;
class ZSceneLoader;

// A named set of elements of one scene. Groups named "crop_" or "mask_" give their members a
// crop or mask element (bindCropOrMask).
class ZSceneGroup {
public:
    ZSceneGroup() { elements.setGrowStep(10); }
    ZSceneGroup(const ZSceneGroup &) = delete;
    ZSceneGroup &operator=(const ZSceneGroup &) = delete;

    // Binds the scene, interns the name, makes the self value; the changed flag clear.
    void init(VyScene *scene, const char *groupName);
    void bindCropOrMask();

    VyScene *owner = nullptr;
    const char *name = nullptr;  // interned
    ZValue selfValue;
    ZNamedArray<ZSceneElement *> elements;  // not owned
    int32_t declared[2] = {};               // the two integers of the group's declaration, kept only
    bool changed = false;
};

class VyScene {
public:
    // Includes nest at most this deep; deeper ones are refused.
    static constexpr int kMaxIncludeDepth = 16;

    VyScene(VyContent *content, VyEngine *engine = nullptr);
    VyScene(const VyScene &) = delete;
    VyScene &operator=(const VyScene &) = delete;
    virtual ~VyScene();

    // Script-visible members ("name", "local_name", "parent_scene", "main_group"), else null.
    virtual ZValue *getMember(const char *memberName);
    // Loads the scene file and builds the update order.
    virtual void build();
    virtual void start() {}
    // Reads one scene file into the scene: "<folder>/<name>.scene" (compiled form first), else
    // "data/templates/<name>.scene". A name with '/' is a path relative to the folder.
    virtual void load(const char *folder, const char *sceneName);
    // Initialisation after every scene was built: finishes the elements, binds crop and mask
    // groups, sets the '#' variable defaults.
    virtual void init();
    virtual void onContentLoaded() {}
    // One tick of the scene's own work: the update counter and the idle motions.
    virtual void update();

    // ---- lookups ----
    // Names are looked up without being interned: a name never interned finds nothing.
    ZSceneElement *findElement(const char *elementName) const;
    ZSceneGroup *findGroup(const char *groupName) const;
    // A copy of source named newName, appended to the element list and the update order.
    ZSceneElement *cloneElement(const ZSceneElement &source, const char *newName);
    // False while "#no_inventory" is unbound or holds a non-zero number.
    bool isInventoryAllowed() const;

    // ---- scene variables ----
    // The value cell of the scene variable of that name (interned here), found or created; the
    // cell lives as long as the scene. serialize is the variable's save flag when it is created.
    ZValue *variable(const char *variableName, bool serialize = true);
    bool variableSerialized(const char *variableName) const;

    // ---- names and state ----
    VyContent *content() const { return m_content; }
    VyEngine *engine() const { return m_engine; }
    const char *localName = nullptr;  // interned
    const char *fullName = nullptr;   // interned
    const char *folder = nullptr;     // interned
    ZValue localNameValue;
    ZValue nameValue;
    VyScene *parentScene = nullptr;
    ZValue parentValue;

    // Every element (the root group "*"): file order until sorted by world z.
    ZSceneGroup rootGroup;
    ZValue mainGroupValue;
    ZNamedArray<ZSceneGroup *> groups;
    ZArray<ZSceneElementProperty *, 0> tracks;
    ZArray<ZSceneElement *, 0> updateOrder;
    ZPropertiesArray customProperties;

    ZArray<ZSceneElement *, 0> &elements() { return rootGroup.elements; }
    const ZArray<ZSceneElement *, 0> &elements() const { return rootGroup.elements; }

    // Kind flags, set by the content when it creates the scene.
    bool isGameplay = false;
    bool isSystem = false;
    bool isZoomZone = false;
    bool isMiniGame = false;
    bool isCutscene = false;
    bool isTopLevel = false;
    bool isPlus = false;

    // Cells of the '#' variables the content reads, bound by init.
    ZValue *zoomScaleCell = nullptr;
    ZValue *zoomAlphaCell = nullptr;
    ZValue *inventoryHoWidthCell = nullptr;
    ZValue *noInventoryCell = nullptr;
    ZValue *noPointerCell = nullptr;
    ZValue *noHudCell = nullptr;
    ZValue *layerCell = nullptr;
    ZValue *openTimeCell = nullptr;
    ZValue *closeTimeCell = nullptr;
    ZValue *backgroundFadeCell = nullptr;
    ZValue *nonBlockingCell = nullptr;
    ZValue *backgroundMusicCell = nullptr;
    ZValue *backgroundMusicRandomSeekCell = nullptr;

    bool initialising = false;
    int32_t updateCounter = 0;
    bool parallaxFollowsPointer = false;
    // "scenes.background_fade" of game.cfg when the content has it; 1.0 otherwise.
    float backgroundFadeDefault = 1.0f;

    // ---- pools ----
    ZProducer<int32_t> keyTimePool;
    ZProducer<float> keyValuePool;
    ZProducer<ZScenePoint> pointPool;
    ZProducer<ZSceneElement> elementPool;
    ZProducer<ZSceneElementProperty> trackPool;
    ZProducer<ZSceneElementHotspot> hotspotPool;
    ZProducer<ZSceneGroup> groupPool;
    ZProducer<ZValue> valuePool;

protected:
    // The folder and local name of the zoom-zone frame scene of that name, looked up among the
    // content's scenes; none (null folder) when the scene has no content or no such scene.
    struct FrameScene {
        const char *folder = nullptr;
        const char *localName = nullptr;
    };
    virtual FrameScene findFrameScene(const char *frameName);

    // Reads one file into the scene; depth counts the includes that led here. includeChain holds
    // the files being read (an include of one of them is a cycle).
    void loadFile(const char *folder, const char *sceneName, int depth);
    void readRecords(ZSceneLoader &loader, const char *folder, int depth);
    // What an 'O' record does after creating the element: its "$" variable, its index, its video.
    void bindElement(ZSceneElement &element, const char *currentFolder);
    // The picture of an 'I' record; false when the element takes no sprite-sheet settings (an
    // animated image, or a path outside the game folder).
    bool bindImage(ZSceneElement &element, const char *currentFolder, const char *file);
    void bindVideo(ZSceneElement &element, const char *currentFolder);
    // Builds the update order from the parent names: parents before their children.
    void buildUpdateOrder();

private:
    struct Variable {
        ZValue value;
        const char *name = nullptr;
        bool serialize = true;
    };

    VyContent *m_content;  // observed, may be null
    VyEngine *m_engine;    // observed, may be null
    std::vector<std::unique_ptr<ZSceneElement>> m_clones;
    ZProducer<Variable> m_variablePool;
    ZNamedArray<Variable *> m_variables;
    std::vector<std::string> m_includeChain;  // normalised paths of the files being read
};
