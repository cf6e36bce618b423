/*
 * Checks a key/value store kept as an XML file by writing it with one store object and reading it
 * back with a second on the same name and folder, so what is compared has been through the disk.
 * Keys and values must survive unchanged, nested stores included. Names that could leave the
 * folder get no path and cannot be saved, and a file that does not parse is set aside under
 * another name.
 */
#include "engine/core/save/XMLDataStore.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"

TEST(XMLDataStore, RoundTripWithNestedStoresAndVersions) {
    TempFolder folder;
    {
        XMLDataStore store("extras", folder.path().c_str());
        EXPECT_EQ(store.path(), folder / "extras_store.xml");
        // Nothing has been saved in the fresh folder yet, so there is no file to load.
        EXPECT_FALSE(store.load());
        store.clear();
        store.setValue("a", "1|5");
        store.setValue("b", "2|x");
        store.setValue("c.0", "1|2");
        store.setValue("c.1", "1|3");
        store.setValue("save_revision", "1|4");
        store.subStore("inner")->setValue("d", "2|deep");
        store.markSaveVersion();
        ASSERT_TRUE(store.save());
        EXPECT_FALSE(readFile(folder / "extras_store.xml.temp").size());
    }
    XMLDataStore store("extras", folder.path().c_str());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.saveVersion(), 1);
    EXPECT_FALSE(store.isOldVersion());
    EXPECT_EQ(store.saveRevision(), 4);
    EXPECT_STREQ(store.getValue("a"), "1|5");
    EXPECT_STREQ(store.getValue("c.1"), "1|3");
    // Five plain values, the nested store and the entry from markSaveVersion make 7; the nested
    // store was added sixth, hence index 5 below, and index 7 is the first past the end.
    EXPECT_EQ(store.valueCount(), 7);
    std::string key, data;
    bool isStore = false;
    ASSERT_TRUE(store.valueAt(5, key, data, isStore));
    EXPECT_EQ(key, "inner");
    EXPECT_TRUE(isStore);
    EXPECT_STREQ(store.subStore("inner")->getValue("d"), "2|deep");
    EXPECT_FALSE(store.valueAt(7, key, data, isStore));
}

TEST(XMLDataStore, KeysThatAreNotElementNamesRoundTrip) {
    const char *keys[] = {"plain_name", "with space", "1starts_with_digit", "__looks_escaped", "<tag>", "ü", "a/b"};
    TempFolder folder;
    {
        XMLDataStore store("keys", folder.path().c_str());
        store.clear();
        // Each key is also its own value, so one array serves to check both, and in the order they
        // were set.
        for (const char *key : keys) store.setValue(key, key);
        ASSERT_TRUE(store.save());
    }
    XMLDataStore store("keys", folder.path().c_str());
    ASSERT_TRUE(store.load());
    for (int i = 0; i < store.valueCount(); ++i) {
        std::string key, data;
        bool isStore = false;
        ASSERT_TRUE(store.valueAt(i, key, data, isStore));
        EXPECT_EQ(key, keys[i]);
        EXPECT_EQ(data, keys[i]);
    }
    // Without this count, a load that lost entries would still pass the loop above.
    EXPECT_EQ(store.valueCount(), 7);
}

TEST(XMLDataStore, UnsafeNamesAndDamagedFiles) {
    TempFolder folder;
    for (const char *name : {"../escape", "a/b", "", "..", "back\\slash"}) {
        XMLDataStore store(name, folder.path().c_str());
        EXPECT_TRUE(store.path().empty()) << name;
        store.clear();
        EXPECT_FALSE(store.save()) << name;
    }

    struct Case {
        const char *name;
        const char *text;
    } cases[] = {{"not xml", "<value><a data='1|2'>"}, {"no value element", "<other/>"}, {"empty", ""}};
    // Every case reuses one file name, so a later damaged file must replace the .bad copy left by
    // the earlier one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("damaged_store.xml", c.text);
        XMLDataStore store("damaged", folder.path().c_str());
        EXPECT_FALSE(store.load());
        EXPECT_EQ(readFile(folder / "damaged_store.xml.bad"), c.text);
        store.clear();
        ASSERT_TRUE(store.save());
    }

    // A store without save_version is an old one; a long data text is cut.
    folder.write("old_store.xml", "<value><x data='1|2'/></value>");
    XMLDataStore old("old", folder.path().c_str());
    ASSERT_TRUE(old.load());
    EXPECT_TRUE(old.isOldVersion());
    EXPECT_EQ(old.saveVersion(), 0);
    old.setValue("long", std::string(2000, 'z').c_str());
    EXPECT_EQ(std::string(old.getValue("long")).size(), XMLDataStore::kMaxDataLength);
}
