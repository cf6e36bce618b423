// Continuing a saved game: a goto into another content, then load_profile. The content is built
// and the profile's save read into it on the loader thread while the current content's frames go
// on; the scripts of the current content hear how the load went before the swap.

#include "engine/content/components/VyContentSaves.h"
#include "engine/core/base/ZStringTable.h"
#include "engine/core/save/VySaveWriter.h"
#include "engine/script/VyScriptModule.h"
#include "engine/script/VyVariableSet.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/engine/content/builtins/ContentScriptTest.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Save-file operations whose opens wait until the test lets them go (ten seconds at most). A
// write through them holds up every reader of the saves behind it: the profile list a content
// reads as it is built, and the game save.
class SaveGate : public VySaveFileOps {
public:
    FILE *open(const char *path, const char *mode) override {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (!m_opened.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; })) m_timedOut = true;
        }
        return VySaveFileOps::open(path, mode);
    }
    void holdOpens() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = false;
    }
    void letGo() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
    }
    bool timedOut() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_timedOut;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = true;
    bool m_timedOut = false;
};

// A state folder that the main thread finds late while a build runs, once the test arms it: it
// waits for the build to end (ten seconds at most), as a main thread held up on a busy machine
// would be.
class LateHost : public StateHost {
public:
    using StateHost::StateHost;
    const char *stateFolder() const override {
        if (packages && armed.load() && std::this_thread::get_id() == m_mainThread) {
            for (int i = 0; i < 10000 && packages->isLoaderRunning(); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return StateHost::stateFolder();
    }
    VyContentPackages *packages = nullptr;
    std::atomic<bool> armed{false};

private:
    std::thread::id m_mainThread = std::this_thread::get_id();
};

const char *const kTitleScenes = "data/pack/data/scenes/room/room\n";

// Each signal the title hears counts in #heard; #<signal> keeps the count at its last hearing.
const char *const kTitleScript = "init {\n set #heard 0\n set #content_loaded 0\n set #profile_loaded 0\n"
                                 " set #corrupted_profile 0\n}\n"
                                 "on content_loaded {\n add #heard 1\n add #content_loaded 1\n}\n"
                                 "on profile_loaded {\n add #heard 1\n set #profile_loaded #heard\n}\n"
                                 "on corrupted_profile {\n add #heard 1\n set #corrupted_profile #heard\n}\n"
                                 "fun resume {\n goto ~yard ~other\n call &&load_profile\n}\n";

class ProfileLoad : public ContentScriptTest {
protected:
    void TearDown() override {
        gate.letGo();
        ContentScriptTest::TearDown();
    }

    // The title content "main" with profile 1 named Anna and selected, and the content "other"
    // (scenes yard and shed; the shed's lamp starts at 1) in a state folder of its own.
    VyContent &startTitle(const std::string &caseName) {
        engine.reset();
        state = (gameFolder() / "state" / "ProfileLoad" / caseName).string();
        fs::remove_all(state);
        fs::create_directories(state);
        host = std::make_unique<LateHost>(state);
        engineHost = host.get();
        writeScene("room", "", kTitleScript);
        writeGameFile("data/other/scenes.cfg", "data/other/data/scenes/yard/yard\ndata/other/data/scenes/shed/shed\n");
        writeGameFile("data/other/data/scenes/yard/yard.scene", "");
        writeGameFile("data/other/data/scenes/yard/yard.script", "");
        writeGameFile("data/other/data/scenes/shed/shed.scene", "");
        writeGameFile("data/other/data/scenes/shed/shed.script", "init {\n set #lamp 1\n}\n");
        VyContent &title = start(kTitleScenes, "startup=room\n", "other=other\n");
        title.variableSet(1).ownValue->setText(ZStringTable::instance().intern("Anna"));
        title.saves().selectProfile(1);
        title.saves().saveProfileList();
        title.saves().waitForWrites();
        return title;
    }

    // Saves the content "other" in the shed with the lamp at each level in turn (the last in the
    // save, the one before in its backup).
    void saveOther(std::initializer_list<float> lamps) {
        VyContent other(engine.get(), *engine->module<VyScriptModule>()->runtime(), "other", "other");
        ASSERT_TRUE(other.load());
        VyScene *shed = scene(other, "shed");
        ASSERT_NE(shed, nullptr);
        other.stack().setMainScene(shed);
        for (float lamp : lamps) {
            shed->variable("#lamp")->setNumber(lamp);
            ASSERT_TRUE(other.saves().saveGame());
            // On the disk before the next: a newer save would take the place of one not yet begun.
            other.saves().waitForWrites();
        }
    }

    // What the player left: no save, a good one, a damaged one whose backup is good, a damaged one
    // without a backup.
    enum class Left { nothing, goodSave, damagedSave, lostSave };
    void leave(Left left) {
        if (left == Left::nothing) return;
        saveOther(left == Left::damagedSave ? std::initializer_list<float>{5.0f, 7.0f}
                                            : std::initializer_list<float>{7.0f});
        if (left != Left::goodSave)
            std::ofstream(state + "/profile_Anna_other.sav", std::ios::binary | std::ios::trunc) << "damaged";
    }

    // One frame of the engine's loop, without drawing: the swap, then the current content's tick.
    void frame() {
        engine->frame();
        if (auto *current = dynamic_cast<VyContent *>(engine->packages().current())) current->update();
    }

    std::string state;
    std::unique_ptr<LateHost> host;
    SaveGate gate;
};

TEST_F(ProfileLoad, TheSavedGameComesUpWhileFramesGoOn) {
    struct Case {
        const char *name;
        Left left;
        const char *outcome;   // the signal the title hears after content_loaded
        int contentLoaded;     // times the title hears content_loaded
        const char *location;  // the other content's main scene after the swap; null: no swap
        float lamp;
    };
    const Case cases[] = {
        {"good", Left::goodSave, "#profile_loaded", 1, "shed", 7.0f},
        {"missing", Left::nothing, "#profile_loaded", 1, "yard", 1.0f},
        // The previous save takes the damaged one's place and is loaded into a new build.
        {"damaged", Left::damagedSave, "#profile_loaded", 2, "shed", 5.0f},
        {"lost", Left::lostSave, "#corrupted_profile", 1, nullptr, 0.0f},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        VyContent &title = startTitle(k.name);
        leave(k.left);
        if (HasFatalFailure()) return;
        VyScene *room = scene(title, "room");

        // Every reader of the saves waits behind a write that the gate holds: the build cannot
        // end until the test lets it.
        gate.holdOpens();
        engine->saveWriter().write(state + "/gate", {1}, gate);
        call(room, "resume");
        EXPECT_EQ(title.transitionState(), VySceneTransition::kFadingOut);
        for (int i = 0; i < 300; i++) frame();
        EXPECT_EQ(engine->packages().current(), &title);
        EXPECT_TRUE(engine->packages().isLoaderRunning());
        EXPECT_EQ(title.transitionState(), VyContent::kTransitionSwitching) << "faded out, the switch waits";
        EXPECT_EQ(title.mainScene(), room);
        EXPECT_EQ(number(room, "#content_loaded"), 1.0f);
        EXPECT_EQ(number(room, k.outcome), 0.0f);

        gate.letGo();
        // The build runs behind the main thread: while it does, the frames give it time.
        float heard = 0.0f, contentLoaded = 0.0f;
        for (int spare = 0; spare < 20000 && engine->packages().current() == &title; spare++) {
            heard = number(room, k.outcome);
            contentLoaded = number(room, "#content_loaded");
            if (!k.location && heard > 0.0f && title.transitionState() == VySceneTransition::kIdle) break;
            if (engine->packages().isLoaderRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frame();
        }
        EXPECT_FALSE(gate.timedOut());
        EXPECT_EQ(contentLoaded, float(k.contentLoaded));
        EXPECT_EQ(heard, float(k.contentLoaded + 1)) << "heard after content_loaded, before the swap";
        if (!k.location) {
            EXPECT_EQ(engine->packages().current(), &title);
            EXPECT_EQ(engine->packages().loadedContent(), nullptr);
            EXPECT_EQ(title.mainScene(), room) << "the title opens its start-up scene again";
            continue;
        }
        auto *other = dynamic_cast<VyContent *>(engine->packages().current());
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, &title);
        settle(*other);
        ASSERT_NE(other->mainScene(), nullptr);
        EXPECT_STREQ(other->mainScene()->identity().localName, k.location);
        EXPECT_EQ(number(scene(*other, "shed"), "#lamp"), k.lamp);
    }
}

// The build again from the previous save, after the first one found the save damaged, takes
// that save even when the main thread comes back to it only after the build is done.
TEST_F(ProfileLoad, TheBuildAgainTakesThePreviousSaveWhateverTheMainThreadsPace) {
    VyContent &title = startTitle("late");
    leave(Left::damagedSave);
    if (HasFatalFailure()) return;
    VyScene *room = scene(title, "room");
    host->packages = &engine->packages();
    call(room, "resume");
    float contentLoaded = 0.0f, corrupted = 0.0f;
    for (int spare = 0; spare < 20000 && engine->packages().current() == &title; spare++) {
        contentLoaded = number(room, "#content_loaded");
        corrupted = number(room, "#corrupted_profile");
        // Armed once the first build is under way: from then on the main thread finds the state
        // folder only after a build has ended.
        if (engine->packages().isLoaderRunning()) host->armed = true;
        if (engine->packages().isLoaderRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frame();
    }
    host->armed = false;
    // The title hears the first build at least; whether it also hears the second before the swap
    // depends on where the slow main thread stood when that build ended, which this test does not
    // fix. What it pins is the save the second build comes up with.
    EXPECT_GE(contentLoaded, 1.0f) << "built";
    EXPECT_EQ(corrupted, 0.0f);
    auto *other = dynamic_cast<VyContent *>(engine->packages().current());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, &title);
    settle(*other);
    ASSERT_NE(other->mainScene(), nullptr);
    EXPECT_STREQ(other->mainScene()->identity().localName, "shed");
    EXPECT_EQ(number(scene(*other, "shed"), "#lamp"), 5.0f);
}

}  // namespace
