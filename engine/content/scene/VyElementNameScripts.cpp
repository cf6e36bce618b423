// The script text that an element's name asks for. Game data names its elements by convention
// ("iz_", "portal_", "zz_", "dialog_", "mg_", the picture "inventory", and the picture words of the
// registered scene kinds); for each the element gets a task or action that includes a shared block
// of the game's common scripts ("task_iz", "task_portal" ...), and links to the scenes and items
// its name names.
#include "engine/content/scene/VyElementNameScripts.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneHost.h"
#include "engine/content/scene/VySceneKindRegistry.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/base/ZTextReaders.h"
#include "engine/script/VySceneScript.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

bool isOrStarts(const char *picture, const char *word) {
    if (!picture) return false;
    const size_t n = std::strlen(word);
    return std::strncmp(picture, word, n) == 0 && (picture[n] == 0 || picture[n] == '_');
}

// text cut to at most `bytes` bytes, after its last whole UTF-8 character.
std::string cutWhole(std::string text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
    text.resize(end);
    return text;
}

std::string joined(const char *a, const char *b) { return std::string(a ? a : "") + "_" + (b ? b : ""); }

// The scene of that full name, or null (a name never interned names no scene).
VyScene *sceneNamed(VyScene &own, const std::string &name) {
    const char *interned = ZStringTable::instance().find(name.c_str());
    return interned ? own.content().findScene(interned) : nullptr;
}

void setSceneProperty(ZSceneElement &element, const char *name, VyScene *scene) {
    if (ZNamedValue *property = element.findCustomProperty(name, true))
        property->value.setObject(scene, ZValueType::Scene);
}

// The target scene's variable names this scene's task of the element's name.
void pointVariableAtTask(VyScene &target, const char *variable, VyScene &own, const char *taskName) {
    VyScriptTask *task = own.script().task(taskName);
    ZValue *cell = target.variable(variable);
    if (task && cell) cell->setObject(task, ZValueType::Task);
}

// The text of a task that sets "#@.<key>_scene" to the name of the scene of a kind first.
std::string kindTaskText(const char *name, const char *key, const std::string &sceneName, const char *block) {
    return std::string("task ") + name + " $" + name + " { \n init { \n set #@." + (key ? key : "") + "_scene c'" +
           sceneName + " \n } \n include " + (block ? block : "") + " \n }";
}

// The variable of the scene of a kind that names the task leading to it: "#<key>_task".
std::string taskVariable(const char *key) { return std::string("#") + (key ? key : "") + "_task"; }

}  // namespace

void VyElementNameScripts::generate(VyScene &scene, ZSceneElement &element) {
    for (const ZGeneratedScript &script : make(scene, element))
        scene.script().compileText(script.text.c_str(), scene.script().topBlock, script.source, true);
}

std::vector<ZGeneratedScript> VyElementNameScripts::make(VyScene &scene, ZSceneElement &element) {
    std::vector<ZGeneratedScript> made;
    VyScene *own = &scene;
    if (!element.name()) return made;
    auto compile = [&made](VyScene &, std::string text, const char *source) {
        made.push_back({std::move(text), source});
    };
    const char *n = element.name();
    const char *s = own->identity().fullName;
    const char *picture = element.links().imageName();
    // The texts are built whole: a long element name gives a longer text, never a cut one that
    // the compiler would misread.
    const std::string plainTask = std::string(" ") + n + " $" + n + " { include ";

    // Inventory zone.
    if (own->identity().isTopLevel && startsWith(n, "iz_")) {
        const char *owner = own->identity().parentScene ? own->identity().parentScene->identity().fullName : s;
        element.links().setTooltip(ZStringTable::instance().intern(cutWhole(joined(owner, n), 259).c_str()));
        compile(*own, "action" + plainTask + "task_iz }", "inline task_iz");
    }

    // Inventory slot: "name_NN" holds part NN of a multi-part item.
    if (picture && std::strcmp(picture, "inventory") == 0) {
        std::string itemName = cutWhole(n, 63);
        const size_t length = itemName.size();
        const bool part = length >= 4 && itemName[length - 3] == '_' &&
                          std::isdigit((unsigned char)itemName[length - 2]) &&
                          std::isdigit((unsigned char)itemName[length - 1]);
        if (part) itemName.resize(length - 3);
        const char *interned = ZStringTable::instance().find(itemName.c_str());
        VyScriptContent &scripts = own->content();
        if (VyInventoryItem *item = interned ? scripts.findInventoryItem(nullptr, interned) : nullptr) {
            if (part && own->host()) own->host()->setItemHasParts(item);
            element.cells().setInventoryItem(item);
            ZValue *total = scripts.itemMember(item, ZStringTable::instance().intern("total_count"));
            ZValue *most = scripts.itemMember(item, ZStringTable::instance().intern("max_count"));
            if (total) {
                total->setNumber(static_cast<float>(roundToInt(total->numberOr0()) + 1));
                if (most) most->setNumber(total->number);
            }
        }
        compile(*own, "task" + plainTask + "task_inventory }", "inline task_inventory");
    }

    // Portal.
    if (((own->identity().isTopLevel && own->identity().isGameplay) || own->identity().isZoomZone) &&
        startsWith(n, "portal_")) {
        VyScene *portal = sceneNamed(*own, n + 7);
        bool back = false;
        if (portal) {
            setSceneProperty(element, "portal_scene", portal);
            struct Pointer {
                const char *picture;
                int index;
            };
            static const Pointer kPointers[] = {{"up", 2},    {"down", 7}, {"left", 6},
                                                {"right", 3}, {"pick", 4}, {"back", 7}};
            for (const Pointer &pointer : kPointers) {
                if (!picture || std::strcmp(picture, pointer.picture) != 0) continue;
                if (ZNamedValue *property = element.findCustomProperty("pointer_index", true))
                    property->value.setNumber(static_cast<float>(pointer.index));
                if (std::strcmp(pointer.picture, "back") == 0) back = true;
            }
        }
        element.links().leadThroughPortal(portal, back);
        if (portal) compile(*own, "action" + plainTask + "task_portal }", "inline task_portal");
    }

    // The registered kinds' element words, in the order the kinds were registered.
    const VySceneKindRegistry *registry = own->host() ? own->host()->sceneKinds() : nullptr;
    static const std::vector<const VySceneKind *> kNoKinds;
    const std::vector<const VySceneKind *> &kinds = registry ? registry->kinds() : kNoKinds;
    using Word = VySceneKind::ElementWord;
    auto wordOf = [picture](const VySceneKind *kind, bool zoomZone) -> const Word * {
        const Word &word = kind->elementWord();
        if (!word.word || (word.way == Word::ZoomZone) != zoomZone || !isOrStarts(picture, word.word)) return nullptr;
        return &word;
    };

    // Scenes of a kind opened from the location.
    if (own->identity().isTopLevel) {
        const std::string kindSceneName = cutWhole(joined(s, n), 63);
        for (const VySceneKind *kind : kinds) {
            const Word *word = wordOf(kind, false);
            if (!word) continue;
            VyScene *opened = nullptr;
            if (word->way == Word::FromLocationLinked) {
                opened = sceneNamed(*own, kindSceneName);
                element.links().openHoScene(opened);
            }
            compile(*own, kindTaskText(n, word->sceneKey, kindSceneName, word->block), word->source);
            if (opened) pointVariableAtTask(*opened, taskVariable(word->sceneKey).c_str(), *own, n);
        }
    }

    // Zoom zone: a sub-scene of this scene, else of its parent.
    if (startsWith(n, "zz_")) {
        VyScene *found = sceneNamed(*own, joined(s, n));
        if (!found && own->identity().parentScene)
            found = sceneNamed(*own, joined(own->identity().parentScene->identity().fullName, n));
        if (found && found != own) {
            element.links().zoomInto(found);
            if (own->kind().adoptsZoomZones()) {
                VyScene::Identity adopted = found->identity();
                adopted.parentScene = own;
                found->setIdentity(adopted);
            }
            setSceneProperty(element, "zz_scene", found);
            compile(*own, "task" + plainTask + "task_zz }", "inline task_zz");
            pointVariableAtTask(*found, "#zz_task", *own, n);
        }
    }

    // Zoom zones of a kind.
    for (const VySceneKind *kind : kinds) {
        const Word *word = wordOf(kind, true);
        VyScene *found = word ? sceneNamed(*own, joined(s, n)) : nullptr;
        if (!found || found == own) continue;
        element.links().zoomInto(found);
        element.links().openHoScene(found);
        setSceneProperty(element, "zz_scene", found);
        compile(*own,
                kindTaskText(n, word->sceneKey, found->identity().fullName ? found->identity().fullName : "", word->block),
                word->source);
        pointVariableAtTask(*found, "#zz_task", *own, n);
        pointVariableAtTask(*found, taskVariable(word->sceneKey).c_str(), *own, n);
    }

    if (startsWith(n, "dialog_")) compile(*own, "task" + plainTask + "task_dialog }", "inline task_dialog");

    // Mini-game: the property names its scene, or holds an empty scene value.
    if (own->identity().isTopLevel && startsWith(n, "mg_"))
        setSceneProperty(element, "goto_scene", sceneNamed(*own, cutWhole(joined(s, n), 99)));

    // What the scene's kind keeps for the element.
    own->attachElement(element);
    return made;
}
