#include "framework/resource/KResourceArchiveDirect.h"
#include "framework/resource/KResourceArchiveTar.h"
#include "framework/resource/KResourceArchiveZip.h"
#include "framework/system/KSystem.h"
#include "ResourceFixtures.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

std::string loadWhole(KResourceArchive &archive, const char *name, bool *ok = nullptr) {
    char *data = nullptr;
    int size = -1;
    bool loaded = archive.loadFile(name, &data, &size);
    if (ok) *ok = loaded;
    if (!loaded) return "<missing>";
    EXPECT_EQ(data[size], '\0') << "whole-file loads end with a NUL";
    std::string text(data, size);
    delete[] data;
    return text;
}

std::string readStream(KResourceFile &file, size_t count, int *result) {
    // Guard bytes on both sides catch writes outside the requested range.
    std::string buffer(count + 16, '#');
    *result = file.read(buffer.data() + 8, count);
    EXPECT_EQ(buffer.substr(0, 8), "########");
    EXPECT_EQ(buffer.substr(8 + count), "########");
    return buffer.substr(8, count);
}

int64_t positionOf(KResourceFile &file) {
    int64_t position = -12345;
    EXPECT_EQ(file.tell(&position), 0);
    return position;
}

}  // namespace

// ---------------------------------------------------------------- tar

TEST(KResourceArchiveTar, ReadsEntriesNamesAndFolders) {
    TempFolder folder;
    TarWriter tar;
    std::string longName = "data/" + std::string(150, 'x') + "/Long.PNG";
    tar.longName(longName);
    tar.file("data/a.png", "long one");
    tar.file("data/b.png", "plain");
    TarWriter::Header prefixed("f.png");
    prefixed.prefix = "data/fonts";
    tar.add(prefixed, "font page");
    TarWriter::Header gnu("g.png");
    gnu.prefix = "ignored";
    gnu.gnuMagic = true;
    tar.add(gnu, "gnu");
    tar.folder("data/sounds/");
    TarWriter::Header other("data/link");
    other.type = '2';  // symbolic link: no entry
    tar.add(other, "");
    tar.end();
    tar.save(folder / "pack.tar");

    LogCapture log;
    KResourceArchiveTar archive;
    ASSERT_EQ(archive.open((folder / "pack.tar").c_str(), 0, nullptr), 0);
    EXPECT_NE(log.text().find("Resource: added archive '" + (folder / "pack.tar") + "' with 5 entries"),
              std::string::npos);

    std::vector<std::string> names;
    for (const auto &entry : archive.entries()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{longName, "data/b.png", "data/fonts/f.png", "g.png", "data/sounds/"}));

    EXPECT_EQ(loadWhole(archive, longName.c_str()), "long one");
    EXPECT_EQ(loadWhole(archive, "DATA/B.PNG"), "plain") << "names match ignoring case";
    EXPECT_EQ(loadWhole(archive, "data\\fonts\\F.png"), "font page");
    bool found = true;
    loadWhole(archive, "data/a.png", &found);
    EXPECT_FALSE(found) << "the long name replaced the short one";

    KResourceFileInfo info;
    ASSERT_TRUE(archive.getFileInfo("data/fonts/f.png", &info));
    EXPECT_FALSE(info.isFolder);
    EXPECT_TRUE(info.inArchive);
    EXPECT_EQ(info.size, 9);
    EXPECT_EQ(info.modificationTime, 1700000000);

    ASSERT_TRUE(archive.getFileInfo("data/sounds/", &info));
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(archive.openFile("data/sounds/")), nullptr) << "folders cannot be opened";
}

TEST(KResourceArchiveTar, OneEntryIsLoggedInTheSingular) {
    TempFolder folder;
    TarWriter tar;
    tar.file("only.txt", "1");
    tar.end();
    tar.save(folder / "one.tar");
    LogCapture log;
    KResourceArchiveTar archive;
    ASSERT_EQ(archive.open((folder / "one.tar").c_str(), 0, nullptr), 0);
    EXPECT_NE(log.text().find("' with 1 entry\n"), std::string::npos);
}

TEST(KResourceArchiveTar, ImpossibleSizesEndTheScanWithAWarning) {
    struct Case {
        const char *what;
        std::string sizeText;
    };
    const Case cases[] = {
        {"negative", "-0000000010"},
        {"past the end of the archive", "77777777777"},
        {"one byte past the end", "00000004001"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder folder;
        TarWriter tar;
        tar.file("first.txt", "kept");
        TarWriter::Header bad("bad.txt");
        bad.sizeText = test.sizeText;
        tar.add(bad, std::string(1024, 'b'));
        tar.file("after.txt", "never reached");
        tar.save(folder / "bad.tar");

        LogCapture log;
        KResourceArchiveTar archive;
        ASSERT_EQ(archive.open((folder / "bad.tar").c_str(), 0, nullptr), 0);
        EXPECT_NE(log.text().find("Resource: archive '" + (folder / "bad.tar") + "' seems to be invalid, WARNING"),
                  std::string::npos);
        ASSERT_EQ(archive.entries().size(), 1u);
        EXPECT_EQ(loadWhole(archive, "first.txt"), "kept");
    }
}

TEST(KResourceArchiveTar, AnyReadableFileMountsAndAMissingOneDoesNot) {
    TempFolder folder;
    writeFile(folder / "notes.txt", "just some text, not an archive");
    KResourceArchiveTar archive;
    EXPECT_EQ(archive.open((folder / "notes.txt").c_str(), 0, nullptr), 0);
    EXPECT_EQ(archive.open((folder / "absent.tar").c_str(), 0, nullptr), K_RES_OPEN_FAILED);
}

TEST(KResourceArchiveTar, StreamReadsOutsideTheEntryGiveZeros) {
    TempFolder folder;
    TarWriter tar;
    tar.file("before.bin", "AAAA");
    tar.file("entry.bin", "0123456789");
    tar.file("after.bin", "ZZZZ");
    tar.end();
    tar.save(folder / "s.tar");
    KResourceArchiveTar archive;
    ASSERT_EQ(archive.open((folder / "s.tar").c_str(), 0, nullptr), 0);
    std::unique_ptr<KResourceFile> file(archive.openFile("entry.bin"));
    ASSERT_NE(file, nullptr);
    int result = -1;

    EXPECT_EQ(readStream(*file, 4, &result), "0123");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(positionOf(*file), 4);

    // Before the start: zeros for the part before, then the data; never more than asked for.
    ASSERT_EQ(file->seek(KResourceFile::kSeekStart, -3), 0);
    EXPECT_EQ(readStream(*file, 5, &result), std::string(3, '\0') + "01");
    EXPECT_EQ(result, 0);
    ASSERT_EQ(file->seek(KResourceFile::kSeekStart, -100), 0);
    EXPECT_EQ(readStream(*file, 4, &result), std::string(4, '\0'));
    EXPECT_EQ(positionOf(*file), -96);

    // Over the end: cut at the entry's end (the next entry is not read), position by count.
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -2), 0);
    EXPECT_EQ(readStream(*file, 6, &result), std::string("89") + std::string(4, '\0'));
    EXPECT_EQ(result, K_RES_READ_FAILED);
    EXPECT_EQ(positionOf(*file), 14);

    ASSERT_EQ(file->seek(KResourceFile::kSeekCurrent, -5), 0);
    EXPECT_EQ(positionOf(*file), 9);
    EXPECT_EQ(file->read(nullptr, 0), 0);
}

// ---------------------------------------------------------------- zip

class KResourceArchiveZipTest : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "test-secret";

    void SetUp() override {
        std::string big(5000, '\0');
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
        ASSERT_TRUE(writeZip(m_folder / "pack.zip", {{"data/", ""},
                                                     {"data/Locked.txt", "encrypted text", kPassword},
                                                     {"data/plain.txt", "plain text"},
                                                     {"data/stored.txt", "stored bytes", nullptr, 0},
                                                     {"data/big.bin", big, kPassword},
                                                     {"data/empty.txt", ""}}));
        m_big = big;
    }

    std::string path() const { return m_folder / "pack.zip"; }

    TempFolder m_folder;
    std::string m_big;
};

TEST_F(KResourceArchiveZipTest, EncryptedEntriesNeedThePasswordPlainOnesDoNot) {
    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open(path().c_str(), 0, kPassword), 0);
    EXPECT_EQ(loadWhole(archive, "data/locked.txt"), "encrypted text");
    EXPECT_EQ(loadWhole(archive, "DATA/PLAIN.TXT"), "plain text");
    EXPECT_EQ(loadWhole(archive, "data/stored.txt"), "stored bytes");
    EXPECT_EQ(loadWhole(archive, "data/big.bin"), m_big);
    EXPECT_EQ(loadWhole(archive, "data/empty.txt"), "");

    struct Case {
        const char *what;
        const char *password;
    };
    for (const Case &test : {Case{"wrong password", "not-it"}, Case{"no password", nullptr}}) {
        SCOPED_TRACE(test.what);
        KResourceArchiveZip other;
        ASSERT_EQ(other.open(path().c_str(), 0, test.password), 0);
        LogCapture log;
        bool ok = true;
        loadWhole(other, "data/Locked.txt", &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::unique_ptr<KResourceFile>(other.openFile("data/big.bin")), nullptr);
        std::string text = log.text();
        EXPECT_NE(text.find("Resource: cannot read 'data/Locked.txt'"), std::string::npos) << text;
        EXPECT_NE(text.find(", ERROR"), std::string::npos);
        EXPECT_EQ(loadWhole(other, "data/plain.txt"), "plain text") << "plain entries need no password";
    }
}

TEST_F(KResourceArchiveZipTest, DamagedEntriesFailLoudly) {
    std::string bytes = readFile(path());
    struct Case {
        const char *what;
        const char *entry;
        void (*damage)(std::string &bytes, const std::string &name);
    };
    const Case cases[] = {
        {"stored data changed (checksum)", "data/stored.txt",
         [](std::string &b, const std::string &name) { b[zipDataOffset(b, name) + 3] ^= 0x20; }},
        {"deflated data changed", "data/plain.txt",
         [](std::string &b, const std::string &name) { b[zipDataOffset(b, name) + 1] ^= 0x5a; }},
        {"impossible uncompressed size", "data/plain.txt",
         [](std::string &b, const std::string &name) {
             size_t record = zipDirectoryRecord(b, name);
             b[record + 24] = b[record + 25] = b[record + 26] = '\xff';
             b[record + 27] = '\x7f';
         }},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        std::string damaged = bytes;
        test.damage(damaged, test.entry);
        writeFile(m_folder / "damaged.zip", damaged);
        KResourceArchiveZip archive;
        ASSERT_EQ(archive.open((m_folder / "damaged.zip").c_str(), 0, kPassword), 0);
        LogCapture log;
        bool ok = true;
        loadWhole(archive, test.entry, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(std::unique_ptr<KResourceFile>(archive.openFile(test.entry)), nullptr);
        EXPECT_NE(log.text().find(std::string("Resource: cannot read '") + test.entry), std::string::npos);
        EXPECT_EQ(loadWhole(archive, "data/locked.txt"), "encrypted text") << "other entries still read";
    }
}

TEST_F(KResourceArchiveZipTest, FileInfoAndFolders) {
    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open(path().c_str(), 0, kPassword), 0);
    KResourceFileInfo info;
    ASSERT_TRUE(archive.getFileInfo("Data/Big.bin", &info));
    EXPECT_TRUE(info.inArchive);
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.size, 5000);
    struct tm local {};
    local.tm_year = 121;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 8;
    local.tm_isdst = -1;
    EXPECT_EQ(info.modificationTime, static_cast<int64_t>(mktime(&local)));

    ASSERT_TRUE(archive.getFileInfo("data/", &info));
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(archive.openFile("data/")), nullptr);
    EXPECT_FALSE(archive.getFileInfo("data/plain", &info)) << "names match whole";
}

TEST_F(KResourceArchiveZipTest, StreamReadsAtTheEdges) {
    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open(path().c_str(), 0, kPassword), 0);
    std::unique_ptr<KResourceFile> file(archive.openFile("data/big.bin"));
    ASSERT_NE(file, nullptr);
    int result = -1;

    // Starting 10 bytes before the end and asking for 20: the 10 bytes, 10 zeros, success.
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -10), 0);
    EXPECT_EQ(readStream(*file, 20, &result), m_big.substr(4990) + std::string(10, '\0'));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(positionOf(*file), 5010);
    // Past the end: zeros and a failure; the position still advances.
    EXPECT_EQ(readStream(*file, 5, &result), std::string(5, '\0'));
    EXPECT_EQ(result, K_RES_READ_FAILED);
    EXPECT_EQ(positionOf(*file), 5015);
    EXPECT_EQ(file->read(nullptr, 0), 0);

    // Before the start: zeros first, never beyond the request.
    ASSERT_EQ(file->seek(KResourceFile::kSeekStart, -4), 0);
    EXPECT_EQ(readStream(*file, 6, &result), std::string(4, '\0') + m_big.substr(0, 2));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(positionOf(*file), 2);
    ASSERT_EQ(file->seek(KResourceFile::kSeekCurrent, -1000), 0);
    EXPECT_EQ(readStream(*file, 3, &result), std::string(3, '\0'));
    EXPECT_EQ(positionOf(*file), -995);
}

TEST(KResourceArchiveZip, NotAZipFileIsRefused) {
    TempFolder folder;
    writeFile(folder / "fake.zip", std::string(2000, 'x'));
    KResourceArchiveZip archive;
    EXPECT_EQ(archive.open((folder / "fake.zip").c_str(), 0, nullptr), K_RES_MISSING_ARCHIVE);
    EXPECT_EQ(archive.open((folder / "absent.zip").c_str(), 0, nullptr), K_RES_MISSING_ARCHIVE);
}

// ---------------------------------------------------------------- enumeration

TEST(KResourceArchiveEnumerate, ReportsDirectChildrenOnce) {
    TempFolder folder;
    TarWriter tar;
    tar.folder("data/");
    tar.file("data/a.txt", "");
    tar.file("data/sub/b.txt", "");
    tar.file("data/sub/c.txt", "");
    tar.file("database.txt", "");
    tar.end();
    tar.save(folder / "e.tar");
    KResourceArchiveTar archive;
    ASSERT_EQ(archive.open((folder / "e.tar").c_str(), 0, nullptr), 0);

    std::vector<std::pair<std::string, bool>> seen;
    auto collect = [](const char *name, bool isFolder, void *user) {
        static_cast<std::vector<std::pair<std::string, bool>> *>(user)->emplace_back(name, isFolder);
        return true;
    };
    EXPECT_TRUE(archive.enumerate("DATA", collect, &seen));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"a.txt", false}, {"sub", true}}));

    int calls = 0;
    auto stopAtFirst = [](const char *, bool, void *user) {
        ++*static_cast<int *>(user);
        return false;
    };
    EXPECT_FALSE(archive.enumerate("data/", stopAtFirst, &calls));
    EXPECT_EQ(calls, 1);
}

// ---------------------------------------------------------------- folder on disk

TEST(KResourceArchiveDirect, FindsLooseFilesWhateverTheCase) {
    TempFolder folder;
    writeFile(folder / "Data/Scenes/Intro.TXT", "hello");
    KResourceArchiveDirect disk;

    std::string asked = folder.path() + "/data/scenes/intro.txt";
    EXPECT_EQ(loadWhole(disk, asked.c_str()), "hello");
    std::string backslashed = folder.path() + "\\DATA\\SCENES\\INTRO.txt";
    EXPECT_EQ(loadWhole(disk, backslashed.c_str()), "hello");

    KResourceFileInfo info;
    ASSERT_TRUE(disk.getFileInfo(asked.c_str(), &info));
    EXPECT_FALSE(info.inArchive);
    EXPECT_FALSE(info.isFolder);
    EXPECT_EQ(info.size, 5);
    EXPECT_GT(info.modificationTime, 1600000000);
    ASSERT_TRUE(disk.getFileInfo((folder.path() + "/DATA").c_str(), &info));
    EXPECT_TRUE(info.isFolder);
    EXPECT_EQ(std::unique_ptr<KResourceFile>(disk.openFile((folder.path() + "/data").c_str())), nullptr);

    std::unique_ptr<KResourceFile> file(disk.openFile(asked.c_str()));
    ASSERT_NE(file, nullptr);
    int result = -1;
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -3), 0);
    EXPECT_EQ(readStream(*file, 3, &result), "llo");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(file->read(&result, 1), K_RES_READ_FAILED);
    EXPECT_EQ(file->seek(7, 0), K_RES_READ_FAILED);

    bool found = true;
    loadWhole(disk, (folder.path() + "/data/none.txt").c_str(), &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(disk.open("x", 0, nullptr), K_RES_NOT_SUPPORTED);
}
