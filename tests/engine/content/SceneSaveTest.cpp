// Scenes and their elements in a save: what is written, what a fresh scene reads back, what a
// damaged block does, the pending work finished before a save, and taking an element.

#include "SceneTestSupport.h"

#include "engine/content/scene/VyScene.h"
#include "engine/content/element/VyTextInput.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/persist/VyScriptSaveArchive.h"
#include "engine/script/VyScriptClosure.h"
#include "engine/script/VyScriptRecords.h"
#include "engine/core/base/ZIdentifiers.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The shade is the crop group's one member to begin with, and the lamp stands before the frame.
// The round trip relies on both: a restored group or update order can then be told from what the
// file alone gives.
const char *kRoom = "O BACKGROUND:bg.png\nW 100\nH 100\n"
                    "O lamp:lamp.png\nW 10\nH 10\n"
                    "O shade:shade.png\nW 10\nH 10\n"
                    "O frame:frame.png\nW 10\nH 10\n"
                    "O crop_frame:window.png\nW 10\nH 10\n"
                    "C crop_frame 0 0\nc shade\n";

// Carries a scene through memory: save writes the block, fresh makes a second scene over the same
// file, load reads the block into it. The block holds the saved scene's full name, and findScene
// returns the first scene with that name. So before loading, a test gives the name to the new
// scene and takes it from the old one, which stands earlier in the content's list. Names are
// compared as pointers, so each new one has to be interned.
class SceneSave : public SceneTest {
protected:
    // The scene block a scene writes.
    std::vector<uint8_t> save(VyScene &scene, std::function<void(VySaveArchive &)> before = nullptr) {
        VySaveArchive archive;
        EXPECT_TRUE(archive.beginWrite());
        if (before) before(archive);
        VyScriptSaveArchive script(archive, content);
        EXPECT_TRUE(scene.serialize(script));
        return archive.bytes();
    }

    // Reads a scene block into a scene the way the content does: 'S' and the name first.
    bool load(const std::vector<uint8_t> &bytes, VyScene &scene) {
        VySaveArchive archive;
        if (!archive.openFromBytes(bytes.data(), bytes.size())) return false;
        archive.setResolving(true);
        VyScriptSaveArchive script(archive, content);
        char marker = 0;
        const char *name = nullptr;
        // When writing, the scene's serialize puts the marker and the name itself; when reading,
        // it expects both to be consumed already, so they are taken here.
        if (!archive.serializeBytes(&marker, 1) || marker != 'S' || !archive.serializeString(name)) return false;
        EXPECT_EQ(name, scene.identity().fullName);
        return scene.serialize(script);
    }

    // A second scene with the same file, as a fresh start of the game builds it.
    VyScene &fresh(const char *name) {
        // The local name stays "room", under which loadText wrote the file; only the full name
        // changes. The scene is not built yet, which is left to the caller.
        VyScene &scene = content.addScene(folderOf(), "room");
        {
            VyScene::Identity named = scene.identity();
            named.fullName = ZStringTable::instance().intern(name);
            scene.setIdentity(named);
        }
        return scene;
    }
};

TEST_F(SceneSave, ChangedStateRoundTripsIntoAFreshScene) {
    VyScene &saved = loadText(kRoom);
    ZSceneElement *lamp = saved.findElement("lamp");
    ZSceneElement *shade = saved.findElement("shade");
    ZSceneElement *frame = saved.findElement("frame");
    ASSERT_TRUE(lamp && shade && frame);
    // Hiding an element doesn't get it written by itself: the frame is hidden below without this
    // mark and comes back visible.
    lamp->bookkeeping().setModified(true);
    lamp->setVisible(false);
    lamp->holdPosition(12.5f, -3.0f);
    const float colour[4] = {1.0f, 0.25f, 1.0f, 1.0f};
    lamp->setPendingColour(colour);
    lamp->parts().makeDrag().mode = 2;
    lamp->interaction().addMarks(ZSceneElement::kMarkLook | ZSceneElement::kMarkSlide);
    lamp->interaction().setPointerIndex(4);
    lamp->makeTextPart().text.setText(ZStringTable::instance().intern("lit"));
    lamp->findCustomProperty("glow", true)->value.setNumber(0.5f);
    lamp->links().setParent(frame);
    lamp->parts().makeDrag().moveTarget = shade;
    // Changed but marked not to be saved, and never changed: neither is written.
    shade->bookkeeping().setModified(true);
    shade->cells().setNeverSaved(true);
    shade->setVisible(false);
    frame->setVisible(false);

    VySceneScript &script = saved.script();
    script.variable("#count")->value->setNumber(7.0f);
    VyScriptVariable *hidden = script.variable("#hidden");
    hidden->value->setNumber(3.0f);
    // The flag alone keeps the variable out: "#hidden" holds 3 here and reads back as none, while
    // "#count" brings its 7 along.
    hidden->serialize = false;
    script.variable("#hash")->value->setObject(script.function("__hash__1"), ZValueType::Function);
    script.signal("rang")->fired = true;
    script.signal("later")->delay = 30;
    script.signal("quiet");
    VyScriptTask *task = script.task("light_lamp");
    task->setState(VyScriptTaskState::Completed);
    task->properties.find(ZStringTable::instance().intern("tries"), true)->value.setNumber(2.0f);
    ZSceneGroup *crop = saved.findGroup("crop_frame");
    ASSERT_NE(crop, nullptr);
    // The group held the shade from the file; replacing it by the lamp leaves a list that shares
    // nothing with the one the second scene builds for itself.
    crop->replaceMembers();
    crop->append(lamp);

    // The bytes have to be taken before the names are swapped, since the block carries the full
    // name the scene has at this moment.
    const std::vector<uint8_t> bytes = save(saved);
    VyScene &restored = fresh("room_again");
    restored.build();
    // The save names the scene it came from: the fresh scene answers to it for this test.
    const char *savedName = saved.identity().fullName;
    {
        VyScene::Identity named = restored.identity();
        named.fullName = savedName;
        restored.setIdentity(named);
    }
    {
        VyScene::Identity named = saved.identity();
        named.fullName = ZStringTable::instance().intern("room_old");
        saved.setIdentity(named);
    }
    ASSERT_TRUE(load(bytes, restored));

    ZSceneElement *lamp2 = restored.findElement("lamp");
    ZSceneElement *frame2 = restored.findElement("frame");
    ASSERT_TRUE(lamp2 && frame2);
    EXPECT_TRUE(lamp2->bookkeeping().modified());
    EXPECT_FALSE(lamp2->isVisible());
    EXPECT_TRUE(lamp2->pending().positionSet);
    EXPECT_FLOAT_EQ(lamp2->pending().x, 12.5f);
    EXPECT_FLOAT_EQ(lamp2->pending().y, -3.0f);
    EXPECT_TRUE(lamp2->colourPending());
    EXPECT_FLOAT_EQ(lamp2->pendingColour()[1], 0.25f);
    EXPECT_EQ(lamp2->parts().drag()->mode, 2);
    EXPECT_EQ(lamp2->interaction().marks(), ZSceneElement::kMarkLook | ZSceneElement::kMarkSlide);
    EXPECT_EQ(lamp2->interaction().pointerIndex(), 4);
    EXPECT_STREQ(lamp2->textLook().text.text, "lit");
    ZNamedValue *glow = lamp2->findCustomProperty("glow", false);
    ASSERT_NE(glow, nullptr);
    EXPECT_FLOAT_EQ(glow->value.number, 0.5f);
    // References resolve into the fresh scene, and the restored parent reorders the update.
    EXPECT_EQ(lamp2->links().parent(), frame2);
    EXPECT_EQ(lamp2->parts().drag()->moveTarget, restored.findElement("shade"));
    // The file lists the lamp ahead of the frame, so finding the frame first shows the effect of
    // the parent link read from the save.
    int lampAt = -1, frameAt = -1;
    for (int i = 0; i < restored.parts().updateOrder().count(); i++) {
        if (restored.parts().updateOrder()[i] == lamp2) lampAt = i;
        if (restored.parts().updateOrder()[i] == frame2) frameAt = i;
    }
    EXPECT_LT(frameAt, lampAt) << "a parent updates before its child";

    EXPECT_TRUE(restored.findElement("shade")->isVisible()) << "no_serialize keeps an element out";
    EXPECT_TRUE(frame2->isVisible()) << "an element never changed is not saved";

    VySceneScript &script2 = restored.script();
    EXPECT_FLOAT_EQ(script2.variable("#count")->value->number, 7.0f);
    EXPECT_TRUE(script2.variable("#hidden")->value->isNone());
    EXPECT_TRUE(script2.variable("#hash")->value->isNone());
    EXPECT_TRUE(script2.signal("rang")->fired);
    EXPECT_EQ(script2.signal("later")->delay, 30);
    EXPECT_EQ(script2.task("light_lamp")->state, VyScriptTaskState::Completed);
    ZNamedValue *tries = script2.task("light_lamp")->properties.find(ZStringTable::instance().intern("tries"), false);
    ASSERT_NE(tries, nullptr);
    EXPECT_FLOAT_EQ(tries->value.number, 2.0f);

    // The crop group lists the lamp only: the lamp is cut by the group's shape, the shade no more.
    ZSceneGroup *crop2 = restored.findGroup("crop_frame");
    // A count of 1 means the saved list replaced the one built from the file; had it been added,
    // the shade would still be there and the count would be 2.
    ASSERT_EQ(crop2->elements().count(), 1);
    EXPECT_EQ(crop2->elements()[0], lamp2);
    EXPECT_EQ(lamp2->cropElement(), restored.findElement("crop_frame"));
    EXPECT_EQ(restored.findElement("shade")->cropElement(), nullptr);
}

// A text box keeps nothing of its own in a save: the scene's "#<name>" variable holds its text,
// and a scene read back shows that text in the box again, without telling the scripts of a change.
TEST_F(SceneSave, TextBoxesShowTheirSavedTextAgain) {
    VyScene &saved = loadText("O KUIEdit_name\nO KUIEdit_code\nO KUIEdit_blank\n");
    saved.init();  // the boxes are made as the scene starts
    ZSceneElement *name = saved.findElement("KUIEdit_name");
    ASSERT_TRUE(name && name->textInput());
    name->textInput()->setText("Zoë");
    // The flag is raised by hand so that update passes the text on to "#KUIEdit_name", which is
    // what the save keeps.
    name->textInput()->changed = true;
    name->textInput()->update();  // the variable takes the text
    saved.variable("#KUIEdit_code")->setNumber(42.0f);
    const std::vector<uint8_t> bytes = save(saved);

    VyScene &restored = fresh("room_again");
    restored.build();
    // The boxes are made by init, so it has to run before the load for there to be anything to
    // show the text in.
    restored.init();
    {
        VyScene::Identity named = restored.identity();
        named.fullName = saved.identity().fullName;
        restored.setIdentity(named);
    }
    {
        VyScene::Identity named = saved.identity();
        named.fullName = ZStringTable::instance().intern("room_old");
        saved.setIdentity(named);
    }
    ASSERT_TRUE(load(bytes, restored));
    const struct {
        const char *element;
        const char *text;
    } cases[] = {{"KUIEdit_name", "Zoë"}, {"KUIEdit_code", ""}, {"KUIEdit_blank", ""}};
    for (const auto &c : cases) {
        ZSceneElement *element = restored.findElement(c.element);
        ASSERT_TRUE(element && element->textInput()) << c.element;
        EXPECT_STREQ(element->textInput()->text, c.text) << c.element;
        EXPECT_FALSE(element->textInput()->changed) << c.element;
    }
    // The text is 4 bytes long in UTF-8, as ë takes two, yet the caret is expected at 3: it counts
    // characters, not bytes.
    EXPECT_EQ(restored.findElement("KUIEdit_name")->textInput()->caret, 3) << "the caret stands after the text";
}

// Serializes one element twice into the same archive, with and without a pending colour, and
// compares the byte counts. Everything else about the lamp is equal in both, so the difference is
// the cost of the colour.
TEST_F(SceneSave, VersionGatesLeaveOutWhatOlderSavesLack) {
    VyScene &scene = loadText(kRoom);
    ZSceneElement *lamp = scene.findElement("lamp");
    // Passing the element its own colour changes no value but marks a colour as pending, which is
    // what gets the four floats written.
    lamp->setPendingColour(lamp->pendingColour());
    lamp->parts().makeDrag().takeOnPress = true;
    VySaveArchive archive;
    ASSERT_TRUE(archive.beginWrite());
    VyScriptSaveArchive script(archive, content);
    const size_t header = archive.bytes().size();
    ASSERT_TRUE(lamp->serialize(script));
    const size_t latest = archive.bytes().size() - header;
    lamp->dropPendingColour();
    const size_t before = archive.bytes().size();
    ASSERT_TRUE(lamp->serialize(script));
    // Four colour floats of 5 bytes each are written only while the colour is set.
    EXPECT_EQ(latest - (archive.bytes().size() - before), 20u);
}

// A save written by an older version holds only the fields of its time; it still loads, and the
// fields it lacks keep what the fresh scene has.
TEST_F(SceneSave, OlderVersionsLoadWithTheFieldsOfTheirTime) {
    // One changed scene is written once per version and read into a new scene each time. The
    // fields checked differ in the version that first holds them: no_hint 23, frameSpeed 25, the
    // parent 29, takeOnPress 34, the colour's values 36.
    VyScene &saved = loadText(kRoom);
    ZSceneElement *lamp = saved.findElement("lamp");
    lamp->bookkeeping().setModified(true);
    lamp->setVisible(false);
    lamp->getMember(ZId::no_hint)->setNumber(1.0f);
    VyElementAnimator::Animation quicker = lamp->animator().animation();
    quicker.frameSpeed = 2.5f;
    lamp->animator().restore(quicker);
    lamp->links().setParent(saved.findElement("frame"));
    lamp->parts().makeDrag().takeOnPress = true;
    const float colour[4] = {1.0f, 1.0f, 0.5f, 1.0f};
    lamp->setPendingColour(colour);
    const char *savedName = saved.identity().fullName;
    {
        VyScene::Identity named = saved.identity();
        named.fullName = ZStringTable::instance().intern("room_old");
        saved.setIdentity(named);
    }

    // The pairs 22/23, 24/25, 28/29, 33/34 and 35/36 stand on both sides of a version at which a
    // checked field appears, so a gate that is off by one fails.
    for (int32_t version : {22, 23, 24, 25, 28, 29, 33, 34, 35, 36, VySaveArchive::kVersion}) {
        SCOPED_TRACE(version);
        VySaveArchive writer;
        ASSERT_TRUE(writer.beginWrite(version));
        {
            VyScriptSaveArchive script(writer, content);
            {
                VyScene::Identity named = saved.identity();
                named.fullName = savedName;
                saved.setIdentity(named);
            }
            ASSERT_TRUE(saved.serialize(script));
            {
                VyScene::Identity named = saved.identity();
                named.fullName = ZStringTable::instance().intern("room_old");
                saved.setIdentity(named);
            }
        }
        // Each pass needs a new scene, since a reused one would keep the values of the version
        // before and hide a field that was not read.
        VyScene &restored = fresh("room_again");
        restored.build();
        {
            VyScene::Identity named = restored.identity();
            named.fullName = savedName;
            restored.setIdentity(named);
        }
        ZSceneElement *lamp2 = restored.findElement("lamp");
        // Taken before the load: where the save lacks a field, exactly this starting value is
        // expected to survive.
        const float freshSpeed = lamp2->animator().animation().frameSpeed, freshBlue = lamp2->pendingColour()[2];
        ASSERT_TRUE(load(writer.bytes(), restored));
        {
            VyScene::Identity named = restored.identity();
            // Scenes of earlier passes stay in the content's list, so each gives up the saved name
            // when its pass is over; findScene would otherwise return it in the next pass.
            named.fullName = ZStringTable::instance().intern("room_done");
            restored.setIdentity(named);
        }

        EXPECT_FALSE(lamp2->isVisible());
        EXPECT_TRUE(lamp2->colourPending());
        EXPECT_EQ(lamp2->cells().noHint().numberOr0(), version >= 23 ? 1.0f : 0.0f);
        EXPECT_EQ(lamp2->animator().animation().frameSpeed, version >= 25 ? 2.5f : freshSpeed);
        EXPECT_EQ(lamp2->links().parent(), version >= 29 ? restored.findElement("frame") : nullptr);
        EXPECT_EQ(lamp2->parts().drag() && lamp2->parts().drag()->takeOnPress, version >= 34);
        // In versions before 36 the colour reads as pending while its blue stays at the starting
        // value; from 36 on the saved 0.5 comes through.
        EXPECT_EQ(lamp2->pendingColour()[2], version >= 36 ? 0.5f : freshBlue);
    }
}

TEST_F(SceneSave, DamagedBlocksFailWithoutCrashing) {
    VyScene &scene = loadText(kRoom);
    scene.findElement("lamp")->bookkeeping().setModified(true);
    scene.script().variable("#count")->value->setNumber(1.0f);
    const std::vector<uint8_t> bytes = save(scene);

    // Every prefix fails cleanly: the end marker is missing.
    for (size_t n = VySaveArchive::kHeaderSize; n < bytes.size(); n += 3) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(load(cut, scene)) << n;
    }

    struct Case {
        const char *what;
        std::function<void(VySaveArchive &)> write;
    } const cases[] = {
        {"an unknown marker",
         [](VySaveArchive &a) {
             char m = 'Q';
             a.serializeBytes(&m, 1);
         }},
        {"an element the scene does not have",
         [](VySaveArchive &a) {
             char m = 'E';
             const char *name = ZStringTable::instance().intern("no_such_element");
             a.serializeBytes(&m, 1);
             a.serializeString(name);
         }},
    };
    for (const Case &c : cases) {
        VySaveArchive archive;
        ASSERT_TRUE(archive.beginWrite());
        char m = 'S';
        const char *name = scene.identity().fullName;
        archive.serializeBytes(&m, 1);
        archive.serializeString(name);
        c.write(archive);
        // The block is closed properly after the bad record, so a refusal can't be put down to a
        // cut-off end.
        m = 'X';
        archive.serializeBytes(&m, 1);
        EXPECT_FALSE(load(archive.bytes(), scene)) << c.what;
    }
}

TEST_F(SceneSave, DragModesOutsideTheRangeAreRefused) {
    VyScene &scene = loadText(kRoom);
    ZSceneElement *lamp = scene.findElement("lamp");
    // The round trip above carries mode 2; here -1 and 4 test both ends of the range and 100 a
    // value far outside. serialize has to return false already while writing.
    for (int mode : {-1, 4, 100}) {
        lamp->parts().makeDrag().mode = int8_t(mode);
        VySaveArchive archive;
        ASSERT_TRUE(archive.beginWrite());
        VyScriptSaveArchive writer(archive, content);
        EXPECT_FALSE(lamp->serialize(writer)) << "a bad mode is not written either: " << mode;
    }
}

// The second scene is built from the file and so has no "lamp_copy". A record under that name
// would be refused, as the damaged blocks show for an unknown element; a load that succeeds
// therefore means the clone was left out, although it is marked as modified.
TEST_F(SceneSave, ClonesAreNotWrittenSoTheSaveLoadsIntoAFreshScene) {
    VyScene &scene = loadText(kRoom);
    ZSceneElement *copy = scene.cloneElement(*scene.findElement("lamp"), "lamp_copy");
    copy->bookkeeping().setModified(true);
    scene.script().variable("#copy")->value->setObject(copy, ZValueType::Element);
    const std::vector<uint8_t> bytes = save(scene);

    VyScene &restored = fresh("room_clone");
    restored.build();
    {
        VyScene::Identity named = restored.identity();
        named.fullName = scene.identity().fullName;
        restored.setIdentity(named);
    }
    {
        VyScene::Identity named = scene.identity();
        named.fullName = ZStringTable::instance().intern("room_clone_old");
        scene.setIdentity(named);
    }
    ASSERT_TRUE(load(bytes, restored));
    EXPECT_TRUE(restored.script().variable("#copy")->value->object == nullptr)
        << "a reference to a clone reads as none";
}

// A closure with nothing to run, counting down.
VyScriptClosure *idleClosure(VyScene &scene, int countdown) {
    // The closure is owned by whoever takes it: the unique_ptr passed to a fade or an animation,
    // or the timedClosures list, whose leftovers a test frees with deleteClosures.
    auto *closure = new VyScriptClosure();
    closure->context = &scene.script();
    closure->countdown = countdown;
    return closure;
}

// Gives the scene several kinds of waiting work and lets completePendingActions carry it out
// without a tick passing. The result counts steps: the lamp's fade and the closure it releases
// make two, the timer one, and the shade's fade adds none.
TEST_F(SceneSave, PendingWorkRunsNearestFirst) {
    VyScene &scene = loadText(kRoom);
    VySceneScript &script = scene.script();
    VyScriptClosure *timer = idleClosure(scene, 10);
    script.timedClosures.append(timer);
    ZSceneElement *lamp = scene.findElement("lamp");
    // With countdown 0 it is due the moment the fade ends, when the timer still has 10 - 5 = 5
    // ticks to go.
    VyScriptClosure *faded = idleClosure(scene, 0);
    lamp->startFade(false, 5, false, std::unique_ptr<VyScriptClosure>(faded));
    ZSceneElement *shade = scene.findElement("shade");
    shade->startFade(true, 40, false);  // no closure: ends at once, not counted

    // The fade ends first (5 ticks before the timer), its closure joins the timed ones with no
    // countdown left and runs next, then the timer.
    EXPECT_EQ(scene.completePendingActions(), 3);
    EXPECT_FALSE(lamp->isVisible());
    EXPECT_EQ(lamp->animator().fade().length, 0);
    // Either the completions part is gone or its fade closure is; both mean that the closure can't
    // run a second time.
    EXPECT_TRUE(!lamp->parts().completions() || !lamp->parts().completions()->fadeDone);
    EXPECT_EQ(shade->animator().fade().length, 0);
    EXPECT_TRUE(shade->isVisible());
    EXPECT_TRUE(script.timedClosures.isEmpty());
    EXPECT_EQ(scene.completePendingActions(), 0);

    // A closure waiting for ever is no pending work.
    script.timedClosures.append(idleClosure(scene, 9999999));
    EXPECT_EQ(scene.completePendingActions(), 0);
    // The waiting closure was not run and still sits in the list, so the test deletes it.
    deleteClosures(script.timedClosures);
}

// A frame animation's completion is carried out by running its closure; the animation itself
// runs on from where it stands.
TEST_F(SceneSave, AFrameCompletionRunsItsClosureAndLeavesTheAnimation) {
    VyScene &scene = loadText(kRoom);
    ZSceneElement *lamp = scene.findElement("lamp");
    lamp->startFrameAnimation(1.0f, 0.0f, -100.0f, false, std::unique_ptr<VyScriptClosure>(idleClosure(scene, 0)));
    // Thirty updates at speed 1 take the frame time from 0 to -30 on the way to -100, so the
    // animation is unfinished when its completion is carried out.
    for (int t = 0; t < 30; t++) lamp->updateFrameAnimation();
    EXPECT_EQ(scene.completePendingActions(), 1);
    EXPECT_TRUE(!lamp->parts().completions() || !lamp->parts().completions()->animationDone);
    EXPECT_FLOAT_EQ(lamp->frameTime(), -30.0f);
    EXPECT_TRUE(lamp->animator().animation().running);
    EXPECT_EQ(scene.completePendingActions(), 0);
}

TEST_F(SceneSave, PendingWorkStopsAtItsRoundLimit) {
    VyScene &scene = loadText(kRoom);
    // Countdowns 0 to 9 make ten separate steps; a limit of 4 runs four of them and leaves 10 - 4
    // = 6 in the list.
    for (int i = 0; i < 10; i++) scene.script().timedClosures.append(idleClosure(scene, i));
    EXPECT_EQ(scene.completePendingActions(4), 4);
    EXPECT_EQ(scene.script().timedClosures.count(), 6);
    deleteClosures(scene.script().timedClosures);
}

// One element is carried at a time, recorded in the content's scene tick and not in the scene.
// Taking starts a fade out of 5 ticks; taking another element, or untake, starts the fade back in.
// No update runs here, so the checks read only the direction of fades just started.
TEST_F(SceneSave, TakingASecondElementPutsTheFirstBack) {
    VyScene &scene = loadText(kRoom);
    ZSceneElement *lamp = scene.findElement("lamp");
    ZSceneElement *shade = scene.findElement("shade");
    lamp->take();
    EXPECT_EQ(content.sceneTick().carried().takenElement, lamp);
    EXPECT_EQ(lamp->animator().fade().length, 5);
    EXPECT_FALSE(lamp->animator().fade().isShow);
    shade->take();
    EXPECT_EQ(content.sceneTick().carried().takenElement, shade);
    EXPECT_TRUE(lamp->animator().fade().isShow) << "the first fades in again";
    EXPECT_TRUE(lamp->isVisible());
    shade->untake();
    EXPECT_EQ(content.sceneTick().carried().takenElement, nullptr);
    EXPECT_TRUE(shade->animator().fade().isShow);
}

}  // namespace
