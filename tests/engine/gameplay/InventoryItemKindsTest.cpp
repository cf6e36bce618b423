// The item kinds: plus items (state pictures, frame scene, close-up), group items (element groups
// of the inventory scene) and aparatus items.

#include "InventoryTestSupport.h"

#include "engine/core/base/ZIdentifiers.h"
#include "engine/gameplay/VyInventoryItemKinds.h"
#include "engine/gameplay/VyPlusInventoryItem.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Writes small scene files into the game folder, starts a game from them and checks how plus,
// group and aparatus items behave, with two plain items for comparison. Files, configuration and
// room text have to be in place before the start call, because the items and their groups are
// built from them there. Tests then add an item to carry it and run an update or some ticks before
// reading what follows from its state, such as picture index, pointer or position. The frame text
// below serves both the plus items' frame scene and the plain items' one.
const char *kPlusFrame = "O ROOT\nW 76\nH 76\nX 1\nK 0 100\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n"
                         "O plate\nW 60\nH 60\nX 1\nK 0 100\nY 1\nK 0 100\nR 1\nK 0 1\nS 1\nK 0 1\n"
                         "C back 0 0\nc plate\n";

// Adds one shared starting point to the inventory fixture: two plus items, one with state pictures
// and one without, and the frame scene they share.
class PlusItemTest : public InventoryTest {
protected:
    // The three lamp_s entries become one item, "lamp", with three state pictures; "box" has a
    // single plain entry. Each gets a scene of its own name, which is its close-up. The returned
    // reference is good only as long as the started content lives, and the cast is unchecked, so
    // "lamp" must stay a plus item.
    VyPlusInventoryItem &startWithPlusItems() {
        for (const char *name : {"lamp", "box"})
            writeGameFile(std::string("data/pack/data/inventory/") + name + "/" + name + ".scene",
                          "O glass\nW 10\nH 10\n");
        writeGameFile("data/pack/common/inventory_plus/inventory_plus.scene", kPlusFrame);
        start("lamp_s01\nlamp_s02\nlamp_s03\nbox\n", "",
              "data/pack/data/inventory/lamp/lamp\ndata/pack/data/inventory/box/box\n"
              "data/pack/common/inventory_plus/inventory_plus\n");
        return static_cast<VyPlusInventoryItem &>(item("lamp"));
    }
};

// The state is a script value that update() turns into a picture index: no number counts as 0,
// fractions are dropped and the result is held within the pictures there are. With three pictures,
// -2 gives 0, 2.7 gives 2 and 7 gives 2.
TEST_F(PlusItemTest, StateChoosesAmongTheStatePictures) {
    VyPlusInventoryItem &lamp = startWithPlusItems();
    lamp.add(1, 0);
    ASSERT_TRUE(lamp.frameAttached);
    struct Case {
        bool number;
        float state;
        int index;
    };
    for (const Case c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{true, -2, 0}, Case{true, 1, 1}, Case{true, 2.7f, 2},
                         Case{true, 7, 2}}) {
        // Clearing covers a state that holds no number at all, which is a different case from the
        // number 0 although both choose the first picture.
        if (c.number) lamp.state.setNumber(c.state);
        else lamp.state.clear();
        lamp.update();
        EXPECT_EQ(lamp.currentState, c.index) << c.state;
    }
    EXPECT_EQ(lamp.getMember(ZId::is_plus)->numberOr0(), 1.0f);
    const ZValue *thisItem = content->findScene("lamp")->variable("#this_item");
    EXPECT_EQ(thisItem->object, &lamp);
    std::vector<std::string> files;
    // The state is still 7 here, showing the last picture, yet the files of all three states are
    // collected, in list order.
    lamp.collectResourceFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{"data/pack/data/interface/inventory/lamp_s01.png",
                                               "data/pack/data/interface/inventory/lamp_s02.png",
                                               "data/pack/data/interface/inventory/lamp_s03.png"}));
}

// Under the pointer a plus item is named by the text of the state picture it shows; one without
// state pictures by its plain key.
TEST_F(PlusItemTest, TooltipKeyFollowsTheStatePictureShown) {
    VyPlusInventoryItem &lamp = startWithPlusItems();
    lamp.add(1, 0);
    // State 1 is the second picture, since indices start at 0 while the file names start at _s01;
    // hence the key ending in _s02.
    lamp.state.setNumber(1.0f);
    lamp.update();
    inventory->hoveredItem = &lamp;
    EXPECT_EQ(inventory->itemUnderPointer().tooltipKey, "inventory_lamp_s02");
    inventory->hoveredItem = &item("box");
    EXPECT_EQ(inventory->itemUnderPointer().tooltipKey, "inventory_box");
    inventory->hoveredItem = nullptr;
}

TEST_F(PlusItemTest, TakingOpensTheCloseUpUnlessDisabled) {
    VyPlusInventoryItem &lamp = startWithPlusItems();
    lamp.add(1, 0);
    EXPECT_EQ(lamp.hoverPointer.numberOr0(), 1.0f);
    content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
    // Lets the bar come to rest first, since the click aims at the item's centre as it stands
    // after these ticks.
    ticks(80);
    pointerAt(int(lamp.centreX()), int(lamp.centreY()));
    click();
    EXPECT_EQ(inventory->heldItem(), nullptr) << "the close-up takes the item's place in the hand";
    ASSERT_FALSE(content->stack().popups().lower().empty());
    EXPECT_EQ(content->stack().popups().lower().back()->scene, content->findScene("lamp"));
    content->closePopupScene(nullptr, 1);
    ticks(5);

    // The pointer kind is worked out again in update(): 1 while a click would open the close-up, 4
    // once it would only take the item.
    lamp.disableScene.setNumber(1.0f);
    lamp.update();
    EXPECT_EQ(lamp.hoverPointer.numberOr0(), 4.0f);
    // The pointer has not moved since the first click, so this one lands on the lamp again and now
    // puts it in the hand.
    click();
    EXPECT_EQ(inventory->heldItem(), &lamp);
    EXPECT_TRUE(content->stack().popups().lower().empty());
}

// A close-up opened from the bar zooms out of its item's place in the bar: in the transitions that
// move the popup from the focus point toward the centre (1 and 4) or mirror it (2).
TEST_F(PlusItemTest, ACloseUpZoomsFromItsItemInTheBar) {
    VyPlusInventoryItem &lamp = startWithPlusItems();
    lamp.add(1, 0);
    content->rootScene()->variable("#force_inventory")->setNumber(1.0f);
    ticks(80);
    VyScene *closeUp = content->findScene("lamp");
    ASSERT_NE(closeUp, nullptr);
    ASSERT_NE(closeUp->view().camera(), nullptr);
    const float fx = lamp.getMember(ZId::x)->numberOr0(), fy = lamp.getMember(ZId::y)->numberOr0();
    ASSERT_GT(fx, 0.0f);
    // At x = 512 the mirrored point 1024 - 512 is the centre itself, so all modes would expect 512
    // and the x check could not tell them apart.
    ASSERT_NE(fx, 512.0f) << "the item must not sit at the screen's centre";
    const float w = 1024.0f, h = 768.0f, cx = 512.0f, cy = 384.0f;  // the test screen, no offsets
    for (const int mode : {1, 2, 4}) {
        closeUp->variable("#scene_transition")->setNumber(float(mode));
        content->openPopupScene(closeUp, nullptr, false);
        // A single update leaves the popup partly open. Fully open, modes 1 and 4 would sit at the
        // centre whatever the item's place, and the check would prove nothing about it.
        content->updateOnce();
        ASSERT_FALSE(content->stack().popups().lower().empty()) << mode;
        const float a = content->stack().popups().lower().back()->openAmount;
        ASSERT_GT(a, 0.0f) << mode;
        ASSERT_LT(a, 1.0f) << mode;
        // Modes 1 and 4 start at the item's mirrored place and slide to the centre as the popup
        // opens; mode 2 stays at the mirrored place. For an item at x = 100 and a = 0.25 the start
        // is 924, so modes 1 and 4 expect (512 - 924) x 0.25 + 924 = 821 and mode 2 expects 924.
        const float wantX = mode == 2 ? w - fx : (cx - (w - fx)) * a + (w - fx);
        const float wantY = mode == 2 ? h - fy : (cy - (h - fy)) * a + (h - fy);
        EXPECT_NEAR(closeUp->view().camera()->centreX(), wantX, 0.01f) << mode;
        EXPECT_NEAR(closeUp->view().camera()->centreY(), wantY, 0.01f) << mode;
        content->closePopupScene(closeUp, 0);
        // The popup must be gone before the next mode, or the next opening would not begin from
        // nothing.
        ticks(2);
        ASSERT_TRUE(content->stack().popups().lower().empty()) << mode;
    }
}

TEST_F(PlusItemTest, FrameSceneStaysLoadedWhileAnotherPlusItemIsCarried) {
    VyPlusInventoryItem &lamp = startWithPlusItems();
    VyInventoryItem &box = item("box");
    lamp.add(1, 0);
    box.add(1, 0);
    VyScene *frame = content->findScene("inventory_plus");
    ASSERT_TRUE(frame->lifecycle().resourcesLoaded());
    // Using up the lamp must not unload the frame scene under the box, which is still carried;
    // only the last use lets it go.
    lamp.use();
    EXPECT_TRUE(frame->lifecycle().resourcesLoaded());
    box.use();
    EXPECT_FALSE(frame->lifecycle().resourcesLoaded());
    EXPECT_FALSE(lamp.frameAttached);
}

// A content that goes while two plus items are carried and attached: each asks the other whether
// the frame scene is still in use, and must find it still there (AddressSanitizer watches).
TEST_F(PlusItemTest, ContentGoesWhileTwoPlusItemsAreCarried) {
    startWithPlusItems().add(1, 0);
    item("box").add(1, 0);
    ASSERT_TRUE(item("box").frameAttached);
    content.reset();
    // The fixture's pointer would otherwise still refer to the inventory of the content just
    // destroyed.
    inventory = nullptr;
}

// Plain items share the "inventory_frame" scene: using one up keeps it for the other.
TEST_F(InventoryTest, FrameSceneGoesWithTheLastItemThatUsesIt) {
    writeGameFile("data/pack/common/inventory_frame/inventory_frame.scene", kPlusFrame);
    start("key\ncoin\n", "", "data/pack/common/inventory_frame/inventory_frame\n");
    item("key").add(1, 0);
    item("coin").add(1, 0);
    VyScene *frame = content->findScene("inventory_frame");
    ASSERT_TRUE(frame->lifecycle().resourcesLoaded());
    EXPECT_NE(item("key").backFrame, nullptr);
    EXPECT_EQ(item("key").countFrame, nullptr) << "the frame scene has no count group";
    item("key").use();
    EXPECT_TRUE(frame->lifecycle().resourcesLoaded());
    EXPECT_NE(item("coin").backFrame, nullptr);
    item("coin").use();
    EXPECT_FALSE(frame->lifecycle().resourcesLoaded());
}

// The inventory scene holds the chain's groups: its own (one element hangs under a child of the
// root, which is fine there) and one per part (whose elements must hang right under the part's
// root).
std::string chainScene(const std::string &secondPartMember) {
    // In this text P names an element's parent, C opens a group and c adds a member to it. The
    // argument becomes the last member of chain_02: "c2" hangs right under chain_root_02, while
    // "c2sub" hangs under c2 and so breaks the rule for parts.
    return "O chain_root\nW 20\nH 20\n"
           "O link\nW 10\nH 10\nP chain_root\n"
           "O sub\nW 5\nH 5\nP link\n"
           "O chain_root_01\nW 20\nH 20\n"
           "O c1\nW 10\nH 10\nP chain_root_01\n"
           "O chain_root_02\nW 20\nH 20\n"
           "O c2\nW 10\nH 10\nP chain_root_02\n"
           "O c2sub\nW 5\nH 5\nP c2\n"
           "C chain 0 0\nc chain_root\nc link\nc sub\n"
           "C chain_01 0 0\nc chain_root_01\nc c1\n"
           "C chain_02 0 0\nc chain_root_02\nc " +
           secondPartMember + "\n";
}

// Keeps the order of the item's groups, so comparing the result checks order as well as content.
std::vector<std::string> groupNames(const VyGroupInventoryItem &item) {
    std::vector<std::string> names;
    for (const ZSceneGroup *group : item.groups) names.push_back(group->name());
    return names;
}

TEST_F(InventoryTest, GroupItemTakesItsGroupAndOneGroupPerPart) {
    struct Case {
        const char *member;  // of chain_02
        std::vector<std::string> groups;
        const char *error;
    };
    // A part that breaks the rule loses only its own group: the item keeps "chain" and "chain_01",
    // and the log names the offending element.
    const Case cases[] = {
        {"c2", {"chain", "chain_01", "chain_02"}, nullptr},
        {"c2sub", {"chain", "chain_01"}, "Element c2sub mora biti linkovan za root element"},
    };
    for (const Case &c : cases) {
        writeGameFile("data/pack/common/inventory_scene/inventory_scene.scene", chainScene(c.member));
        roomScene =
            "O chain:inventory\nW 10\nH 10\nO chain_01:inventory\nW 10\nH 10\nO chain_02:inventory\nW 10\nH 10\n";
        // Capturing begins before the start, because the groups are checked, and errors logged,
        // while the game loads.
        LogCapture log;
        start("chain:group\n", "", "data/pack/common/inventory_scene/inventory_scene\n");
        auto &chain = static_cast<VyGroupInventoryItem &>(item("chain"));
        EXPECT_EQ(groupNames(chain), c.groups) << c.member;
        if (c.error) EXPECT_NE(log.text().find(c.error), std::string::npos) << log.text();
        else EXPECT_EQ(log.text().find("ERROR: Inventory group item"), std::string::npos) << log.text();
        chain.add(1, 1);
        chain.update();
        const ZSceneElement *root = chain.roots[0];
        EXPECT_FLOAT_EQ(root->cells().x().numberOr0(), chain.centreX());
        // The root element is 20 wide in the scene text, so its scale is the item's width over 20:
        // an item 50 wide would give 2.5.
        EXPECT_FLOAT_EQ(root->cells().sx().numberOr0(), chain.width / 20.0f);
        // Ends this case's game so that the next one starts afresh with its own scene file. The
        // framework calls TearDown once more after the test, so it has to bear a second call with
        // nothing started in between.
        TearDown();
    }
}

TEST_F(InventoryTest, GroupItemWithoutItsRootIsReported) {
    writeGameFile("data/pack/common/inventory_scene/inventory_scene.scene",
                  "O link\nW 10\nH 10\nC chain 0 0\nc link\n");
    LogCapture log;
    start("chain:group\n", "", "data/pack/common/inventory_scene/inventory_scene\n");
    // Without chain_root the item itself still exists, only with no groups, so the lookup and cast
    // work.
    EXPECT_TRUE(static_cast<VyGroupInventoryItem &>(item("chain")).groups.empty());
    EXPECT_NE(log.text().find("ERROR: Inventory group item chain: Missing element chain_root in group chain"),
              std::string::npos)
        << log.text();
}

TEST_F(InventoryTest, AparatusPointerComesFromItsOwnKey) {
    // Only the aparatus key is configured, so the 7 must come from it, while the plain item keeps
    // the default of 4.
    start("toolbox:x\nkey\n", "hud.inventory.item_aparatus.hover_pointer=7\n");
    EXPECT_EQ(item("toolbox").hoverPointer.numberOr0(), 7.0f);
    EXPECT_EQ(item("key").hoverPointer.numberOr0(), 4.0f);
}

}  // namespace
