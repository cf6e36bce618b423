// The element state built-ins run from a scene's script on the scene's elements and groups: the
// members they write hold after the next element update, groups act on every member, parameters
// of the wrong type do nothing, and parent links keep an element where it is on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/content/builtins/VyElementBuiltins.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/core/base/ZMath.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/script/VyScriptValue.h"
#include "tests/engine/content/SceneTestSupport.h"

namespace {

// Groups are written $$name where an element is expected. lamp carries an x track that a pending position must beat; door belongs to the crop group.
const char *const kSceneText = "O lamp\nX 1\nK 0 40\n"
                               "O door\nO crop_frame\nO kid\nO base\n"
                               "C crop_frame:0:0\nc door\n"
                               "C pair:0:0\nc lamp\nc door\n";

class ElementBuiltins : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        buildTrigTables();
        installElementBuiltins(testScriptRuntime());
    }

    // A fresh scene of the elements above, ready to run scripts.
    VyScene &makeScene(const std::string &name) {
        VyScene &scene = loadText(kSceneText, name);
        for (ZSceneElement *element : scene.elements()) {
            element->cells().setScale(1, 1);
        }
        scene.init();
        return scene;
    }

    // Runs the lines once (as the only init block), then one scene update.
    static void run(VyScene &scene, const std::string &lines) {
        start(scene, lines);
        scene.update();
    }
    static void start(VyScene &scene, const std::string &lines) {
        scene.script().topBlock.commands.clear();
        scene.script().compileText(("init {\n" + lines + "\n}\n").c_str(), scene.script().topBlock, "test", false);
        scene.script().link();
        scene.script().runInit();
    }

    static ZSceneElement &at(VyScene &scene, const char *name) {
        ZSceneElement *element = scene.findElement(name);
        EXPECT_NE(element, nullptr) << name;
        return *element;
    }
    static ZSceneGroup &groupOf(VyScene &scene, const char *name) { return *scene.findGroup(name); }
};

float num(const ZValue &value) { return value.numberOr0(); }

struct Case {
    const char *script;
    std::function<void(VyScene &)> setup;
    std::function<void(VyScene &)> check;
};

TEST_F(ElementBuiltins, ChangeElementsAndGroups) {
    using S = VyScene &;
    auto el = [](S s, const char *n) -> ZSceneElement & { return *s.findElement(n); };
    auto none = [](S) {};
    const Case cases[] = {
        // show brings back an element a fade-out hid, fully opaque
        {"show lamp",
         [&](S s) {
             el(s, "lamp").setVisible(false);
             el(s, "lamp").setAlpha(0);
         },
         [&](S s) {
             EXPECT_TRUE(el(s, "lamp").isVisible());
             EXPECT_FLOAT_EQ(num(el(s, "lamp").alpha()), 1);
             EXPECT_TRUE(el(s, "lamp").bookkeeping().modified()) << "an element parameter is marked for the save";
         }},
        {"hide $$pair", none,
         [&](S s) {
             EXPECT_FALSE(el(s, "lamp").isVisible());
             EXPECT_FALSE(el(s, "door").isVisible());
             EXPECT_TRUE(el(s, "kid").isVisible());
             EXPECT_TRUE(el(s, "door").bookkeeping().modified()) << "a group marks its members";
             EXPECT_FALSE(el(s, "kid").bookkeeping().modified());
         }},
        // the pending position beats lamp's track, on every member of the group
        {"move $$pair 10 20", none,
         [&](S s) {
             for (const char *n : {"lamp", "door"}) {
                 EXPECT_FLOAT_EQ(num(el(s, n).quad().x), 10) << n;
                 EXPECT_FLOAT_EQ(num(el(s, n).quad().y), 20) << n;
             }
         }},
        {"move lamp", none, [&](S s) { EXPECT_FLOAT_EQ(num(el(s, "lamp").cells().x()), 0) << "absent numbers are 0"; }},
        {"move 5 10 20", none,
         [&](S s) {
             EXPECT_FALSE(el(s, "lamp").pending().positionSet);
             EXPECT_FLOAT_EQ(num(el(s, "lamp").cells().x()), 40) << "a number is no element";
         }},
        {"set_z lamp 7", none, [&](S s) { EXPECT_FLOAT_EQ(el(s, "lamp").transform().worldZ(), 7); }},
        {"set_z $$pair 7", none,
         [&](S s) {
             EXPECT_FALSE(el(s, "lamp").transform().zPinned()) << "set_z takes no group";
             EXPECT_FALSE(el(s, "door").transform().zPinned());
         }},
        {"rgba lamp 255 -1 -1 128", [&](S s) { el(s, "lamp").setColour(1.0f, 0.25f, 1.0f); },
         [&](S s) {
             ZSceneElement &e = el(s, "lamp");
             EXPECT_FLOAT_EQ(num(e.red()), 1);
             EXPECT_FLOAT_EQ(num(e.green()), 0.25f);
             EXPECT_FLOAT_EQ(num(e.blue()), 1);
             EXPECT_NEAR(num(e.cells().a()), 128.0f / 255.0f, 1e-6);
             EXPECT_TRUE(e.colourPending());
         }},
        {"rotate $$pair 45", none,
         [&](S s) {
             EXPECT_FLOAT_EQ(num(el(s, "lamp").quad().angle), 45);
             EXPECT_FLOAT_EQ(num(el(s, "door").quad().angle), 45);
         }},
        {"blend lamp 0.5", none, [&](S s) { EXPECT_FLOAT_EQ(num(el(s, "lamp").alpha()), 0.5f); }},
        {"set_tooltip lamp ~HINT_LAMP", none,
         [&](S s) { EXPECT_STREQ(el(s, "lamp").links().tooltipKey(), "HINT_LAMP"); }},
        {"set_tooltip lamp 3", [&](S s) { el(s, "lamp").links().setTooltip("old"); },
         [&](S s) { EXPECT_STREQ(el(s, "lamp").links().tooltipKey(), ""); }},
        {"set_parent kid base", none, [&](S s) { EXPECT_EQ(el(s, "kid").links().parent(), &el(s, "base")); }},
        {"set_parent kid 3", [&](S s) { el(s, "kid").links().setParent(&el(s, "base")); },
         [&](S s) { EXPECT_EQ(el(s, "kid").links().parent(), nullptr); }},
        {"force_inherit_z kid", none,
         [&](S s) { EXPECT_TRUE(el(s, "kid").transform().inherits(ZSceneElementTransform::kInheritZ)); }},
        {"set_input_text lamp ~abc 12", none,
         [&](S s) {
             const ZValue *v = s.script().variable("#lamp")->value;
             ASSERT_TRUE(v && v->isText());
             EXPECT_STREQ(v->text, "abc12");
         }},
        {"clone_element lamp lamp_copy", none,
         [&](S s) {
             ZSceneElement *copy = s.findElement("lamp_copy");
             ASSERT_NE(copy, nullptr);
             EXPECT_NE(copy, &el(s, "lamp"));
             EXPECT_EQ(copy->cells().selfValue().object, copy);
         }},
        // a crop group gives every member the element of its name
        {"group_add lamp crop_frame", none,
         [&](S s) {
             EXPECT_EQ(s.findGroup("crop_frame")->elements().count(), 2);
             EXPECT_TRUE(s.findGroup("crop_frame")->changed());
             EXPECT_EQ(el(s, "lamp").cropElement(), &el(s, "crop_frame"));
         }},
        {"group_add door crop_frame", none,
         [&](S s) {
             EXPECT_EQ(s.findGroup("crop_frame")->elements().count(), 1);
             EXPECT_FALSE(s.findGroup("crop_frame")->changed()) << "a member already in leaves the flag";
         }},
        {"group_remove door crop_frame", none,
         [&](S s) {
             EXPECT_EQ(s.findGroup("crop_frame")->elements().count(), 0);
             EXPECT_TRUE(s.findGroup("crop_frame")->changed());
             EXPECT_EQ(el(s, "door").cropElement(), nullptr);
         }},
        {"group_remove lamp pair", none,
         [&](S s) {
             ZSceneGroup *pair = s.findGroup("pair");
             ASSERT_EQ(pair->elements().count(), 1);
             EXPECT_EQ(pair->elements()[0], &el(s, "door")) << "the others keep their order";
         }},
        {"group_add 4 pair", none, [&](S s) { EXPECT_FALSE(s.findGroup("pair")->changed()); }},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        VyScene &scene = makeScene("case" + std::to_string(i++));
        c.setup(scene);
        run(scene, c.script);
        c.check(scene);
    }
}

TEST_F(ElementBuiltins, SetImageKeepsTheFirstOriginal) {
    VyScene &scene = makeScene("images");
    ZSceneElement &lamp = at(scene, "lamp"), &door = at(scene, "door"), &kid = at(scene, "kid");
    VySceneImage *own = scene.pools().image().allocate(), *doorImage = scene.pools().image().allocate();
    VySceneImage *kidImage = scene.pools().image().allocate();
    lamp.setRenderable(own);
    door.setRenderable(doorImage);
    kid.setRenderable(kidImage);
    run(scene, "set_image lamp door\nset_image lamp kid\nset_image lamp 1");
    EXPECT_EQ(lamp.renderable(), kidImage);
    EXPECT_EQ(lamp.links().imageSource(), &kid);
    EXPECT_EQ(lamp.links().originalRenderable(), own);
}

TEST_F(ElementBuiltins, PickedElement) {
    VyScene &scene = makeScene("picked");
    content.sceneTick().setTakenElement(&at(scene, "kid"));
    run(scene, "set #held 1\nget_picked_element #held");
    const ZValue *held = scene.script().variable("#held")->value;
    EXPECT_EQ(held->type, ZValueType::Element);
    EXPECT_EQ(held->object, &at(scene, "kid"));
    content.sceneTick().setTakenElement(nullptr);
    VyScene &other = makeScene("nothing_held");
    run(other, "set #held 1\nget_picked_element #held");
    EXPECT_TRUE(other.script().variable("#held")->value->isNone());
}

// link_element and unlink_element keep the element's screen position, scale and depth through a
// parent that is turned, scaled and deeper.
TEST_F(ElementBuiltins, LinksKeepTheElementInPlace) {
    struct Link {
        float parentAngle, parentScale;
    };
    for (const Link &link : {Link{0, 1}, Link{90, 1}, Link{30, 2}, Link{-135, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << link.parentAngle << " degrees, scale " << link.parentScale);
        VyScene &scene = makeScene("link" + std::to_string(int(link.parentAngle)));
        ZSceneElement &kid = at(scene, "kid"), &base = at(scene, "base");
        base.cells().moveTo(100, 50);
        base.cells().setDepth(3);
        base.cells().turnTo(link.parentAngle);
        base.cells().setScale(link.parentScale, link.parentScale);
        kid.cells().moveTo(130, 90);
        kid.cells().setDepth(5);
        kid.cells().turnTo(10);
        kid.transform().setInherit(ZSceneElementTransform::kInheritZ, true);
        scene.update();
        const float x = num(kid.quad().x), y = num(kid.quad().y), angle = num(kid.quad().angle),
                    z = kid.transform().worldZ();

        run(scene, "link_element kid base");
        EXPECT_EQ(kid.links().parent(), &base);
        EXPECT_NEAR(num(kid.quad().x), x, 0.01);
        EXPECT_NEAR(num(kid.quad().y), y, 0.01);
        EXPECT_NEAR(num(kid.quad().angle), angle, 0.01);
        EXPECT_NEAR(kid.transform().worldScaleX(), 1, 1e-5);
        EXPECT_NEAR(kid.transform().worldZ(), z, 1e-5) << "the depth is kept";

        kid.holdPosition(num(kid.cells().x()), num(kid.cells().y()));  // a pending position follows the unlink
        run(scene, "unlink_element kid");
        EXPECT_EQ(kid.links().parent(), nullptr);
        EXPECT_NEAR(num(kid.quad().x), x, 0.01);
        EXPECT_NEAR(num(kid.quad().y), y, 0.01);
        EXPECT_NEAR(num(kid.quad().angle), angle, 0.01);
        EXPECT_NEAR(kid.transform().worldZ(), z, 1e-5);
    }
}

TEST_F(ElementBuiltins, LinkRefusesItselfAndMissingParents) {
    VyScene &scene = makeScene("refused");
    ZSceneElement &kid = at(scene, "kid");
    kid.cells().moveXTo(12);
    run(scene, "link_element kid kid\nlink_element kid 4\nunlink_element kid");
    EXPECT_EQ(kid.links().parent(), nullptr);
    EXPECT_FLOAT_EQ(num(kid.cells().x()), 12);
}

// Animations and fades run the element's frame counter or fade, then their block in the timed
// pass after the work ends; the plain forms count as pending work in the tick of the call.
TEST_F(ElementBuiltins, AnimationsAndFadesRunTheirBlockWhenDone) {
    struct Anim {
        const char *script;
        int pending;    // the pending count right after the call
        int doneAfter;  // scene updates until the block ran (0: at once)
    };
    const Anim cases[] = {
        {"animate lamp 0 0.05 1 { set #done 1 }", 0, 5},
        {"animate lamp 1 1.05 { set #done 1 }", 1, 5},
        {"animate_fx lamp 1 1.05 { set #done 1 }", 0, 5},
        {"animate lamp 0 0.05 0 { set #done 1 }", 0, 500},  // speed 0 runs at 0.01
        {"animate $$pair 0 0.05 2 { add #done 1 }", 0, 3},
        {"animate 3 0 1 { set #done 1 }", 0, 0},
        {"fadeout lamp 0.05 { set #done 1 }", 1, 5},
        {"fadein_fx lamp 0.03 { set #done 1 }", 0, 3},
        {"fadeout $$pair 0.02 { add #done 1 }", 2, 2},
        {"fadeout 3 0.05 { set #done 1 }", 0, 0},
        {"after_animate ~x { set #done 1 }", 1, -1},
    };
    int i = 0;
    for (const Anim &c : cases) {
        SCOPED_TRACE(c.script);
        VyScene &scene = makeScene("anim" + std::to_string(i++));
        ZValue *done = scene.script().variable("#done")->value;
        done->setNumber(0);
        content.tickReport().takePendingCount();
        start(scene, c.script);
        EXPECT_EQ(content.tickReport().pendingCount(), c.pending);
        int ticks = 0;
        while (done->numberOr0() == 0 && ticks < 1000) {
            scene.update();
            scene.script().tickTimedClosures();
            ticks++;
        }
        EXPECT_EQ(ticks, c.doneAfter >= 0 ? c.doneAfter : 1000);
        const std::string script = c.script;
        if (script.find("pair") != std::string::npos) {
            EXPECT_FLOAT_EQ(done->numberOr0(), 2) << "every member runs its own block";
        }
        if (script.rfind("fadeout lamp", 0) == 0) {
            EXPECT_FALSE(at(scene, "lamp").isVisible());
        }
    }
}

// event puts a signal on the element's timeline: it fires whenever the rounded frame position,
// taken modulo the loop length, equals its time; a second event moves it, one without a time
// removes it.
TEST_F(ElementBuiltins, TimelineEventsRaiseTheirSignal) {
    VyScene &scene = makeScene("events");
    ZSceneElement &lamp = at(scene, "lamp");
    VyScriptSignal *ring = scene.script().signal("ring");
    lamp.cells().setActive(0.0f);  // the frame stays where it is put; the events still fire
    auto firedAt = [&](float position, int loopLength) {
        ring->raiseRequest = false;
        lamp.setFrameTime(position);
        lamp.animator().setFrameCount(loopLength);
        lamp.updateFrameAnimation();
        return ring->raiseRequest;
    };
    run(scene, "event !ring lamp 0.1");
    ASSERT_NE(lamp.parts().completions(), nullptr);
    const std::vector<ZSceneElement::TimelineEvent> &events = lamp.parts().completions()->timelineEvents;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(firedAt(10.2f, 0));
    EXPECT_FALSE(firedAt(11.0f, 0));
    EXPECT_TRUE(firedAt(35.0f, 25)) << "35 mod 25";
    EXPECT_FALSE(firedAt(-10.0f, 25)) << "no modulo below 0";
    run(scene, "event !ring lamp 0.2\nevent !other lamp 0");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(firedAt(20.0f, 0));
    run(scene, "event !ring lamp");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(firedAt(20.0f, 0));
    EXPECT_EQ(events[0].signal, scene.script().signal("other"));
    // The scene's update raises them whether or not the element is active.
    lamp.cells().setActive(0.0f);
    lamp.setFrameTime(0.0f);
    scene.update();
    EXPECT_TRUE(scene.script().signal("other")->raiseRequest);
}

// beizer_animate lays x and y tracks through the curve and runs them with the frame animation:
// two points give a straight line walked in the given time; the tracks stay with the scene, so the
// curve's last point holds the element; bad parameters are script errors.
TEST_F(ElementBuiltins, CurveMovesAlongItsPoints) {
    VyScene &scene = makeScene("curve");
    ZSceneElement &kid = at(scene, "kid");
    ZValue *done = scene.script().variable("#done")->value;
    done->setNumber(0);
    const int loadedTracks = scene.parts().tracks().count();
    // A curve started while another runs walks over it: its tracks, evaluated later, win.
    start(scene, "set #p[0] 0\nset #p[1] 0\nset #p[2] 0\nset #p[3] 300\nbeizer_animate kid #p 1 { }");
    for (int t = 0; t < 10; t++) scene.update();
    start(scene, "set #p[0] 0\nset #p[1] 0\nset #p[2] 100\nset #p[3] 50\nbeizer_animate kid #p 1 { set #done 1 }");
    EXPECT_EQ(scene.parts().tracks().count(), loadedTracks + 4);
    ASSERT_TRUE(kid.animator().animation().running);
    for (int t = 1; t <= 100; t++) {
        scene.update();
        scene.script().tickTimedClosures();
        if (t == 50) {
            EXPECT_NEAR(num(kid.quad().x), 50, 0.5);
            EXPECT_NEAR(num(kid.quad().y), 25, 0.5);
        }
    }
    EXPECT_NEAR(num(kid.quad().x), 100, 1e-3);
    EXPECT_NEAR(num(kid.quad().y), 50, 1e-3);
    EXPECT_FLOAT_EQ(done->numberOr0(), 1);
    // Its tracks outlive the curve: the last point holds x against a plain write.
    EXPECT_EQ(scene.parts().tracks().count(), loadedTracks + 4);
    kid.cells().moveXTo(7);
    scene.update();
    EXPECT_NEAR(num(kid.quad().x), 100, 1e-3);

    int badCount = 0;
    for (const char *bad : {"set #q[0] 1\nset #q[1] 1\nset #q[2] 1\nbeizer_animate kid #q 1 { }",
                            "beizer_animate kid 5 1 { }", "beizer_animate 5 #p 1 { }", "beizer_animate kid #p 0 { }"}) {
        SCOPED_TRACE(bad);
        VyScene &other = makeScene("bad_curve" + std::to_string(badCount++));
        content.tickReport().takeScriptError();
        const int tracks = other.parts().tracks().count();
        start(other, std::string("set #p[0] 0\nset #p[1] 0\nset #p[2] 1\nset #p[3] 1\n") + bad);
        EXPECT_TRUE(content.tickReport().takeScriptError());
        EXPECT_EQ(other.parts().tracks().count(), tracks);
    }
}

// An animate started while a curve runs keeps the curve's tracks: they follow the new animation's
// positions, so the element walks the curve again from its start (over its own x track, 60 at
// time 0 and 40 at -1 s, which the curve's x track, evaluated later, beats).
TEST_F(ElementBuiltins, AnimateDuringACurveWalksTheCurveAgain) {
    VyScene &scene = loadText("O lamp\nX 2\nK -100 40\nK 0 60\n", "curve_then_animate");
    ZSceneElement &lamp = at(scene, "lamp");
    lamp.cells().setScale(1, 1);
    scene.init();
    const int loadedTracks = scene.parts().tracks().count();
    std::string transcript;
    auto tick = [&] {
        scene.update();
        scene.script().tickTimedClosures();
        char line[48];
        std::snprintf(line, sizeof line, "%.1f,%.1f ", num(lamp.quad().x), num(lamp.quad().y));
        transcript += line;
    };
    start(scene, "set #p[0] 0\nset #p[1] 0\nset #p[2] 100\nset #p[3] 200\nbeizer_animate lamp #p 1 { }");
    for (int t = 0; t < 3; t++) tick();
    transcript += "| ";
    start(scene, "animate lamp 0 0.03 { }");
    EXPECT_EQ(scene.parts().tracks().count(), loadedTracks + 2);
    for (int t = 0; t < 4; t++) tick();
    EXPECT_EQ(transcript, "1.0,2.0 2.0,4.0 3.0,6.0 | 1.0,2.0 2.0,4.0 3.0,6.0 3.0,6.0 ");
    EXPECT_FALSE(lamp.animator().animation().running);
}

// A move holds the element's position against its tracks; a frame animation started afterwards
// lets go of it, so the element's x track (60 at time 0, 40 at -1 s) places it again.
TEST_F(ElementBuiltins, AnimateLetsGoOfAMovesHold) {
    VyScene &scene = loadText("O lamp\nX 2\nK -100 40\nK 0 60\n", "move_then_animate");
    ZSceneElement &lamp = at(scene, "lamp");
    lamp.cells().setScale(1, 1);
    scene.init();
    run(scene, "move lamp 300 200");
    ASSERT_FLOAT_EQ(num(lamp.quad().x), 300);
    run(scene, "animate_fx lamp 0 1");
    EXPECT_FALSE(lamp.pending().positionSet);
    EXPECT_NEAR(num(lamp.quad().x), 59.8f, 1e-4f);
}

// set_sprite_animation picks an animation of the element's animated image by name or index and
// starts the element's counter and "current_frame" again at 0, also when nothing answers to the
// name or index; an element showing anything else keeps its counter.
TEST_F(ElementBuiltins, SpriteAnimationsStartTheCounterAgain) {
    VyAnimatedImage sheet;
    for (const char *name : {"idle", "run"}) {
        auto *animation = new VyAnimatedImage::Animation();
        std::snprintf(animation->name, sizeof animation->name, "%s", name);
        animation->duration = 1.0f;
        sheet.animations.append(animation);
    }
    struct Pick {
        const char *script;
        const char *current;  // the animation current afterwards
    } cases[] = {
        {"set_sprite_animation lamp ~run", "run"},
        {"set_sprite_animation lamp 1", "run"},
        {"set_sprite_animation lamp ~walk", "idle"},
        {"set_sprite_animation lamp 5", "idle"},
    };
    int i = 0;
    for (const Pick &c : cases) {
        SCOPED_TRACE(c.script);
        VyScene &scene = makeScene("sprite" + std::to_string(i++));
        ZSceneElement &lamp = at(scene, "lamp");
        sheet.current = sheet.animations[0];
        lamp.setRenderable(&sheet);
        lamp.setFrameTime(130.0f);
        lamp.setCurrentFrame(0.3f);
        start(scene, c.script);
        EXPECT_FLOAT_EQ(lamp.frameTime(), 0.0f);
        EXPECT_FLOAT_EQ(lamp.drawCells().currentFrame.numberOr0(), 0.0f);
        EXPECT_TRUE(lamp.drawCells().currentFrame.isNumber());
        EXPECT_STREQ(sheet.current->name, c.current);
        lamp.setRenderable(nullptr);
    }
    VyScene &scene = makeScene("no_sprite");
    ZSceneElement &door = at(scene, "door");
    door.setFrameTime(130.0f);
    start(scene, "set_sprite_animation door 1");
    EXPECT_FLOAT_EQ(door.frameTime(), 130.0f);
}

// The text-box halves of show, hide, set_input_text and clear_focus: shown on its own a box takes
// the keyboard, shown as part of a group it does not; a text too long for the box is cut.
TEST_F(ElementBuiltins, TextBoxes) {
    VyScene &scene = loadText("O KUIEdit_name\nO label\nC boxes:0:0\nc KUIEdit_name\n", "boxes");
    scene.init();
    ZSceneElement &field = at(scene, "KUIEdit_name");
    ASSERT_NE(field.textInput(), nullptr);
    VyTextInput &box = *field.textInput();

    run(scene, "hide KUIEdit_name");
    EXPECT_FALSE(field.isVisible());
    EXPECT_FALSE(box.enabled);
    EXPECT_FALSE(box.focused);

    run(scene, "show $$boxes");
    EXPECT_TRUE(field.isVisible());
    EXPECT_FALSE(box.enabled) << "a group shows its members only";

    run(scene, "show KUIEdit_name");
    EXPECT_TRUE(box.enabled);
    EXPECT_TRUE(box.focused);
    run(scene, "clear_focus KUIEdit_name\nclear_focus label");
    EXPECT_FALSE(box.focused);

    run(scene, "hide KUIEdit_name\nset_input_text KUIEdit_name ~Ana 7");
    EXPECT_TRUE(box.enabled);
    EXPECT_TRUE(box.focused);
    EXPECT_STREQ(box.text, "Ana7");
    EXPECT_EQ(box.caret, 4);
    ASSERT_TRUE(scene.variable("#KUIEdit_name")->isText());
    EXPECT_STREQ(scene.variable("#KUIEdit_name")->text, "Ana7");

    // 320 bytes, made by joins (a script word is shorter): the box keeps what fits.
    std::string long320;
    for (int i = 0; i < 32; i++) long320 += "abcdefghij";
    run(scene, "set #a ~abcdefghijabcdefghij\nset_text #t #a #a #a #a #a #a #a #a\nset_text #u #t #t\n"
               "set_input_text KUIEdit_name #u");
    EXPECT_EQ(std::strlen(box.text), size_t(VyTextInput::kMaxTextBytes));
    EXPECT_EQ(box.caret, VyTextInput::kMaxTextBytes);
    EXPECT_STREQ(scene.variable("#KUIEdit_name")->text, long320.c_str()) << "the variable keeps the whole text";

    // Without a font of that number the element takes font 1 (a scene without an engine knows
    // no fonts).
    run(scene, "set_font $label 3");
    EXPECT_EQ(at(scene, "label").textLook().fontIndex, 1);
}

// elements_by_name, in_element and is_collided on a scene of named and sized elements.
TEST_F(ElementBuiltins, ElementQueries) {
    VyScene &scene =
        loadText("O star\nO star_01\nO star_99\nO star_1\nO star_100\nO stars\nO a\nO b\nO big\nO small\n", "queries");
    // Centres (x, y), sizes; no picture, so the sizes are set by hand.
    struct Box {
        const char *name;
        float x, y, w, h;
    };
    for (const Box &box : {Box{"a", 100, 100, 100, 100}, Box{"b", 250, 100, 100, 100}, Box{"big", 500, 500, 200, 200},
                           Box{"small", 500, 500, 20, 20}}) {
        ZSceneElement &e = at(scene, box.name);
        e.cells().moveTo(box.x, box.y);
        e.cells().setScale(1, 1);
        e.transform().setBaseSize(box.w, box.h);
    }
    scene.init();
    auto names = [&](const char *variable) {
        std::string joined;
        const ZScriptArray *array = arrayOf(*scene.variable(variable));
        if (!array) return std::string("(none)");
        for (const ZValue *cell : *array)
            joined += std::string(static_cast<ZSceneElement *>(cell->object)->name()) + " ";
        return joined;
    };
    run(scene, "elements_by_name #found star");
    EXPECT_EQ(names("#found"), "star star_01 star_99 ");
    run(scene, "elements_by_name #found sm");
    EXPECT_EQ(names("#found"), "star star_01 star_99 ") << "no element of that name: nothing appended";
    run(scene, "elements_by_name #found small");
    EXPECT_EQ(names("#found"), "star star_01 star_99 small ") << "a second call appends";
    run(scene, "elements_by_name #prefixed stacks 3");
    EXPECT_EQ(names("#prefixed"), "star star_01 star_99 star_1 star_100 stars ");

    struct Case {
        const char *script;
        float expected;  // #r: 1 then-block, 0 else-block, -1 neither
    };
    const Case cases[] = {
        {"in_element a 120 90", 1},
        {"in_element a 300 90", 0},
        {"in_element a ~x 90", -1},
        // 100 x 100 boxes with centres 150 apart do not meet; moved to 90 apart they do
        {"is_collided a b", 0},
        {"move b 190 100\n", -2},
        {"is_collided a b", 1},
        // only the second box's corners are tried in the first: a small box wholly inside a big
        // one overlaps it only when it comes second
        {"is_collided small big", 0},
        {"is_collided big small", 1},
        {"is_collided a ~text", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        if (c.expected == -2) {
            run(scene, c.script);
            continue;
        }
        run(scene, std::string("set #r -1\n") + c.script + " { set #r 1 } else { set #r 0 }");
        EXPECT_EQ(scene.variable("#r")->numberOr0(), c.expected);
    }

    // Without an engine there are no texts and no fonts.
    run(scene, "set #t 5\nget_local_text #t ~any_key");
    // A key without a text: a text value with no text, which prints as nothing.
    ASSERT_TRUE(scene.variable("#t")->isText());
    EXPECT_EQ(scene.variable("#t")->text, nullptr);
    run(scene, "set_text #joined ~<< #t ~>>");
    ASSERT_TRUE(scene.variable("#joined")->isText());
    EXPECT_STREQ(scene.variable("#joined")->text, "<<>>");
    run(scene, "set #w 5\ntext_width a #w");
    EXPECT_EQ(scene.variable("#w")->numberOr0(), 5.0f);
}

}  // namespace
