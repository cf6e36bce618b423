#pragma once
// The script language's side of the effects' callbacks (VyEffectScripting): completion blocks
// become script closures, per-tick and completion functions are called with the element and the
// effect's id in their first two formal parameters. The content owns one and hands it to every
// scene's effect list. Stateless; main thread only.

#include "engine/objects/VyEffect.h"

class VyEffectScriptRunner : public VyEffectScripting {
public:
    // A closure of the block (fx off, so its task waits for it); deleting it takes it out of the
    // task's closure list.
    std::unique_ptr<VyEffectClosure> makeClosure(VySceneScript &context, VyScriptCommand &command, int index) override;
    // Formal parameters are set, not restored; a function without a declaration runs its native
    // handler with argument 0.
    void callFunction(VyScriptFunction &function, const ZValue *element, uint32_t id) override;
};
