// The canvas built-ins run on a scene element: draw_init makes the canvas from the element's
// picture (once), draw_eraser rubs with its defaults, draw_total_alpha reads the sum into a
// variable, draw_restore brings it back; parameters of the wrong type do nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/base/ZIdentifiers.h"
#include "engine/objects/VyDrawableImage.h"
#include "engine/objects/builtins/VyObjectBuiltins.h"
#include "engine/script/VyScriptCommand.h"
#include "engine/script/VyScriptRecords.h"
#include "tests/engine/content/SceneTestSupport.h"
#include "tests/engine/objects/ObjectsTestSupport.h"

namespace {

using namespace objects_test;

class DrawBuiltins : public GoldenTest {
protected:
    void SetUp() override {
        // The game folder comes first: the framework fixes its data path at its first use.
        GoldenTest::SetUp();
        content = std::make_unique<TestContent>();
        installObjectBuiltins(testScriptRuntime());
        scene = &content->addScene("data/canvas", "canvas_scene");
        element = scene->pools().element().allocate();
        element->init(scene, "canvas");
        picture = sceneImage("data/canvas/wall.png", blocks(20, 10, 1, 1, {0xFF808080u}));
        element->setRenderable(picture);
        place(*element, 32, 32, 20, 10);
    }

    // Runs a built-in with parameter cells as given.
    void run(const char *name, std::vector<ZValue> cells) {
        const VyScriptCommandDescription *description = testScriptRuntime().mainTable();
        while (!description->isEnd() && description->name != name) description++;
        ASSERT_FALSE(description->isEnd()) << name;
        cells.resize(size_t(description->signatureLength));
        VyScriptCommand command;
        command.description = description;
        command.parameters = cells.data();
        description->handler(scene->script(), command);
    }
    ZValue elementValue() {
        ZValue v;
        v.setObject(element, ZValueType::Element);
        return v;
    }
    static ZValue number(float x) {
        ZValue v;
        v.setNumber(x);
        return v;
    }
    VyDrawableImage *canvas() {
        return element->renderable() && element->renderable()->kind == VyRenderable::kDrawableImage
                   ? static_cast<VyDrawableImage *>(element->renderable())
                   : nullptr;
    }

    std::unique_ptr<TestContent> content;
    VyScene *scene = nullptr;
    ZSceneElement *element = nullptr;
    VySceneImage *picture = nullptr;
};

TEST_F(DrawBuiltins, CanvasCommands) {
    run(ZId::draw_init, {number(3)});  // not an element: nothing
    EXPECT_EQ(canvas(), nullptr);

    run(ZId::draw_init, {elementValue()});
    VyDrawableImage *made = canvas();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(element->previousRenderable(), picture);
    EXPECT_TRUE(element->bookkeeping().modified()) << "the element is marked for the save";
    EXPECT_EQ(made->alphaSum, 255u * 200u);
    run(ZId::draw_init, {elementValue()});
    EXPECT_EQ(canvas(), made) << "a second draw_init does nothing";

    // Defaults: x, y, radius 0 erase nothing; a radius of 3 at (10, 5) with strength 1 clears.
    run(ZId::draw_eraser, {elementValue()});
    EXPECT_EQ(made->alphaSum, 255u * 200u);
    run(ZId::draw_eraser, {elementValue(), number(10), number(5), number(3)});
    EXPECT_EQ(made->pixel(10, 5) >> 24, 0u);
    // Strength 0.2 takes 51.
    run(ZId::draw_eraser, {elementValue(), number(2), number(2), number(1), number(0.2f)});
    EXPECT_EQ(made->pixel(2, 2) >> 24, 255u - 51u);

    ZValue total;
    VyScriptVariable variable;
    variable.value = &total;
    ZValue variableValue;
    variableValue.setObject(&variable, ZValueType::Variable);
    run(ZId::draw_total_alpha, {variableValue, elementValue()});
    ASSERT_TRUE(total.isNumber());
    EXPECT_FLOAT_EQ(total.number, float(made->alphaSum));
    EXPECT_LT(made->alphaSum, 255u * 200u);

    run(ZId::draw_restore, {elementValue()});
    EXPECT_EQ(made->alphaSum, 255u * 200u);

    // An element without a canvas leaves the variable untouched.
    element->setRenderable(picture);
    total.setNumber(-7);
    run(ZId::draw_total_alpha, {variableValue, elementValue()});
    EXPECT_FLOAT_EQ(total.number, -7.0f);
}

}  // namespace
