#pragma once
// What the fuzz targets of the two shooting mini-games share: a content on an 800 x 600 screen, a
// scene of it with event functions that count their calls, its elements, and the ticks of a
// player who points, clicks and right-clicks as the input says.

#include "engine/content/scene/VySceneTickState.h"
#include "engine/core/base/ZMath.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KRandom.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/TestScenes.h"

#include <initializer_list>
#include <memory>
#include <string>

namespace shooterfuzz {

class Content : public StandaloneContent {
public:
    Content() {
        changeLayout(*this, [](VyScreenLayout &layout) {
            layout.visibleWidth = layout.wideScreenWidth = 800;
            layout.visibleHeight = 600;
        });
    }
};

// A new scene of the kind on the target's one content, named as a game names it; the input's
// first byte seeds the random draws. (The names the scripts know and the trigonometry tables are
// made on the first call.)
template <class Scene>
std::unique_ptr<Scene> newScene(Content &content, fuzzing::Input &input, const char *name) {
    static const bool prepared = (ZStringTable::instance().registerPredefinedIdentifiers(), buildTrigTables(), true);
    (void)prepared;
    KRandom::seed(input.byte());
    auto scene = std::make_unique<Scene>(content);
    {
        VyScene::Identity named = scene->identity();
        named.localName = named.fullName = ZStringTable::instance().intern(name);
        scene->setIdentity(named);
    }
    return scene;
}

// Compiles the scene's script: each event function adds 1 to "#calls" (so that the scene raises
// it), then the extra text.
inline void compileEvents(VyScene &scene, std::initializer_list<const char *> events, const std::string &extra = "") {
    std::string text = extra;
    for (const char *event : events) text += std::string("fun ") + event + " %a %b %c %d {\n add #calls 1\n}\n";
    scene.script().compileText(text.c_str(), scene.script().topBlock, "fuzz", false);
    scene.script().link();
}

// An element of the scene whose size the input gives (any float now and then).
inline ZSceneElement &element(VyScene &scene, fuzzing::Input &input, const char *name, float x, float y,
                              const char *picture) {
    const float size = input.number() + 26.0f;
    return addTestElement(scene, name, x, y, size, size, 10.0f, picture);
}

// One tick of play: the pointer somewhere on the screen (or anywhere at all now and then), a
// click or a right click as the input says.
inline void tick(Content &content, VyScene &scene, fuzzing::Input &input) {
    const uint8_t action = input.byte();
    VySceneTickState &state = content.sceneTick();
    if ((action & 6) == 6) state.click();
    VyInputSnapshot snapshot = content.input();
    if (action & 1) {
        snapshot.pointerX = input.number() * 4.0f;
        snapshot.pointerY = input.number() * 3.0f;
    }
    snapshot.buttonPressed[1] = (action & 0x18) == 0x18;
    content.setTickInput(snapshot);
    scene.update();
    state.useClick();
}

}  // namespace shooterfuzz
