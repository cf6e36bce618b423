/*
 * Keeps an in-memory world of scenes, elements, groups, items and sounds, and answers the script
 * side's questions about it. A test builds records with the add functions. Scripts then reach them
 * through the overrides, which turn each opaque pointer back into its record with fake() and hand
 * results out with as(). Records are owned through unique_ptr, so the raw pointers held by values,
 * groups and tests stay good when a list grows. Scene, element, group and item names are compared
 * by address, so they must be interned before a lookup.
 */
#pragma once
// A small in-memory content for the script tests: scenes with elements, groups, items and custom
// properties, sounds by path, a game configuration, and a record of every error report. It
// stands in for the content module, which implements VyScriptContent for real.
//
// The script side sees scenes, elements, groups, items and sounds only through pointers to
// classes it never looks into. This content keeps its own records (TestScene, TestElement, ...)
// behind those pointers: as() gives a record's pointer as the script side knows it, fake() the
// record behind such a pointer.

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptContent.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyVariableSet.h"

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/core/base/ZStringTable.h"

#include <memory>
#include <string>
#include <vector>

// Gives the one shared pointer for a text: two calls with "chest" return the same address. The
// lookups by name below depend on this, as they compare pointers and not characters.
inline const char *internText(const char *text) { return ZStringTable::instance().intern(text); }

struct TestScene;

// Belongs to its scene's elements list. The scene pointer leads back to that owner and does not
// keep it alive.
struct TestElement {
    const char *name = nullptr;
    TestScene *scene = nullptr;
    // Holds this record's own address as an Element value. addElement() copies it into the "$"
    // variable.
    ZValue self;
    ZValue x;
    ZValue cx, cy;  // the centre of the hot spot
    // Set by markElement() and not cleared by the content, so a test that checks it twice resets
    // it itself.
    bool marked = false;
    ZPropertiesArray custom;
};

struct TestGroup {
    const char *name = nullptr;
    TestScene *scene = nullptr;
    ZValue self;
    // Not owned: the elements belong to their scenes. addGroup() leaves the list empty and the
    // test fills it, in the order groupElement() will index it.
    std::vector<TestElement *> members;
};

struct TestItem {
    const char *name = nullptr;
    // The value handed out for the member name ZId::count; other names go through itemProperty()
    // to custom.
    ZValue count;
    ZPropertiesArray custom;
};

struct TestSound {
    std::string path;
    // Not owned, so the test must keep these sounds alive, for instance by making them with
    // sound().
    std::vector<TestSound *> variants;  // numbered alternatives, when the test gives some
    int acquired = 0;                   // times the content acquired it
};

struct TestScene {
    const char *name = nullptr;  // full name
    // addScene() sets this to the full name; a test that needs the two to differ changes it
    // afterwards.
    const char *shortName = nullptr;
    const char *folder = nullptr;
    TestScene *parent = nullptr;
    int flags = 0;                     // VySceneFlag bits
    // Stays null unless a test sets it, and sceneKindScript() passes that null on.
    const char *kindScript = nullptr;  // its kind's common script
    // The script context is built on this pool by reference. It is declared before script because
    // members are destroyed in reverse order, which lets the context go while its pool still
    // exists.
    ZProducer<ZValue> values;
    std::unique_ptr<VySceneScript> script;
    std::vector<std::unique_ptr<TestElement>> elements;
    std::vector<std::unique_ptr<TestGroup>> groups;
    std::vector<std::unique_ptr<TestItem>> items;
    ZPropertiesArray custom;
};

// A record as the script side knows it, and back.
inline VyScene *as(TestScene *scene) { return reinterpret_cast<VyScene *>(scene); }
inline ZSceneElement *as(TestElement *element) { return reinterpret_cast<ZSceneElement *>(element); }
inline ZSceneGroup *as(TestGroup *group) { return reinterpret_cast<ZSceneGroup *>(group); }
inline VyInventoryItem *as(TestItem *item) { return reinterpret_cast<VyInventoryItem *>(item); }
inline VySound *as(TestSound *sound) { return reinterpret_cast<VySound *>(sound); }
// Only pointers that came from as() may be passed here, since the cast checks nothing. Null stays
// null in both directions, which is how a scene without a parent is reported.
inline TestScene *fake(VyScene *scene) { return reinterpret_cast<TestScene *>(scene); }
inline TestElement *fake(ZSceneElement *element) { return reinterpret_cast<TestElement *>(element); }
inline TestGroup *fake(ZSceneGroup *group) { return reinterpret_cast<TestGroup *>(group); }
inline TestItem *fake(VyInventoryItem *item) { return reinterpret_cast<TestItem *>(item); }
inline TestSound *fake(VySound *sound) { return reinterpret_cast<TestSound *>(sound); }

// Lookups that find nothing return null and make no report; only reportEngineError() adds to
// reports. Functions that take a record pointer use it at once, so it must not be null.
class TestContent : public VyScriptContent {
public:
    explicit TestContent(VyScriptRuntime &runtime) : VyScriptContent(runtime) {}
    ~TestContent() override {
        // Contexts go before the scenes whose pools they use.
        for (auto &scene : scenes) scene->script.reset();
    }

    // The scenes in play, as linking a context leaves them.
    void setScenesInPlay(VyScene *active, VyScene *main) override {
        // Only remembered, for tests to read back through activeScene() and mainScene(); no other
        // answer of this content depends on them.
        m_activeScene = active;
        m_mainScene = main;
    }
    VyScene *activeScene() const { return m_activeScene; }
    VyScene *mainScene() const { return m_mainScene; }

    // A scene with its script context; the first one made is the root ("game" by convention).
    TestScene *addScene(const char *name, const char *folder = "data/scenes", TestScene *parent = nullptr,
                        int flags = 0) {
        auto scene = std::make_unique<TestScene>();
        scene->name = internText(name);
        scene->shortName = scene->name;
        scene->folder = internText(folder);
        scene->parent = parent;
        scene->flags = flags;
        // Taken before the move below, which leaves the local unique_ptr empty.
        TestScene *made = scene.get();
        scenes.push_back(std::move(scene));
        // The scene is already in the list when its context is built, so findScene() and
        // rootScene() can answer with it during construction. Its script pointer is still null
        // until the constructor returns.
        made->script = std::make_unique<VySceneScript>(*this, as(made), made->values);
        return made;
    }

    // The scene must come from addScene(), because its script context is used here. Names are not
    // checked for duplicates: findElement() returns the first element added under a name.
    TestElement *addElement(TestScene *scene, const char *name) {
        auto element = std::make_unique<TestElement>();
        element->name = internText(name);
        element->scene = scene;
        element->self.setObject(element.get(), ZValueType::Element);
        TestElement *made = element.get();
        scene->elements.push_back(std::move(element));
        // The scene loader binds "$" + name to the element.
        std::string variable = std::string("$") + name;
        // The context may give no variable for the name; the element then exists without a
        // binding.
        if (VyScriptVariable *bound = scene->script->variable(variable.c_str())) {
            *bound->value = made->self;
            // The value is the address of a live record, which means nothing once this content is
            // gone.
            bound->serialize = false;
        }
        return made;
    }

    // Unlike addElement(), this binds no variable to the group.
    TestGroup *addGroup(TestScene *scene, const char *name) {
        auto group = std::make_unique<TestGroup>();
        group->name = internText(name);
        group->scene = scene;
        group->self.setObject(group.get(), ZValueType::Group);
        TestGroup *made = group.get();
        scene->groups.push_back(std::move(group));
        return made;
    }

    // findInventoryItem() searches only the first scene, so an item meant to be found by scripts
    // is added to the root.
    TestItem *addItem(TestScene *scene, const char *name) {
        auto item = std::make_unique<TestItem>();
        item->name = internText(name);
        TestItem *made = item.get();
        scene->items.push_back(std::move(item));
        return made;
    }

    // The sound of a path, made on first use.
    TestSound *sound(const char *path) {
        // Compares the characters of the path, unlike the name lookups, so the path need not be
        // interned. It must not be null.
        for (auto &sound : sounds)
            if (sound->path == path) return sound.get();
        sounds.push_back(std::make_unique<TestSound>());
        sounds.back()->path = path;
        return sounds.back().get();
    }

    // A name with the right characters at another address is not found; pass it through
    // internText() first.
    VyScene *findScene(const char *name) override {
        for (auto &scene : scenes)
            if (scene->name == name) return as(scene.get());
        return nullptr;
    }
    // The order of scenes matters here: the first one added is the root. Without scenes there is
    // no root, and the answer is null.
    VyScene *rootScene() override { return scenes.empty() ? nullptr : as(scenes.front().get()); }
    const VyConfiguration *gameConfiguration() override { return configuration; }
    VySound *getSound(const char *path) override { return as(sound(path)); }
    // Loads nothing and only counts, so a test can tell how often a sound was acquired.
    void acquireSoundResource(VySound *acquired) override { ++fake(acquired)->acquired; }
    const char *soundName(VySound *sound) override { return fake(sound)->path.c_str(); }
    int soundVariantCount(VySound *sound) override { return static_cast<int>(fake(sound)->variants.size()); }
    // An index outside the list gives null: with two variants, 0 and 1 return sounds while -1 and
    // 2 do not.
    VySound *soundVariant(VySound *sound, int index) override {
        return index >= 0 && index < soundVariantCount(sound) ? as(fake(sound)->variants[static_cast<size_t>(index)])
                                                              : nullptr;
    }
    // Copies the text, so the caller's buffer may be reused; reports stay in the order they were
    // made.
    void reportEngineError(const char *text) override { reports.emplace_back(text); }

    VySceneScript *sceneScript(VyScene *scene) override { return fake(scene)->script.get(); }
    const char *sceneName(VyScene *scene) override { return fake(scene)->name; }
    const char *sceneShortName(VyScene *scene) override { return fake(scene)->shortName; }
    const char *sceneFolder(VyScene *scene) override { return fake(scene)->folder; }
    VyScene *parentScene(VyScene *scene) override { return as(fake(scene)->parent); }
    int sceneFlags(VyScene *scene) override { return fake(scene)->flags; }
    const char *sceneKindScript(VyScene *scene) override { return fake(scene)->kindScript; }
    // No scene has built-in members here, so named scene values are reachable only through
    // sceneProperty().
    ZValue *sceneMember(VyScene *scene, const char *name) override { return nullptr; }
    // The create flag goes straight to the property array; null is returned when the array gives
    // no record.
    ZValue *sceneProperty(VyScene *scene, const char *name, bool create) override {
        ZNamedValue *value = fake(scene)->custom.find(name, create);
        return value ? &value->value : nullptr;
    }
    ZSceneElement *findElement(VyScene *scene, const char *name) override {
        for (auto &element : fake(scene)->elements)
            if (element->name == name) return as(element.get());
        return nullptr;
    }
    ZSceneGroup *findGroup(VyScene *scene, const char *name) override {
        for (auto &group : fake(scene)->groups)
            if (group->name == name) return as(group.get());
        return nullptr;
    }
    // The scene argument is not used: items are shared by all scenes and kept in the first. At
    // least one scene must exist.
    VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override {
        for (auto &item : scenes.front()->items)
            if (item->name == name) return as(item.get());
        return nullptr;
    }

    const char *elementName(ZSceneElement *element) override { return fake(element)->name; }
    VyScene *elementScene(ZSceneElement *element) override { return as(fake(element)->scene); }
    ZValue *elementSelfValue(ZSceneElement *element) override { return &fake(element)->self; }
    void markElement(ZSceneElement *element) override { fake(element)->marked = true; }
    // Knows only cx, cy and x, matched by address against the ZId constants. Other names return
    // null.
    ZValue *elementMember(ZSceneElement *element, const char *name) override {
        TestElement *e = fake(element);
        if (name == ZId::cx) return &e->cx;
        if (name == ZId::cy) return &e->cy;
        return name == ZId::x ? &e->x : nullptr;
    }
    ZValue *elementProperty(ZSceneElement *element, const char *name, bool create) override {
        ZNamedValue *value = fake(element)->custom.find(name, create);
        return value ? &value->value : nullptr;
    }
    const char *groupName(ZSceneGroup *group) override { return fake(group)->name; }
    ZValue *groupSelfValue(ZSceneGroup *group) override { return &fake(group)->self; }
    VyScene *groupScene(ZSceneGroup *group) override { return as(fake(group)->scene); }
    int groupElementCount(ZSceneGroup *group) override { return static_cast<int>(fake(group)->members.size()); }
    ZSceneElement *groupElement(ZSceneGroup *group, int index) override {
        return index >= 0 && index < groupElementCount(group) ? as(fake(group)->members[static_cast<size_t>(index)])
                                                              : nullptr;
    }
    const char *itemName(VyInventoryItem *item) override { return fake(item)->name; }
    ZValue *itemMember(VyInventoryItem *item, const char *name) override {
        return name == ZId::count ? &fake(item)->count : nullptr;
    }
    ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) override {
        ZNamedValue *value = fake(item)->custom.find(name, create);
        return value ? &value->value : nullptr;
    }

    std::vector<std::unique_ptr<TestScene>> scenes;
    std::vector<std::unique_ptr<TestSound>> sounds;
    // Not owned, and null until a test points it at a configuration that outlives its use.
    const VyConfiguration *configuration = nullptr;
    std::vector<std::string> reports;

private:
    VyScene *m_activeScene = nullptr;
    VyScene *m_mainScene = nullptr;
};

// The text of a value through the content.
inline std::string textOf(const ZValue &value, VyScriptContent *content, size_t capacity = 512) {
    // The zero fill makes the buffer an empty text for appendValueText() to append to. The
    // capacity must be at least 1.
    std::vector<char> buffer(capacity, 0);
    appendValueText(value, buffer.data(), capacity, content);
    return buffer.data();
}

inline ZValue numberValue(float x) {
    ZValue value;
    value.setNumber(x);
    return value;
}
