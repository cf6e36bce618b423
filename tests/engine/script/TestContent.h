#pragma once
// A small in-memory content for the script tests: scenes with elements, groups, items and custom
// properties, sounds by path, a game configuration, and a record of every error report. It
// stands in for the content module, which implements VyScriptContent for real.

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

inline const char *internText(const char *text) { return ZStringTable::instance().intern(text); }

class VyScene;

class ZSceneElement {
public:
    const char *name = nullptr;
    VyScene *scene = nullptr;
    ZValue self;
    ZValue x;
    ZValue cx, cy;  // the centre of the hot spot
    bool marked = false;
    ZPropertiesArray custom;
};

class ZSceneGroup {
public:
    const char *name = nullptr;
    VyScene *scene = nullptr;
    ZValue self;
    std::vector<ZSceneElement *> members;
};

class VyInventoryItem {
public:
    const char *name = nullptr;
    ZValue count;
    ZPropertiesArray custom;
};

class VySound {
public:
    std::string path;
    std::vector<VySound *> variants;  // numbered alternatives, when the test gives some
};

class VyScene {
public:
    const char *name = nullptr;  // full name
    const char *shortName = nullptr;
    const char *folder = nullptr;
    VyScene *parent = nullptr;
    int kinds = 0;
    ZProducer<ZValue> values;
    std::unique_ptr<VySceneScript> script;
    std::vector<std::unique_ptr<ZSceneElement>> elements;
    std::vector<std::unique_ptr<ZSceneGroup>> groups;
    std::vector<std::unique_ptr<VyInventoryItem>> items;
    ZPropertiesArray custom;
};

class TestContent : public VyScriptContent {
public:
    explicit TestContent(VyScriptRuntime &runtime) : VyScriptContent(runtime) {}
    ~TestContent() override {
        // Contexts go before the scenes whose pools they use.
        for (auto &scene : scenes) scene->script.reset();
    }

    // A scene with its script context; the first one made is the root ("game" by convention).
    VyScene *addScene(const char *name, const char *folder = "data/scenes", VyScene *parent = nullptr, int kinds = 0) {
        auto scene = std::make_unique<VyScene>();
        scene->name = internText(name);
        scene->shortName = scene->name;
        scene->folder = internText(folder);
        scene->parent = parent;
        scene->kinds = kinds;
        VyScene *made = scene.get();
        scenes.push_back(std::move(scene));
        made->script = std::make_unique<VySceneScript>(*this, made, made->values);
        return made;
    }

    ZSceneElement *addElement(VyScene *scene, const char *name) {
        auto element = std::make_unique<ZSceneElement>();
        element->name = internText(name);
        element->scene = scene;
        element->self.setObject(element.get(), ZValueType::Element);
        ZSceneElement *made = element.get();
        scene->elements.push_back(std::move(element));
        // The scene loader binds "$" + name to the element.
        std::string variable = std::string("$") + name;
        if (VyScriptVariable *bound = scene->script->variable(variable.c_str())) {
            *bound->value = made->self;
            bound->serialize = false;
        }
        return made;
    }

    ZSceneGroup *addGroup(VyScene *scene, const char *name) {
        auto group = std::make_unique<ZSceneGroup>();
        group->name = internText(name);
        group->scene = scene;
        group->self.setObject(group.get(), ZValueType::Group);
        ZSceneGroup *made = group.get();
        scene->groups.push_back(std::move(group));
        return made;
    }

    VyInventoryItem *addItem(VyScene *scene, const char *name) {
        auto item = std::make_unique<VyInventoryItem>();
        item->name = internText(name);
        VyInventoryItem *made = item.get();
        scene->items.push_back(std::move(item));
        return made;
    }

    VyScene *findScene(const char *name) override {
        for (auto &scene : scenes)
            if (scene->name == name) return scene.get();
        return nullptr;
    }
    VyScene *rootScene() override { return scenes.empty() ? nullptr : scenes.front().get(); }
    const VyConfiguration *gameConfiguration() override { return configuration; }
    VySound *getSound(const char *path) override {
        for (auto &sound : sounds)
            if (sound->path == path) return sound.get();
        sounds.push_back(std::make_unique<VySound>());
        sounds.back()->path = path;
        return sounds.back().get();
    }
    const char *soundName(VySound *sound) override { return sound->path.c_str(); }
    int soundVariantCount(VySound *sound) override { return static_cast<int>(sound->variants.size()); }
    VySound *soundVariant(VySound *sound, int index) override {
        return index >= 0 && index < soundVariantCount(sound) ? sound->variants[static_cast<size_t>(index)] : nullptr;
    }
    void reportEngineError(const char *text) override { reports.emplace_back(text); }

    VySceneScript *sceneScript(VyScene *scene) override { return scene->script.get(); }
    const char *sceneName(VyScene *scene) override { return scene->name; }
    const char *sceneShortName(VyScene *scene) override { return scene->shortName; }
    const char *sceneFolder(VyScene *scene) override { return scene->folder; }
    VyScene *parentScene(VyScene *scene) override { return scene->parent; }
    int sceneKinds(VyScene *scene) override { return scene->kinds; }
    ZValue *sceneMember(VyScene *scene, const char *name) override { return nullptr; }
    ZValue *sceneProperty(VyScene *scene, const char *name, bool create) override {
        ZNamedValue *value = scene->custom.find(name, create);
        return value ? &value->value : nullptr;
    }
    ZSceneElement *findElement(VyScene *scene, const char *name) override {
        for (auto &element : scene->elements)
            if (element->name == name) return element.get();
        return nullptr;
    }
    ZSceneGroup *findGroup(VyScene *scene, const char *name) override {
        for (auto &group : scene->groups)
            if (group->name == name) return group.get();
        return nullptr;
    }
    VyInventoryItem *findInventoryItem(VyScene *scene, const char *name) override {
        for (auto &item : rootScene()->items)
            if (item->name == name) return item.get();
        return nullptr;
    }

    const char *elementName(ZSceneElement *element) override { return element->name; }
    VyScene *elementScene(ZSceneElement *element) override { return element->scene; }
    ZValue *elementSelfValue(ZSceneElement *element) override { return &element->self; }
    void markElement(ZSceneElement *element) override { element->marked = true; }
    ZValue *elementMember(ZSceneElement *element, const char *name) override {
        if (name == ZId::cx) return &element->cx;
        if (name == ZId::cy) return &element->cy;
        return name == ZId::x ? &element->x : nullptr;
    }
    ZValue *elementProperty(ZSceneElement *element, const char *name, bool create) override {
        ZNamedValue *value = element->custom.find(name, create);
        return value ? &value->value : nullptr;
    }
    const char *groupName(ZSceneGroup *group) override { return group->name; }
    ZValue *groupSelfValue(ZSceneGroup *group) override { return &group->self; }
    VyScene *groupScene(ZSceneGroup *group) override { return group->scene; }
    int groupElementCount(ZSceneGroup *group) override { return static_cast<int>(group->members.size()); }
    ZSceneElement *groupElement(ZSceneGroup *group, int index) override {
        return index >= 0 && index < groupElementCount(group) ? group->members[static_cast<size_t>(index)] : nullptr;
    }
    const char *itemName(VyInventoryItem *item) override { return item->name; }
    ZValue *itemMember(VyInventoryItem *item, const char *name) override {
        return name == ZId::count ? &item->count : nullptr;
    }
    ZValue *itemProperty(VyInventoryItem *item, const char *name, bool create) override {
        ZNamedValue *value = item->custom.find(name, create);
        return value ? &value->value : nullptr;
    }

    std::vector<std::unique_ptr<VyScene>> scenes;
    std::vector<std::unique_ptr<VySound>> sounds;
    const VyConfiguration *configuration = nullptr;
    std::vector<std::string> reports;
};

// The text of a value through the content.
inline std::string textOf(const ZValue &value, VyScriptContent *content, size_t capacity = 512) {
    std::vector<char> buffer(capacity, 0);
    appendValueText(value, buffer.data(), capacity, content);
    return buffer.data();
}

inline ZValue numberValue(float x) {
    ZValue value;
    value.setNumber(x);
    return value;
}
