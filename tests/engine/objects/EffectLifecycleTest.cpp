// The effect base: start (ids, published variables, completion parameters, replacement), the
// retire pass, finishing and removing by id (also from inside an effect's own callbacks, which
// the sanitizer build checks for use after free), and the drawing-effect link.

#include "tests/engine/objects/EffectTestSupport.h"

#include "engine/objects/VyEffectMotion.h"
#include "engine/objects/VyEffectScriptRunner.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/objects/VyRenderable.h"

using namespace effects_test;

namespace {

// A kind that only counts: endless unless given ticks, drawing the element when asked.
class CountingEffect : public VyEffect {
public:
    CountingEffect(VyEffectTarget *target, uint32_t total, bool draws = false, int32_t kind = kVyEffectMove)
        : VyEffect(target, kind) {
        totalTicks = total;
        drawsElement = draws;
    }
    ~CountingEffect() override {
        if (deleted) (*deleted)++;
    }
    void draw(float alpha) override { drawnAlpha = alpha; }
    int *deleted = nullptr;
    float drawnAlpha = -1.0f;
};

class EffectLifecycle : public EffectScene {};

}  // namespace

TEST_F(EffectLifecycle, StartPublishesIdAndElementAndIdsKeepGrowing) {
    TestTarget &e = element();
    TestCommand command("e****bb");
    VyEffect *first = start(std::make_unique<CountingEffect>(&e, 10), command, 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(variable("#effect_id"), float(first->id));
    VyScriptVariable *published = script().variable("#effect_element");
    EXPECT_EQ(published->value->type, ZValueType::Element);
    EXPECT_EQ(published->value->object, e.self.object);
    EXPECT_EQ(first->context, &script());

    VyEffect *second = start(std::make_unique<CountingEffect>(&e, 10, false, kVyEffectGradient), command, 5);
    EXPECT_EQ(second->id, first->id + 1);
    EXPECT_EQ(list.count(), 2);
}

TEST_F(EffectLifecycle, ElementWithoutSceneListStartsNothing) {
    TestTarget loose(nullptr, &script());
    TestCommand command("e****bb");
    EXPECT_EQ(start(std::make_unique<CountingEffect>(&loose, 10), command, 5), nullptr);
}

// Which callbacks the completion parameters at p and p + 1 give.
TEST_F(EffectLifecycle, CompletionParametersTable) {
    enum Param { None, Block, F, G };
    struct Case {
        const char *signature;
        Param p, p1;
        int tickKind, finishKind;
        int closureIndex;  // parameter index of the closure made (p = 3), -1 none
    };
    const Case cases[] = {
        {"e**bb", Block, None, 0, 1, 3},
        {"e**bb", F, G, 2, 2, -1},
        {"e**bb", F, Block, 2, 1, 4},
        {"e**bb", F, None, 0, 2, -1},
        {"e**bb", None, Block, 0, 0, -1},
        {"e*b", F, None, 0, 2, -1},  // no position p + 1: a function is the completion
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.signature) + " " + std::to_string(c.p) + "," + std::to_string(c.p1));
        TestTarget &e = element();
        TestCommand command(c.signature);
        auto set = [&](int i, Param what) {
            if (what == Block) command.setBlock(i, &block);
            if (what == F) command.setFunction(i, &functionF);
            if (what == G) command.setFunction(i, &functionG);
        };
        const int p = command.description.signatureLength == 3 ? 2 : 3;
        set(p, c.p);
        if (p + 1 < command.description.signatureLength) set(p + 1, c.p1);
        scripting.madeClosures = 0;
        VyEffect *effect = start(std::make_unique<CountingEffect>(&e, 10), command, p);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->onTick.callbackKind, c.tickKind);
        EXPECT_EQ(effect->onFinish.callbackKind, c.finishKind);
        EXPECT_EQ(scripting.madeClosures, c.closureIndex >= 0 ? 1 : 0);
        if (c.closureIndex >= 0) {
            ASSERT_TRUE(effect->onFinish.closure);
            EXPECT_EQ(static_cast<FakeScripting::Closure &>(*effect->onFinish.closure).index, c.closureIndex);
        }
        if (c.tickKind == 2) {
            EXPECT_EQ(effect->onTick.function, &functionF);
        }
    }
}

// A function then a block: the function runs on every tick but the last with the element and id,
// the block once, one tick after the last.
TEST_F(EffectLifecycle, TickFunctionAndCompletionBlockRunInOrder) {
    TestTarget &e = element();
    TestCommand command("e**bb");
    command.setFunction(3, &functionF);
    command.setBlock(4, &block);
    VyEffect *effect = start(std::make_unique<CountingEffect>(&e, 3), command, 3);
    const uint32_t id = effect->id;
    // Another effect's start overwrites "#effect_id"; the completion sees its own again.
    start(std::make_unique<CountingEffect>(&e, 50, false, kVyEffectGradient), command, -1);

    update();  // tick 1
    update();  // tick 2
    ASSERT_EQ(scripting.calls.size(), 2u);
    EXPECT_EQ(scripting.calls[0].function, &functionF);
    EXPECT_EQ(scripting.calls[0].element, &e.self);
    EXPECT_EQ(scripting.calls[1].id, id);
    EXPECT_TRUE(scripting.closureRuns.empty());
    update();  // tick 3: finished, no call
    EXPECT_EQ(scripting.calls.size(), 2u);
    EXPECT_TRUE(scripting.closureRuns.empty());
    update();  // retired: the block runs
    EXPECT_EQ(scripting.closureRuns, std::vector<int>{4});
    EXPECT_EQ(variable("#effect_id"), float(id));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(scripting.freedClosures, 1);
}

TEST_F(EffectLifecycle, ZeroTicksFinishOnFirstTickAndCompleteOneTickLater) {
    TestTarget &e = element();
    TestCommand command("e**bb");
    command.setBlock(3, &block);
    start(std::make_unique<CountingEffect>(&e, 0), command, 3);
    update();
    EXPECT_TRUE(scripting.closureRuns.empty());
    EXPECT_EQ(list.count(), 1);
    update();
    EXPECT_EQ(scripting.closureRuns.size(), 1u);
    EXPECT_EQ(list.count(), 0);
}

// Two moves on one element: the first is finished by the second and completes at the next
// tick; the second goes on.
TEST_F(EffectLifecycle, SameKindOnSameElementIsReplaced) {
    TestTarget &e = element();
    TestTarget &other = element();
    TestCommand first("e****bb"), second("e****bb"), elsewhere("e****bb");
    first.setBlock(5, &block);
    VyEffect *a = start(std::make_unique<VyEffectMove>(0.0f, &e, 100.0f, 0.0f, 1.0f), first, 5);
    VyEffect *onOther = start(std::make_unique<VyEffectMove>(0.0f, &other, 100.0f, 0.0f, 1.0f), elsewhere, 5);
    update(3);
    VyEffect *b = start(std::make_unique<VyEffectMove>(0.0f, &e, 0.0f, 50.0f, 1.0f), second, 5);
    EXPECT_TRUE(a->finished);
    EXPECT_FALSE(onOther->finished);
    EXPECT_FALSE(b->finished);
    update();
    EXPECT_EQ(scripting.closureRuns.size(), 1u);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.find(b->id), b);
}

TEST_F(EffectLifecycle, FinishAndRemoveById) {
    TestTarget &e = element();
    TestCommand a("e**bb"), b("e**bb");
    a.setBlock(3, &block);
    b.setBlock(3, &block);
    VyEffect *finishing = start(std::make_unique<CountingEffect>(&e, 100), a, 3);
    VyEffect *removed = start(std::make_unique<CountingEffect>(&e, 100, false, kVyEffectGradient), b, 3);
    const uint32_t removedId = removed->id;
    EXPECT_FALSE(list.finish(123456789u));
    EXPECT_FALSE(list.remove(123456789u));
    EXPECT_TRUE(list.finish(finishing->id));
    EXPECT_TRUE(list.remove(removedId));
    EXPECT_EQ(list.find(removedId), nullptr);
    EXPECT_EQ(scripting.freedClosures, 1);  // the removed one's, at once
    update();
    EXPECT_EQ(scripting.closureRuns.size(), 1u);  // only the finished one completes
    EXPECT_EQ(list.count(), 0);
}

// effect_remove from inside an effect's own callbacks: the effect is not freed under its own feet
// and its completion does not run; an effect removed by another's completion is neither ticked
// nor completed.
TEST_F(EffectLifecycle, RemovalFromInsideCallbacksIsDeferred) {
    struct Case {
        const char *what;
        bool fromTick;  // a per-tick function removes; else the completion block
        bool removeOther;
    };
    const Case cases[] = {
        {"own tick", true, false}, {"own completion", false, false}, {"other from completion", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripting.closureRuns.clear();
        scripting.calls.clear();
        int deleted = 0;
        TestTarget &e = element();
        TestCommand command("e**bb");
        if (c.fromTick) {
            command.setFunction(3, &functionF);
            command.setBlock(4, &block);
        } else {
            command.setBlock(3, &block);
        }
        auto own = std::make_unique<CountingEffect>(&e, c.fromTick ? 10 : 1);
        own->deleted = &deleted;
        VyEffect *effect = start(std::move(own), command, 3);
        const uint32_t ownId = effect->id;
        auto victim = std::make_unique<CountingEffect>(&e, 100, false, kVyEffectGradient);
        victim->deleted = &deleted;
        const uint32_t victimId = list.append(std::move(victim))->id;

        const uint32_t target = c.removeOther ? victimId : ownId;
        scripting.onCall = [&](VyScriptFunction &, uint32_t id) {
            EXPECT_TRUE(list.remove(target));
            EXPECT_EQ(deleted, 0);
            EXPECT_EQ(id, ownId);  // still readable: not freed
        };
        scripting.onClosure = [&](int) {
            EXPECT_TRUE(list.remove(target));
            EXPECT_EQ(deleted, 0);
            EXPECT_EQ(variable("#effect_id"), float(ownId));
        };
        update(3);
        scripting.onCall = nullptr;
        scripting.onClosure = nullptr;
        EXPECT_EQ(list.find(target), nullptr);
        EXPECT_GE(deleted, 1);
        if (c.fromTick) {
            EXPECT_TRUE(scripting.closureRuns.empty());
        }
        if (c.removeOther) {
            EXPECT_EQ(list.count(), 0);
        }
        list.clear();  // before `deleted` goes
    }
}

TEST_F(EffectLifecycle, ClearInsideCompletionAndEffectsStartedDuringPass) {
    TestTarget &e = element();
    TestCommand command("e**bb");
    command.setBlock(3, &block);
    start(std::make_unique<CountingEffect>(&e, 0), command, 3);
    // The completion starts an effect that is ticked in the same pass.
    VyEffect *started = nullptr;
    scripting.onClosure = [&](int) {
        TestCommand inner("e**bb");
        started = start(std::make_unique<CountingEffect>(&e, 100, false, kVyEffectGradient), inner, 3);
    };
    update(2);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->ticks, 1u);

    // A completion that clears the list: nothing is freed under the running effect.
    int deleted = 0;
    auto ending = std::make_unique<CountingEffect>(&e, 0);
    ending->deleted = &deleted;
    ending->onFinish.callbackKind = VyEffect::Callback::kNative;
    ending->onFinish.native = [&](VyEffect &self) {
        list.clear();
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(self.kind, kVyEffectMove);
    };
    list.append(std::move(ending));
    update(2);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(EffectLifecycle, DrawingEffectLink) {
    TestTarget &e = element();
    auto drawing = std::make_unique<CountingEffect>(&e, 100, true);
    CountingEffect *effect = drawing.get();
    list.append(std::move(drawing));
    EXPECT_FALSE(drawThroughEffect(e, 0.5f));
    update();
    EXPECT_EQ(e.drawingEffect(), effect);
    EXPECT_TRUE(drawThroughEffect(e, 0.5f));
    EXPECT_EQ(effect->drawnAlpha, 0.5f);
    effect->drawn = false;
    effect->drawnAlpha = -1.0f;
    EXPECT_TRUE(drawThroughEffect(e, 0.5f));  // not drawn at all
    EXPECT_EQ(effect->drawnAlpha, -1.0f);
    // Removed: the element draws itself again.
    EXPECT_TRUE(list.remove(effect->id));
    EXPECT_EQ(e.drawingEffect(), nullptr);
    EXPECT_FALSE(drawThroughEffect(e, 0.5f));
}

TEST_F(EffectLifecycle, CurrentFrameRectFollowsAnimateFrames) {
    class Frames : public VyRenderable {
    public:
        class VyTexture *texture() override {
            return nullptr;
        }
        class KGraphic *graphic() override {
            return nullptr;
        }
        void frameRect(int time, float rect[4], bool) override {
            rect[0] = float(time);
            rect[1] = rect[2] = rect[3] = 0.0f;
        }
        bool loopPosition(int, int *) override { return false; }
        void acquire() override {}
        void release() override {}
        void draw(VyDrawnElement *, float, const float *, const float *) override {}
        void collectResourceNames(ZArray<const char *, 0> &) override {}
    } frames;
    TestTarget &e = element();
    float rect[4];
    EXPECT_FALSE(currentFrameRect(e, rect));
    e.setRenderable(&frames);
    e.setFrameTime(6.5f);
    e.contentTick = 40;
    const char *name = internText("animate_frames");
    struct Case {
        bool set;
        float value;
        float frame;
    };
    for (const Case &c : {Case{false, 0, 7}, Case{true, -1, 0}, Case{true, 0, 7}, Case{true, 1, 40}}) {
        if (c.set) e.effectProperty(name, true)->setNumber(c.value);
        ASSERT_TRUE(currentFrameRect(e, rect));
        EXPECT_EQ(rect[0], c.frame) << c.value;
    }
}

// The script side: a function's first two formal parameters get the element and the id; a
// completion block becomes a closure of the current task, which leaves the task's list when the
// effect goes.
TEST_F(EffectLifecycle, ScriptRunnerFillsFormalsAndOwnsClosures) {
    VyEffectScriptRunner runner;
    TestTarget &e = element();

    VyScriptCommandDescription funDescription(VyScriptCommandKind::Function, "fun", "fXXXXXXXXB", nullptr);
    std::vector<ZValue> funCells(10);
    VyScriptCommand declaration;
    declaration.description = &funDescription;
    declaration.parameters = funCells.data();
    VyScriptVariable *a = script().variable("#formal_a");
    VyScriptVariable *b = script().variable("#formal_b");
    funCells[1].setObject(a, ZValueType::Variable);
    funCells[2].setObject(b, ZValueType::Variable);
    VyScriptBlock body;
    funCells[9].setObject(&body, ZValueType::Block);
    VyScriptFunction function;
    function.context = &script();
    function.declaration = &declaration;
    runner.callFunction(function, &e.self, 77);
    EXPECT_EQ(a->value->type, ZValueType::Element);
    EXPECT_EQ(a->value->object, e.self.object);
    EXPECT_EQ(b->value->number, 77.0f);

    // A closure made while a task is current is in the task's list until the effect goes.
    VyScriptTask task;
    content.setCurrentTask(&task);
    TestCommand command("e**bb");
    command.setBlock(3, &block);
    list.setScripting(&runner);
    VyEffect *effect = start(std::make_unique<CountingEffect>(&e, 5), command, 3);
    content.setCurrentTask(nullptr);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->onFinish.closure);
    EXPECT_EQ(task.closures.count(), 1);
    update(7);  // runs the (empty) block and deletes the effect
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(task.closures.count(), 0);
    // Removed before it ran: the same.
    content.setCurrentTask(&task);
    VyEffect *removed = start(std::make_unique<CountingEffect>(&e, 5), command, 3);
    content.setCurrentTask(nullptr);
    EXPECT_EQ(task.closures.count(), 1);
    list.remove(removed->id);
    EXPECT_EQ(task.closures.count(), 0);
    list.setScripting(&scripting);
}
