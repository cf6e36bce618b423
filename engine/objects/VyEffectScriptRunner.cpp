/*
 * Connects effects to the script language by wrapping script blocks as effect closures and by
 * passing the element and effect id to script functions. Arguments are written straight into the
 * function's formal parameter cells, so this must happen before the call.
 */
#include "engine/objects/VyEffectScriptRunner.h"

#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptClosure.h"

namespace {

// Positions in a function's declaration ("fun name p1 .. p8 { body }").
constexpr int kFirstFormal = 1;
constexpr int kSecondFormal = 2;
constexpr int kBodyPosition = 9;

class ScriptClosure : public VyEffectClosure {
public:
    explicit ScriptClosure(VyScriptClosure *closure) : m_closure(closure) {}
    void run() override { m_closure->run(); }

private:
    std::unique_ptr<VyScriptClosure> m_closure;
};

}  // namespace

std::unique_ptr<VyEffectClosure> VyEffectScriptRunner::makeClosure(VySceneScript &context, VyScriptCommand &command,
                                                                   int index) {
    VyScriptClosure *closure = command.makeClosure(context, index, false);
    if (!closure) return nullptr;
    return std::make_unique<ScriptClosure>(closure);
}

void VyEffectScriptRunner::callFunction(VyScriptFunction &function, const ZValue *element, uint32_t id) {
    VyScriptCommand *declaration = function.declaration;
    // The body sits at position 9, so a full declaration has at least ten parameters.
    if (function.context && declaration && declaration->parameterCount() > kBodyPosition) {
        auto formal = [&](int position) -> ZValue * {
            ZValue &cell = declaration->parameters[position];
            // An undeclared formal has type None and is skipped, so functions may take fewer than
            // two parameters.
            return cell.type == ZValueType::None ? nullptr : function.context->deref(cell, true);
        };
        if (ZValue *first = formal(kFirstFormal)) {
            // Without an element the cell is cleared, or the function would see the value from an
            // earlier call.
            if (element) *first = *element;
            else first->clear();
        }
        if (ZValue *second = formal(kSecondFormal)) second->setNumber(float(id));
    }
    function.call(false, 0);
}
