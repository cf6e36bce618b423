/*
 * Mounts small packs built on the spot and checks which one answers for a name. SetUp puts the
 * same picture name with different text into two zip packs, a tar pack and the loose folder, so
 * the text read back tells where it came from. Packs are searched in the order they were mounted,
 * and the folder comes after them. The loader keeps the list of mounted names while KResource
 * holds the archives, and TearDown resets both before it deletes the files.
 */
#include "engine/core/pack/ZArchiveResourceLoader.h"
#include "framework/resource/KResource.h"
#include "tests/framework/resource/ResourceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Registered while globals are set up, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto *g_environment = ::testing::AddGlobalTestEnvironment(new DataFolderEnvironment);

// Gives the content as text, or the word <missing> in angle brackets when neither a pack nor the
// folder has the name.
std::string load(const std::string &name) { return loadResource(dataFile(name)); }

// data.pak, data_hd.pak and data_sd.pak in the game folder, made with the packs' own password,
// and loose files beside them.
class ZArchiveResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string password = ZArchiveResourceLoader::buildArchivePassword();
        // Points into password, which must therefore outlive the writeZip calls below.
        const char *secret = password.empty() ? nullptr : password.c_str();
        ASSERT_TRUE(writeZip(dataFile("data.pak"),
                             {{"data/game.cfg", "shared", secret}, {"data/pictures/a.png", "base picture", secret}}));
        ASSERT_TRUE(writeZip(dataFile("data_hd.pak"), {{"data/pictures/a.png", "hd picture", secret},
                                                       {"data/pictures/hd.png", "hd only", secret}}));
        TarWriter sd;  // a pack may also be a tar archive
        sd.file("data/pictures/a.png", "sd picture");
        sd.end();
        sd.save(dataFile("data_sd.pak"));
        writeFile(dataFile("data/pictures/a.png"), "loose picture");
        writeFile(dataFile("data/loose.txt"), "loose only");
    }

    void TearDown() override {
        KResource::removeArchives();
        ZArchiveResourceLoader::destroyInstance();
        for (const char *name : {"data.pak", "data_hd.pak", "data_sd.pak", "data"}) {
            // The overload with an error code does not throw, so a file that is already gone
            // cannot stop the cleanup. The last name removes the whole loose folder.
            std::error_code error;
            fs::remove_all(dataFile(name), error);
        }
    }
};

}  // namespace

TEST_F(ZArchiveResourceLoaderTest, SharedPackFirstThenTheChosenQuality) {
    ZArchiveResourceLoader *loader = ZArchiveResourceLoader::instance();
    ASSERT_EQ(loader, ZArchiveResourceLoader::instance());
    ASSERT_TRUE(loader->mountArchive("data.pak"));
    ASSERT_TRUE(loader->mountArchive("data_hd.pak"));
    EXPECT_EQ(loader->mountedNames(), (std::vector<std::string>{dataFile("data.pak"), dataFile("data_hd.pak")}));

    EXPECT_EQ(load("data/game.cfg"), "shared");
    EXPECT_EQ(load("data/pictures/a.png"), "base picture") << "the pack mounted first wins";
    // The pack stores this name in lower case, so the lookup ignores case.
    EXPECT_EQ(load("data/pictures/HD.png"), "hd only");
    EXPECT_EQ(load("data/loose.txt"), "loose only") << "what no pack holds comes from the folder";

    // Switching quality: everything is unmounted, then the shared pack and the new one.
    KResource::removeArchives();
    ASSERT_TRUE(loader->mountArchive("data.pak"));
    ASSERT_TRUE(loader->mountArchive("data_sd.pak"));
    // This picture was only in the HD pack, so finding it would mean the old pack was still
    // mounted. The count below is 2 rather than 4 for the same reason.
    EXPECT_EQ(load("data/pictures/hd.png"), "<missing>");
    EXPECT_EQ(KResource::getArchiveCount(), 2);
}

TEST_F(ZArchiveResourceLoaderTest, MissingPacksLeaveTheFolders) {
    ZArchiveResourceLoader *loader = ZArchiveResourceLoader::instance();
    LogCapture log;
    EXPECT_FALSE(loader->mountArchive("data_xx.pak"));
    EXPECT_NE(log.text().find("Resource: missing archive '" + dataFile("data_xx.pak") + "'"), std::string::npos);
    EXPECT_TRUE(loader->mountedNames().empty());
    EXPECT_EQ(load("data/pictures/a.png"), "loose picture");
}

TEST_F(ZArchiveResourceLoaderTest, DamagedPacksAreRefusedAndReported) {
    // Read before the loop, which overwrites this very file with the damaged bytes.
    const std::string whole = readFile(dataFile("data_hd.pak"));
    // Keeps the subtraction of 60 below from wrapping around and leaves more than 40 bytes of zip.
    ASSERT_GT(whole.size(), 100u);
    struct Case {
        const char *what;
        std::string bytes;
    };
    // A zip ends with a closing record of at least 22 bytes that leads to its directory. Cutting
    // off 60 bytes removes it, although the start of the file still looks like a zip.
    const Case cases[] = {
        {"a text file", "title=not a pack\n"},
        {"a zip cut short", whole.substr(0, whole.size() - 60)},
    };
    ZArchiveResourceLoader *loader = ZArchiveResourceLoader::instance();
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        writeFile(dataFile("data_hd.pak"), test.bytes);
        LogCapture log;
        EXPECT_FALSE(loader->mountArchive("data_hd.pak"));
        // A damaged pack gives the same log line as an absent one, and must leave neither a name
        // nor an archive behind.
        EXPECT_NE(log.text().find("Resource: missing archive '" + dataFile("data_hd.pak") + "'"), std::string::npos);
        EXPECT_TRUE(loader->mountedNames().empty());
        EXPECT_EQ(KResource::getArchiveCount(), 0);
    }
}

TEST_F(ZArchiveResourceLoaderTest, MountingTwiceListsTwice) {
    // A loader of its own instead of the shared instance, so its list of names starts empty.
    ZArchiveResourceLoader loader(KSystem::getDataPath());
    ASSERT_TRUE(loader.mountArchive("data.pak"));
    ASSERT_TRUE(loader.mountArchive("DATA.PAK")) << "pack names are found ignoring case";
    ASSERT_EQ(loader.mountedNames().size(), 2u);
    EXPECT_EQ(KResource::getArchiveCount(), 2);
}
