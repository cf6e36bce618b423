/*
 * Maps scene names, name prefixes and class names to kinds. Each successful add writes a map and
 * then has remember() list the kind and its flag without repeats. Lookups only read, and give null
 * when nothing matches.
 */
#include "engine/content/scene/VySceneKindRegistry.h"

#include <algorithm>
#include <cstring>

void VySceneKindRegistry::remember(const VySceneKind &kind) {
    if (std::find(m_order.begin(), m_order.end(), &kind) != m_order.end()) return;
    m_order.push_back(&kind);
    const char *flag = kind.flagName();
    if (!flag) return;
    // Compared by text, since two kinds may hold the same flag at different addresses.
    const auto same = [flag](const char *known) { return std::strcmp(known, flag) == 0; };
    if (std::none_of(m_flagNames.begin(), m_flagNames.end(), same)) m_flagNames.push_back(flag);
}

void VySceneKindRegistry::addName(const char *sceneName, const VySceneKind &kind) {
    if (!sceneName) return;
    // A kind replaced here stays in m_order, and its flag stays listed.
    m_names[sceneName] = &kind;
    remember(kind);
}

void VySceneKindRegistry::addPrefix(const char *prefix, const VySceneKind &kind) {
    if (!prefix || !*prefix) return;
    m_prefixes[prefix] = &kind;
    remember(kind);
}

void VySceneKindRegistry::addWord(const char *word, const VySceneKind &kind) {
    if (!word) return;
    addName(word, kind);
    // The underscore keeps "ho" from claiming a name such as "house".
    addPrefix((std::string(word) + "_").c_str(), kind);
}

void VySceneKindRegistry::addClass(const VySceneKind &kind) {
    if (!kind.className()) return;
    m_classes[kind.className()] = &kind;
    remember(kind);
}

const VySceneKind *VySceneKindRegistry::findByName(const char *sceneName) const {
    if (!sceneName) return nullptr;
    if (auto it = m_names.find(sceneName); it != m_names.end()) return it->second;
    const VySceneKind *best = nullptr;
    size_t bestLength = 0;
    for (const auto &[prefix, kind] : m_prefixes) {
        // For "ho_attic_2", prefixes "ho_" and "ho_attic_" both match, and the longer wins, 9
        // characters against 3.
        if (prefix.size() > bestLength && std::strncmp(sceneName, prefix.c_str(), prefix.size()) == 0) {
            best = kind;
            bestLength = prefix.size();
        }
    }
    return best;
}

const VySceneKind *VySceneKindRegistry::findClass(const char *className) const {
    if (!className) return nullptr;
    auto it = m_classes.find(className);
    return it == m_classes.end() ? nullptr : it->second;
}
