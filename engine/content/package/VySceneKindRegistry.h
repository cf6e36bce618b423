#pragma once
// The scene kinds the program knows: which class a scene of the scene list is made of and which
// kind flags it carries, filled by the modules when they are made or start (the content module its
// generic kinds and the stand-ins of kinds not built yet, the gameplay module the hidden-object
// kinds, each mini-game module its own) and read by the scene factory and the content's flag code.
//
// A kind is found for a scene by, first to last: the class data/templates.cfg names for it (a key
// equal to the scene name), its exact name, the longest registered prefix of its name. Adding a
// kind under a key that is already taken replaces the entry, so a module that builds a kind
// replaces the content module's stand-in for it.
//
// Owns its keys (copies); entries are values. Threads: filled on the main thread before the first
// content is built, only read afterwards (also by the content loader thread).

#include "engine/script/VyScriptContent.h"

#include <map>
#include <memory>
#include <string>

class VyEngine;
class VyScene;

// One kind of scene.
struct VySceneKindEntry {
    // Makes a new, not yet loaded scene owned by the content given.
    using Maker = std::unique_ptr<VyScene> (*)(VyScriptContent &content, VyEngine *engine);

    // The kind's class name, as logs and data/templates.cfg name it (a string literal or other
    // text that lives as long as the program).
    const char *className = "VyScene";
    // Null: the kind is not built in this program; a plain VyScene stands in, with a log line.
    Maker maker = nullptr;
    // VySceneKind bits (kVySceneZoomZone, kVySceneMiniGame, kVySceneHiddenObject, ...) a
    // gameplay scene of this kind with a parent scene gets; such a scene is also a member of its
    // parent under its local name.
    int flags = 0;
};

class VySceneKindRegistry {
public:
    // A scene named exactly sceneName.
    void addName(const char *sceneName, const VySceneKindEntry &kind);
    // A scene whose name begins with prefix.
    void addPrefix(const char *prefix, const VySceneKindEntry &kind);
    // A scene named word itself or word + "_" + anything ("ho", "ho_attic").
    void addWord(const char *word, const VySceneKindEntry &kind);
    // A scene data/templates.cfg gives kind.className.
    void addClass(const VySceneKindEntry &kind);

    // The kind registered for that scene name (exact name first, then the longest prefix), or
    // null: a plain scene without kind flags.
    const VySceneKindEntry *findByName(const char *sceneName) const;
    // The kind registered under that templates class name, or null.
    const VySceneKindEntry *findClass(const char *className) const;

private:
    std::map<std::string, VySceneKindEntry> m_names;
    std::map<std::string, VySceneKindEntry> m_prefixes;
    std::map<std::string, VySceneKindEntry> m_classes;
};
