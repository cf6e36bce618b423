// Element names to generated script text: every naming convention as a row of a table (scene,
// element record, the texts and their source names, the links made), then the texts compiled at
// the front of the scene's script by the scene's init.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/content/SceneTestSupport.h"
#include "engine/content/scene/VyElementNameScripts.h"
#include "engine/content/scene/VySceneKindRegistry.h"
#include "tests/support/LogCapture.h"

// Builds a small content of scenes, sub-scenes and items for each test, then runs
// VyElementNameScripts::make on elements created from record text. The fixture sets up names,
// scene kinds and scenes before any element exists; each test adds its elements and compares the
// returned texts with the links, properties and variables set along the way. Inventory elements
// reach their counts through ItemContent, which hands out addresses inside its own map. The scene
// kinds are statics shared by the tests, while scenes and items live in the fixture's content. The
// last test goes through the scene's init and looks at the compiled commands.
class VyInventoryItem;

namespace {

// Items stand for themselves by address: the content answers their two counts and the parts flag.
struct FakeItem {
    // Written through the pointers that itemMember returns, so a test reads the outcome straight
    // from the map entry.
    ZValue totalCount, maxCount;
    // Nothing here sets it back to false, so a false at the end of a test proves that
    // setItemHasParts was not called for the item.
    bool hasParts = false;
};

class ItemContent : public TestContent {
public:
    VyInventoryItem *findInventoryItem(VyScene *, const char *name) override {
        // std::string must not be built from a null pointer, so a null name is looked up as an
        // empty one. The scene is ignored: an item is found under the same name from every scene.
        auto found = items.find(name ? name : "");
        // The result is only a handle. It must be cast back to FakeItem before use, as itemMember
        // and setItemHasParts do, because no VyInventoryItem exists at that address.
        return found == items.end() ? nullptr : reinterpret_cast<VyInventoryItem *>(&found->second);
    }
    ZValue *itemMember(VyInventoryItem *item, const char *member) override {
        FakeItem *fake = reinterpret_cast<FakeItem *>(item);
        if (std::string(member) == "total_count") return &fake->totalCount;
        if (std::string(member) == "max_count") return &fake->maxCount;
        return nullptr;
    }
    void setItemHasParts(VyInventoryItem *item) override { reinterpret_cast<FakeItem *>(item)->hasParts = true; }

    // A std::map keeps its entries in place when others are added, so handles given out earlier
    // stay valid.
    std::map<std::string, FakeItem> items;
};

// A scene that lists the elements its kind is asked to attach.
class RecordingScene : public VyScene {
public:
    using VyScene::VyScene;
    // Records the name in call order and does not call the base class, so the list shows both
    // which elements were passed on and when.
    void attachElement(ZSceneElement &element) override { attached.push_back(element.name()); }
    std::vector<std::string> attached;
};

// Kinds with the element words of the gameplay module's hidden-object kinds; the "ho" one adopts
// the zoom zones its scenes' elements open.
class AdoptingKind : public VySceneKind {
public:
    using VySceneKind::VySceneKind;
    bool adoptsZoomZones() const override { return true; }
};

// The kinds and the registry are function-local statics, built on the first call and kept until
// the program ends, so the pointer given to setSceneKinds outlives each test's scenes.
const VySceneKindRegistry &wordKinds() {
    using Word = VySceneKind::ElementWord;
    static const AdoptingKind ho({.elementWord = {"ho", Word::FromLocationLinked, "ho", "task_ho", "inline task_ho"}});
    // The last three strings reach the result separately: for chest:mho the first of them gives
    // the variable ho_scene, the second the block task_mho and the third the source name.
    static const VySceneKind mho({.elementWord = {"mho", Word::ZoomZone, "ho", "task_mho", "inline task_mho"}});
    // This kind and kho include blocks of their own but share the source name "inline task_ho",
    // which is why the rows for table and safe expect that source beside task_iho and task_kho.
    static const VySceneKind iho({.elementWord = {"iho", Word::FromLocation, "iho", "task_iho", "inline task_ho"}});
    static const VySceneKind kho({.elementWord = {"kho", Word::FromLocation, "kho", "task_kho", "inline task_ho"}});
    static const VySceneKindRegistry kinds = [] {
        VySceneKindRegistry made;
        // The cast gives the list a single element type; without it the AdoptingKind pointer and
        // the VySceneKind pointers would not deduce to one.
        for (const VySceneKind *kind : {static_cast<const VySceneKind *>(&ho), &mho, &iho, &kho})
            made.addWord(kind->elementWord().word, *kind);
        return made;
    }();
    return kinds;
}

class GeneratedScripts : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        ZStringTable::instance().registerPredefinedIdentifiers();
        content.setSceneKinds(&wordKinds());
        hall = &addScene("hall", nullptr);
        {
            // The identity is copied, changed and stored whole, so the names and folder that
            // addScene put there survive the change of flags.
            VyScene::Identity named = hall->identity();
            named.isTopLevel = named.isGameplay = true;
            hall->setIdentity(named);
        }
        cellar = &addScene("cellar", nullptr);
        {
            VyScene::Identity named = cellar->identity();
            named.isTopLevel = named.isGameplay = true;
            cellar->setIdentity(named);
        }
        VyScene &zoom = addScene("zz_box", hall);
        {
            VyScene::Identity named = zoom.identity();
            // No other scene of the fixture is marked as a zoom zone. Inside it an iz_ element
            // gets no text, while a portal_ element still gets its own.
            named.isZoomZone = true;
            zoom.setIdentity(named);
        }
        // It shares its local name with the top-level cellar, and only the full names differ:
        // portal_cellar in hall links to the scene called cellar, not to this one.
        addScene("cellar", hall);    // hall_cellar, a sub-scene without a zoom zone of its own
        addScene("ho_desk", hall);   // hall_ho_desk
        addScene("chest", hall);     // hall_chest, opened by an "mho" element
        addScene("mg_clock", hall);  // hall_mg_clock
        // The inventory interns its item names when it loads.
        for (const char *item : {"key", "coin"}) ZStringTable::instance().intern(item);
        content.items["key"].totalCount.setNumber(0);
        // Starting at 2 makes adding visible: one slot must lead to 3, where overwriting the count
        // would give 1.
        content.items["coin"].totalCount.setNumber(2);
    }

    // A scene of the content: a sub-scene's full name is its parent's, '_' and its own.
    VyScene &addScene(const std::string &local, VyScene *parent, bool recording = false) {
        ZStringTable &strings = ZStringTable::instance();
        // Both forms are held as a VyScene. A caller may cast the returned reference to
        // RecordingScene only if it passed true for recording.
        std::unique_ptr<VyScene> scene =
            recording ? std::make_unique<RecordingScene>(content) : std::make_unique<VyScene>(content);
        // The parent's full name is read here, so a parent must have its identity before its
        // sub-scenes are added.
        const std::string full = parent ? std::string(parent->identity().fullName) + "_" + local : local;
        {
            VyScene::Identity named = scene->identity();
            named.localName = strings.intern(local.c_str());
            // The string full dies when this method returns, so the identity takes the interned
            // pointer and not the string's own.
            named.fullName = strings.intern(full.c_str());
            named.folder = strings.intern("data/scenes/generated");
            named.parentScene = parent;
            scene->setIdentity(named);
        }
        content.scenes.push_back(std::move(scene));
        // The local pointer is empty after the move, so the reference comes from the container.
        // Adding scenes later moves only the owning pointers, which keeps hall and cellar valid.
        return *content.scenes.back();
    }

    // An element of the scene from its record text ("name:picture").
    static ZSceneElement &element(VyScene &scene, const char *record) {
        ZSceneElement *made = scene.pools().element().allocate();
        made->init(&scene, record);
        // Being in the scene's list is what lets a walk over elements(), or the scene's init,
        // reach the element; a direct call of make gets it as an argument.
        scene.elements().append(made);
        return *made;
    }

    static const ZNamedValue *property(ZSceneElement &element, const char *name) {
        // Null means that the element has no such property, which the rows use to show that a rule
        // set nothing.
        return element.findCustomProperty(name, false);
    }

    ItemContent content;
    VyScene *hall = nullptr;
    VyScene *cellar = nullptr;
};

// The texts are expected in the order make returns them. An empty list does not mean that nothing
// happened: mg_clock yields no text but still gets a goto_scene property, which only check can
// see.
struct Row {
    const char *scene;   // full name
    const char *record;  // the element's record text
    std::vector<ZGeneratedScript> texts;
    std::function<void(ZSceneElement &)> check;
};

TEST_F(GeneratedScripts, NamesToScriptText) {
    auto sceneNamed = [&](const char *name) { return content.findScene(ZStringTable::instance().intern(name)); };
    auto none = [](ZSceneElement &) {};
    // The rows append the variable and the scene to this, so ho_desk in hall continues with
    // "ho_scene c'hall_ho_desk". Spaces and line breaks count, since the texts are compared
    // exactly.
    const std::string hoInit = " \n init { \n set #@.";
    const std::vector<Row> rows = {
        {"hall",
         "iz_drawer",
         {{"action iz_drawer $iz_drawer { include task_iz }", "inline task_iz"}},
         [](ZSceneElement &e) { EXPECT_STREQ(e.links().tooltipKey(), "hall_iz_drawer"); }},
        // a zoom zone's inventory zone is named after the location
        {"hall_zz_box", "iz_lock", {}, none},
        {"hall", "lamp", {}, none},
        {"hall",
         "portal_cellar:back",
         {{"action portal_cellar $portal_cellar { include task_portal }", "inline task_portal"}},
         [&](ZSceneElement &e) {
             EXPECT_EQ(e.links().portalScene(), sceneNamed("cellar"));
             // A failed ASSERT in a row's check leaves only that lambda: it guards the dereference
             // that follows, and the remaining rows still run.
             ASSERT_NE(property(e, "portal_scene"), nullptr);
             EXPECT_EQ(property(e, "portal_scene")->value.object, sceneNamed("cellar"));
             ASSERT_NE(property(e, "pointer_index"), nullptr);
             // The picture after the colon picks the pointer: back gives 7, left gives 6 in a
             // later row, and door leaves the property out.
             EXPECT_EQ(property(e, "pointer_index")->value.number, 7.0f);
             EXPECT_TRUE(e.links().isBackPortal());
         }},
        {"hall", "portal_cellar_up:up", {}, none},  // no scene "cellar_up"
        {"hall",
         "portal_hall_cellar:left",
         {{"action portal_hall_cellar $portal_hall_cellar { include task_portal }", "inline task_portal"}},
         [](ZSceneElement &e) {
             EXPECT_EQ(property(e, "pointer_index")->value.number, 6.0f);
             EXPECT_FALSE(e.links().isBackPortal());
         }},
        {"hall", "portal_nowhere", {}, [](ZSceneElement &e) { EXPECT_EQ(property(e, "portal_scene"), nullptr); }},
        {"hall_zz_box",
         "portal_cellar:door",
         {{"action portal_cellar $portal_cellar { include task_portal }", "inline task_portal"}},
         [](ZSceneElement &e) { EXPECT_EQ(property(e, "pointer_index"), nullptr) << "no pointer for that picture"; }},
        {"hall",
         "ho_desk",
         {{"task ho_desk $ho_desk {" + hoInit + "ho_scene c'hall_ho_desk \n } \n include task_ho \n }",
           "inline task_ho"}},
         [&](ZSceneElement &e) {
             // The scene is found by joining the scene's full name and the element's. Where it is
             // missing, as for ho_shelf in cellar, the text is still made and only the link stays
             // null; a missing portal target or zoom zone yields no text at all.
             ASSERT_EQ(e.links().hoScene(), sceneNamed("hall_ho_desk"));
             ZValue *task = e.links().hoScene()->variable("#ho_task");
             EXPECT_EQ(task->type, ZValueType::Task);
             // The link runs both ways: the element points to the scene, and the scene's variable
             // holds the very task object that hall's script keeps under the element's name.
             EXPECT_EQ(task->object, hall->script().task("ho_desk"));
         }},
        {"cellar",
         "ho_shelf",
         {{"task ho_shelf $ho_shelf {" + hoInit + "ho_scene c'cellar_ho_shelf \n } \n include task_ho \n }",
           "inline task_ho"}},
         [](ZSceneElement &e) { EXPECT_EQ(e.links().hoScene(), nullptr); }},
        {"hall",
         "table:iho",
         {{"task table $table {" + hoInit + "iho_scene c'hall_table \n } \n include task_iho \n }", "inline task_ho"}},
         none},
        {"hall",
         "safe:kho_safe",
         {{"task safe $safe {" + hoInit + "kho_scene c'hall_safe \n } \n include task_kho \n }", "inline task_ho"}},
         none},
        {"hall", "hotel:hotel", {}, none},  // "ho" must be the whole word or end in '_'
        {"hall",
         "zz_box",
         {{"task zz_box $zz_box { include task_zz }", "inline task_zz"}},
         [&](ZSceneElement &e) {
             ASSERT_EQ(e.links().linkedScene(), sceneNamed("hall_zz_box"));
             EXPECT_EQ(property(e, "zz_scene")->value.object, e.links().linkedScene());
             EXPECT_EQ(e.links().linkedScene()->variable("#zz_task")->object, hall->script().task("zz_box"));
         }},
        // from a sub-scene, the parent's zoom zone of that name
        {"hall_cellar",
         "zz_box",
         {{"task zz_box $zz_box { include task_zz }", "inline task_zz"}},
         [&](ZSceneElement &e) { EXPECT_EQ(e.links().linkedScene(), sceneNamed("hall_zz_box")); }},
        {"hall", "zz_missing", {}, [](ZSceneElement &e) { EXPECT_EQ(e.links().linkedScene(), nullptr); }},
        {"hall",
         "chest:mho",
         {{"task chest $chest {" + hoInit + "ho_scene c'hall_chest \n } \n include task_mho \n }", "inline task_mho"}},
         [&](ZSceneElement &e) {
             ASSERT_EQ(e.links().linkedScene(), sceneNamed("hall_chest"));
             // A word of the ZoomZone sort fills both links with one scene, and that scene gets
             // both #ho_task and #zz_task, each holding the task named chest.
             EXPECT_EQ(e.links().hoScene(), e.links().linkedScene());
             EXPECT_EQ(e.links().linkedScene()->variable("#ho_task")->object, hall->script().task("chest"));
             EXPECT_EQ(e.links().linkedScene()->variable("#zz_task")->object, hall->script().task("chest"));
         }},
        {"cellar",
         "dialog_old_man",
         {{"task dialog_old_man $dialog_old_man { include task_dialog }", "inline task_dialog"}},
         none},
        {"hall",
         "mg_clock",
         {},
         [&](ZSceneElement &e) {
             ASSERT_NE(property(e, "goto_scene"), nullptr);
             EXPECT_EQ(property(e, "goto_scene")->value.type, ZValueType::Scene);
             EXPECT_EQ(property(e, "goto_scene")->value.object, sceneNamed("hall_mg_clock"));
         }},
        {"cellar",
         "mg_none",
         {},
         [](ZSceneElement &e) {
             // This differs from portal_nowhere, where the property itself is absent: here it
             // exists with the type Scene and a null object.
             ASSERT_NE(property(e, "goto_scene"), nullptr) << "a scene value even without the scene";
             EXPECT_EQ(property(e, "goto_scene")->value.type, ZValueType::Scene);
             EXPECT_EQ(property(e, "goto_scene")->value.object, nullptr);
         }},
        // one element, two conventions, in rule order
        {"hall",
         "iz_purse:inventory",
         {{"action iz_purse $iz_purse { include task_iz }", "inline task_iz"},
          {"task iz_purse $iz_purse { include task_inventory }", "inline task_inventory"}},
         none},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.scene) + " / " + row.record);
        VyScene *scene = sceneNamed(row.scene);
        // A scene name in the table that matches nothing ends the test here instead of being
        // dereferenced on the next line.
        ASSERT_NE(scene, nullptr);
        ZSceneElement &e = element(*scene, row.record);
        const std::vector<ZGeneratedScript> texts = VyElementNameScripts::make(*e.scene(), e);
        // The loop indexes both lists by one counter, so their sizes must agree first. A mismatch
        // ends the whole test, later rows included.
        ASSERT_EQ(texts.size(), row.texts.size());
        for (size_t i = 0; i < texts.size(); i++) {
            EXPECT_EQ(texts[i].text, row.texts[i].text);
            EXPECT_STREQ(texts[i].source, row.texts[i].source);
        }
        // The check must run before the next row, because rows share the scenes: a later zz_box
        // element in hall_cellar links to the same hall_zz_box.
        row.check(e);
    }
}

TEST_F(GeneratedScripts, InventorySlotsCountTheirItem) {
    struct Slot {
        const char *record;
        const char *item;
    };
    for (const Slot slot :
         {Slot{"key_01:inventory", "key"}, Slot{"key_02:inventory", "key"}, Slot{"key_03:inventory", "key"},
          Slot{"coin:inventory", "coin"}, Slot{"pebble:inventory", nullptr}}) {
        ZSceneElement &e = element(*hall, slot.record);
        const std::vector<ZGeneratedScript> texts = VyElementNameScripts::make(*e.scene(), e);
        ASSERT_EQ(texts.size(), 1u) << "a slot gets its task with or without the item";
        EXPECT_STREQ(texts[0].source, "inline task_inventory");
        if (slot.item) {
            EXPECT_EQ(e.cells().inventory().type, ZValueType::InventoryItem);
            // Compares addresses: the cell must hold the map entry itself, not an equal copy.
            EXPECT_EQ(e.cells().inventory().object, &content.items[slot.item]);
        } else {
            EXPECT_NE(e.cells().inventory().type, ZValueType::InventoryItem);
        }
    }
    // The names key_01 to key_03 all lead to the item key, so its count goes from 0 to 3, one for
    // each slot, and its maximum ends at 3 as well.
    EXPECT_EQ(content.items["key"].totalCount.number, 3.0f);
    EXPECT_EQ(content.items["key"].maxCount.number, 3.0f);
    EXPECT_TRUE(content.items["key"].hasParts);
    EXPECT_EQ(content.items["coin"].totalCount.number, 3.0f);
    EXPECT_FALSE(content.items["coin"].hasParts) << "a whole item keeps the flag it had";
}

TEST_F(GeneratedScripts, TheSceneKindAttachesEachElementOnceItsScriptsAreMade) {
    auto &desk = static_cast<RecordingScene &>(addScene("desk_ho", nullptr, true));
    // The kind must be set before make runs, since it is the kind that asks the scene to attach
    // each element.
    desk.setKind(*wordKinds().findByName("ho"));
    for (const char *name : {"ho_key|2", "picked_ho_key", "target_lock", "lamp"}) element(desk, name);
    for (ZSceneElement *e : desk.elements()) VyElementNameScripts::make(*e->scene(), *e);
    // The order is that of the element list. The name lamp carries none of the kind's words and is
    // attached all the same, and "|2" stays part of the name.
    const std::vector<std::string> expected = {"ho_key|2", "picked_ho_key", "target_lock", "lamp"};
    EXPECT_EQ(desk.attached, expected);
}

// A zoom zone that an element of a scene opens becomes that scene's child when the scene's kind
// adopts zoom zones; a plain scene leaves its parent alone.
TEST_F(GeneratedScripts, AKindThatAdoptsZoomZonesBecomesTheirParent) {
    ZStringTable &strings = ZStringTable::instance();
    VyScene *zone = content.findScene(strings.intern("hall_zz_box"));
    VyScene *desk = content.findScene(strings.intern("hall_ho_desk"));
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(desk, nullptr);
    VyElementNameScripts::make(*hall, element(*hall, "zz_box"));
    // hall has no kind set here, so opening the zone leaves the parent that addScene stored.
    EXPECT_EQ(zone->identity().parentScene, hall);
    desk->setKind(*wordKinds().findByName("ho"));
    ZSceneElement &opener = element(*desk, "zz_box");
    VyElementNameScripts::make(*opener.scene(), opener);
    EXPECT_EQ(opener.links().linkedScene(), zone) << "the parent's zoom zone of that name";
    // The desk is itself a child of hall and finds the zone through it; adopting then moves the
    // zone from hall to the desk.
    EXPECT_EQ(zone->identity().parentScene, desk);
    // The parent is held twice, as a pointer and as a value, and both must name the same scene
    // after the move.
    EXPECT_EQ(zone->identity().parentValue.object, desk);
}

// Scene init compiles the texts at the front of the scene's top-level block, the element compiled
// last first; a generated text that fails to compile is reported under its rule's source name and
// loading goes on.
TEST_F(GeneratedScripts, InitCompilesAtTheFront) {
    // The texts generated for the two elements below include these blocks, so their files are
    // written before init compiles anything.
    for (const char *block : {"task_portal", "task_zz"})
        writeGameFile(std::string("data/scripts/") + block + ".script", "; shared\n");
    element(*hall, "portal_cellar");
    element(*hall, "zz_box");
    const int before = hall->script().topBlock.commands.count();
    // Takes away an error left from earlier, so that the check after init speaks for init alone.
    content.tickReport().takeScriptError();
    hall->init();
    EXPECT_FALSE(content.tickReport().takeScriptError());
    // One command is expected for each of the two elements, and the count must hold before the
    // first two are indexed.
    ASSERT_EQ(hall->script().topBlock.commands.count(), before + 2);
    // zz_box was appended last, so its task comes first, ahead of the action of portal_cellar. The
    // std::string makes this a comparison of characters, not of pointers.
    EXPECT_EQ(hall->script().topBlock.commands[0]->description->name, std::string("task"));
    EXPECT_EQ(hall->script().topBlock.commands[1]->description->name, std::string("action"));
}

}  // namespace
