// The copies a scene keeps one by one beside its blocks.

#include "engine/content/scene/VyScenePools.h"

#include <algorithm>

// Owns a scene's copied elements through one unique_ptr each, so a growing list moves the pointers
// and not the elements, and the address keepClone returns stays good. Clones stay until
// freeCopies, while a ghost can also go earlier through freeGhost, together with its picture.
ZSceneElement *VyScenePools::keepClone(std::unique_ptr<ZSceneElement> clone) {
    m_clones.push_back(std::move(clone));
    return m_clones.back().get();
}

bool VyScenePools::isClone(const ZSceneElement *element) const {
    return std::any_of(m_clones.begin(), m_clones.end(),
                       [element](const std::unique_ptr<ZSceneElement> &clone) { return clone.get() == element; });
}

void VyScenePools::keepGhost(std::unique_ptr<ZSceneElement> ghost, std::unique_ptr<VyRenderable> picture) {
    m_ghosts.push_back(Ghost{std::move(ghost), std::move(picture)});
}

// Null is answered before the search, so it can't match a record that holds no element.
bool VyScenePools::isGhost(const ZSceneElement *element) const {
    return element && std::any_of(m_ghosts.begin(), m_ghosts.end(),
                                  [element](const Ghost &ghost) { return ghost.element.get() == element; });
}

void VyScenePools::freeGhost(const ZSceneElement *ghost) {
    auto found = std::find_if(m_ghosts.begin(), m_ghosts.end(),
                              [ghost](const Ghost &kept) { return kept.element.get() == ghost; });
    if (found != m_ghosts.end()) m_ghosts.erase(found);
}

void VyScenePools::freeCopies() {
    m_clones.clear();
    m_ghosts.clear();
}
