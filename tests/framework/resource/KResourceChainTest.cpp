/*
 * Mounts zip and tar packs made by the tests, puts loose files in the game folder, and reads both
 * back through KResource to see which source answers a name. The list of mounted packs is static
 * state shared by the whole program, so a pack left mounted would answer names in the next test.
 * Most checks go through loadResource, which returns the file's text or "<missing>"; the same name
 * therefore holds different text in each source. The later tests open KResource handles directly,
 * to cover who owns a stream and how long it lives.
 */
#include "framework/resource/KResource.h"
#include "framework/system/KSystem.h"
#include "ResourceFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace fixtures;

namespace {

// Runs during static initialization, so the environment is registered before the test run starts.
// Its SetUp enters the game folder and initializes KSystem, which dataFile needs for the data
// path. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto *g_environment = ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

class KResourceChain : public ::testing::Test {
protected:
    // Runs after each test of this fixture, even one that an ASSERT ended early. It unmounts the
    // packs and deletes the loose files, so the next test begins with an empty chain and no data
    // folder.
    void TearDown() override {
        KResource::removeArchives();
        std::error_code error;
        // The overload with an error code does not throw for file system errors, so a file that
        // cannot be deleted does not fail a test that has already finished.
        fs::remove_all(dataFile("data"), error);
    }
};

}  // namespace

TEST(KResourceNames, ArchiveNamesLoseTheDataPath) {
    struct Case {
        const char *name;
        const char *expected;
    };
    // The data path is cut off ignoring case, and a slash, backslash or colon may follow it.
    // "/games/Questline/a.png" starts with the same letters, but the next character is "l" and not
    // a separator, so the name stays whole. Names outside the data path also stay whole, and
    // backslashes become slashes even where nothing is cut.
    const Case cases[] = {
        {"/games/Quest/data/a.png", "data/a.png"},
        {"/GAMES/quest/data/a.png", "data/a.png"},
        {"/games/Quest\\data\\fonts\\f.png", "data/fonts/f.png"},
        {"/games/Quest:data/a.png", "data/a.png"},
        {"data\\b.png", "data/b.png"},
        {"/games/Questline/a.png", "/games/Questline/a.png"},
        {"/other/x.png", "/other/x.png"},
    };
    for (const Case &test : cases) {
        EXPECT_EQ(KResource::makeArchiveName(test.name, "/games/Quest"), test.expected) << test.name;
    }
    // The file system form turns the separators but keeps the data path, unlike the archive form
    // above.
    EXPECT_EQ(KResource::makeFilesystemName("/games/Quest\\data\\a.png"), "/games/Quest/data/a.png");
}

TEST_F(KResourceChain, PacksAreSearchedInMountingOrderBeforeTheDisk) {
    TempFolder packs;
    writeFile(dataFile("data/shared.txt"), "disk");
    writeFile(dataFile("data/Disk_Only.txt"), "loose");
    // shared.txt is stored with the password given to addArchive below, first_only.txt without
    // one, so one pack mixes both kinds.
    ASSERT_TRUE(writeZip(packs / "first.zip", {{"data/shared.txt", "first", "pw"}, {"data/first_only.txt", "1"}}));
    TarWriter tar;
    tar.file("data/shared.txt", "second");
    tar.file("data/Second_Only.txt", "2");
    tar.end();
    tar.save(packs / "second.tar");

    ASSERT_EQ(KResource::addArchive((packs / "first.zip").c_str(), "pw"), 0);
    // The tar is given a password too, though its entries were written without one; it must still
    // mount.
    ASSERT_EQ(KResource::addArchive((packs / "second.tar").c_str(), "pw"), 0);
    EXPECT_EQ(KResource::getArchiveCount(), 2);

    EXPECT_EQ(loadResource(dataFile("data/shared.txt")), "first");
    // The pack stores this as data/Second_Only.txt, so both the folder and the file name match
    // with other letter cases.
    EXPECT_EQ(loadResource(dataFile("DATA/second_only.TXT")), "2");
    EXPECT_EQ(loadResource(dataFile("data\\first_only.txt")), "1");
    EXPECT_EQ(loadResource(dataFile("data/disk_only.txt")), "loose") << "loose files match ignoring case";
    EXPECT_EQ(loadResource("data/shared.txt"), "first") << "names without the data path reach the packs as they are";

    KResourceFileInfo info;
    ASSERT_TRUE(KResource::getFileInfo(dataFile("data/shared.txt").c_str(), &info));
    EXPECT_TRUE(info.inArchive);
    // Five is the length of "first"; the tar's "second" would give 6 and the loose "disk" 4, so
    // the size also shows which source answered.
    EXPECT_EQ(info.size, 5);
    ASSERT_TRUE(KResource::getFileInfo(dataFile("data/disk_only.txt").c_str(), &info));
    EXPECT_FALSE(info.inArchive);
    EXPECT_FALSE(KResource::getFileInfo(dataFile("data/nothing.txt").c_str(), &info));
    EXPECT_EQ(loadResource(dataFile("data/nothing.txt")), "<missing>");

    KResource::removeArchives();
    EXPECT_EQ(KResource::getArchiveCount(), 0);
    EXPECT_EQ(loadResource(dataFile("data/shared.txt")), "disk");
    EXPECT_EQ(loadResource(dataFile("data/first_only.txt")), "<missing>");

    // The same two packs in the opposite order now give "second". The order of mounting decides,
    // not the kind of archive.
    ASSERT_EQ(KResource::addArchive((packs / "second.tar").c_str(), nullptr), 0);
    ASSERT_EQ(KResource::addArchive((packs / "first.zip").c_str(), "pw"), 0);
    EXPECT_EQ(loadResource(dataFile("data/shared.txt")), "second");
}

TEST_F(KResourceChain, MountFailures) {
    TempFolder packs;
    writeFile(packs / "text.pak", "neither zip nor tar");
    {
        LogCapture log;
        EXPECT_EQ(KResource::addArchive((packs / "absent.pak").c_str(), nullptr), K_RES_MISSING_ARCHIVE);
        EXPECT_NE(log.text().find("Resource: missing archive '" + (packs / "absent.pak") + "'"), std::string::npos);
    }
    EXPECT_EQ(KResource::getArchiveCount(), 0);
    // A file that is neither a zip nor a tar archive is refused, not mounted as an empty tar.
    ASSERT_TRUE(writeZip(packs / "full.zip",
                         {{"data/a.txt", std::string(600, 'z')}, {"data/b.txt", "b"}, {"data/c.txt", "c"}}));
    // A zip keeps its directory and end record after the entries. The first 300 bytes still begin
    // like a zip, but the end record is gone.
    writeFile(packs / "cut.pak", readFile(packs / "full.zip").substr(0, 300));
    for (const char *name : {"text.pak", "cut.pak"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_EQ(KResource::addArchive((packs / name).c_str(), nullptr), K_RES_MISSING_ARCHIVE);
        EXPECT_NE(log.text().find("Resource: missing archive '" + (packs / name) + "'"), std::string::npos);
        EXPECT_EQ(KResource::getArchiveCount(), 0);
    }
}

TEST_F(KResourceChain, NamesFromGameDataStayInsideTheGameFolder) {
    // A file beside the game folder, and names that climb out to it.
    const fs::path outside = fs::path(KSystem::getDataPath()).parent_path() / "outside-secret.txt";
    writeFile(outside.string(), "not the game's");
    writeFile(dataFile("data/inside.txt"), "inside");
    const std::string folderName = fs::path(KSystem::getDataPath()).filename().string();
    // "data/../../x" enters one folder and climbs two, so it ends one level above the game folder.
    // The backslash form must be counted the same way, and so must relative names without the data
    // path.
    const std::string climbs[] = {
        dataFile("data/../../outside-secret.txt"),
        dataFile("../outside-secret.txt"),
        dataFile("data\\..\\..\\outside-secret.txt"),
        "../outside-secret.txt",
        "data/../../outside-secret.txt",
    };
    for (const std::string &name : climbs) {
        SCOPED_TRACE(name);
        // A new capture for each name means that the message found below was logged for that name
        // and not for an earlier one.
        LogCapture log;
        EXPECT_EQ(loadResource(name), "<missing>");
        KResource handle;
        EXPECT_EQ(handle.open(name.c_str()), K_RES_OPEN_FAILED);
        KResourceFileInfo info;
        EXPECT_FALSE(KResource::getFileInfo(name.c_str(), &info));
        EXPECT_NE(log.text().find("leaves the game folder, refused, ERROR"), std::string::npos);
    }
    // ".." that stays inside, and the engine's own names elsewhere, still read.
    EXPECT_EQ(loadResource(dataFile("data/../data/inside.txt")), "inside");
    // This name climbs out and comes back in through the folder's own name. It counts as missing
    // although the path would end at an existing file inside.
    EXPECT_EQ(loadResource("../" + folderName + "/data/inside.txt"), "<missing>");
    EXPECT_EQ(loadResource(outside.string()), "not the game's") << "absolute names outside are the engine's own";
    // TearDown deletes only the data folder, so the file beside the game folder has to be removed
    // here.
    fs::remove(outside);
}

TEST_F(KResourceChain, HandleOwnsOneStream) {
    TempFolder packs;
    ASSERT_TRUE(writeZip(packs / "p.zip", {{"data/a.txt", "from the pack"}}));
    writeFile(dataFile("data/b.txt"), "from the disk");
    ASSERT_EQ(KResource::addArchive((packs / "p.zip").c_str(), nullptr), 0);

    KResource handle;
    char buffer[4] = {};
    int64_t position = 0;
    // A handle that has opened nothing answers read, seek and tell with an error code.
    EXPECT_EQ(handle.read(buffer, 1), K_RES_NOT_SUPPORTED);
    EXPECT_EQ(handle.seek(KResourceFile::kSeekStart, 0), K_RES_NOT_SUPPORTED);
    EXPECT_EQ(handle.tell(&position), K_RES_NOT_SUPPORTED);

    ASSERT_EQ(handle.open(dataFile("data/a.txt").c_str()), 0);
    // Offset 5 in "from the pack" is the "t" of "the"; reading 3 bytes from there leaves the
    // position at 5 + 3 = 8.
    ASSERT_EQ(handle.seek(KResourceFile::kSeekStart, 5), 0);
    ASSERT_EQ(handle.read(buffer, 3), 0);
    EXPECT_EQ(std::string(buffer, 3), "the");
    ASSERT_EQ(handle.tell(&position), 0);
    EXPECT_EQ(position, 8);

    ASSERT_EQ(handle.open(dataFile("data/B.txt").c_str()), 0) << "opening again replaces the stream";
    // The new stream starts at its own beginning. The position 8 reached in the pack's stream does
    // not carry over.
    ASSERT_EQ(handle.read(buffer, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "from");

    // A failed open leaves the handle empty; the stream it held before is not kept.
    EXPECT_EQ(handle.open(dataFile("data/c.txt").c_str()), K_RES_OPEN_FAILED);
    EXPECT_EQ(handle.getFile(), nullptr);

    ASSERT_EQ(handle.open(dataFile("data/a.txt").c_str()), 0);
    // releaseFile hands the stream to the caller, who must delete it; the unique_ptr does so here,
    // and the handle is left without a file.
    std::unique_ptr<KResourceFile> taken(handle.releaseFile());
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(handle.getFile(), nullptr);
}

TEST_F(KResourceChain, ShutdownDropsEverythingAndTheDiskComesBack) {
    TempFolder packs;
    ASSERT_TRUE(writeZip(packs / "p.zip", {{"data/a.txt", "pack"}}));
    writeFile(dataFile("data/a.txt"), "disk");
    ASSERT_EQ(KResource::addArchive((packs / "p.zip").c_str(), nullptr), 0);
    KResource::shutdown();
    EXPECT_EQ(KResource::getArchiveCount(), 0);
    EXPECT_EQ(loadResource(dataFile("data/a.txt")), "disk");
    // The disk already answered after shutdown without this call, and calling it afterwards must
    // not change the result.
    KResource::createFilesystemArchive();
    EXPECT_EQ(loadResource(dataFile("data/a.txt")), "disk");
}

TEST_F(KResourceChain, StreamsOutliveTheirPacks) {
    TempFolder packs;
    TarWriter tar;
    tar.file("data/movie.ogv", "tar frames");
    tar.end();
    tar.save(packs / "t.tar");
    ASSERT_TRUE(writeZip(packs / "z.zip", {{"data/music.ogg", "zip samples"}}));
    ASSERT_EQ(KResource::addArchive((packs / "t.tar").c_str(), nullptr), 0);
    ASSERT_EQ(KResource::addArchive((packs / "z.zip").c_str(), nullptr), 0);

    KResource movie, music;
    ASSERT_EQ(movie.open(dataFile("data/movie.ogv").c_str()), 0);
    ASSERT_EQ(music.open(dataFile("data/music.ogg").c_str()), 0);
    // Both streams were opened from packs that are unmounted here, so they must not depend on the
    // chain still holding those packs.
    KResource::removeArchives();  // a quality switch while a video and a stream play

    char buffer[11] = {};
    ASSERT_EQ(movie.read(buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 10), "tar frames");
    ASSERT_EQ(music.read(buffer, 11), 0);
    EXPECT_EQ(std::string(buffer, 11), "zip samples");
}

TEST_F(KResourceChain, StreamsOfOneTarPackReadFromSeveralThreads) {
    TempFolder packs;
    TarWriter tar;
    std::vector<std::string> contents;
    for (int i = 0; i < 4; ++i) {
        std::string data(3000 + i * 100, '\0');
        // Each file starts at another letter: A, H, O and V for files 0 to 3. A read that lands in
        // another file's data therefore shows up as wrong letters, and the lengths differ too.
        for (size_t j = 0; j < data.size(); ++j) data[j] = static_cast<char>('A' + (i * 7 + j) % 26);
        tar.file("data/f" + std::to_string(i) + ".bin", data);
        contents.push_back(data);
    }
    tar.end();
    tar.save(packs / "t.tar");
    ASSERT_EQ(KResource::addArchive((packs / "t.tar").c_str(), nullptr), 0);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // run. The other locals are shared by reference, which holds because all threads are
        // joined before the function returns.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                KResource handle;
                if (handle.open(dataFile("data/f" + std::to_string(t) + ".bin").c_str()) != 0) {
                    ++mismatches;
                    return;
                }
                std::string read(contents[t].size(), '\0');
                // Small reads give the threads many chances to interleave within one tar. The
                // first file's 3000 bytes take 30 reads of 97 and a last one of 90, which the
                // minimum limits to what is left.
                for (size_t at = 0; at < read.size(); at += 97) {
                    size_t count = std::min<size_t>(97, read.size() - at);
                    if (handle.read(read.data() + at, count) != 0) ++mismatches;
                }
                if (read != contents[t]) ++mismatches;
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
