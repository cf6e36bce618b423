#pragma once
// Scenes built outside a content package, for tests, benchmarks and fuzz targets: the script side
// of a content on one script runtime for the whole program, and elements made in code instead of
// read from a scene file. Free of the test framework, so benchmarks and fuzz targets use it too.
//
// The content observes its scenes (whoever makes them owns them); elements belong to their scene's
// pool. Main thread only.

#include "engine/content/scene/VyScene.h"
#include "engine/content/components/VySceneScriptContent.h"
#include "engine/content/element/ZSceneElement.h"
#include "engine/core/engine/VyScreenLayout.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/objects/VySceneImage.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptRuntime.h"
#include "engine/script/VyScriptValue.h"

#include <initializer_list>
#include <utility>

// Puts everything in a screen layout (a content's, an engine's or its host's) back at the end of
// the scope; what the test sets in between is its own.
class ScreenLayoutGuard {
public:
    explicit ScreenLayoutGuard(VyScreenLayout &layout) : m_layout(layout), m_saved(layout) {}
    // Sets the centre and offsets.
    ScreenLayoutGuard(VyScreenLayout &layout, float centreX, float centreY, float offsetX, float offsetY)
        : ScreenLayoutGuard(layout) {
        layout.centreX = centreX;
        layout.centreY = centreY;
        layout.offsetX = offsetX;
        layout.offsetY = offsetY;
    }
    ~ScreenLayoutGuard() { m_layout = m_saved; }
    ScreenLayoutGuard(const ScreenLayoutGuard &) = delete;
    ScreenLayoutGuard &operator=(const ScreenLayoutGuard &) = delete;

    // A visible screen of width x height at offset (0, 0).
    void setVisible(float width, float height) {
        m_layout.visibleWidth = width;
        m_layout.visibleHeight = height;
        m_layout.offsetX = m_layout.offsetY = 0;
    }

private:
    VyScreenLayout &m_layout;
    VyScreenLayout m_saved;
};

// Changes what layout() answers for a content without an engine: change gets the layout to edit.
template <class Change>
void changeLayout(VySceneScriptContent &content, Change &&change) {
    VyScreenLayout layout = content.layout();
    change(layout);
    content.setLayout(layout);
}

// The pointer of the content's tick input is at (x, y) (game coordinates, view offsets included);
// the rest of the input stays as it was.
inline void placePointer(VySceneScriptContent &content, float x, float y) {
    VyInputSnapshot input = content.input();
    input.pointerX = x;
    input.pointerY = y;
    content.setTickInput(std::move(input));
}

// The script runtime of every content made here (its built-in tables are installed once).
inline VyScriptRuntime &testScriptRuntime() {
    static VyScriptRuntime runtime;
    return runtime;
}

// The script side of a content without a package: no scene is found by name, there is no root,
// and the scenes in play are what the test (or a context linking) put there.
class StandaloneContent : public VySceneScriptContent {
public:
    StandaloneContent() : VySceneScriptContent(testScriptRuntime()) {}
    VyScene *findScene(const char *) override { return nullptr; }
    VyScene *rootScene() override { return nullptr; }
    VyScene *activeScene() const override { return m_active; }
    VyScene *mainScene() const override { return m_main; }
    void setScenesInPlay(VyScene *active, VyScene *main) override {
        m_active = active;
        m_main = main;
    }

private:
    VyScene *m_active = nullptr;
    VyScene *m_main = nullptr;
};

// An element of the scene at (x, y) and depth z, unscaled, whose picture is width x height (with a
// picture name, a plain picture of that name bound to no texture), its transform computed, last in
// the scene's elements and update order.
inline ZSceneElement &addTestElement(VyScene &scene, const char *name, float x, float y, float width, float height,
                                     float z = 0.0f, const char *picture = nullptr) {
    ZSceneElement *element = scene.pools().element().allocate();
    element->init(&scene, name);
    element->cells().moveTo(x, y);
    element->cells().setDepth(z);
    // The scene loader always gives the scale; elements made here do it themselves.
    element->cells().setScale(1, 1);
    element->transform().setBaseSize(width, height);
    if (picture) {
        VySceneImage *image = scene.pools().image().allocate();
        image->name = ZStringTable::instance().intern(picture);
        element->setRenderable(image);
    }
    element->updateTransform();
    scene.elements().append(element);
    scene.parts().appendToUpdateOrder(element);
    return *element;
}

// The scene variable holds a new array of the elements.
inline ZScriptArray &setElementArray(VyScene &scene, const char *variable,
                                     std::initializer_list<ZSceneElement *> elements) {
    ZScriptArray *array = scene.script().newArray();
    for (ZSceneElement *element : elements) {
        ZValue *cell = scene.pools().value().allocate();
        cell->setObject(element, ZValueType::Element);
        array->append(cell);
    }
    scene.variable(variable)->setObject(array, ZValueType::Array);
    return *array;
}
