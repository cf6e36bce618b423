#pragma once
// A kind of scene, whole: the class a scene of the scene list is made of, what a gameplay sub-scene
// named for it becomes, what the scripts see of it (its flag, its common script, the element-name
// word that opens a scene of it) and the answers to what the content asks of a scene of it (the
// pointer, the hint search, the transition, the over-click). The module that builds a kind
// defines it and registers it (VySceneKindRegistry); the content asks a scene's kind
// (VyScene::kind) and never names one.
//
// The base answers for a scene of no particular kind: plain() is that kind. A module derives to
// answer otherwise, or gives the base its traits (class, maker, flag, element word) when the
// defaults suit it.
//
// Descriptors are constant and live as long as the program (a module's own static objects, or a
// test's objects that outlive its engine); registries and scenes observe them. Any thread may read
// them.

#include <memory>

class VyEngine;
class VyScene;
class VyScriptContent;
class ZSceneElement;

class VySceneKind {
public:
    // Makes a new, not yet loaded scene owned by the content given.
    using Maker = std::unique_ptr<VyScene> (*)(VyScriptContent &content, VyEngine *engine);

    // How an element whose picture is the word (or begins with it and "_") leads to a scene of this
    // kind: a task of the element's name that sets "#@.<sceneKey>_scene" to the scene's full name
    // and includes the common block; the scene it finds gets that task in "#<sceneKey>_task".
    struct ElementWord {
        enum Way {
            // From a top-level scene, to the sub-scene "<scene>_<element>" (cut to 63 bytes),
            // whether it exists or not.
            FromLocation,
            // The same, and the element's hoScene is that sub-scene when it exists.
            FromLocationLinked,
            // From any scene, to its sub-scene "<scene>_<element>" shown as its zoom zone: only
            // when that scene exists (it is also the element's zz_scene and linked scene, and gets
            // the task in "#zz_task").
            ZoomZone,
        };
        const char *word = nullptr;  // null: no element opens this kind
        Way way = FromLocation;
        const char *sceneKey = nullptr;
        const char *block = nullptr;   // the common block the task includes
        const char *source = nullptr;  // the source name a compile error gives
    };

    struct Traits {
        // The kind's class name, as logs and data/templates.cfg name it.
        const char *className = "VyScene";
        // Null: a plain VyScene stands in (with a log line when className names another class).
        Maker maker = nullptr;
        // A gameplay sub-scene named for this kind is a zoom zone / a mini-game.
        bool zoomZone = false;
        bool miniGame = false;
        // The scene property ("is_...") that is 1 for a scene of this kind and 0 for the others.
        const char *flagName = nullptr;
        ElementWord elementWord = {};
    };

    VySceneKind() = default;
    explicit VySceneKind(const Traits &traits) : m_traits(traits) {}
    VySceneKind(const VySceneKind &) = delete;
    VySceneKind &operator=(const VySceneKind &) = delete;
    virtual ~VySceneKind() = default;

    // The kind of a scene nothing else claims.
    static const VySceneKind &plain();

    const char *className() const { return m_traits.className; }
    bool hasMaker() const { return m_traits.maker != nullptr; }
    // A new scene of this kind: the maker's, else a plain scene.
    std::unique_ptr<VyScene> make(VyScriptContent &content, VyEngine *engine) const;

    // ---- a gameplay sub-scene named for this kind ----
    bool zoomZone() const { return m_traits.zoomZone; }
    bool miniGame() const { return m_traits.miniGame; }
    // Such a sub-scene plays as this kind and is a member of its parent under its local name; a
    // kind that only picks a class (a templates class) leaves the sub-scene plain.
    bool classifiesSubScenes() const { return m_traits.zoomZone || m_traits.miniGame || m_traits.flagName; }

    // ---- what the scripts see ----
    const char *flagName() const { return m_traits.flagName; }
    const ElementWord &elementWord() const { return m_traits.elementWord; }
    // The common script (data/scripts/<name>.script) a scene of this kind compiles after those of
    // the generic flags, or null.
    virtual const char *commonScript(const VyScene &scene) const { return nullptr; }

    // ---- what the content asks ----
    // A click that takes nothing in the active scene of this kind counts toward the over-click
    // penalty (other scenes count only with "#has_overclick").
    virtual bool countsMissedClicks() const { return false; }
    // The hint search looks no further than this scene once it has searched it.
    virtual bool endsHintSearch(const VyScene &scene) const { return false; }
    // While a scene of this kind is the main scene, the hint search also looks into the scenes of
    // the plus items in the inventory.
    virtual bool hintsPlusScenes() const { return true; }
    // The game.cfg key of the camera zoom of a transition to a scene of this kind (used when above
    // 0), or null.
    virtual const char *transitionZoomKey() const { return nullptr; }
    // What the pointer shows for an element taken in the active scene of this kind, and the offset
    // off the pointer when the kind sets one.
    struct Carried {
        const ZSceneElement *shown = nullptr;
        bool moved = false;
        float offset = 0.0f;
    };
    virtual Carried carried(VyScene &scene, const ZSceneElement &taken) const { return {&taken}; }
    // A scene of this kind marks the inventory's item targets for its sub-scenes too.
    virtual bool marksSubSceneItemTargets() const { return false; }
    // A zoom zone an element of a scene of this kind opens ("zz_") becomes that scene's child.
    virtual bool adoptsZoomZones() const { return false; }

private:
    Traits m_traits;
};
