// Profiles and game saves of a content: the profile list, the game save of a profile, what a
// damaged file does (nothing of the player's is deleted), and profile names as file names.

#include "ContentTestSupport.h"
#include "engine/content/package/VyContent.h"
#include "engine/content/package/VyContentModule.h"
#include "engine/content/scene/VyScene.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/engine/VyEngine.h"
#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/script/VySceneScript.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyScriptValue.h"
#include "engine/script/VyVariableSet.h"
#include "tests/support/GameFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Profiles : public ::testing::Test {
protected:
    void SetUp() override {
        gameFolder();
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        state = (gameFolder() / "state" / info->name()).string();
        fs::create_directories(state);
        writeGameFile("data/pack/scenes.cfg", "data/pack/data/scenes/room/room\n");
        writeGameFile("data/pack/data/scenes/room/room.scene", "O door:door.png\nW 10\nH 10\n");
        host = std::make_unique<StateHost>(state);
        engine = TestEngineBuilder()
                     .with<VyScriptModule>()
                     .with<VyContentModule>()
                     .host(host.get())
                     .gameCfg("startup=room\n")
                     .contentCfg("pack=pack\n")
                     .start();
    }
    void TearDown() override {
        // Contents a test handed to the engine are the test's own.
        engine->packages().observeCurrent(nullptr);
        engine->packages().observeLoadedContent(nullptr);
        contents.clear();
        engine.reset();
    }

    RecordingContent &load(const char *name = "pack") {
        contents.push_back(loadTestContent(*engine, "pack", name));
        return *contents.back();
    }

    void name(VyContent &content, int slot, const char *text) {
        content.variableSet(slot).ownValue->setText(ZStringTable::instance().intern(text));
    }

    std::string file(const std::string &leaf) const { return state + "/" + leaf; }

    std::string state;
    std::unique_ptr<StateHost> host;
    std::unique_ptr<VyEngine> engine;
    std::vector<std::unique_ptr<RecordingContent>> contents;
};

TEST_F(Profiles, TheListKeepsNamesVariablesAndTheCurrentSlot) {
    RecordingContent &first = load();
    name(first, 1, "Anna");
    name(first, 4, "Ben");
    first.variableSet(4).variable("#&chapter")->value->setNumber(3.0f);
    first.saves().selectProfile(4);
    ASSERT_TRUE(first.saves().saveProfileList());
    first.saves().waitForWrites();
    EXPECT_TRUE(fs::exists(file("profiles.sav")));

    RecordingContent &second = load();
    EXPECT_EQ(second.saves().currentSlot(), 4);
    EXPECT_STREQ(second.saves().profileName(1), "Anna");
    EXPECT_STREQ(second.saves().profileName(4), "Ben");
    EXPECT_EQ(second.saves().profileName(2), nullptr);
    EXPECT_FLOAT_EQ(second.variableSet(4).variable("#&chapter")->value->number, 3.0f);
    // The root's name variables are the slots' names.
    EXPECT_STREQ(second.rootScene()->variable("##profile_name_04")->text, "Ben");

    // Deleting slot 1 moves the later slots down, with their variables.
    second.saves().deleteProfile(1);
    EXPECT_EQ(second.saves().profileName(1), nullptr);
    EXPECT_STREQ(second.saves().profileName(3), "Ben");
    EXPECT_EQ(second.saves().profileName(4), nullptr);
    EXPECT_FLOAT_EQ(second.variableSet(3).variable("#&chapter")->value->number, 3.0f);
    EXPECT_FALSE(second.saves().resetProfile(11));
    EXPECT_FALSE(second.saves().deleteProfile(0));
}

TEST_F(Profiles, AnUnreadableListEmptiesTheSlotsButKeepsEveryFile) {
    writeGameFile(fs::relative(file("profiles.sav"), gameFolder()).string(), "not a save at all");
    writeGameFile(fs::relative(file("profile_Anna_pack.sav"), gameFolder()).string(), "a game save");
    RecordingContent &content = load();
    EXPECT_EQ(content.saves().currentSlot(), 0);
    EXPECT_EQ(content.saves().profileName(1), nullptr);
    EXPECT_NE(std::find(content.calls.begin(), content.calls.end(), "on_corrupted_profiles_list"), content.calls.end());
    EXPECT_TRUE(fs::exists(file("profile_Anna_pack.sav"))) << "the player's saves are never deleted for it";
    EXPECT_TRUE(fs::exists(file("profiles.bad"))) << "the unreadable list is kept aside";

    // A list whose .sav is bad but whose .bak reads is taken from the .bak, without a complaint.
    RecordingContent &again = load();
    name(again, 2, "Cleo");
    // Two saves on the disk (a newer save takes the place of one still waiting).
    ASSERT_TRUE(again.saves().saveProfileList());
    again.saves().waitForWrites();
    ASSERT_TRUE(again.saves().saveProfileList());
    again.saves().waitForWrites();
    writeGameFile(fs::relative(file("profiles.sav"), gameFolder()).string(), "damaged");
    RecordingContent &third = load();
    EXPECT_STREQ(third.saves().profileName(2), "Cleo");
    EXPECT_TRUE(third.calls.empty() || third.calls.back() != "on_corrupted_profiles_list");
    EXPECT_EQ(readTextFile(file("profiles.bad")), "damaged") << "kept, not deleted";
    const std::string readable = readTextFile(file("profiles.bak"));
    ASSERT_TRUE(third.saves().saveProfileList());
    third.saves().waitForWrites();
    EXPECT_EQ(readTextFile(file("profiles.bak")), readable) << "the readable copy stays the previous one";

    // No list and a damaged backup: the backup is kept as .bad before two saves replace it.
    fs::remove(file("profiles.sav"));
    writeGameFile(fs::relative(file("profiles.bak"), gameFolder()).string(), "nearly intact");
    RecordingContent &fourth = load();
    EXPECT_EQ(fourth.saves().profileName(2), nullptr);
    EXPECT_EQ(readTextFile(file("profiles.bad")), "nearly intact");
    ASSERT_TRUE(fourth.saves().saveProfileList());
    fourth.saves().waitForWrites();
    ASSERT_TRUE(fourth.saves().saveProfileList());
    fourth.saves().waitForWrites();
    EXPECT_EQ(readTextFile(file("profiles.bad")), "nearly intact");
}

// Two profiles whose names differ only in case have a save each, and deleting one leaves the
// other's save alone.
TEST_F(Profiles, NamesDifferingInCaseKeepTheirOwnSaves) {
    RecordingContent &content = load();
    VyScene *room = content.findScene(ZStringTable::instance().intern("room"));
    content.stack().setMainScene(room);
    name(content, 1, "Anna");
    name(content, 2, "anna");
    content.saves().selectProfile(1);
    room->variable("#door_open")->setNumber(1.0f);
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().selectProfile(2);
    room->variable("#door_open")->setNumber(2.0f);
    ASSERT_TRUE(content.saves().saveGame());
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    EXPECT_FALSE(fs::exists(file("profile_Anna_pack.bak"))) << "the other's save never became a backup";

    ASSERT_TRUE(content.saves().deleteProfile(2));
    EXPECT_FALSE(fs::exists(file("profile_anna_pack.sav")));
    ASSERT_TRUE(fs::exists(file("profile_Anna_pack.sav")));
    RecordingContent &fresh = load();
    fresh.saves().selectProfile(1);
    ASSERT_TRUE(fresh.saves().loadGame(fresh.saves().profileSavePath("pack").c_str()));
    EXPECT_FLOAT_EQ(fresh.findScene(ZStringTable::instance().intern("room"))->variable("#door_open")->number, 1.0f);
}

TEST_F(Profiles, AGameSaveRestoresTheScenesAndKeepsThePreviousAsBackup) {
    RecordingContent &content = load();
    VyScene *room = content.findScene(ZStringTable::instance().intern("room"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->identity().isGameplay);
    content.stack().setMainScene(room);

    // Refused: no slot, then a slot without a name.
    EXPECT_FALSE(content.saves().saveGame());
    content.saves().selectProfile(2);
    EXPECT_FALSE(content.saves().saveGame());
    name(content, 2, "Anna");
    room->variable("#door_open")->setNumber(1.0f);
    room->findElement("door")->setVisible(false);
    room->findElement("door")->bookkeeping().setModified(true);
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    EXPECT_TRUE(fs::exists(file("profile_Anna_pack.sav")));
    EXPECT_FALSE(fs::exists(file("profile_Anna_pack.bak")));
    EXPECT_FALSE(fs::exists(file("profile_Anna_pack.temp")));
    room->variable("#door_open")->setNumber(2.0f);
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    EXPECT_TRUE(fs::exists(file("profile_Anna_pack.bak")));

    RecordingContent &fresh = load();
    EXPECT_EQ(fresh.saves().currentSlot(), 2);
    ASSERT_TRUE(fresh.saves().loadGame(fresh.saves().profileSavePath("pack").c_str()));
    VyScene *room2 = fresh.findScene(ZStringTable::instance().intern("room"));
    EXPECT_EQ(fresh.saves().restoredScene(), room2);
    EXPECT_FLOAT_EQ(room2->variable("#door_open")->number, 2.0f);
    EXPECT_FALSE(room2->findElement("door")->isVisible());
    EXPECT_FLOAT_EQ(fresh.rootScene()->variable("##hud_deserialized")->number, 1.0f);
    fresh.rootScene()->variable("##hd_support")->setNumber(1.0f);
    ASSERT_TRUE(fresh.saves().loadGame(fresh.saves().profileSavePath("pack").c_str()));
    EXPECT_FLOAT_EQ(fresh.rootScene()->variable("##hd_support")->numberOr0(), 0.0f) << "set again: no window";

    // A missing save is no error.
    EXPECT_TRUE(fresh.saves().loadGame(file("profile_Nobody_pack.sav").c_str()));

    // "#singleplay" and the "main" content save nothing.
    room->variable("#singleplay")->setNumber(1.0f);
    EXPECT_FALSE(content.saves().saveGame());
    RecordingContent &mainContent = load("main");
    mainContent.saves().selectProfile(2);
    mainContent.stack().setMainScene(mainContent.findScene(ZStringTable::instance().intern("room")));
    EXPECT_FALSE(mainContent.saves().saveGame());
}

TEST_F(Profiles, ABadOrTooOldSaveIsKeptAsideAndItsBackupTakesItsPlace) {
    RecordingContent &content = load();
    content.stack().setMainScene(content.findScene(ZStringTable::instance().intern("room")));
    content.saves().selectProfile(1);
    name(content, 1, "Anna");
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    const std::string sav = file("profile_Anna_pack.sav");
    const std::string good = readTextFile(file("profile_Anna_pack.bak"));

    // Version 34 in the header: the version chunk at offset 10 written anew.
    std::string old = readTextFile(sav);
    int32_t version = 34;
    uint8_t raw[4], scrambled[4];
    for (int k = 0; k < 4; k++) raw[k] = uint8_t(uint32_t(version) >> (8 * k));
    VySaveArchive::scramble(VySaveScrambleKey(), 10, raw, scrambled, 4);
    for (int k = 0; k < 4; k++) old[size_t(10 + k)] = char(scrambled[k]);
    old[14] = char(VySaveArchive::checkByte(10, scrambled, 4));
    writeGameFile(fs::relative(sav, gameFolder()).string(), old);

    RecordingContent &fresh = load();
    EXPECT_FALSE(fresh.saves().loadGame(sav.c_str()));
    EXPECT_EQ(readTextFile(sav), good) << "the backup is the save now";
    EXPECT_EQ(readTextFile(file("profile_Anna_pack.bad")), old);
    RecordingContent &retry = load();
    EXPECT_TRUE(retry.saves().loadGame(sav.c_str()));

    // Both damaged: nothing loads, and nothing is deleted.
    writeGameFile(fs::relative(sav, gameFolder()).string(), "damaged");
    RecordingContent &last = load();
    EXPECT_FALSE(last.saves().loadGame(sav.c_str()));
    EXPECT_TRUE(fs::exists(file("profile_Anna_pack.bad")));
}

// Prefixes and flipped bytes all over a game save: the load answers, and nothing crashes.
TEST_F(Profiles, DamagedGameSavesNeverCrashTheLoad) {
    RecordingContent &content = load();
    VyScene *room = content.findScene(ZStringTable::instance().intern("room"));
    content.stack().setMainScene(room);
    content.saves().selectProfile(1);
    name(content, 1, "Anna");
    room->variable("#door_open")->setNumber(1.0f);
    room->findElement("door")->bookkeeping().setModified(true);
    room->findElement("door")->findCustomProperty("note", true)->value.setText(ZStringTable::instance().intern("x"));
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();
    const std::string sav = file("profile_Anna_pack.sav");
    const std::string good = readTextFile(sav);
    ASSERT_GT(good.size(), size_t(VySaveArchive::kHeaderSize));

    RecordingContent &target = load();
    const std::string relative = fs::relative(sav, gameFolder()).string();
    auto tryLoad = [&](const std::string &bytes) {
        writeGameFile(relative, bytes);
        target.saves().loadGame(sav.c_str());
    };
    // Every byte of the header and the first records, then a stride through the rest.
    auto next = [&good](size_t i) { return i < 200 ? i + 1 : i + std::max<size_t>(1, good.size() / 200); };
    for (size_t n = 0; n < good.size(); n = next(n)) tryLoad(good.substr(0, n));
    for (size_t i = 0; i < good.size(); i = next(i)) {
        std::string flipped = good;
        flipped[i] = char(flipped[i] ^ 0x5A);
        tryLoad(flipped);
    }
    tryLoad(good);
    EXPECT_TRUE(target.saves().loadGame(sav.c_str())) << "the intact save still loads";
}

// How many objects a pool has handed out.
template <class T>
int handedOut(ZProducer<T> &pool) {
    int count = 0;
    pool.forEach([&count](T &) { count++; });
    return count;
}

// A save loaded again and again is read into the arrays and cells the first load made: the root
// script's pools, which the loads take arrays and cells from, keep their size. Every load still
// gives the arrays as they were saved: the saved count, empty slots empty, and an array of its
// own for each of two variables that shared one.
TEST_F(Profiles, ASaveLoadedAgainAndAgainKeepsTheRootsPools) {
    RecordingContent &content = load();
    VyScene *room = content.findScene(ZStringTable::instance().intern("room"));
    ASSERT_NE(room, nullptr);
    content.stack().setMainScene(room);
    content.saves().selectProfile(2);
    name(content, 2, "Anna");
    VySceneScript &rootScript = content.rootScene()->script();
    // An array of the given values (null: an empty slot).
    auto array = [&rootScript](std::initializer_list<const ZValue *> values) {
        ZScriptArray *made = rootScript.newArray();
        int slot = 0;
        for (const ZValue *value : values) {
            ZValue *cell = value ? rootScript.newValues(1) : nullptr;
            if (cell) *cell = *value;
            made->setAt(slot++, cell);
        }
        ZValue out;
        out.setObject(made, ZValueType::Array);
        return out;
    };
    auto number = [](float n) {
        ZValue value;
        value.setNumber(n);
        return value;
    };
    ZValue two;
    two.setText(ZStringTable::instance().intern("two"));
    const ZValue three = number(3), four = number(4);
    const ZValue inner = array({&three, nullptr, &four});
    const ZValue one = number(1);
    *room->variable("#list") = array({&one, nullptr, &two, &inner});
    const ZValue five = number(5), six = number(6), seven = number(7);
    *content.rootScene()->variable("##shared") = array({&five, &six});
    *content.rootScene()->variable("##copy") = *content.rootScene()->variable("##shared");
    *content.variableSet(2).variable("#&bag")->value = array({&seven});
    ASSERT_TRUE(content.saves().saveGame());
    content.saves().waitForWrites();

    RecordingContent &fresh = load();
    VyScene *root = fresh.rootScene();
    VyScene *room2 = fresh.findScene(ZStringTable::instance().intern("room"));
    const std::string save = fresh.saves().profileSavePath("pack");
    auto numberAt = [](const ZValue *value, int slot) {
        const ZScriptArray *slots = value ? arrayOf(*value) : nullptr;
        const ZValue *cell = slots && slot < slots->count() ? (*slots)[slot] : nullptr;
        return cell && cell->isNumber() ? cell->number : -1.0f;
    };
    auto expectAsSaved = [&](int load) {
        SCOPED_TRACE("load " + std::to_string(load));
        const ZScriptArray *list = arrayOf(*room2->variable("#list"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 4);
        EXPECT_EQ(numberAt(room2->variable("#list"), 0), 1.0f);
        EXPECT_EQ((*list)[1], nullptr);
        ASSERT_NE((*list)[2], nullptr);
        EXPECT_STREQ((*list)[2]->text, "two");
        const ZScriptArray *nested = (*list)[3] ? arrayOf(*(*list)[3]) : nullptr;
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(nested->count(), 3);
        EXPECT_EQ(numberAt((*list)[3], 0), 3.0f);
        EXPECT_EQ((*nested)[1], nullptr);
        EXPECT_EQ(numberAt((*list)[3], 2), 4.0f);
        for (const char *shared : {"##shared", "##copy"}) {
            EXPECT_EQ(arrayOf(*root->variable(shared))->count(), 2) << shared;
            EXPECT_EQ(numberAt(root->variable(shared), 0), 5.0f) << shared;
            EXPECT_EQ(numberAt(root->variable(shared), 1), 6.0f) << shared;
        }
        EXPECT_NE(arrayOf(*root->variable("##shared")), arrayOf(*root->variable("##copy")));
        EXPECT_EQ(numberAt(fresh.variableSet(2).variable("#&bag")->value, 0), 7.0f);
    };
    ASSERT_TRUE(fresh.saves().loadGame(save.c_str()));
    expectAsSaved(1);
    // Loads of the same save after the first find their arrays and cells in place.
    ASSERT_TRUE(fresh.saves().loadGame(save.c_str()));
    const int arrays = handedOut(root->script().arrayPool);
    const int cells = handedOut(root->pools().value());
    for (int load = 3; load <= 100; load++) ASSERT_TRUE(fresh.saves().loadGame(save.c_str()));
    EXPECT_EQ(handedOut(root->script().arrayPool), arrays);
    EXPECT_EQ(handedOut(root->pools().value()), cells);
    expectAsSaved(100);

    // What the game did to the arrays since goes: a slot the save leaves empty is emptied, slots
    // past its count go, and two variables sharing an array get one each again.
    ZScriptArray *list = arrayOf(*room2->variable("#list"));
    list->setAt(1, root->pools().value().allocate());
    list->setAt(6, root->pools().value().allocate());
    *root->variable("##copy") = *root->variable("##shared");
    ASSERT_TRUE(fresh.saves().loadGame(save.c_str()));
    expectAsSaved(101);
}

// The engine loads the current profile's save into a package its loader built: the scripts of
// the current package hear how it went.
TEST_F(Profiles, TheEngineLoadsAProfileIntoALoadedContent) {
    RecordingContent &current = load();
    VyScene *room = current.findScene(ZStringTable::instance().intern("room"));
    current.stack().setMainScene(room);
    current.setScenesInPlay(room, current.mainScene());
    current.saves().selectProfile(1);
    name(current, 1, "Anna");
    ASSERT_TRUE(current.saves().saveGame());
    engine->packages().observeCurrent(&current);

    auto signalRequested = [room](const char *name) {
        VyScriptSignal *signal = room->script().signal(name);
        const bool raised = signal->raiseRequest;
        signal->raiseRequest = false;
        return raised;
    };
    RecordingContent &loaded = load();
    engine->packages().observeLoadedContent(&loaded);
    engine->packages().loadProfile();
    EXPECT_TRUE(signalRequested("profile_loaded"));
    EXPECT_EQ(engine->packages().loadedContent(), &loaded) << "it stays to be swapped in";

    // A save that does not load, without a backup: the scripts hear of a corrupted profile.
    writeGameFile(fs::relative(file("profile_Anna_pack.sav"), gameFolder()).string(), "damaged");
    fs::remove(file("profile_Anna_pack.bak"));
    engine->packages().loadProfile();
    EXPECT_TRUE(signalRequested("corrupted_profile"));
    EXPECT_EQ(engine->packages().loadedContent(), nullptr);
    engine->packages().observeCurrent(nullptr);
}

// A content pushed aside keeps running its old profile list while another one runs; when it comes
// back it reads the list again, so the profiles the other content deleted or named (also during
// its fade-out) are seen, and its next save keeps them.
TEST_F(Profiles, APushedContentComingBackReadsTheProfilesChangedMeanwhile) {
    engine.reset();
    engine = TestEngineBuilder()
                 .with<VyScriptModule>()
                 .with<VyContentModule>()
                 .host(host.get())
                 .gameCfg("startup=room\n")
                 .contentCfg("pack=pack\nbonus=pack\n")
                 .start();
    RecordingContent &pack = load();
    name(pack, 1, "Anna");
    name(pack, 2, "Ben");
    ASSERT_TRUE(pack.saves().saveProfileList());
    engine->packages().observeCurrent(&pack);

    engine->packages().pushContent("bonus");
    engine->packages().waitForLoader();
    pack.setTransitionState(VyEngineContent::kTransitionSwitching);
    engine->packages().swapInLoadedContent();
    auto *bonus = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_TRUE(bonus && bonus != &pack);
    ASSERT_EQ(engine->packages().pushed(), &pack);
    ASSERT_STREQ(bonus->saves().profileName(2), "Ben");
    ASSERT_TRUE(bonus->saves().deleteProfile(1));  // saves the list: Ben moves to slot 1

    engine->packages().contentLoadThread("pack");  // the way back, on this thread
    ASSERT_EQ(engine->packages().loadedContent(), &pack);
    name(*bonus, 2, "Cleo");  // during the fade-out that follows
    ASSERT_TRUE(bonus->saves().saveProfileList());
    bonus->setTransitionState(VyEngineContent::kTransitionSwitching);
    engine->packages().swapInLoadedContent();
    ASSERT_EQ(engine->packages().current(), &pack);

    auto firstThree = [](VyContent &content) {
        std::vector<std::string> names;
        for (int slot = 1; slot <= 3; slot++) {
            const char *name = content.saves().profileName(slot);
            names.emplace_back(name ? name : "-");
        }
        return names;
    };
    const std::vector<std::string> expected = {"Ben", "Cleo", "-"};
    EXPECT_EQ(firstThree(pack), expected);
    ASSERT_TRUE(pack.saves().saveProfileList());
    EXPECT_EQ(firstThree(load()), expected) << "as the returning content saved it";
}

TEST_F(Profiles, ScriptsReachProfilesThroughTheEngineFunctions) {
    writeGameFile("data/game.script", "fun check_anna { call check_profile_name ~ANNA }\n"
                                      "fun check_cleo { call check_profile_name ~Cleo }\n"
                                      "fun pick_three { call select_profile 3 }\n"
                                      "fun pick_none { call select_profile 0 }\n"
                                      "fun keep { call save_profiles }\n"
                                      "fun drop_first { call delete_profile 1 }\n");
    RecordingContent &content = load();
    auto run = [&content](const char *name) { content.rootScript()->function(name)->call(true, 0); };
    auto duplicated = [&content] { return content.rootScene()->variable("##duplicated_profile")->numberOr0(); };
    name(content, 1, "Anna");
    name(content, 3, "Ben");
    run("check_anna");
    EXPECT_FLOAT_EQ(duplicated(), 1.0f) << "names differing in case are the same";
    run("check_cleo");
    EXPECT_FLOAT_EQ(duplicated(), 0.0f);
    run("pick_three");
    EXPECT_EQ(content.saves().currentSlot(), 3);
    run("pick_none");
    EXPECT_EQ(content.saves().currentSlot(), 3) << "slot 0 selects nothing";
    run("keep");
    content.saves().waitForWrites();
    EXPECT_TRUE(fs::exists(file("profiles.sav")));
    run("drop_first");
    EXPECT_STREQ(content.saves().profileName(2), "Ben");
    EXPECT_STREQ(load().saves().profileName(2), "Ben") << "the deletion was saved";
}

// Arriving at a location saves the game and the profile list; a generated content writes no game
// save of its own.
TEST_F(Profiles, ArrivingAtALocationSavesTheGame) {
    writeGameFile("data/pack/scenes.cfg", "data/pack/data/scenes/room/room\ndata/pack/data/scenes/hall/hall\n");
    auto generated = std::make_unique<ZGeneratedContentInfo>();
    generated->name = ZStringTable::instance().intern("gen");
    generated->folder = generated->originalName = ZStringTable::instance().intern("pack");
    generated->sceneNames.append(const_cast<char *>(ZStringTable::instance().intern("room")));
    generated->sceneNames.append(const_cast<char *>(ZStringTable::instance().intern("hall")));
    engine->packages().list().generated.push_back(std::move(generated));

    for (const char *contentName : {"pack", "gen"}) {
        SCOPED_TRACE(contentName);
        RecordingContent &content = load(contentName);
        content.saves().selectProfile(1);
        name(content, 1, "Anna");
        const std::string save = file(std::string("profile_Anna_") + contentName + ".sav");
        // The first scene opens with nothing active yet: no save.
        content.stack().transition().gotoScene(content.findScene("room"), nullptr);
        for (int i = 0; i < 200 && content.transitionState() != VySceneTransition::kIdle; i++) content.updateOnce();
        content.updateOnce();
        ASSERT_EQ(content.mainScene(), content.findScene("room"));
        content.saves().waitForWrites();
        EXPECT_FALSE(fs::exists(save));
        content.stack().transition().gotoScene(content.findScene("hall"), nullptr);
        for (int i = 0; i < 200 && content.transitionState() != VySceneTransition::kIdle; i++) content.updateOnce();
        ASSERT_EQ(content.mainScene(), content.findScene("hall"));
        content.saves().waitForWrites();
        EXPECT_EQ(fs::exists(save), std::string(contentName) == "pack");
        EXPECT_TRUE(fs::exists(file("profiles.sav")));
        fs::remove(file("profiles.sav"));
    }
}

// Whatever reads or deletes a save right after a save sees it whole, while its writes still take
// their time on the writer's thread: the next load reads the newest state, a deleted save stays
// deleted.
TEST_F(Profiles, WhatFollowsASaveSeesItOnTheDisk) {
    // Outlives every save handed over through it, also when a check below fails.
    static struct SlowDisk : VySaveFileOps {
        bool flushToDisk(FILE *file) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            return VySaveFileOps::flushToDisk(file);
        }
    } slow;
    enum class Then { Load, DeleteGameSave, ResetProfile };
    for (Then then : {Then::Load, Then::DeleteGameSave, Then::ResetProfile}) {
        SCOPED_TRACE(static_cast<int>(then));
        RecordingContent &content = load();
        content.saves().setFileOps(&slow);
        VyScene *room = content.findScene("room");
        content.stack().setMainScene(room);
        content.saves().selectProfile(1);
        name(content, 1, "Anna");
        for (int round = 1; round <= 3; round++) {
            room->variable("#door_open")->setNumber(float(round));
            ASSERT_TRUE(content.saves().saveGame());
            if (then == Then::Load) {
                RecordingContent &fresh = load();
                ASSERT_STREQ(fresh.saves().profileName(1), "Anna") << "the profile list was read whole";
                ASSERT_TRUE(fresh.saves().loadGame(fresh.saves().profileSavePath("pack").c_str()));
                EXPECT_EQ(fresh.findScene("room")->variable("#door_open")->numberOr0(), float(round));
                EXPECT_FALSE(fs::exists(file("profile_Anna_pack.bad"))) << "nothing was read half-written";
            } else {
                if (then == Then::DeleteGameSave) content.saves().deleteGameSave("pack");
                else content.saves().resetProfile(1);
                content.saves().waitForWrites();
                EXPECT_FALSE(fs::exists(file("profile_Anna_pack.sav")));
                name(content, 1, "Anna");
            }
        }
        content.saves().setFileOps(nullptr);
    }
}

// A deleted game save stays deleted: delete_savegame (New game), reset_profile and delete_profile
// take its backup and its temporary file with it, so the next load finds no game, not the one
// saved before the last.
TEST_F(Profiles, ADeletedGameSaveTakesItsBackupWithIt) {
    writeGameFile("data/game.script", "fun forget { call delete_savegame ~pack }\n"
                                      "fun reset { call reset_profile 1 }\n"
                                      "fun drop { call delete_profile 1 }\n");
    for (const char *how : {"forget", "reset", "drop"}) {
        SCOPED_TRACE(how);
        RecordingContent &content = load();
        VyScene *room = content.findScene("room");
        content.stack().setMainScene(room);
        content.saves().selectProfile(1);
        name(content, 1, "Anna");
        // Each save on the disk before the next, so that the second makes a backup of the first.
        for (float round : {1.0f, 2.0f}) {
            room->variable("#door_open")->setNumber(round);
            ASSERT_TRUE(content.saves().saveGame());
            content.saves().waitForWrites();
        }
        ASSERT_TRUE(fs::exists(file("profile_Anna_pack.bak")));
        std::ofstream(file("profile_Anna_pack.temp")) << "half written";
        content.rootScript()->function(how)->call(true, 0);
        for (const char *suffix : {".sav", ".bak", ".temp", ".del"})
            EXPECT_FALSE(fs::exists(file(std::string("profile_Anna_pack") + suffix))) << suffix;
        RecordingContent &fresh = load();
        EXPECT_TRUE(fresh.saves().loadGame(file("profile_Anna_pack.sav").c_str()));
        EXPECT_EQ(fresh.findScene("room")->variable("#door_open")->numberOr0(), 0.0f) << "no game came back";
    }
}

// A program that ends right after a save leaves that save whole: the engine waits for its writer
// as it goes.
TEST_F(Profiles, AnEngineThatEndsRightAfterASaveLeavesItWhole) {
    RecordingContent &content = load();
    content.stack().setMainScene(content.findScene("room"));
    content.saves().selectProfile(1);
    name(content, 1, "Anna");
    content.findScene("room")->variable("#door_open")->setNumber(5.0f);
    ASSERT_TRUE(content.saves().saveGame());
    TearDown();
    EXPECT_FALSE(fs::exists(file("profile_Anna_pack.temp")));
    VySaveArchive archive;
    EXPECT_EQ(VySaveFile::load(file("profile_Anna_pack").c_str(), archive, [](VySaveArchive &) { return true; }),
              VySaveLoad::Loaded);
    EXPECT_EQ(VySaveFile::load(file("profiles").c_str(), archive, [](VySaveArchive &) { return true; }),
              VySaveLoad::Loaded);
    SetUp();
    RecordingContent &next = load();
    ASSERT_STREQ(next.saves().profileName(1), "Anna");
    ASSERT_TRUE(next.saves().loadGame(next.saves().profileSavePath("pack").c_str()));
    EXPECT_EQ(next.findScene("room")->variable("#door_open")->numberOr0(), 5.0f);
}

// A save while the location fades out names the scene faded to, and the location being left is
// left first: its scripts answer "leaving" and "leave" before the state is written.
TEST_F(Profiles, ASaveDuringAFadeOutLeavesTheLocationFirst) {
    writeGameFile("data/pack/scenes.cfg", "data/pack/data/scenes/room/room\ndata/pack/data/scenes/hall/hall\n");
    writeGameFile("data/pack/data/scenes/room/room.script", "on leaving {\n  set #leaving 1\n}\n"
                                                            "on leave {\n  set #left 1\n}\n");
    RecordingContent &content = load();
    content.saves().selectProfile(1);
    name(content, 1, "Anna");
    VyScene *room = content.findScene("room");
    content.stack().transition().gotoScene(room, nullptr);
    for (int i = 0; i < 200 && content.transitionState() != VySceneTransition::kIdle; i++) content.updateOnce();
    ASSERT_EQ(content.mainScene(), room);
    content.stack().transition().gotoScene(content.findScene("hall"), nullptr);
    content.updateOnce();
    ASSERT_EQ(content.transitionState(), VySceneTransition::kFadingOut);
    ASSERT_EQ(room->variable("#left")->numberOr0(), 0.0f);

    ASSERT_TRUE(content.saves().saveGame());
    EXPECT_EQ(room->variable("#leaving")->numberOr0(), 1.0f);
    EXPECT_EQ(room->variable("#left")->numberOr0(), 1.0f);

    RecordingContent &fresh = load();
    ASSERT_TRUE(fresh.saves().loadGame(fresh.saves().profileSavePath("pack").c_str()));
    EXPECT_EQ(fresh.saves().restoredScene(), fresh.findScene("hall"));
    EXPECT_EQ(fresh.findScene("room")->variable("#left")->numberOr0(), 1.0f);
}

TEST(ProfileNames, SafeNamesStayAsTheyAreOthersAreEncodedOrRefused) {
    struct Case {
        const char *name;
        std::string inFile;
    } const cases[] = {
        {"Anna", "Anna"},   {"Zoë 2", "Zoë 2"},          {"a/b", "a%2Fb"}, {"..\\up", "..%5Cup"},
        {"100%", "100%25"}, {"tab\there", "tab%09here"}, {"..", ""},       {"", ""},
        {nullptr, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(VyContentSaves::nameInFile(c.name), c.inFile) << (c.name ? c.name : "null");
    EXPECT_EQ(VyContentSaves::nameInFile(std::string(121, 'x').c_str()), "");
    EXPECT_EQ(VyContentSaves::nameInFile(std::string(120, 'x').c_str()), std::string(120, 'x'));
}

}  // namespace
