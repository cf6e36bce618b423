#pragma once
// The scene kinds the program knows (VySceneKind), each under the scene names it claims, filled by
// the modules when they are made or start (the content module its generic zoom-zone and mini-game
// kinds, the gameplay module the hidden-object kinds, each mini-game module its own) and read by
// the scene factory, the content's scene creation and the element-name scripts.
//
// A kind is found for a scene by, first to last: the class data/templates.cfg names for it (a key
// equal to the scene name), its exact name, the longest registered prefix of its name. Adding a
// kind under a key that is already taken replaces the entry.
//
// Owns its keys (copies); the kinds are observed and live as long as the program (VySceneKind.h).
// Threads: filled on the main thread before the first content is built, only read afterwards
// (also by the content loader thread).

#include "engine/content/scene/VySceneKind.h"

#include <map>
#include <string>
#include <vector>

class VySceneKindRegistry {
public:
    // A scene named exactly sceneName.
    void addName(const char *sceneName, const VySceneKind &kind);
    // A scene whose name begins with prefix.
    void addPrefix(const char *prefix, const VySceneKind &kind);
    // A scene named word itself or word + "_" + anything ("ho", "ho_attic").
    void addWord(const char *word, const VySceneKind &kind);
    // A scene data/templates.cfg gives kind.className().
    void addClass(const VySceneKind &kind);

    // The kind registered for that scene name (exact name first, then the longest prefix), or
    // null: a plain scene.
    const VySceneKind *findByName(const char *sceneName) const;
    // The kind registered under that templates class name, or null.
    const VySceneKind *findClass(const char *className) const;

    // Every kind registered, once, in the order it was first added (element-name words are tried
    // in this order).
    const std::vector<const VySceneKind *> &kinds() const { return m_order; }
    // The kinds' scene flags ("is_..."), each once, in the order their kinds were first added:
    // every scene gets each of them, 1 for a scene of a kind with that flag.
    const std::vector<const char *> &flagNames() const { return m_flagNames; }

private:
    void remember(const VySceneKind &kind);

    std::map<std::string, const VySceneKind *> m_names;
    std::map<std::string, const VySceneKind *> m_prefixes;
    std::map<std::string, const VySceneKind *> m_classes;
    std::vector<const VySceneKind *> m_order;
    std::vector<const char *> m_flagNames;
};
