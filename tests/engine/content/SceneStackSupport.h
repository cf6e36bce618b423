#pragma once
// A scene stack for the tests of a content's parts on their own: over a content without a package
// and without an engine, with a root scene of its own (its "##paused" bound) and a transition whose
// content only writes down what it is asked.

#include "engine/content/components/VyContentMusic.h"
#include "engine/content/components/VySceneStack.h"
#include "engine/content/scene/VyScene.h"
#include "engine/content/scene/VySceneCamera.h"
#include "tests/support/TestScenes.h"

#include <memory>
#include <string>

// What a transition asks of its content, written into a log ("set-next" or "set-other" for the
// new main scene, "stop", "arrive").
class LoggingTransitionContext : public VySceneTransition::Context {
public:
    VyContentMusic &music() override { return *musicPart; }
    const VyCameraBounce &cameraBounce() const override { return bounce; }
    void mainSceneChanged() override { log += stack && stack->mainScene() == next ? "set-next " : "set-other "; }
    void hideItemTooltip() override { itemTooltipHidden++; }
    void stopAllEffects() override { log += "stop "; }
    void arrive() override { log += "arrive "; }

    VyContentMusic *musicPart = nullptr;
    const VySceneStack *stack = nullptr;
    VyScene *next = nullptr;
    VyCameraBounce bounce;
    std::string log;
    int itemTooltipHidden = 0;
};

// A content without a package whose scenes in play are its stack's.
class StackedContent : public StandaloneContent {
public:
    VyScene *activeScene() const override { return stack ? stack->activeScene() : nullptr; }
    VyScene *mainScene() const override { return stack ? stack->mainScene() : nullptr; }
    void setScenesInPlay(VyScene *active, VyScene *main) override {
        if (stack) stack->setScenesInPlay(active, main);
    }

    VySceneStack *stack = nullptr;
};

class TestSceneStack {
public:
    TestSceneStack() : root(*stack.add(std::make_unique<VyScene>(content))) {
        transitionContext.musicPart = &music;
        transitionContext.stack = &stack;
        content.stack = &stack;
        root.variable("##paused")->setNumber(0.0f);
        stack.bindRootCells();
    }
    // The scenes in play: the main one, and the active one (the main one when not given).
    void setInPlay(VyScene *main, VyScene *active = nullptr) { stack.setScenesInPlay(active ? active : main, main); }
    void setPaused(bool paused) { root.variable("##paused")->setNumber(paused ? 1.0f : 0.0f); }

    StackedContent content;
    LoggingTransitionContext transitionContext;
    VySceneStack stack{content, nullptr, transitionContext};
    VyContentMusic music{stack};
    VyScene &root;
};
