#include "engine/script/VyScriptNameList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NamedRecord {
    const char *name = nullptr;
};

// Lists just short of, at, and well past the length where the index takes over (the last long
// enough for the index to grow several times): whichever way a name is found, it is the first
// record of that name, in the order of appending, and a cleared list finds nothing, also after it
// grows again.
TEST(ScriptNameList, FindsTheFirstOfANameAtEveryLength) {
    constexpr int kFrom = VyScriptNameList<NamedRecord *>::kIndexFrom;
    for (int length : {1, kFrom - 1, kFrom, kFrom + 1, 3 * kFrom, 5000}) {
        SCOPED_TRACE(length);
        std::vector<std::string> texts;
        for (int i = 0; i < length; i++) texts.push_back("name_" + std::to_string(i));
        std::vector<NamedRecord> records(static_cast<size_t>(length));
        NamedRecord repeat{texts[0].c_str()};
        const std::string absent = "absent";

        VyScriptNameList<NamedRecord *> list;
        for (int i = 0; i < length; i++) {
            records[static_cast<size_t>(i)].name = texts[static_cast<size_t>(i)].c_str();
            list.append(&records[static_cast<size_t>(i)]);
            if (i == length / 2) list.append(nullptr);
        }
        list.append(&repeat);  // a later record of the first name is never the one found

        ASSERT_EQ(list.count(), length + 2);
        int seen = 0;
        for (NamedRecord *each : list) {
            if (!each || each == &repeat) continue;
            EXPECT_EQ(each, &records[static_cast<size_t>(seen++)]);
        }
        for (int i = 0; i < length; i++)
            EXPECT_EQ(list.find(texts[static_cast<size_t>(i)].c_str()), &records[static_cast<size_t>(i)]);
        EXPECT_EQ(list.find(absent.c_str()), nullptr);
        // Names compare by pointer: an equal text elsewhere is another name.
        const std::string copy = texts[0];
        EXPECT_EQ(list.find(copy.c_str()), nullptr);

        list.clear();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(list.find(texts[0].c_str()), nullptr);
        list.append(&repeat);
        EXPECT_EQ(list.find(texts[0].c_str()), &repeat);
        EXPECT_EQ(list.find(texts[static_cast<size_t>(length - 1)].c_str()), length == 1 ? &repeat : nullptr);
    }
}

}  // namespace
