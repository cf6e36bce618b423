#include "platform/os/OsClock.h"
#include "platform/os/OsDialogs.h"
#include "platform/os/OsProcess.h"
#include "platform/os/OsThread.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

TEST(OsProcess, OnlyWebAndMailUrlsAreOpenable) {
    struct Case {
        const char *url;
        bool openable;
    };
    const Case cases[] = {
        {"http://a", true},      {"HTTPS://a", true},  {"mailto:x@y", true}, {"file:///etc", false},
        {"javascript:x", false}, {"-http://a", false}, {"", false},          {nullptr, false},
    };
    for (const Case &c : cases) EXPECT_EQ(OsProcess::isOpenableUrl(c.url), c.openable) << (c.url ? c.url : "null");
}

// A link may name a document of the game folder (the current folder): a relative name, found
// whatever its case, that leads to a regular file inside the folder which nobody may execute,
// symbolic links followed; everything else is refused with a reason.
TEST(OsProcess, ADocumentIsARegularFileOfTheGameFolderAndNoProgram) {
    TempFolder temp;
    const std::string game = temp / "game";
    temp.write("game/Manual.PDF", "%PDF");
    temp.write("game/docs/Guide.txt", "guide");
    temp.write("game/tool.sh", "#!/bin/sh\n");
    temp.write("game/group-tool", "#!/bin/sh\n");
    temp.write("outside/secret.txt", "secret");
    chmod((game + "/tool.sh").c_str(), 0744);
    chmod((game + "/group-tool").c_str(), 0654);
    std::filesystem::create_symlink(temp / "outside/secret.txt", game + "/out-link.txt");
    std::filesystem::create_symlink("docs/Guide.txt", game + "/in-link.txt");
    std::filesystem::create_symlink(temp / "outside", game + "/out-folder");
    mkfifo((game + "/pipe").c_str(), 0644);
    const std::string real = std::filesystem::canonical(game);
    const std::string fullPath = real + "/Manual.PDF";
    CurrentFolder current(game);

    struct Case {
        const char *name;
        const char *found;  // the full path under the game folder, or null when refused
    };
    const Case cases[] = {
        {"manual.pdf", "/Manual.PDF"},
        {"docs\\guide.TXT", "/docs/Guide.txt"},
        {"./docs/Guide.txt", "/docs/Guide.txt"},
        {"in-link.txt", "/docs/Guide.txt"},
        {"out-link.txt", nullptr},
        {"out-folder/secret.txt", nullptr},
        {"../outside/secret.txt", nullptr},
        {"..\\outside\\secret.txt", nullptr},
        {"docs/../Manual.PDF", nullptr},
        {"..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {fullPath.c_str(), nullptr},
        {"file:///etc/passwd", nullptr},
        {"tool.sh", nullptr},
        {"group-tool", nullptr},
        {"docs", nullptr},
        {".", nullptr},
        {"pipe", nullptr},
        {"missing.txt", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        std::string path = "stale";
        const char *why = nullptr;
        const bool found = OsProcess::findDocument(c.name, path, why);
        EXPECT_EQ(found, c.found != nullptr);
        if (c.found) EXPECT_EQ(path, real + c.found);
        else EXPECT_TRUE(path.empty() && why && *why);
    }
}

TEST(OsProcess, TheUrlReachesTheOpenerAsOneArgument) {
    TempFolder temp;
    const std::string &folder = temp.path();
    std::string record = folder + "/record";
    {
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" << record
               << "'\n";
    }
    chmod((folder + "/xdg-open").c_str(), 0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    EnvOverride path("PATH", (folder + ":" + oldPath).c_str());

    const std::string url = "http://example.com/a b;touch '" + folder + "/pwned'$(touch " + folder + "/pwned2)`touch " +
                            folder + "/pwned3`&|>x\nnext";
    EXPECT_TRUE(OsProcess::openUrl(url.c_str(), true));
    std::ifstream in(record);
    std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, "1\n[" + url + "]\n");
    for (const char *name : {"/pwned", "/pwned2", "/pwned3", "/x"})
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;

    std::filesystem::remove(record);
    EXPECT_FALSE(OsProcess::openUrl("file:///etc/passwd", true));
    EXPECT_FALSE(std::filesystem::exists(record));

    // A document goes as its full path, whatever its name holds.
    std::filesystem::remove(record);
    const std::string document = "notes; $(touch pwned4) `touch pwned5`.txt";
    temp.write("game/" + document, "notes");
    {
        CurrentFolder current(temp / "game");
        EXPECT_TRUE(OsProcess::openDocument("NOTES; $(touch pwned4) `touch pwned5`.TXT", true));
        EXPECT_FALSE(OsProcess::openDocument("../record", true));
    }
    in = std::ifstream(record);
    recorded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(recorded, "1\n[" + std::filesystem::canonical(temp / "game").string() + "/" + document + "]\n");
    for (const char *name : {"/game/pwned4", "/game/pwned5", "/pwned4", "/pwned5"})
        EXPECT_FALSE(std::filesystem::exists(folder + name)) << name;

    setenv("PATH", folder.c_str(), 1);
    std::filesystem::remove(folder + "/xdg-open");
    EXPECT_FALSE(OsProcess::openUrl("https://example.com", true));  // no opener installed
}

TEST(OsProcess, DescribesTheSystem) {
    char text[256];
    EXPECT_TRUE(OsProcess::systemDescription(text, sizeof text));
    EXPECT_NE(std::string(text).find(" ("), std::string::npos) << text;
}

// A sanitizer's allocator keeps heaps of its own, which the allocator settings do not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VY_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VY_SANITIZER_HEAP 1
#endif
#endif

constexpr size_t kTexture = 1024 * 769 * 4;

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The pages this thread faults in writing a texture's worth of a new block (of 1024 x 769 unless
// said); the block stays with the heap once given back.
long faultsTakingATexture(size_t size = kTexture) {
    const long before = threadFaults();
    auto *bytes = static_cast<char *>(malloc(size));
    memset(bytes, 1, size);
    asm volatile("" : : "r"(bytes) : "memory");  // the writes are kept
    const long taken = threadFaults() - before;
    free(bytes);
    return taken;
}

// Runs the body in a fresh process and expects it to pass there. The program tunes its allocator
// before any thread of its own starts; threads an earlier test of this program started (the video
// system's, a bus connection's) keep heaps of their own, and a worker that lands on one of those
// leaves the heap the test thread takes from as it was.
template <typename Body>
void inFreshProcess(Body body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Takes `count` textures in a row, each beyond the one before, and expects no fresh pages.
void expectTexturesWithoutFreshPages(int count) {
    std::vector<char *> held;
    for (int i = 0; i < count; ++i) {
        EXPECT_LT(faultsTakingATexture(), 64) << "texture " << i;
        held.push_back(static_cast<char *>(malloc(kTexture)));
        memset(held.back(), 2, kTexture);
        asm volatile("" : : "r"(held.back()) : "memory");
    }
    for (char *bytes : held) free(bytes);
}

TEST(OsProcess, AWarmedHeapHandsOutATexturesWorthWithoutFreshPages) {
#ifdef VY_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heaps";
#endif
    OsProcess::tuneAllocator();
    // Fresh memory: a fault a page. The block stays with the heap once given back.
    auto *fresh = static_cast<char *>(malloc(kTexture));
    ASSERT_GT(faultsTakingATexture(), long(kTexture / 4096 / 2));
    free(fresh);

    std::promise<void> warm;
    std::future<void> warmed = warm.get_future();
    OsProcess::warmHeap(24u << 20, [&warm] { warm.set_value(); });
    ASSERT_EQ(warmed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Three textures in a row, each beyond the one given back before the warm-up.
    expectTexturesWithoutFreshPages(3);
}

TEST(OsProcess, TheHeapTopFaultedInByAWorkerHandsTheNextTexturesNoFreshPages) {
#ifdef VY_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heaps";
#endif
    inFreshProcess([] {
        OsProcess::tuneAllocator();
        malloc_trim(0);  // every free page goes back to the system
        ASSERT_GT(faultsTakingATexture(), long(kTexture / 4096 / 2)) << "fresh memory: a fault a page";
        malloc_trim(0);
        std::thread worker([] { OsProcess::faultInHeapTop(3 * kTexture); });
        worker.join();
        expectTexturesWithoutFreshPages(3);
    });
}

// Blocks of the sizes the next textures take, faulted in by a worker, are where those textures
// go: they find their pages in, at the heap's top as in room it held.
TEST(OsProcess, BlocksFaultedInByAWorkerAreWhereTheNextOfTheirSizesGo) {
#ifdef VY_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heaps";
#endif
    inFreshProcess([] {
        OsProcess::tuneAllocator();
        malloc_trim(0);
        std::thread worker([] { OsProcess::faultInBlocks({kTexture, kTexture}); });
        worker.join();
        expectTexturesWithoutFreshPages(2);
    });
}

// A texture of 2048 x 2048 (with the few bytes a driver adds) is carved from the heap, not mapped
// apart: the memory one given back leaves is what the next takes, with no fresh pages.
TEST(OsProcess, ATextureOf2048SquareGivenBackLeavesItsMemoryToTheNext) {
#ifdef VY_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heaps";
#endif
    OsProcess::tuneAllocator();
    constexpr size_t kBig = 2048 * 2048 * 4 + 256;
    faultsTakingATexture(kBig);  // the heap grows for the first
    EXPECT_LT(faultsTakingATexture(kBig), 64);
}

TEST(OsProcess, TheHeapGrowsByTheWarmUpAloneWhileTheProgramTakesBlocks) {
#ifdef VY_SANITIZER_HEAP
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heaps";
#endif
    OsProcess::tuneAllocator();
    malloc_trim(0);
    const size_t before = mallinfo2().arena;
    constexpr size_t kWarm = 28u << 20, kTaken = 8u << 20;
    std::promise<void> warm;
    std::future<void> warmed = warm.get_future();
    OsProcess::warmHeap(kWarm, [&warm] { warm.set_value(); });
    // Taken at once, before the warm-up's thread is done: carved from the warmed memory.
    auto *block = static_cast<char *>(malloc(kTaken));
    memset(block, 3, kTaken);
    asm volatile("" : : "r"(block) : "memory");
    ASSERT_EQ(warmed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_LE(mallinfo2().arena, before + kWarm + (1u << 20));
    free(block);
}

TEST(OsDialogs, NoBoxWithoutADisplay) {
    EnvOverride driver("SDL_VIDEODRIVER", nullptr);
    for (const char *name : {"offscreen", "dummy"}) {
        setenv("SDL_VIDEODRIVER", name, 1);
        EXPECT_FALSE(OsDialogs::hasDisplay());
        EXPECT_FALSE(OsDialogs::showMessageBox("caption", "text", "OK"));
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EnvOverride display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(OsDialogs::hasDisplay());
}

TEST(OsThread, RunsAndJoins) {
    std::atomic<int> value{0};
    OsThread thread;
    EXPECT_FALSE(thread.isStarted());
    ASSERT_TRUE(thread.start([](void *user) { static_cast<std::atomic<int> *>(user)->store(7); }, &value));
    EXPECT_FALSE(thread.start([](void *) {}, nullptr));  // one thread per handle
    thread.join();
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(thread.isStarted());
}

TEST(OsLock, TheHolderMayTakeItAgain) {
    OsLock lock;
    {
        OsLockGuard outer(lock);
        OsLockGuard inner(lock);
        std::atomic<bool> othersGotIt{true};
        OsThread other;
        struct Probe {
            OsLock *lock;
            std::atomic<bool> *got;
        } probe{&lock, &othersGotIt};
        other.start(
            [](void *user) {
                Probe *p = static_cast<Probe *>(user);
                bool got = p->lock->tryLock();
                if (got) p->lock->unlock();
                p->got->store(got);
            },
            &probe);
        other.join();
        EXPECT_FALSE(othersGotIt);
    }
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(OsClock, MonotonicAndLocalTime) {
    uint64_t first = OsClock::monotonicNanoseconds();
    OsClock::sleepMilliseconds(1);
    EXPECT_GT(OsClock::monotonicNanoseconds(), first);
    OsClock::TimeOfDay now = OsClock::localTimeOfDay();
    EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 && now.second >= 0 &&
                now.second <= 60);
}

}  // namespace
