#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

// A save holding one text.
std::vector<uint8_t> saveText(const char *text) {
    VySaveArchive archive;
    EXPECT_TRUE(archive.beginWrite());
    EXPECT_TRUE(archive.serializeString(text));
    return archive.bytes();
}

struct Loaded {
    VySaveLoad result;
    std::string text;
};

Loaded loadText(const std::string &stem, VySaveFileOps &ops = VySaveFileOps::disk()) {
    VySaveArchive archive;
    std::string text;
    VySaveLoad result = VySaveFile::load(
        stem.c_str(), archive,
        [&](VySaveArchive &a) {
            const char *read = nullptr;
            if (!a.serializeString(read) || !read) return false;
            text = read;
            return true;
        },
        ops);
    return {result, text};
}

// The disk, except that operation number failAt (counting every call from 1) fails. With crash
// set, that operation and all after it do nothing, the way a killed process leaves the files; a
// write that fails writes half its bytes first.
// With markerRefused, no deletion marker can be made (without counting a step).
class FailingOps : public VySaveFileOps {
public:
    FailingOps(int failAt, bool crash, bool markerRefused = false)
        : failAt_(failAt), crash_(crash), markerRefused_(markerRefused) {}
    FILE *open(const char *path, const char *mode) override {
        const std::string name = path;
        if (markerRefused_ && name.size() > 4 && name.compare(name.size() - 4, 4, ".del") == 0) return nullptr;
        return step() ? VySaveFileOps::open(path, mode) : nullptr;
    }
    bool write(FILE *file, const void *data, size_t size) override {
        if (step()) return VySaveFileOps::write(file, data, size);
        VySaveFileOps::write(file, data, size / 2);
        return false;
    }
    bool flushToDisk(FILE *file) override { return step() && VySaveFileOps::flushToDisk(file); }
    bool close(FILE *file) override {
        bool ok = step();
        return VySaveFileOps::close(file) && ok;  // a handle is always released
    }
    bool replace(const char *source, const char *destination) override {
        return step() && VySaveFileOps::replace(source, destination);
    }
    bool remove(const char *path) override { return step() && VySaveFileOps::remove(path); }
    bool exists(const char *path) override { return VySaveFileOps::exists(path); }
    int steps() const { return count_; }

private:
    bool step() {
        ++count_;
        if (crash_) return count_ < failAt_;
        return count_ != failAt_;
    }
    int failAt_;
    bool crash_;
    bool markerRefused_;
    int count_ = 0;
};

}  // namespace

TEST(SaveFile, FirstSaveThenBackup) {
    TempFolder folder;
    const std::string stem = folder / "profile_a_b";
    EXPECT_EQ(loadText(stem).result, VySaveLoad::Missing);
    auto first = saveText("one");
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), first.data(), first.size()));
    EXPECT_TRUE(VySaveFileOps::disk().exists((stem + ".sav").c_str()));
    EXPECT_FALSE(VySaveFileOps::disk().exists((stem + ".bak").c_str()));
    EXPECT_FALSE(VySaveFileOps::disk().exists((stem + ".temp").c_str()));
    auto second = saveText("two");
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), second.data(), second.size()));
    EXPECT_EQ(readFile(stem + ".bak"), std::string(first.begin(), first.end()));
    Loaded now = loadText(stem);
    EXPECT_EQ(now.result, VySaveLoad::Loaded);
    EXPECT_EQ(now.text, "two");
    EXPECT_TRUE(VySaveFile::remove(stem.c_str()));
    EXPECT_EQ(loadText(stem).result, VySaveLoad::Missing);
}

// Every step of a save fails in turn, once as an error and once as a process killed there: the
// previous save always loads afterwards, and a save reported as written is the new one.
TEST(SaveFile, AFailureAtAnyStepKeepsThePreviousSave) {
    auto previous = saveText("previous");
    auto next = saveText("next");
    for (bool crash : {false, true}) {
        for (bool hadBackup : {false, true}) {
            for (int failAt = 1;; ++failAt) {
                TempFolder folder;
                const std::string stem = folder / "profile_p_c";
                if (hadBackup) {
                    ASSERT_TRUE(VySaveFile::write(stem.c_str(), previous.data(), previous.size()));
                }
                ASSERT_TRUE(VySaveFile::write(stem.c_str(), previous.data(), previous.size()));
                FailingOps ops(failAt, crash);
                bool written = VySaveFile::write(stem.c_str(), next.data(), next.size(), ops);
                Loaded after = loadText(stem);
                SCOPED_TRACE(testing::Message() << "crash " << crash << " backup " << hadBackup << " step " << failAt);
                ASSERT_TRUE(after.result == VySaveLoad::Loaded || after.result == VySaveLoad::LoadedBackup);
                if (written) {
                    EXPECT_EQ(after.text, "next");
                } else {
                    EXPECT_TRUE(after.text == "previous" || (crash && after.text == "next")) << after.text;
                }
                if (ops.steps() < failAt) break;  // every step has had its turn
            }
        }
    }
}

// Every damaged file is kept as .bad (the newest damaged copy) and none is deleted; no write after
// the load moves a damaged or a readable copy over the other before it was kept.
TEST(SaveFile, ADamagedSaveFallsBackToItsBackupAndIsKeptAsBad) {
    TempFolder folder;
    const std::string stem = folder / "profile_x_y";
    auto good = saveText("good");
    auto newer = saveText("newer");
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), good.data(), good.size()));
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), newer.data(), newer.size()));

    struct Case {
        const char *name;
        std::string sav;  // what the damaged .sav holds
    } cases[] = {
        {"bad header", std::string(15, '\x55')},
        {"empty", ""},
        {"cut", std::string(newer.begin(), newer.begin() + 17)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(stem + ".sav", c.sav));
        Loaded after = loadText(stem);
        EXPECT_EQ(after.result, VySaveLoad::LoadedBackup);
        EXPECT_EQ(after.text, "good");
        EXPECT_FALSE(VySaveFileOps::disk().exists((stem + ".sav").c_str()));
        EXPECT_EQ(readFile(stem + ".bad"), c.sav) << "the damaged save is kept";
        // The next save keeps the good backup.
        ASSERT_TRUE(VySaveFile::write(stem.c_str(), newer.data(), newer.size()));
        EXPECT_EQ(readFile(stem + ".bak"), std::string(good.begin(), good.end()));
    }

    // With no backup to fall back to, the damaged save is kept as .bad.
    ASSERT_TRUE(VySaveFileOps::disk().remove((stem + ".bak").c_str()));
    ASSERT_TRUE(writeFile(stem + ".sav", "damaged"));
    EXPECT_EQ(loadText(stem).result, VySaveLoad::Failed);
    EXPECT_EQ(readFile(stem + ".bad"), "damaged");
    EXPECT_FALSE(VySaveFileOps::disk().exists((stem + ".sav").c_str()));

    // No .sav and a damaged .bak: the .bak is kept as .bad before two saves could replace it.
    ASSERT_TRUE(writeFile(stem + ".bak", "nearly intact"));
    EXPECT_EQ(loadText(stem).result, VySaveLoad::Failed);
    EXPECT_EQ(readFile(stem + ".bad"), "nearly intact");
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), good.data(), good.size()));
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), newer.data(), newer.size()));
    EXPECT_EQ(readFile(stem + ".bad"), "nearly intact");

    // Both damaged: the newer (.sav) is the .bad; the .bak stays where it is.
    ASSERT_TRUE(writeFile(stem + ".sav", "damaged sav"));
    ASSERT_TRUE(writeFile(stem + ".bak", "damaged bak"));
    EXPECT_EQ(loadText(stem).result, VySaveLoad::Failed);
    EXPECT_EQ(readFile(stem + ".bad"), "damaged sav");
    EXPECT_EQ(readFile(stem + ".bak"), "damaged bak");
}

// The names of the player's files are taken exactly: a save whose name differs only in case is
// another save.
TEST(SaveFile, NamesDifferingInCaseAreDifferentSaves) {
    TempFolder folder;
    const std::string upper = folder / "profile_Anna_pack", lower = folder / "profile_anna_pack";
    auto anna = saveText("Anna"), other = saveText("anna");
    ASSERT_TRUE(VySaveFile::write(upper.c_str(), anna.data(), anna.size()));
    EXPECT_EQ(loadText(lower).result, VySaveLoad::Missing);
    ASSERT_TRUE(VySaveFile::write(lower.c_str(), other.data(), other.size()));
    ASSERT_TRUE(VySaveFile::write(lower.c_str(), other.data(), other.size()));
    EXPECT_EQ(loadText(upper).text, "Anna");
    EXPECT_EQ(loadText(lower).text, "anna");
    EXPECT_FALSE(VySaveFileOps::disk().exists((upper + ".bak").c_str()));
    ASSERT_TRUE(VySaveFile::remove(lower.c_str()));
    EXPECT_EQ(loadText(upper).text, "Anna");
}

// Any file of the player goes through the same sequence under its own name.
TEST(SaveFile, AnyFileIsReplacedThroughTheSameSequence) {
    TempFolder folder;
    const std::string path = folder / "options.cfg";
    const std::string first = "music=0.100\n", second = "music=0.200\n";
    ASSERT_TRUE(VySaveFile::replace(path, reinterpret_cast<const uint8_t *>(first.data()), first.size()));
    ASSERT_TRUE(VySaveFile::replace(path, reinterpret_cast<const uint8_t *>(second.data()), second.size()));
    EXPECT_EQ(readFile(path), second);
    EXPECT_EQ(readFile(path + ".bak"), first);
    EXPECT_FALSE(VySaveFileOps::disk().exists((path + ".temp").c_str()));
}

// A deletion stopped at any of its steps, by an error or by a kill, with the files of a save that
// has a backup, a temporary file and a damaged copy: no load finds the save again, neither what is
// left of it nor its backup, and the next save is written and loads. Only a kill before the
// deletion began (before its marker) leaves the save as it was.
TEST(SaveFile, ADeletionStoppedAtAnyStepNeverBringsTheSaveBack) {
    auto older = saveText("older");
    auto newer = saveText("newer");
    auto fresh = saveText("fresh");
    for (bool crash : {false, true}) {
        for (int failAt = 1;; ++failAt) {
            TempFolder folder;
            const std::string stem = folder / "profile_d_c";
            ASSERT_TRUE(VySaveFile::write(stem.c_str(), older.data(), older.size()));
            ASSERT_TRUE(VySaveFile::write(stem.c_str(), newer.data(), newer.size()));
            writeFile(stem + ".temp", "half");
            writeFile(stem + ".bad", "damaged");
            FailingOps ops(failAt, crash);
            const bool removed = VySaveFile::remove(stem.c_str(), ops);
            SCOPED_TRACE(testing::Message() << "crash " << crash << " step " << failAt);
            bool left = false;
            for (const char *suffix : {".sav", ".bak", ".temp", ".bad", ".del"})
                left = left || VySaveFileOps::disk().exists((stem + suffix).c_str());
            EXPECT_EQ(removed, !left);
            const Loaded after = loadText(stem);
            if (crash && failAt == 1) {
                EXPECT_EQ(after.text, "newer");
            } else {
                EXPECT_EQ(after.result, VySaveLoad::Missing) << after.text;
                for (const char *suffix : {".sav", ".bak", ".temp", ".bad", ".del"})
                    EXPECT_FALSE(VySaveFileOps::disk().exists((stem + suffix).c_str())) << suffix;
            }
            ASSERT_TRUE(VySaveFile::write(stem.c_str(), fresh.data(), fresh.size()));
            EXPECT_EQ(loadText(stem).text, "fresh");
            if (ops.steps() < failAt) break;
        }
    }
}

// A deletion that stopped half-way is finished by the next save before it is written, so the
// marker it left cannot delete the new save; while it cannot be finished, nothing is written.
TEST(SaveFile, ASaveAfterAnUnfinishedDeletionIsKept) {
    TempFolder folder;
    const std::string stem = folder / "profile_w_c";
    auto older = saveText("older");
    auto next = saveText("next");
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), older.data(), older.size()));
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), older.data(), older.size()));
    FailingOps killed(4, true);  // the marker made, the backup removed, then killed
    VySaveFile::remove(stem.c_str(), killed);
    ASSERT_TRUE(VySaveFileOps::disk().exists((stem + ".del").c_str()));
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), next.data(), next.size()));
    EXPECT_FALSE(VySaveFileOps::disk().exists((stem + ".bak").c_str())) << "the older save is no backup";
    Loaded after = loadText(stem);
    EXPECT_EQ(after.result, VySaveLoad::Loaded);
    EXPECT_EQ(after.text, "next");

    // The save cannot be removed (the second removal, of the .sav, fails): it stays marked, and a
    // save written now would be taken away by the next load.
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), older.data(), older.size()));
    struct StuckSave : VySaveFileOps {
        bool remove(const char *path) override {
            return std::string(path).find(".sav") == std::string::npos && VySaveFileOps::remove(path);
        }
    } stuck;
    EXPECT_FALSE(VySaveFile::remove(stem.c_str(), stuck));
    EXPECT_FALSE(VySaveFile::write(stem.c_str(), next.data(), next.size(), stuck));
    EXPECT_EQ(loadText(stem, stuck).result, VySaveLoad::Missing);
    ASSERT_TRUE(VySaveFile::write(stem.c_str(), next.data(), next.size()));
    EXPECT_EQ(loadText(stem).text, "next");
}

// Where no marker can be made, the backup is removed before the save: a kill at any removal
// leaves the newer save or nothing, never the older one.
TEST(SaveFile, WithoutAMarkerTheBackupGoesFirst) {
    auto older = saveText("older");
    auto newer = saveText("newer");
    for (int failAt = 1;; ++failAt) {
        TempFolder folder;
        const std::string stem = folder / "profile_m_c";
        ASSERT_TRUE(VySaveFile::write(stem.c_str(), older.data(), older.size()));
        ASSERT_TRUE(VySaveFile::write(stem.c_str(), newer.data(), newer.size()));
        FailingOps ops(failAt, true, true);
        VySaveFile::remove(stem.c_str(), ops);
        const Loaded after = loadText(stem);
        SCOPED_TRACE(failAt);
        EXPECT_TRUE(after.result == VySaveLoad::Missing || after.text == "newer") << after.text;
        if (ops.steps() < failAt) break;
    }
}
