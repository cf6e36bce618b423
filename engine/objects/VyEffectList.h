#pragma once
// The effects of one scene, in start order: the scene owns one list and, through it, every
// effect of its elements. The scene update runs the retire pass (tick) once per 10 ms tick; the
// effect built-ins find and finish or remove effects by id.
//
// Removal never frees an effect while it may be running: during a pass, an effect removed (by
// effect_remove from a completion or per-tick callback, its own included) or cleared leaves its
// slot empty and is deleted when the pass ends, without its completion. Effects started during a
// pass are ticked in the same pass.
//
// Ownership: the effects (owned); the script interface (observed; the content's, outliving the
// list). The list must not be destroyed from inside its own pass: the content deletes scenes
// between ticks. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/VyEffect.h"

class VyEffectList {
public:
    explicit VyEffectList(VyEffectScripting *scripting = nullptr) : m_scripting(scripting) {}
    VyEffectList(const VyEffectList &) = delete;
    VyEffectList &operator=(const VyEffectList &) = delete;
    // Deletes every effect without its completion.
    ~VyEffectList();

    VyEffectScripting *scripting() const { return m_scripting; }
    void setScripting(VyEffectScripting *scripting) { m_scripting = scripting; }

    // Appends an effect (during a pass too); returns it.
    VyEffect *append(std::unique_ptr<VyEffect> effect);
    // newcomer.supersede with every effect in list order.
    void supersedeWith(VyEffect &newcomer);

    // The retire pass: each unfinished effect ticks; each finished one runs its completion, is
    // taken out and deleted. An effect that finishes in its tick is retired in the next pass.
    void tick();

    // The first effect with that id, or null.
    VyEffect *find(uint32_t id) const;
    // effect_finish: marks the effect finished (its completion runs at the next pass).
    bool finish(uint32_t id);
    // effect_remove: takes the effect out; it is deleted without its completion (at the end of
    // the pass when one is running).
    bool remove(uint32_t id);
    // Every effect taken out without completions (scene unload and destruction).
    void clear();

    // Effects in the list (slots emptied during a pass are not counted).
    int count() const;
    // Calls f(effect) for every effect in list order.
    template <typename F>
    void forEach(F &&f) const {
        for (size_t i = 0; i < m_effects.size(); i++)
            if (m_effects[i]) f(*m_effects[i]);
    }

private:
    void takeOut(size_t index);

    std::vector<std::unique_ptr<VyEffect>> m_effects;  // null slots only during a pass
    std::vector<std::unique_ptr<VyEffect>> m_retired;  // taken out during the pass, freed at its end
    VyEffectScripting *m_scripting;
    bool m_inPass = false;
};
