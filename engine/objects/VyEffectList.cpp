#include "engine/objects/VyEffectList.h"

#include <algorithm>
#include <utility>

VyEffectList::~VyEffectList() { clear(); }

VyEffect *VyEffectList::append(std::unique_ptr<VyEffect> effect) {
    if (!effect) return nullptr;
    m_effects.push_back(std::move(effect));
    return m_effects.back().get();
}

void VyEffectList::supersedeWith(VyEffect &newcomer) {
    // Indexed: supersede may not change the list, but it stays safe if a kind's rule ever does.
    for (size_t i = 0; i < m_effects.size(); i++) {
        VyEffect *other = m_effects[i].get();
        if (other && other != &newcomer) newcomer.supersede(*other);
    }
}

void VyEffectList::takeOut(size_t index) {
    if (m_inPass) {
        m_retired.push_back(std::move(m_effects[index]));
    } else {
        std::unique_ptr<VyEffect> gone = std::move(m_effects[index]);
        m_effects.erase(m_effects.begin() + std::ptrdiff_t(index));
    }
}

void VyEffectList::tick() {
    if (m_inPass) return;  // a callback that reaches the scene update again ticks nothing twice
    m_inPass = true;
    // The size is read on every round: effects started by callbacks are visited in this pass.
    for (size_t i = 0; i < m_effects.size(); i++) {
        VyEffect *effect = m_effects[i].get();
        if (!effect) continue;
        if (!effect->finished) {
            effect->tick();
            continue;
        }
        effect->finish();
        // The completion may have removed it (then it waits in m_retired) or cleared the list.
        if (i < m_effects.size() && m_effects[i].get() == effect) m_retired.push_back(std::move(m_effects[i]));
    }
    m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), nullptr), m_effects.end());
    m_inPass = false;
    // Deleted after the pass: a destructor that touches the list finds it consistent.
    std::vector<std::unique_ptr<VyEffect>> retired = std::move(m_retired);
    m_retired.clear();
    retired.clear();
}

VyEffect *VyEffectList::find(uint32_t id) const {
    for (const auto &effect : m_effects)
        if (effect && effect->id == id) return effect.get();
    return nullptr;
}

bool VyEffectList::finish(uint32_t id) {
    VyEffect *effect = find(id);
    if (!effect) return false;
    effect->finished = true;
    return true;
}

bool VyEffectList::remove(uint32_t id) {
    for (size_t i = 0; i < m_effects.size(); i++) {
        if (m_effects[i] && m_effects[i]->id == id) {
            takeOut(i);
            return true;
        }
    }
    return false;
}

void VyEffectList::clear() {
    if (m_inPass) {
        for (auto &effect : m_effects)
            if (effect) m_retired.push_back(std::move(effect));
        m_effects.clear();
        return;
    }
    // Taken out first: a destructor sees an empty list.
    std::vector<std::unique_ptr<VyEffect>> gone = std::move(m_effects);
    m_effects.clear();
    gone.clear();
}

int VyEffectList::count() const {
    return int(std::count_if(m_effects.begin(), m_effects.end(), [](const auto &e) { return e != nullptr; }));
}
