#pragma once
// What the shooting mini-games' tests share: a content with a root scene, elements of a given size
// made by the test, script arrays of elements, a screen layout for the test, and scripts whose
// event functions record their calls.

#include "tests/engine/content/SceneTestSupport.h"

#include "engine/core/base/ZMath.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"
#include "framework/system/KRandom.h"

#include <string>

// A content on an 800 x 600 screen.
class ShooterContent : public TestContent {
public:
    ShooterContent() {
        changeLayout(*this, [](VyScreenLayout &layout) {
            layout.visibleWidth = layout.wideScreenWidth = 800;
            layout.visibleHeight = 600;
        });
    }
    VyScene *rootScene() override { return root; }
    VyScene *root = nullptr;
};

// An element of the scene at (x, y) whose picture is w x h at scale 1; with a picture name it gets
// a plain picture of that name (bound to no texture: the tests have no engine).
inline ZSceneElement &addElement(VyScene &scene, const char *name, float x, float y, float w = 20.0f, float h = 20.0f,
                                 const char *picture = nullptr) {
    return addTestElement(scene, name, x, y, w, h, 10.0f, picture);
}

// Script text of event functions that count their calls in "#calls_<name>" and keep their first
// four arguments in "#<name>_1" .. "#<name>_4".
inline std::string recordingEvents(std::initializer_list<const char *> names) {
    std::string text;
    for (const char *name : names) {
        const std::string n = name;
        text += "fun " + n + " %a %b %c %d {\n add #calls_" + n + " 1\n set #" + n + "_1 %a\n set #" + n +
                "_2 %b\n set #" + n + "_3 %c\n set #" + n + "_4 %d\n}\n";
    }
    return text;
}

inline void compileScript(VyScene &scene, const std::string &text) {
    scene.script().compileText(text.c_str(), scene.script().topBlock, "test", false);
    scene.script().link();
}

inline float numberOf(VyScene &scene, const std::string &name) { return scene.variable(name.c_str())->numberOr0(); }
inline int callsOf(VyScene &scene, const std::string &function) {
    return roundToInt(numberOf(scene, "#calls_" + function));
}
