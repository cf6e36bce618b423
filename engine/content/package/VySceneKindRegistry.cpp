/*
 * Keeps kinds in three maps, by exact name, prefix and class, each with its own copy of the entry.
 * The find methods return pointers into these maps, which later additions leave valid, though
 * adding the same key again changes the entry they point to.
 */
#include "engine/content/package/VySceneKindRegistry.h"

#include <cstring>

void VySceneKindRegistry::addName(const char *sceneName, const VySceneKindEntry &kind) {
    if (sceneName) m_names[sceneName] = kind;
}

void VySceneKindRegistry::addPrefix(const char *prefix, const VySceneKindEntry &kind) {
    if (prefix && *prefix) m_prefixes[prefix] = kind;
}

// "ho" is stored as the name "ho" and the prefix "ho_", so "hotel" does not match.
void VySceneKindRegistry::addWord(const char *word, const VySceneKindEntry &kind) {
    if (!word) return;
    addName(word, kind);
    addPrefix((std::string(word) + "_").c_str(), kind);
}

void VySceneKindRegistry::addClass(const VySceneKindEntry &kind) {
    if (kind.className) m_classes[kind.className] = kind;
}

const VySceneKindEntry *VySceneKindRegistry::findByName(const char *sceneName) const {
    if (!sceneName) return nullptr;
    if (auto it = m_names.find(sceneName); it != m_names.end()) return &it->second;
    const VySceneKindEntry *best = nullptr;
    size_t bestLength = 0;
    for (const auto &[prefix, kind] : m_prefixes) {
        // With "ho_" and "ho_attic_" registered, "ho_attic_2" first matches at length 3, then at
        // 9, which wins.
        if (prefix.size() > bestLength && std::strncmp(sceneName, prefix.c_str(), prefix.size()) == 0) {
            best = &kind;
            bestLength = prefix.size();
        }
    }
    return best;
}

const VySceneKindEntry *VySceneKindRegistry::findClass(const char *className) const {
    if (!className) return nullptr;
    auto it = m_classes.find(className);
    return it == m_classes.end() ? nullptr : &it->second;
}
