// Saves written on the writer's thread: in the order they were handed over, a newer save of a
// file taking the place of a waiting older one, a wait that lets a read see the last save whole,
// every save on the disk when the writer goes, and failures logged as the sequence logs them.

#include "engine/core/save/VySaveArchive.h"
#include "engine/core/save/VySaveFile.h"
#include "engine/core/save/VySaveWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace {

std::vector<uint8_t> writerSave(const std::string &text) {
    VySaveArchive archive;
    EXPECT_TRUE(archive.beginWrite());
    const char *chars = text.c_str();
    EXPECT_TRUE(archive.serializeString(chars));
    return archive.bytes();
}

// The text of the save of stem as a load sees it; "" when it does not load.
std::string savedText(const std::string &stem) {
    VySaveArchive archive;
    std::string text;
    VySaveFile::load(stem.c_str(), archive, [&](VySaveArchive &a) {
        const char *read = nullptr;
        if (!a.serializeString(read) || !read) return false;
        text = read;
        return true;
    });
    return text;
}

// The disk, recording the files it opens; while closed, an open waits for the gate to open.
class GatedOps : public VySaveFileOps {
public:
    FILE *open(const char *path, const char *mode) override {
        std::unique_lock<std::mutex> guard(m_lock);
        m_opened.push_back(std::filesystem::path(path).filename().string());
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return m_open; });
        return VySaveFileOps::open(path, mode);
    }
    // A flush that takes its time, as a real disk's can.
    bool flushToDisk(FILE *file) override {
        if (m_slow) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return VySaveFileOps::flushToDisk(file);
    }
    void setOpen(bool open) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = open;
        m_changed.notify_all();
    }
    void setSlow(bool slow) { m_slow = slow; }
    // Waits until count files were opened.
    void waitForOpens(size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_opened.size() >= count; });
    }
    std::vector<std::string> opened() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_opened;
    }

private:
    std::mutex m_lock;  // guards m_opened and m_open
    std::condition_variable m_changed;
    std::vector<std::string> m_opened;
    bool m_open = true;
    bool m_slow = false;  // set before any save is handed over
};

}  // namespace

// One file at a time in the order handed over; a newer save of a file that has not begun yet
// replaces the older one in its place, while a save already being written is not cut short.
TEST(SaveWriter, WritesInOrderAndANewerSaveSupersedesAWaitingOne) {
    TempFolder folder;
    const std::string game = folder / "profile_a_pack", list = folder / "profiles", options = folder / "options.cfg";
    GatedOps ops;
    ops.setOpen(false);
    VySaveWriter writer;
    writer.write(game, writerSave("game 1"), ops);
    ops.waitForOpens(1);  // the first save is being written
    writer.write(list, writerSave("list 1"), ops);
    writer.write(game, writerSave("game 2"), ops);
    writer.replace(options, {'o', 'n'}, ops);
    writer.write(game, writerSave("game 3"), ops);
    writer.write(list, writerSave("list 2"), ops);
    EXPECT_EQ(writer.pending(), 4);
    ops.setOpen(true);
    writer.wait();

    EXPECT_EQ(writer.pending(), 0);
    EXPECT_EQ(ops.opened(), (std::vector<std::string>{"profile_a_pack.temp", "profiles.temp", "profile_a_pack.temp",
                                                      "options.cfg.temp"}));
    EXPECT_EQ(savedText(game), "game 3");
    VySaveArchive backup;
    ASSERT_TRUE(backup.openForRead((game + ".bak").c_str()));
    const char *previous = nullptr;
    ASSERT_TRUE(backup.serializeString(previous));
    EXPECT_STREQ(previous, "game 1") << "game 2 never reached the disk";
    EXPECT_EQ(savedText(list), "list 2");
    EXPECT_EQ(readFile(options), "on");
    EXPECT_EQ(writer.failures(), 0);
}

// A read right after a save sees that save whole once it has waited; also when the saves come
// from another thread than the one that reads (a content loader reading the profile list).
TEST(SaveWriter, AReadAfterAWaitSeesTheLastSave) {
    TempFolder folder;
    const std::string stem = folder / "profile_b_pack";
    VySaveWriter writer;
    for (int round = 0; round < 20; round++) {
        const std::string text = "save " + std::to_string(round);
        std::thread saver([&] { writer.write(stem, writerSave(text)); });
        saver.join();
        writer.wait();
        ASSERT_EQ(savedText(stem), text);
        writer.write(stem, writerSave(text + " again"));
        writer.wait();
        ASSERT_EQ(savedText(stem), text + " again");
    }
}

// Saves still waiting when the writer goes (the program ends) are all written, each whole.
TEST(SaveWriter, SavesHandedOverBeforeTheEndAreOnTheDisk) {
    TempFolder folder;
    GatedOps ops;
    ops.setSlow(true);
    std::vector<std::string> stems;
    {
        VySaveWriter writer;
        for (int k = 0; k < 4; k++) {
            stems.push_back(folder / ("profile_" + std::to_string(k)));
            writer.write(stems.back(), writerSave("kept " + std::to_string(k)), ops);
        }
    }
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(savedText(stems[k]), "kept " + std::to_string(k));
        EXPECT_FALSE(VySaveFileOps::disk().exists((stems[k] + ".temp").c_str()));
    }
}

// A failed sequence is logged as on the caller's thread, counted, and leaves the previous save;
// the saves after it are written.
TEST(SaveWriter, AFailedWriteIsLoggedAndKeepsThePreviousSave) {
    struct RefusingOps : VySaveFileOps {
        FILE *open(const char *path, const char *mode) override {
            return std::string(path).find("refused") != std::string::npos ? nullptr : VySaveFileOps::open(path, mode);
        }
    } ops;
    TempFolder folder;
    const std::string refused = folder / "refused", other = folder / "other";
    const std::vector<uint8_t> previous = writerSave("previous");
    ASSERT_TRUE(VySaveFile::write(refused.c_str(), previous.data(), previous.size()));
    VySaveWriter writer;
    LogCapture log;
    writer.write(refused, writerSave("next"), ops);
    writer.write(other, writerSave("other"), ops);
    writer.wait();
    EXPECT_NE(log.text().find("Save: cannot create '" + refused + ".temp', ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(writer.failures(), 1);
    EXPECT_EQ(savedText(refused), "previous");
    EXPECT_EQ(savedText(other), "other");
}
