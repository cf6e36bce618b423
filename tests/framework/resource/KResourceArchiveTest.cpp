/*
 * Checks the tar, zip and loose-folder archives through the KResourceArchive interface they share:
 * names, whole-file loads, streams, file information and log lines. A test writes its files into a
 * TempFolder, opens the archive, and then goes through loadWhole for complete files or through
 * openFile and readStream for parts. Opening, seeking and reading return 0 or a K_RES code,
 * whereas loadFile and getFileInfo return a bool. LogCapture has to exist before the call whose
 * message is wanted: before open for tar, whose scan reports damage there, but after open for zip,
 * which reports a bad entry once that entry is used.
 */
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

// A failed load comes back as the text "<missing>", so comparing the result is enough in most
// tests; pass ok where the failure itself is the point. The buffer that loadFile hands over
// belongs to the caller and is released with delete[].
std::string loadWhole(KResourceArchive &archive, const char *name, bool *ok = nullptr) {
    char *data = nullptr;
    int size = -1;
    bool loaded = archive.loadFile(name, &data, &size);
    if (ok) *ok = loaded;
    if (!loaded) return "<missing>";
    // The terminating NUL sits at data[size], one past the counted bytes, so size stays the file's
    // real length.
    EXPECT_EQ(data[size], '\0') << "whole-file loads end with a NUL";
    std::string text(data, size);
    delete[] data;
    return text;
}

// The buffer starts out full of '#', so a byte that read leaves untouched shows up as '#' in the
// returned text. That is how the tests tell zeros that were written from bytes that were skipped.
// The status goes to result; it is 0 or an error code, not a byte count.
std::string readStream(KResourceFile &file, size_t count, int *result) {
    // Guard bytes on both sides catch writes outside the requested range.
    std::string buffer(count + 16, '#');
    *result = file.read(buffer.data() + 8, count);
    EXPECT_EQ(buffer.substr(0, 8), "########");
    EXPECT_EQ(buffer.substr(8 + count), "########");
    return buffer.substr(8, count);
}

int64_t positionOf(KResourceFile &file) {
    // The odd start value makes a tell that reports success without storing a position stand out.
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
    // The long name applies to the next header only: data/a.png is listed under it, and data/b.png
    // keeps its own name.
    tar.longName(longName);
    tar.file("data/a.png", "long one");
    tar.file("data/b.png", "plain");
    TarWriter::Header prefixed("f.png");
    // The prefix field is joined to the name with a slash, giving data/fonts/f.png.
    prefixed.prefix = "data/fonts";
    tar.add(prefixed, "font page");
    TarWriter::Header gnu("g.png");
    gnu.prefix = "ignored";
    // With the GNU magic the prefix field is not part of the name, so this entry must be listed as
    // plain g.png.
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
    // Six members follow the long-name record, but the symbolic link is passed over, which leaves
    // five. The folder does count as an entry.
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
    // The unique_ptr takes ownership of whatever openFile returns, so a stream returned against
    // expectation is still freed.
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
    // The newline is part of the search text; without it the check would also accept "1 entry"
    // followed by something else.
    EXPECT_NE(log.text().find("' with 1 entry\n"), std::string::npos);
}

TEST(KResourceArchiveTar, ImpossibleSizesEndTheScanWithAWarning) {
    struct Case {
        const char *what;
        std::string sizeText;
    };
    // Tar sizes are octal text. The data after the bad header is 1024 bytes plus a header block
    // and a data block for after.txt, 2048 in all; octal 4001 is 2049, just one byte too many.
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
        // A bad size is not an open failure: the scan stops there, warns, and the entries found
        // before it stay usable. after.txt is not looked for, since a wrong size leaves no way to
        // tell where the next header starts.
        ASSERT_EQ(archive.open((folder / "bad.tar").c_str(), 0, nullptr), 0);
        EXPECT_NE(log.text().find("Resource: archive '" + (folder / "bad.tar") + "' seems to be invalid, WARNING"),
                  std::string::npos);
        ASSERT_EQ(archive.entries().size(), 1u);
        EXPECT_EQ(loadWhole(archive, "first.txt"), "kept");
    }
}

TEST(KResourceArchiveTar, OnlyAFileWhoseFirstHeaderChecksOutMounts) {
    TempFolder folder;
    TarWriter good;
    good.file("data/a.txt", "a");
    good.end();
    std::string badChecksum = good.bytes();
    // Offset 150 lies in the checksum field, which starts at 148. Choosing between '1' and '2'
    // makes sure that the digit really changes while it remains a valid octal digit.
    badChecksum[150] = badChecksum[150] == '1' ? '2' : '1';
    ASSERT_TRUE(writeZip(folder / "full.zip",
                         {{"data/a.txt", std::string(600, 'z')}, {"data/b.txt", "b"}, {"data/c.txt", "c"}}));

    struct Case {
        const char *what;
        std::string bytes;
    };
    // Tar headers are blocks of 512 bytes. The short text, the empty file and the cut zip cannot
    // fill one, while the 2048 letters can and have to be refused by the checksum.
    const Case refused[] = {
        {"a text file", "just some text, not an archive"},
        {"an empty file", ""},
        {"a zip cut after 300 bytes", readFile(folder / "full.zip").substr(0, 300)},
        {"a tar whose first checksum is wrong", badChecksum},
        {"a text file longer than a block", std::string(2048, 't')},
    };
    for (const Case &test : refused) {
        SCOPED_TRACE(test.what);
        writeFile(folder / "x.pak", test.bytes);
        LogCapture log;
        KResourceArchiveTar archive;
        EXPECT_EQ(archive.open((folder / "x.pak").c_str(), 0, nullptr), K_RES_OPEN_FAILED);
        EXPECT_NE(log.text().find("Resource: archive '" + (folder / "x.pak") + "' seems to be invalid, WARNING"),
                  std::string::npos);
    }

    // What tar itself writes for an empty archive: zero blocks only.
    writeFile(folder / "empty.tar", std::string(10240, '\0'));
    // A zero block marks the end of a tar, so an archive that starts with one is valid and simply
    // has no entries.
    KResourceArchiveTar empty;
    EXPECT_EQ(empty.open((folder / "empty.tar").c_str(), 0, nullptr), 0);
    EXPECT_TRUE(empty.entries().empty());

    KResourceArchiveTar missing;
    EXPECT_EQ(missing.open((folder / "absent.tar").c_str(), 0, nullptr), K_RES_OPEN_FAILED);
}

TEST(KResourceArchiveTar, AnArchiveCutOrDamagedInItsMiddleWarns) {
    TempFolder folder;
    TarWriter tar;
    tar.file("first.txt", "kept");
    tar.file("second.txt", std::string(700, 's'));
    tar.file("third.txt", "3");
    tar.end();
    const std::string whole = tar.bytes();
    std::string damagedHeader = whole;
    // The first member takes a header block and one data block, so the second header starts at
    // 1024. Flipping the lowest bit turns an octal digit into its neighbour, which leaves the
    // field readable but wrong.
    damagedHeader[1024 + 151] ^= 1;  // the checksum field of the second header

    struct Case {
        const char *what;
        std::string bytes;
        size_t entries;
    };
    // In the second case the header is intact and promises 700 bytes of which 300 are there, so
    // that entry must be dropped as well. Each case keeps just first.txt.
    const Case cases[] = {
        {"cut inside the second header", whole.substr(0, 1024 + 200), 1},
        {"cut inside the second entry's data", whole.substr(0, 1024 + 512 + 300), 1},
        {"second header damaged", damagedHeader, 1},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        writeFile(folder / "cut.tar", test.bytes);
        LogCapture log;
        KResourceArchiveTar archive;
        // Once the first header has been accepted, later damage only earns a warning; a bad first
        // header makes open fail instead.
        ASSERT_EQ(archive.open((folder / "cut.tar").c_str(), 0, nullptr), 0);
        EXPECT_NE(log.text().find("Resource: archive '" + (folder / "cut.tar") + "' seems to be invalid, WARNING"),
                  std::string::npos);
        EXPECT_EQ(archive.entries().size(), test.entries);
        EXPECT_EQ(loadWhole(archive, "first.txt"), "kept");
    }
}

TEST(KResourceArchiveTar, MembersOfAnArchiveMadeInsideItsFolderLoseTheirDotSlash) {
    // "tar -cf pack.tar ." stores the folder itself as "./" and every member under "./".
    TempFolder folder;
    TarWriter tar;
    tar.folder("./");
    tar.folder("./Data/");
    tar.file("./Data/Game.cfg", "title=Lantern");
    // Repeated "./" parts and doubled slashes at the front are removed together, so this becomes
    // Data/Other.cfg.
    tar.file(".//./Data/Other.cfg", "x");
    tar.file("./.hidden", "dot file");
    tar.end();
    tar.save(folder / "pack.tar");
    KResourceArchiveTar archive;
    ASSERT_EQ(archive.open((folder / "pack.tar").c_str(), 0, nullptr), 0);
    std::vector<std::string> names;
    for (const auto &entry : archive.entries()) names.push_back(entry.name);
    // The "./" folder would be left with an empty name and gets no entry. Only a dot followed by a
    // slash is removed, so .hidden keeps its dot.
    EXPECT_EQ(names, (std::vector<std::string>{"Data/", "Data/Game.cfg", "Data/Other.cfg", ".hidden"}));
    EXPECT_EQ(loadWhole(archive, "data/game.cfg"), "title=Lantern");
    EXPECT_EQ(loadWhole(archive, ".hidden"), "dot file");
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
    // The position moves by the full count even where there was nothing to read: -100 + 4 = -96.
    EXPECT_EQ(positionOf(*file), -96);

    // Over the end: cut at the entry's end (the next entry is not read), position by count.
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -2), 0);
    EXPECT_EQ(readStream(*file, 6, &result), std::string("89") + std::string(4, '\0'));
    // Tar streams report a read that is only partly inside the entry as failed, although the
    // buffer is filled. Zip streams return 0 for the same situation, so callers cannot treat the
    // two alike. The position goes from 8 to 14, beyond the entry's 10 bytes.
    EXPECT_EQ(result, K_RES_READ_FAILED);
    EXPECT_EQ(positionOf(*file), 14);

    ASSERT_EQ(file->seek(KResourceFile::kSeekCurrent, -5), 0);
    EXPECT_EQ(positionOf(*file), 9);
    // The position is 9 here, with one byte left; a read of no bytes succeeds and does not need a
    // buffer.
    EXPECT_EQ(file->read(nullptr, 0), 0);
}

// ---------------------------------------------------------------- zip

class KResourceArchiveZipTest : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "test-secret";

    // Builds one archive that mixes encrypted and plain, deflated and stored, empty and folder
    // entries. A fourth value of 0 stores the data without compression.
    void SetUp() override {
        std::string big(5000, '\0');
        // The period of 23 letters means that a read from a wrong offset gives different text
        // unless it is off by a multiple of 23.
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
        // Opening only lists the entries, so a wrong or absent password does not show until an
        // encrypted entry is loaded or opened.
        ASSERT_EQ(other.open(path().c_str(), 0, test.password), 0);
        LogCapture log;
        bool ok = true;
        loadWhole(other, "data/Locked.txt", &ok);
        EXPECT_FALSE(ok);
        // This entry is small, so it is unpacked when the stream is opened, and the failure
        // appears as a null stream rather than at the first read.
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
        // The lambdas below capture nothing and so convert to this plain function pointer. They
        // get the entry name because the offset to patch has to be looked up in the archive.
        void (*damage)(std::string &bytes, const std::string &name);
    };
    // The first change turns the 'r' of "stored" into 'R'. Length and layout stay right, so
    // nothing but the checksum can reveal it.
    const Case cases[] = {
        {"stored data changed (checksum)", "data/stored.txt",
         [](std::string &b, const std::string &name) { b[zipDataOffset(b, name) + 3] ^= 0x20; }},
        {"deflated data changed", "data/plain.txt",
         [](std::string &b, const std::string &name) { b[zipDataOffset(b, name) + 1] ^= 0x5a; }},
        {"impossible uncompressed size", "data/plain.txt",
         [](std::string &b, const std::string &name) {
             // Offset 24 of a central directory record holds the uncompressed size, low byte
             // first. The four bytes make 0x7fffffff, nearly 2 GiB for an entry that really has 10
             // bytes.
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
        // Open still succeeds: damage to one entry must not take the rest of the archive away.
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
    // Zip times carry no time zone and are read as local time, so the expected value has to go
    // through mktime as well. tm_year counts from 1900 and tm_mon from 0; -1 for tm_isdst lets the
    // library decide about daylight saving. The seconds are even because the zip format counts
    // them in steps of two.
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
    // data/plain is the beginning of data/plain.txt, so a lookup that compared prefixes would find
    // it.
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
    // The read begins at 4990 and reaches only 10 real bytes, yet it succeeds; a zip read fails
    // when it starts at or past the end, as the next one does from 5010.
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
    // The position was 2, so the relative seek leads to -998 and the read of 3 moves it to -995.
    EXPECT_EQ(positionOf(*file), -995);
}

TEST(KResourceArchiveZip, NotAZipFileIsRefused) {
    TempFolder folder;
    writeFile(folder / "fake.zip", std::string(2000, 'x'));
    KResourceArchiveZip archive;
    // Zip reports a file that is not an archive and a file that does not exist with the same code,
    // which is not the one tar uses. The second open also shows that an object can be tried again
    // after a failure.
    EXPECT_EQ(archive.open((folder / "fake.zip").c_str(), 0, nullptr), K_RES_MISSING_ARCHIVE);
    EXPECT_EQ(archive.open((folder / "absent.zip").c_str(), 0, nullptr), K_RES_MISSING_ARCHIVE);
}

// A loose load limit for one test, put back afterwards.
class LoadLimitGuard {
public:
    // The limit is static and shared by every archive, so the guard needs a named variable that
    // lives as long as the test; a temporary would reset it at once. The destructor sets the
    // default, not the value found before, so guards do not nest.
    explicit LoadLimitGuard(int64_t bytes) { KResource::setLoadLimit(bytes); }
    ~LoadLimitGuard() { KResource::setLoadLimit(KResource::kDefaultLoadLimit); }
};

TEST(KResourceArchiveLoadLimit, WholeFileLoadsAboveTheLimitAreRefused) {
    TempFolder folder;
    const std::string big(3000, 'b');
    ASSERT_TRUE(writeZip(folder / "p.zip", {{"big.bin", big}, {"small.bin", "s"}}));
    TarWriter tar;
    tar.file("big.bin", big);
    tar.file("small.bin", "s");
    tar.end();
    tar.save(folder / "p.tar");
    writeFile(folder / "loose/big.bin", big);
    writeFile(folder / "loose/small.bin", "s");

    KResourceArchiveZip zip;
    ASSERT_EQ(zip.open((folder / "p.zip").c_str(), 0, nullptr), 0);
    KResourceArchiveTar tarArchive;
    ASSERT_EQ(tarArchive.open((folder / "p.tar").c_str(), 0, nullptr), 0);
    KResourceArchiveDirect disk;
    // The cases keep only pointers into these strings, so the strings must outlive the loop. The
    // folder archive is not opened and takes full paths.
    const std::string looseBig = folder / "loose/big.bin", looseSmall = folder / "loose/small.bin";
    struct Case {
        const char *what;
        KResourceArchive *archive;
        const char *big;
        const char *small;
    };
    const Case cases[] = {
        {"zip", &zip, "big.bin", "small.bin"},
        {"tar", &tarArchive, "big.bin", "small.bin"},
        {"folder", &disk, looseBig.c_str(), looseSmall.c_str()},
    };
    // 2048 lies between the two files, 3000 bytes and 1 byte, so one limit shows both outcomes.
    LoadLimitGuard limit(2048);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        LogCapture log;
        bool ok = true;
        loadWhole(*test.archive, test.big, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(log.text().find("Resource: cannot read '"), std::string::npos) << log.text();
        EXPECT_EQ(loadWhole(*test.archive, test.small), "s");
        // A stream reads the same file whatever its size.
        std::unique_ptr<KResourceFile> file(test.archive->openFile(test.big));
        ASSERT_NE(file, nullptr);
        int result = -1;
        // Ten bytes from 2990 end exactly at the file's end, so the read succeeds for the three
        // archive kinds despite their different handling of reads that go over it.
        ASSERT_EQ(file->seek(KResourceFile::kSeekStart, 2990), 0);
        EXPECT_EQ(readStream(*file, 10, &result), big.substr(2990));
        EXPECT_EQ(result, 0);
    }
}

// Entries from KResourceArchiveZip::kStreamFrom bytes on are inflated as they are read.
class KResourceArchiveZipStreamTest : public ::testing::Test {
protected:
    static constexpr const char *kPassword = "stream-secret";
    // The start state is fixed and the unsigned arithmetic wraps, so a given size produces the
    // same text on each run, and a shorter text is the beginning of a longer one.
    static std::string contents(size_t size) {
        std::string out(size, '\0');
        uint32_t state = 1;
        for (char &c : out) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<char>('a' + (state >> 24) % 7);  // compressible, never uniform
        }
        return out;
    }
    TempFolder m_folder;
};

TEST_F(KResourceArchiveZipStreamTest, LargeEntriesReadForwardsBackwardsAndEncrypted) {
    // The extra 70000 bytes put the entry above the streaming threshold and keep the offsets used
    // below inside the data.
    const std::string data = contents(size_t(KResourceArchiveZip::kStreamFrom) + 70000);
    ASSERT_TRUE(writeZip(m_folder / "s.zip", {{"deflated.bin", data},
                                              {"stored.bin", data, nullptr, 0},
                                              {"locked.bin", data, kPassword},
                                              {"locked_stored.bin", data, kPassword, 0}}));
    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open((m_folder / "s.zip").c_str(), 0, kPassword), 0);
    const int64_t size = int64_t(data.size());
    for (const char *name : {"deflated.bin", "stored.bin", "locked.bin", "locked_stored.bin"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<KResourceFile> file(archive.openFile(name));
        ASSERT_NE(file, nullptr);
        int result = -1;
        EXPECT_EQ(readStream(*file, 16, &result), data.substr(0, 16));
        ASSERT_EQ(file->seek(KResourceFile::kSeekStart, size - 100), 0);  // forwards
        EXPECT_EQ(readStream(*file, 60, &result), data.substr(size_t(size) - 100, 60));
        // The stream stands 40 bytes before the end here. Deflated data can only be decoded
        // forwards, so going back to 70000 means inflating again from an earlier point, and for
        // the locked entries decrypting from there too.
        ASSERT_EQ(file->seek(KResourceFile::kSeekStart, 70000), 0);  // backwards
        EXPECT_EQ(readStream(*file, 5000, &result), data.substr(70000, 5000));
        EXPECT_EQ(result, 0);
        ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -10), 0);  // over the end
        EXPECT_EQ(readStream(*file, 20, &result), data.substr(size_t(size) - 10) + std::string(10, '\0'));
        // Large streamed entries follow the same end rule as small ones: a partly filled read is a
        // success, and the next one, which starts past the end, fails.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(readStream(*file, 4, &result), std::string(4, '\0'));
        EXPECT_EQ(result, K_RES_READ_FAILED);
    }

    KResourceArchiveZip wrong;
    ASSERT_EQ(wrong.open((m_folder / "s.zip").c_str(), 0, "not-it"), 0);
    LogCapture log;
    // The password is already checked when a streamed entry is opened, so the caller gets no
    // stream instead of a failure at some later read.
    EXPECT_EQ(std::unique_ptr<KResourceFile>(wrong.openFile("locked.bin")), nullptr);
    EXPECT_NE(log.text().find("Resource: cannot read 'locked.bin' from archive"), std::string::npos);
}

TEST_F(KResourceArchiveZipStreamTest, OpeningInflatesNothingAndDamageIsReportedWhenReached) {
    // The entry's last part is damaged: a stream opens and reads its start, and the read that
    // reaches the damage fails with the log line. Reading the entry whole at open would refuse it.
    const std::string data = contents(size_t(KResourceArchiveZip::kStreamFrom) * 2);
    ASSERT_TRUE(writeZip(m_folder / "d.zip", {{"big.bin", data}}));
    std::string bytes = readFile(m_folder / "d.zip");
    const size_t dataStart = zipDataOffset(bytes, "big.bin");
    // The archive has one entry, so its directory record comes after the compressed data and
    // serves as the end mark.
    const size_t dataEnd = zipDirectoryRecord(bytes, "big.bin");
    // The 100 bytes lie near the end of the compressed data, far from what the first 16 bytes of
    // output need. The check below makes sure that the data is long enough for that.
    for (size_t at = dataEnd - 200; at < dataEnd - 100; ++at) bytes[at] = '\x5a';
    ASSERT_LT(dataStart, dataEnd - 300);
    writeFile(m_folder / "d.zip", bytes);

    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open((m_folder / "d.zip").c_str(), 0, nullptr), 0);
    std::unique_ptr<KResourceFile> file(archive.openFile("big.bin"));
    ASSERT_NE(file, nullptr);
    int result = -1;
    EXPECT_EQ(readStream(*file, 16, &result), data.substr(0, 16));
    EXPECT_EQ(result, 0);
    LogCapture log;
    std::string rest(data.size(), '\0');
    // Asks for exactly what is left after the first 16 bytes. The range is valid, so the failure
    // can only come from the damaged data.
    EXPECT_EQ(file->read(rest.data(), rest.size() - 16), K_RES_READ_FAILED);
    EXPECT_NE(log.text().find("Resource: cannot read 'big.bin' from archive"), std::string::npos);
}

TEST_F(KResourceArchiveZipStreamTest, AHugeDeclaredEntryIsNeitherLoadedNorInflatedAtOpen) {
    // An entry that claims hundreds of MiB (within the ratio deflate allows for its compressed size):
    // loading it whole is refused by the load limit, and a stream opens without inflating it.
    const std::string data = contents(size_t(KResourceArchiveZip::kStreamFrom) + 1000);
    ASSERT_TRUE(writeZip(m_folder / "h.zip", {{"huge.bin", data}}));
    std::string bytes = readFile(m_folder / "h.zip");
    const size_t record = zipDirectoryRecord(bytes, "huge.bin");
    uint32_t compressed = 0;
    // Offset 20 of the directory record is the compressed size, put together from its low byte
    // first so that the result does not depend on the machine's byte order.
    for (int i = 0; i < 4; ++i) compressed |= uint32_t(static_cast<unsigned char>(bytes[record + 20 + i])) << (8 * i);
    const uint32_t claimed = compressed * 1000;
    ASSERT_GT(int64_t(claimed), KResource::kDefaultLoadLimit);
    // Searches backwards from the data for the local header signature. The sizes are stored both
    // there and in the directory, and the two are changed together so that they do not contradict
    // each other.
    const size_t local = bytes.rfind("PK\x03\x04", zipDataOffset(bytes, "huge.bin"));
    for (int i = 0; i < 4; ++i) {
        bytes[record + 24 + i] = static_cast<char>(claimed >> (8 * i));  // central directory
        bytes[local + 22 + i] = static_cast<char>(claimed >> (8 * i));   // local header
    }
    writeFile(m_folder / "h.zip", bytes);

    KResourceArchiveZip archive;
    ASSERT_EQ(archive.open((m_folder / "h.zip").c_str(), 0, nullptr), 0);
    // Confirms that the listing took over the claimed size; otherwise the refusal below would
    // prove nothing.
    ASSERT_EQ(archive.entries()[0].uncompressedSize, int64_t(claimed));
    {
        LogCapture log;
        bool ok = true;
        loadWhole(archive, "huge.bin", &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(log.text().find("Resource: cannot read 'huge.bin' from archive"), std::string::npos);
    }
    std::unique_ptr<KResourceFile> file(archive.openFile("huge.bin"));
    ASSERT_NE(file, nullptr);
    int result = -1;
    EXPECT_EQ(readStream(*file, 16, &result), data.substr(0, 16));
    LogCapture log;
    // Moves to the last 8 real bytes. The following read then starts where the data runs out but
    // far inside the claimed size, so it is a failure to inflate and not a read past the end.
    ASSERT_EQ(file->seek(KResourceFile::kSeekStart, int64_t(data.size()) - 8), 0);
    EXPECT_EQ(readStream(*file, 8, &result), data.substr(data.size() - 8));
    std::string more(64, '\0');
    EXPECT_EQ(file->read(more.data(), more.size()), K_RES_READ_FAILED) << "the data ends before the claimed size";
    EXPECT_NE(log.text().find("Resource: cannot read 'huge.bin'"), std::string::npos);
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
    // The folder asked for is not listed itself. The name sub appears once although two files lie
    // below it and no folder record exists for it, and database.txt stays out because "data" must
    // match as a whole folder name.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"a.txt", false}, {"sub", true}}));

    int calls = 0;
    // Returning false from the callback ends the listing, and enumerate passes that on as its own
    // result. The folder has two children, so a single call proves the stop.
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
    // The parts differ in case from the names asked for below, so on a case-sensitive file system
    // an ordinary open would miss the file.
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
    // As in the archives, a folder can be asked about but not opened.
    EXPECT_EQ(std::unique_ptr<KResourceFile>(disk.openFile((folder.path() + "/data").c_str())), nullptr);

    std::unique_ptr<KResourceFile> file(disk.openFile(asked.c_str()));
    ASSERT_NE(file, nullptr);
    int result = -1;
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -3), 0);
    EXPECT_EQ(readStream(*file, 3, &result), "llo");
    EXPECT_EQ(result, 0);
    // Over the end: what is there, then zeros, as the archives' streams give.
    ASSERT_EQ(file->seek(KResourceFile::kSeekEnd, -2), 0);
    EXPECT_EQ(readStream(*file, 6, &result), std::string("lo") + std::string(4, '\0'));
    // A partly filled read counts as failed here, as with tar and unlike zip.
    EXPECT_EQ(result, K_RES_READ_FAILED);
    // result only serves as a spare byte to read into; the position is already past the end, at 9.
    EXPECT_EQ(file->read(&result, 1), K_RES_READ_FAILED);
    // 7 is not one of the seek origins, and an unknown origin is refused.
    EXPECT_EQ(file->seek(7, 0), K_RES_READ_FAILED);

    bool found = true;
    loadWhole(disk, (folder.path() + "/data/none.txt").c_str(), &found);
    EXPECT_FALSE(found);
    // Loose files need no mounting: names are looked up on disk when asked for, so open has
    // nothing to do and says so.
    EXPECT_EQ(disk.open("x", 0, nullptr), K_RES_NOT_SUPPORTED);
}
