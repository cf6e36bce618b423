#pragma once
// Shared by the effect tests: an element that implements the effect target with plain cells and
// a transform step, a stand-in for the running half of the script language that records closures
// and calls (and runs a test's hook inside them), and a scene with its script context and
// effect list.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZPropertiesArray.h"
#include "engine/objects/VyDrawnElement.h"
#include "engine/objects/VyEffect.h"
#include "engine/objects/VyEffectList.h"
#include "engine/objects/VyRenderable.h"
#include "framework/graphics/KGraphicD3D9.h"
#include "tests/engine/script/TestContent.h"

namespace effects_test {

// A renderable that records its draws (opacity, the element's red at the time, corners) and
// shows a frame rectangle of the test's choosing; its picture (made whatever the renderer, so
// that no window is needed) is never loaded.
class Recorder : public VyRenderable {
public:
    struct Draw {
        float opacity;
        float red;
        float source[8], destination[8];
    };
    explicit Recorder(float width = 540, float height = 100) : frame{0, 0, width, height} {}
    VyTexture *texture() override { return nullptr; }
    KGraphic *graphic() override { return picture.get(); }
    void frameRect(int, float rect[4], bool) override { std::copy(frame, frame + 4, rect); }
    bool loopPosition(int, int *) override { return false; }
    void acquire() override {}
    void release() override {}
    void draw(VyDrawnElement *element, float alpha, const float *s, const float *d) override {
        Draw draw{alpha, element ? element->red().numberOr0() : -1.0f, {}, {}};
        std::copy(s, s + 8, draw.source);
        std::copy(d, d + 8, draw.destination);
        draws.push_back(draw);
    }
    void collectResourceNames(ZArray<const char *, 0> &) override {}

    float frame[4];
    std::vector<Draw> draws;
    std::unique_ptr<KGraphic> picture = std::make_unique<KGraphicD3D9>();
};

// An element of the test scene: values start x = y = angle = 0, sx = sy = a = 1.
class TestTarget : public VyDrawnElement, public VyEffectTarget {
public:
    TestTarget(VyEffectList *list, VySceneScript *script) : m_list(list), m_script(script) {
        for (ZValue *cell : {&xCell, &yCell, &angleCell}) cell->setNumber(0.0f);
        for (ZValue *cell : {&sxCell, &syCell, &aCell}) cell->setNumber(1.0f);
        self.setObject(this, ZValueType::Element);
    }

    // The element's transform step: flagged pending values become the properties.
    void transformStep() { pending().apply(xCell, yCell, angleCell, sxCell, syCell); }

    VyDrawnElement &effectDrawn() override { return *this; }
    ZValue &effectValue(Value which) override {
        switch (which) {
            case Value::X: return xCell;
            case Value::Y: return yCell;
            case Value::Angle: return angleCell;
            case Value::Sx: return sxCell;
            case Value::Sy: return syCell;
            default: return aCell;
        }
    }
    float &effectBaseWidth() override { return baseWidth; }
    float &effectBaseHeight() override { return baseHeight; }
    VyEffectList *effectList() override { return m_list; }
    VySceneScript *effectScript() override { return m_script; }
    const ZValue *effectSelfValue() override { return &self; }
    ZValue *effectProperty(const char *name, bool create) override {
        ZNamedValue *value = properties.find(name, create);
        return value ? &value->value : nullptr;
    }
    VyEffectTarget *effectTargetOf(const ZValue &value) override {
        return value.type == ZValueType::Element ? static_cast<TestTarget *>(value.object) : nullptr;
    }
    int effectContentTick() override { return contentTick; }
    // Clones go to the scene's element list (the store), each with a renderable of its own.
    VyEffectTarget *effectClone() override {
        if (!cloneStore) return nullptr;
        auto clone = std::make_unique<TestTarget>(m_list, m_script);
        for (Value v : {Value::X, Value::Y, Value::Angle, Value::Sx, Value::Sy, Value::A})
            clone->effectValue(v) = effectValue(v);
        clone->setQuad(quad());
        clone->ownRenderable = std::make_unique<Recorder>();
        clone->setRenderable(clone->ownRenderable.get());
        clone->cloneStore = cloneStore;
        clone->holdScale(clone->pending().sx, clone->pending().sy);
        cloneStore->push_back(std::move(clone));
        return cloneStore->back().get();
    }
    void effectDeleteClone(VyEffectTarget *clone) override {
        for (auto it = cloneStore->begin(); it != cloneStore->end(); ++it) {
            if (it->get() == clone) {
                cloneStore->erase(it);
                return;
            }
        }
        ADD_FAILURE() << "deleted a clone twice or one never made";
    }
    void effectStartFade(bool show, int ticks, bool fx) override { fades.push_back({show ? 1 : 0, ticks, fx ? 1 : 0}); }
    void effectSetVisible(bool shown) override { visible = shown; }
    void effectCountBusy() override { busy++; }
    VyEngine *effectEngine() override { return engine; }

    ZValue xCell, yCell, angleCell, sxCell, syCell, aCell, self;
    float baseWidth = 10.0f;
    float baseHeight = 10.0f;
    ZPropertiesArray properties;
    bool visible = true;
    int contentTick = 0;
    VyEngine *engine = nullptr;
    std::vector<std::unique_ptr<TestTarget>> *cloneStore = nullptr;
    std::unique_ptr<Recorder> ownRenderable;
    std::vector<std::vector<int>> fades;  // {show, ticks, fx}
    int busy = 0;

private:
    VyEffectList *m_list;
    VySceneScript *m_script;
};

// Records what the effects ask of the script language. A closure or call runs the test's hook
// (the effect's id is readable from "#effect_id" for closures and given for calls).
class FakeScripting : public VyEffectScripting {
public:
    struct Closure : VyEffectClosure {
        FakeScripting *owner = nullptr;
        int index = 0;
        ~Closure() override { owner->freedClosures++; }
        void run() override {
            owner->closureRuns.push_back(index);
            if (owner->onClosure) owner->onClosure(index);
        }
    };
    struct Call {
        VyScriptFunction *function;
        const ZValue *element;
        uint32_t id;
    };

    std::unique_ptr<VyEffectClosure> makeClosure(VySceneScript &, VyScriptCommand &, int index) override {
        auto closure = std::make_unique<Closure>();
        closure->owner = this;
        closure->index = index;
        madeClosures++;
        return closure;
    }
    void callFunction(VyScriptFunction &function, const ZValue *element, uint32_t id) override {
        calls.push_back({&function, element, id});
        if (onCall) onCall(function, id);
    }

    int madeClosures = 0;
    int freedClosures = 0;
    std::vector<int> closureRuns;  // parameter index of each closure run
    std::vector<Call> calls;
    std::function<void(int)> onClosure;
    std::function<void(VyScriptFunction &, uint32_t)> onCall;
};

// A compiled statement of a built-in with a signature, its parameter cells set by the test.
struct TestCommand {
    explicit TestCommand(const char *signature)
        : description(VyScriptCommandKind::Command, "effect_test", signature, nullptr),
          cells(size_t(description.signatureLength)) {
        command.description = &description;
        command.parameters = cells.data();
    }
    void setBlock(int i, VyScriptBlock *block) { cells[size_t(i)].setObject(block, ZValueType::Block); }
    void setFunction(int i, VyScriptFunction *function) { cells[size_t(i)].setObject(function, ZValueType::Function); }

    VyScriptCommandDescription description;
    std::vector<ZValue> cells;
    VyScriptCommand command;
};

// One scene: script context, effect list with the fake scripting, elements.
class EffectWorld {
public:
    EffectWorld() : content(runtime), list(&scripting) {
        buildTrigTables();
        scene = content.addScene("game");
    }

    VySceneScript &script() { return *scene->script; }
    TestTarget &element() {
        targets.push_back(std::make_unique<TestTarget>(&list, &script()));
        targets.back()->cloneStore = &targets;
        return *targets.back();
    }
    // A scene update: the retire pass, then every element's transform step.
    void update(int n = 1) {
        for (int i = 0; i < n; i++) {
            list.tick();
            for (auto &target : targets) target->transformStep();
        }
    }
    float variable(const char *name) {
        VyScriptVariable *v = script().variable(name);
        return v && v->value->isNumber() ? v->value->number : -1.0f;
    }
    VyEffect *start(std::unique_ptr<VyEffect> effect, TestCommand &command, int completionIndex) {
        return VyEffect::start(std::move(effect), completionIndex, script(), command.command, &list);
    }

    VyScriptRuntime runtime;
    TestContent content;
    FakeScripting scripting;
    TestScene *scene = nullptr;
    // Elements are declared before the list, so the list (and its effects) goes first.
    std::vector<std::unique_ptr<TestTarget>> targets;
    VyEffectList list;
    VyScriptBlock block;
    VyScriptFunction functionF, functionG;
};

class EffectScene : public ::testing::Test, public EffectWorld {};

}  // namespace effects_test
