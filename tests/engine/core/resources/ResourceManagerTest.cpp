// The resource manager: get-or-create by name and kind, use counts and guarded loads, the graphics
// switch, kinds registered by other modules, and use from two threads at once.
#include <gtest/gtest.h>
#include <utime.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/base/VyConfiguration.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/core/resources/VyTexture.h"
#include "tests/support/LogCapture.h"

namespace {

// Global because freeData runs while a manager is being destroyed, when its resources can no
// longer be asked. Managers of other tests add to it too, so compare it with a value taken
// beforehand.
int g_freed = 0;

// A resource kind of another module, as the kind seam sees it: counts what the manager does.
class CountingResource : public VyResource {
public:
    int loadPolicy() const override { return policy; }
    void load(VyResourceManager *) override { loads.fetch_add(1); }
    void unload(VyResourceManager *) override { unloads.fetch_add(1); }
    void freeData() override { g_freed++; }

    // Read through loadPolicy when the manager decides on a load, so a test that wants another
    // policy sets it before the first acquire.
    int policy = kLoadWhenChanged;
    // Atomic because TwoThreadsShareTheManager acquires and releases the same resources from
    // several threads.
    std::atomic<int> loads{0};
    std::atomic<int> unloads{0};
    // Set by the set-up function of TestManager's registration and nowhere else, so it shows which
    // registration made the object.
    bool setUp = false;
};

// A manager of no engine with the texture kinds, as the resources module registers them, and
// kinds 2 (particle system) and 7 (font) served by CountingResource.
class TestManager : public VyResourceManager {
public:
    // Null stands for the engine: the tests here run without a window or a device.
    TestManager() : VyResourceManager(nullptr) {
        VyTexture::registerKinds(*this);
        VyResourceKindSetUp counting;
        counting.createPool = VyResourcePoolOf<CountingResource>::create;
        // The cast holds because the pool given beside it makes CountingResource objects; change
        // the two together.
        counting.setUp = [](VyResource *resource, VyResourceManager &) {
            static_cast<CountingResource *>(resource)->setUp = true;
        };
        registerKind(kVyResourceParticleSystem, counting);
        registerKind(kVyResourceFont, counting);
    }
};

class ResourceManagerTest : public ::testing::Test {
protected:
    static constexpr const char *kFolder = "resmgr";

    // Does nothing when the folder is already there, so files of earlier tests or runs may still
    // be in it.
    void SetUp() override { std::filesystem::create_directories(kFolder); }

    static std::string write(const std::string &name, const std::string &contents) {
        const std::string path = std::string(kFolder) + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // in the file before the caller gets the path.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // Sets the access and the modification time in seconds since 1970. The ASSERT leaves this
    // helper alone; the calling test is marked as failed but goes on.
    static void setTime(const std::string &path, time_t seconds) {
        utimbuf times{seconds, seconds};
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }
};

TEST_F(ResourceManagerTest, TheSoundVolumesComeFirstAndStayAcquired) {
    TestManager manager;
    ASSERT_NE(manager.soundVolumes(), nullptr);
    EXPECT_EQ(manager.firstCreated(), manager.soundVolumes());
    EXPECT_STREQ(manager.soundVolumes()->name(), "data/sounds/volumes.cfg");
    EXPECT_EQ(manager.soundVolumes()->useCount(), 1);
    EXPECT_EQ(manager.soundVolumes()->values().growStep(), VyResourceManager::kVolumesGrowStep);
    // The volumes count as a resource in each manager, which is why the totals in the tests below
    // are one higher than what they create.
    EXPECT_EQ(manager.resourceCount(), 1);
}

TEST_F(ResourceManagerTest, SameNameAndKindGiveTheSameObject) {
    TestManager manager;
    // No such picture needs to exist: getting a texture does not load it, so the use count is 0
    // and there is no graphic yet.
    VyTexture *texture = VyTexture::get(manager, "resmgr/pic.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->kind(), kVyResourceTexture);
    EXPECT_EQ(VyTexture::get(manager, "resmgr/pic.png"), texture);
    EXPECT_EQ(manager.findResource("resmgr/pic.png"), texture);
    EXPECT_STREQ(texture->path(), "resmgr/pic.png");
    EXPECT_NE(texture->path(), texture->name());  // a copy in the manager's string buffer
    EXPECT_EQ(texture->useCount(), 0);
    EXPECT_EQ(texture->graphic, nullptr);

    auto *particles =
        static_cast<CountingResource *>(manager.getResource("resmgr/fire.particles", kVyResourceParticleSystem, true));
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->setUp);
    EXPECT_EQ(particles->kind(), kVyResourceParticleSystem);
    EXPECT_EQ(
        static_cast<CountingResource *>(manager.getResource("resmgr/fire.particles", kVyResourceParticleSystem, true)),
        particles);
    EXPECT_EQ(particles->useCount(), 1);  // a new particle system is acquired at once

    EXPECT_EQ(manager.findResource("resmgr/never"), nullptr);
    EXPECT_EQ(VyTexture::get(manager, nullptr), nullptr);
}

TEST_F(ResourceManagerTest, AResourceOfAnotherKindIsNeverHandedOutAsTheWrongType) {
    TestManager manager;
    VyTexture *texture = VyTexture::get(manager, "resmgr/shared");
    VyConfiguration *configuration = manager.getConfiguration("resmgr/shared");
    ASSERT_NE(configuration, nullptr);
    // Both are cast to their common base so that the addresses can be compared.
    EXPECT_NE(static_cast<VyResource *>(configuration), static_cast<VyResource *>(texture));
    EXPECT_EQ(configuration->kind(), kVyResourceConfiguration);
    // The newer one shadows the older in plain lookups; each getter still finds its own.
    EXPECT_EQ(manager.findResource("resmgr/shared"), configuration);
    EXPECT_EQ(VyTexture::get(manager, "resmgr/shared"), texture);
    EXPECT_EQ(manager.getConfiguration("resmgr/shared"), configuration);
    // The volumes, the texture and the configuration; the repeated gets added nothing.
    EXPECT_EQ(manager.resourceCount(), 3);

    // An atlas sprite is a texture: the plain getter takes it, the exclusive one makes a plain
    // texture that shadows it.
    VyAtlasTexture *sprite = VyAtlasTexture::get(manager, "resmgr/sprite");
    EXPECT_EQ(VyTexture::get(manager, "resmgr/sprite"), sprite);
    // The last argument asks for a plain texture and no sprite. It is not the acquire flag that
    // getResource and getConfiguration take in that place.
    VyTexture *plain = VyTexture::get(manager, "resmgr/sprite", true);
    EXPECT_NE(plain, sprite);
    EXPECT_EQ(plain->kind(), kVyResourceTexture);
    EXPECT_EQ(manager.findResource("resmgr/sprite"), plain);
    EXPECT_EQ(VyTexture::get(manager, "resmgr/sprite", true), plain);
    EXPECT_EQ(VyAtlasTexture::get(manager, "resmgr/sprite"), sprite);
}

TEST_F(ResourceManagerTest, AKindNobodyRegisteredGivesNull) {
    TestManager manager;
    EXPECT_EQ(manager.getResource("resmgr/skeleton.atlas", kVyResourceSpineAtlas, false), nullptr);
    // 42 is no kind at all, while the one above is a valid kind without a registration; both give
    // null and create nothing.
    EXPECT_EQ(manager.getResource("resmgr/x", static_cast<VyResourceKind>(42), false), nullptr);
    EXPECT_EQ(manager.resourceCount(), 1);
}

// A kind is registered once per manager; a second registration, a kind out of range or one
// without a pool is refused with a log line and leaves the table as it was.
TEST_F(ResourceManagerTest, ASecondOrInvalidKindRegistrationIsRefusedAndLogged) {
    TestManager manager;
    // Has no set-up function, unlike the registration TestManager made for fonts. If a refused
    // call replaced the table entry, the font made below would have setUp false.
    const VyResourceKindSetUp counting{VyResourcePoolOf<CountingResource>::create, nullptr};
    struct {
        VyResourceKind kind;
        VyResourceKindSetUp setUp;
        const char *line;
    } const cases[] = {
        {kVyResourceFont, counting, "Resources: kind 7 is already registered, ERROR"},
        {kVyResourceConfiguration, counting, "Resources: kind 5 is already registered, ERROR"},
        {kVyResourceNone, counting, "Resources: kind 0 cannot be registered, ERROR"},
        {static_cast<VyResourceKind>(kVyResourceKindCount), counting, "cannot be registered, ERROR"},
        {static_cast<VyResourceKind>(-3), counting, "Resources: kind -3 cannot be registered, ERROR"},
        {kVyResourceSpineAtlas, VyResourceKindSetUp{}, "Resources: kind 8 cannot be registered, ERROR"},
    };
    // The line for the kind count is matched without its number, so adding a kind does not break
    // that case.
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(manager.registerKind(c.kind, c.setUp)) << c.line;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    }
    // The font kind still makes what the first registration said.
    auto *font = static_cast<CountingResource *>(manager.getResource("resmgr/a.ktext", kVyResourceFont, false));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->setUp);
    // It was refused for having no pool, and the attempt must not leave the kind marked as
    // registered.
    EXPECT_FALSE(manager.isKindRegistered(kVyResourceSpineAtlas));

    // Another manager has a table of its own.
    VyResourceManager other(nullptr);
    EXPECT_FALSE(other.isKindRegistered(kVyResourceFont));
    // Accepted although the set-up function is null: the pool is required, the set-up is not.
    EXPECT_TRUE(other.registerKind(kVyResourceFont, counting));
    EXPECT_TRUE(other.isKindRegistered(kVyResourceConfiguration)) << "configurations are built in";
}

TEST_F(ResourceManagerTest, ConfigurationsLoadOnAcquireAndOnlyWhenTheFileExists) {
    // A file left by an earlier run would be loaded by the first acquire below, where the test
    // expects no values. Removing a file that is not there is no error.
    std::filesystem::remove(std::string(kFolder) + "/late.cfg");
    TestManager manager;

    // The temporary path lives until the whole statement ends, so the pointer is good for the
    // call. It reads resmgr/present.cfg, the name used again below.
    VyConfiguration *present = manager.getConfiguration(write("present.cfg", "a=1\nb=two\n").c_str(), true);
    EXPECT_EQ(present->useCount(), 1);
    EXPECT_STREQ(present->getText("b", ""), "two");
    // The acquire flag counts only for a new resource.
    EXPECT_EQ(manager.getConfiguration("resmgr/present.cfg", true)->useCount(), 1);

    VyConfiguration *late = manager.getConfiguration("resmgr/late.cfg", true);
    // The use counts even though there was no file to load, so it has to be released like any
    // other.
    EXPECT_EQ(late->useCount(), 1);
    EXPECT_EQ(late->values().count(), 0);
    manager.release(late);
    write("late.cfg", "key=value\n");
    // The file has to be written before this call, since the acquire is what looks for it again.
    manager.acquire(late);
    EXPECT_STREQ(late->getText("key", ""), "value");

    manager.release(late);
    // The last release drops the values together with the stored time, so nothing of the old
    // contents is left for the next user.
    EXPECT_EQ(late->values().count(), 0);
    EXPECT_FALSE(late->hasStoredTime());
}

TEST_F(ResourceManagerTest, UseCountsDriveLoadsAndUnloads) {
    // The file must exist: under the default policy a missing file is not loaded and the counts
    // below would stay 0.
    const std::string path = write("counted.txt", "x");
    TestManager manager;
    auto *r = static_cast<CountingResource *>(manager.getResource(path.c_str(), kVyResourceFont, false));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->loads, 0);

    manager.acquire(r);
    manager.acquire(r);
    EXPECT_EQ(r->useCount(), 2);
    EXPECT_EQ(r->loads, 1);
    EXPECT_TRUE(r->hasStoredTime());

    // A guarded load of an unchanged file does nothing; a changed time loads again.
    EXPECT_EQ(r->loadIfChanged(&manager), VyResource::kLoadWhenChanged);
    EXPECT_EQ(r->loads, 1);
    // A time far before the one the file was written at. It still causes a load, so what matters
    // is that the time differs from the stored one, not that it is newer.
    setTime(path, 1000000);
    r->loadIfChanged(&manager);
    EXPECT_EQ(r->loads, 2);
    EXPECT_EQ(r->storedTime(), 1000000);

    manager.release(r);
    // The count goes from 2 to 1 and the data stays; the next release takes it to 0 and unloads.
    EXPECT_EQ(r->unloads, 0);
    manager.release(r);
    EXPECT_EQ(r->useCount(), 0);
    EXPECT_EQ(r->unloads, 1);
    EXPECT_FALSE(r->hasStoredTime());

    // Release clears the stored time: acquiring the unchanged file again loads it again.
    manager.acquire(r);
    EXPECT_EQ(r->loads, 3);
    manager.release(r);

    // Releasing at zero unloads again and never goes below zero.
    manager.release(r);
    EXPECT_EQ(r->useCount(), 0);
    // One unload for each release that left the count at 0: after the pair of acquires, after the
    // third acquire, and the extra one just now.
    EXPECT_EQ(r->unloads, 3);

    // Null is accepted by both calls, so callers may pass on a resource they failed to get.
    manager.acquire(nullptr);
    manager.release(nullptr);
}

TEST_F(ResourceManagerTest, LoadPoliciesAndFileTimes) {
    const std::string epoch = write("epoch.txt", "x");
    // Time 0 is a real modification time and must not be taken for a file that is missing or has
    // no stored time.
    setTime(epoch, 0);
    TestManager manager;

    // loads is the number expected after one acquire. The last three names have no file behind
    // them, so the always policy is seen to load without one.
    struct Case {
        const char *name;
        int policy;
        int loads;
    } cases[] = {
        {"resmgr/epoch.txt", VyResource::kLoadWhenChanged, 1},  // a time of 0 is a time
        {"resmgr/missing.txt", VyResource::kLoadWhenChanged, 0},
        {"resmgr/missing-always.txt", VyResource::kLoadAlways, 1},
        {"resmgr/epoch-never", VyResource::kLoadNever, 0},
    };
    for (const Case &c : cases) {
        auto *r = static_cast<CountingResource *>(manager.getResource(c.name, kVyResourceFont, false));
        // Must come before the acquire, which asks for the policy.
        r->policy = c.policy;
        manager.acquire(r);
        EXPECT_EQ(r->loads, c.loads) << c.name;
    }
}

TEST_F(ResourceManagerTest, TheGraphicsSwitchUnloadsAndReloadsWhatIsInUse) {
    const std::string path = write("font.ktext", "x");
    TestManager manager;
    auto *inUse = static_cast<CountingResource *>(manager.getResource(path.c_str(), kVyResourceFont, false));
    auto *idle = static_cast<CountingResource *>(manager.getResource("resmgr/idle.ktext", kVyResourceFont, false));
    // Has the same path as inUse but another kind, so it is a separate object. It is acquired on
    // creation, so it is in use during the switch and is spared for its kind alone.
    auto *other = static_cast<CountingResource *>(manager.getResource(path.c_str(), kVyResourceParticleSystem, true));
    ASSERT_NE(other, inUse);
    manager.acquire(inUse);
    // Taken as a base, since the test is about the switch adding no load, not about how many there
    // were.
    const int otherLoads = other->loads;

    // The use counts survive the unload, and through them the reload knows what to bring back. The
    // stored times are cleared; otherwise the unchanged font file would look up to date and be
    // skipped.
    manager.unloadGraphics();
    EXPECT_EQ(inUse->unloads, 1);
    EXPECT_EQ(idle->unloads, 0);
    EXPECT_EQ(other->unloads, 0);  // not a graphics kind
    EXPECT_FALSE(inUse->hasStoredTime());
    EXPECT_EQ(inUse->useCount(), 1);

    manager.reloadGraphics();
    // One load from the acquire and one from the reload.
    EXPECT_EQ(inUse->loads, 2);
    EXPECT_EQ(idle->loads, 0);
    EXPECT_EQ(other->loads, otherLoads);
}

TEST_F(ResourceManagerTest, DestructionFreesEveryResourcesData) {
    const int before = g_freed;
    {
        // The inner block ends the manager's life before the last check, so that its destructor
        // has run by then.
        TestManager manager;
        for (int i = 0; i < 250; i++) {  // spans several pool blocks
            const std::string name = "resmgr/many" + std::to_string(i);
            manager.getResource(name.c_str(), kVyResourceFont, false);
        }
        EXPECT_EQ(manager.resourceCount(), 251);
        int walked = 0;
        // Follows the creation chain until null. Reaching 251 shows that the links lead on from
        // one pool block to the next.
        for (VyResource *r = manager.firstCreated(); r; r = r->nextCreated()) walked++;
        EXPECT_EQ(walked, 251);
        EXPECT_EQ(g_freed, before);
    }
    // 250 and not 251, because the sound volumes are no CountingResource and do not add to this
    // counter.
    EXPECT_EQ(g_freed, before + 250);
}

TEST_F(ResourceManagerTest, TwoThreadsShareTheManager) {
    const std::string path = write("shared.cfg", "k=v\n");
    TestManager manager;
    // Holds the threads back until both exist, so that their work overlaps instead of running one
    // after the other.
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};

    auto work = [&](int seed) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200; i++) {
            // 200 turns pass through all 37 names several times. The seeds 0, 11 and 23 start the
            // threads at different names, so they meet on the same ones at different moments, in
            // creation as well as in use.
            const std::string name = "resmgr/thread" + std::to_string((i + seed) % 37);
            auto *r = static_cast<CountingResource *>(manager.getResource(name.c_str(), kVyResourceFont, false));
            VyConfiguration *configuration = manager.getConfiguration(path.c_str());
            manager.acquire(r);
            manager.acquire(configuration);
            // Once acquired, the data is there.
            if (std::strcmp(configuration->getText("k", ""), "v") != 0) wrong++;
            // The text is read between acquire and release because another thread's release may
            // otherwise take the count to 0 and empty the values.
            manager.release(configuration);
            manager.release(r);
            // The resource stays in the manager after its release. Another pointer here would mean
            // that two threads had each created the name.
            if (manager.findResource(name.c_str()) != r) wrong++;
        }
    };
    std::thread loader(work, 0);
    std::thread other(work, 11);
    go = true;
    // The test's own thread is a third worker beside the two started above.
    work(23);
    // Both must end before the checks, and before the locals that work holds by reference go away.
    loader.join();
    other.join();
    EXPECT_EQ(wrong.load(), 0);
    // The volumes, the 37 names and the one configuration: a name created twice in a race would
    // raise the total.
    EXPECT_EQ(manager.resourceCount(), 1 + 37 + 1);
    manager.forEachResource(kVyResourceFont, [](VyResource *r) { EXPECT_EQ(r->useCount(), 0); });
}

}  // namespace
