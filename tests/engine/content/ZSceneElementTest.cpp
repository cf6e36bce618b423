/*
 * Tests scene elements in small scenes written as text: name splitting, redraw counting, the cells
 * getMember hands out, hotspots after init(), what a copy shares with its source, and the view
 * that scripts use. A fixture test calls loadText, which returns a scene that outlives the test
 * body, then finds elements by name. Many checks compare addresses rather than values, because a
 * write through the returned pointer must reach the element's own cell.
 */
#include "SceneTestSupport.h"

#include "engine/content/element/VyElementIdleMotion.h"
#include "engine/content/scenefiles/ZSceneElementHotspot.h"
#include "engine/core/base/ZIdentifiers.h"
#include "engine/objects/VyRenderable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using SceneElement = SceneTest;

// A bar and number stay in the name and leave the picture, on either side of the extension:
// door|2.png and door.png|2 both give door|2 and door.png. A colon separates the two parts
// outright. In a.b|2.png the picture ends at the bar, and the rest goes whole into the name.
TEST(SceneElementNames, NameAndPictureRules) {
    struct Case {
        const char *text;
        const char *name;
        const char *picture;
    };
    const Case cases[] = {
        {"door|2.png", "door|2", "door.png"},
        {"door.png|2", "door|2", "door.png"},
        {"door.png", "door", "door.png"},
        {"a:b", "a", "b"},
        {"lamp:images/lamp.png", "lamp", "images/lamp.png"},
        {"intro.ogv", "intro", "intro.ogv"},
        {"a.b|2.png", "a|2.png", "a.b"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        std::string name, picture;
        splitElementNameAndPicture(c.text, name, picture);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(picture, c.picture) << c.text;
    }
    // The name is capped at 255 bytes, so 400 characters lose 145.
    std::string name, picture;
    splitElementNameAndPicture(std::string(400, 'n').c_str(), name, picture);
    EXPECT_EQ(name.size(), 255u);
}

// The ending decides: key_picked starts hidden, while key_picked_2 has the same letters further in
// and stays visible.
TEST_F(SceneElement, PickedElementsStartHidden) {
    VyScene &scene = loadText("O key_picked\nO key_picked_2\nO plain\n");
    EXPECT_FALSE(scene.findElement("key_picked")->isVisible());
    EXPECT_TRUE(scene.findElement("key_picked_2")->isVisible());
    EXPECT_TRUE(scene.findElement("plain")->isVisible());
}

// Every change to what decides how an element draws is counted, so that a drawer keeping a
// summary of the element looks again; a write of the same visibility or of a plain cell is not.
TEST_F(SceneElement, ChangesToHowItDrawsAreCounted) {
    VyScene &scene = loadText("O lamp\nO shade\n");
    ZSceneElement &lamp = *scene.findElement("lamp");
    ZSceneElement &shade = *scene.findElement("shade");
    struct Case {
        const char *name;
        std::function<void()> change;
        bool counted;
    };
    // The cases run in order on one lamp, each from the state the last one left, so reordering
    // them changes the expected values: hiding counts once, hiding again does not. Asking for the
    // text member or a new property counts on the first request and not on the second.
    const Case cases[] = {
        {"hidden", [&] { lamp.setVisible(false); }, true},
        {"hidden again", [&] { lamp.setVisible(false); }, false},
        {"shown", [&] { lamp.setVisible(true); }, true},
        {"another picture", [&] { lamp.setRenderable(shade.renderable()); }, true},
        {"cropped", [&] { lamp.setCropElement(&shade); }, true},
        {"masked", [&] { lamp.setMaskElement(&shade); }, true},
        {"a material", [&] { lamp.editAttachments().shaderFile = "glow.shader"; }, true},
        {"a text", [&] { lamp.getMember(ZId::text); }, true},
        {"the text again", [&] { lamp.getMember(ZId::text); }, false},
        {"a new property", [&] { lamp.findCustomProperty("animate_frames", true); }, true},
        {"the same property", [&] { lamp.findCustomProperty("animate_frames", true); }, false},
        {"a moved cell", [&] { lamp.cells().moveXTo(5.0f); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = lamp.drawRevision();
        c.change();
        EXPECT_EQ(lamp.drawRevision() != before, c.counted);
    }
}

TEST_F(SceneElement, MembersAreLiveCells) {
    VyScene &scene = loadText("O parent\nO child\nP parent\n");
    ZSceneElement &child = *scene.findElement("child");
    ZStringTable &strings = ZStringTable::instance();

    // Asking for x2 before x1 shows that either request brings the pair into being, with x2
    // directly after x1, and that later requests return the same cells.
    ZValue *x2 = child.getMember(ZId::x2);
    ZValue *x1 = child.getMember(ZId::x1);
    ASSERT_NE(x1, nullptr);
    EXPECT_EQ(x2, x1 + 1) << "one pair, taken once";
    EXPECT_EQ(child.getMember(ZId::x2), x2);
    EXPECT_TRUE(x1->isNone());
    EXPECT_FLOAT_EQ(x2->number, 1.0f);

    ZValue *parent = child.getMember(ZId::parent);
    ASSERT_EQ(parent->object, scene.findElement("parent"));
    // The parent cell is an answer, not the link itself: an object written into it is gone at the
    // next getMember, and the element keeps its parent.
    parent->setObject(&child, ZValueType::Element);
    EXPECT_EQ(child.getMember(ZId::parent)->object, scene.findElement("parent")) << "writing does not re-parent";

    EXPECT_EQ(child.getMember(ZId::abs_x), &child.quad().x);
    EXPECT_EQ(child.getMember(ZId::r), &child.red());
    EXPECT_STREQ(child.getMember(ZId::name)->text, "child");
    EXPECT_EQ(child.getMember(ZId::scene)->object, &scene);
    EXPECT_FLOAT_EQ(child.getMember(ZId::chars_count)->number, -1.0f);
    // A name without a cell gives null, even when interned; getMember does not create it. Custom
    // properties come from findCustomProperty, where true creates a missing one.
    EXPECT_EQ(child.getMember(ZId::ho_text_x), nullptr);
    EXPECT_EQ(child.getMember(strings.intern("my_value")), nullptr);
    ZNamedValue *custom = child.findCustomProperty("my_value", true);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(child.findCustomProperty("my_value", false), custom);
}

TEST_F(SceneElement, FinishLoadingOrdersAndClosesHotspots) {
    // Four points given clockwise on screen come out counter-clockwise from the right.
    VyScene &scene = loadText("O box\nq 2\nQ 4\nu 0\nv 10\nu 10\nv 0\nu 0\nv -10\nu -10\nv 0\n"
                              "Q 3\nu 0\nv 0\nu 1\nv 0\nu 0\nv 1\n"
                              "O _hud_panel:journal\nO KUIEdit_name\n");
    scene.init();
    ZSceneElement &box = *scene.findElement("box");
    const ZSceneElementHotspot &square = box.hitArea().hotspots()[0];
    // Points (y negated): (0,-10) (10,0) (0,10) (-10,0); mean (0,0). Right first, then up on screen.
    EXPECT_FLOAT_EQ(square.points[0].x, 10);
    EXPECT_FLOAT_EQ(square.points[1].y, -10);
    EXPECT_FLOAT_EQ(square.points[2].x, -10);
    EXPECT_FLOAT_EQ(square.points[3].y, 10);
    EXPECT_FLOAT_EQ(square.points[4].x, square.points[0].x) << "closed";
    const ZSceneElementHotspot &triangle = box.hitArea().hotspots()[1];
    EXPECT_FLOAT_EQ(triangle.points[1].x, 1) << "three points keep their order";
    // The centre averages the points of both hotspots together, without the closing copy: the
    // square's x values sum to 0 and the triangle's to 1, so the result is 1 / 7, about 0.143.
    EXPECT_FLOAT_EQ(box.hitArea().centreX(), (0 + 1 + 0) / 7.0f);

    ZSceneElement &panel = *scene.findElement("_hud_panel");
    EXPECT_TRUE(panel.interaction().isHudElement());
    EXPECT_TRUE(panel.interaction().isJournalImage());
    EXPECT_TRUE(scene.findElement("KUIEdit_name")->interaction().hasTextInput());
}

TEST_F(SceneElement, CopiesShareWhatTheSourceOwnsAndGiveBackOnlyTheirOwnUses) {
    VyScene &scene = loadText("O lamp\nD 1 1 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    scene.init();
    ZSceneElement &lamp = *scene.findElement("lamp");
    CountingRenderable picture;
    lamp.setRenderable(&picture);
    auto mask = std::make_shared<ZHitMask>();
    mask->bits.assign(16, 1);
    mask->width = mask->height = 4;
    lamp.parts().setHitMask(mask);
    // The weak pointer watches the mask without holding it. Once mask is reset only elements keep
    // it alive, so expiry at the end proves that the last of them let go.
    std::weak_ptr<ZHitMask> maskAlive = mask;
    mask.reset();
    // Both marks are set on the source so that clear values on the copy show a reset, not a copied
    // default.
    lamp.bookkeeping().setModified(true);
    lamp.cells().setNeverSaved(true);
    lamp.acquireResources();
    EXPECT_EQ(picture.uses, 1);

    ZSceneElement *copy = scene.cloneElement(lamp, "lamp_copy");
    EXPECT_STREQ(copy->name(), "lamp_copy");
    EXPECT_EQ(copy->links().imageName(), nullptr);
    EXPECT_FALSE(copy->bookkeeping().modified());
    EXPECT_FLOAT_EQ(copy->cells().noSerialize().number, 0);
    EXPECT_EQ(scene.findElement("lamp_copy"), copy);
    EXPECT_EQ(scene.parts().updateOrder()[scene.parts().updateOrder().count() - 1], copy);
    EXPECT_EQ(copy->attachments().idleMotion, lamp.attachments().idleMotion);
    // The pointers must match, not just the letters: a name cell copied as it stood would still
    // point at lamp's name.
    EXPECT_EQ(copy->getMember(ZId::name)->text, copy->name());
    EXPECT_EQ(copy->cells().selfValue().object, copy);

    // The copy took no use, so releasing it gives none back.
    copy->releaseResources();
    EXPECT_EQ(picture.uses, 1);
    // The source's release leaves the copy's hit mask alive.
    lamp.releaseResources();
    EXPECT_EQ(picture.uses, 0);
    // The copy's own earlier release, made with no use taken, also left its mask in place.
    ASSERT_NE(copy->parts().hitMask(), nullptr);
    EXPECT_EQ(copy->parts().hitMask()->bits[15], 1);
    // A copy made by the copy constructor, destroyed first: the shared mask outlives it.
    { ZSceneElement temporary(*copy); }
    EXPECT_FALSE(maskAlive.expired());

    // Acquire and release stay balanced however often they are called; the last holder's
    // release frees the mask.
    copy->acquireResources();
    copy->acquireResources();
    EXPECT_EQ(picture.uses, 1);
    copy->releaseResources();
    copy->releaseResources();
    EXPECT_EQ(picture.uses, 0);
    EXPECT_TRUE(maskAlive.expired());
    // The picture is local to this test while the elements belong to the scene, so both must let
    // go of it before it is destroyed.
    lamp.setRenderable(nullptr);
    copy->setRenderable(nullptr);
}

}  // namespace

namespace {

// A kind whose scenes compile their own common script.
class LampKind : public VySceneKind {
public:
    const char *commonScript(const VyScene &) const override { return "common_lamp"; }
};

TEST_F(SceneElement, TheScriptViewAnswersFromScenesAndElements) {
    VyScene &scene = loadText("O lamp\nC lights:0:0\nc lamp\n");
    {
        VyScene::Identity named = scene.identity();
        named.isGameplay = true;
        scene.setIdentity(named);
    }
    // Static, so the kind lives to the end of the program and the scene cannot be left with a
    // destroyed one.
    static const LampKind kLampKind;
    scene.setKind(kLampKind);
    ZSceneElement *lamp = scene.findElement("lamp");
    VyScriptContent &view = content;
    EXPECT_EQ(view.sceneScript(&scene), &scene.script());
    // Equality rather than a bit test: no flag but the gameplay one may be set.
    EXPECT_EQ(view.sceneFlags(&scene), kVySceneGameplay);
    EXPECT_STREQ(view.sceneKindScript(&scene), "common_lamp");
    EXPECT_EQ(view.findElement(&scene, ZStringTable::instance().find("lamp")), lamp);
    EXPECT_EQ(view.elementScene(lamp), &scene);
    EXPECT_EQ(view.elementSelfValue(lamp)->object, lamp);
    EXPECT_EQ(view.elementMember(lamp, ZId::x), &lamp->cells().x());
    // The last argument chooses between creating and only looking: true makes glow, false then
    // finds the same cell, and never_made stays null.
    ZValue *property = view.elementProperty(lamp, "glow", true);
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(view.elementProperty(lamp, "glow", false), property);
    EXPECT_EQ(view.elementProperty(lamp, "never_made", false), nullptr);
    view.markElement(lamp);
    EXPECT_TRUE(lamp->bookkeeping().modified());
    ZSceneGroup *lights = view.findGroup(&scene, ZStringTable::instance().find("lights"));
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(view.groupSelfValue(lights)->object, lights);
    EXPECT_EQ(view.sceneMember(&scene, ZId::name)->text, scene.identity().fullName);
    EXPECT_NE(view.sceneProperty(&scene, "is_system", true), nullptr);
    EXPECT_EQ(view.sceneProperty(&scene, "absent_property", false), nullptr);
}

}  // namespace
