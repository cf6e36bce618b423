/*
 * Exercises a property list keyed by name pointers and a notification center that passes posts to
 * registered handlers. Properties are created on demand and are expected to stay at one address as
 * the list grows, so callers may hold on to them. The center is a single shared instance used by
 * both of its tests, so each has to end with its own observers out of the lists. Handlers are made
 * with new and never deleted here; a counter shows when the center or the observer lets them go.
 */
#include "engine/core/base/ZNotificationCenter.h"
#include "engine/core/base/ZPropertiesArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ZPropertiesArray, FindOrCreateByInternedPointer) {
    static const char speed[] = "speed";
    char otherSpeed[] = "speed";
    ZPropertiesArray properties;
    EXPECT_EQ(properties.find(speed, false), nullptr);

    ZNamedValue *value = properties.find(speed, true);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->name, speed);
    EXPECT_EQ(value->value.type, ZValueType::None);
    value->value.setNumber(2.0f);
    EXPECT_EQ(properties.find(speed, true), value);
    EXPECT_EQ(properties.find(otherSpeed, false), nullptr);  // same text, not the same name
    EXPECT_EQ(properties.count(), 1);
}

TEST(ZPropertiesArray, ValuesKeepTheirAddressesAcrossBlocks) {
    std::vector<std::string> names;
    // All names are built before the first c_str() is taken. Properties are found by pointer, and
    // a growing vector may move its strings, which would change the addresses already used as
    // names.
    for (int i = 0; i < 101; i++) names.push_back("p" + std::to_string(i));
    ZPropertiesArray properties;
    std::vector<ZNamedValue *> values;
    for (const std::string &name : names) values.push_back(properties.find(name.c_str(), true));
    EXPECT_EQ(properties.count(), 101);
    // The first hundred values lie side by side in one block, so the value at index 99 is exactly
    // 99 places after the first.
    EXPECT_EQ(values[99], values[0] + 99);
    EXPECT_NE(values[100], values[0] + 100);  // the 101st comes from a second block
    for (int i = 0; i < 101; i++) EXPECT_EQ(properties.find(names[i].c_str(), false), values[i]);
}

struct Recorder : ZNotificationHandler {
    Recorder(std::vector<std::string> *log, std::string tag, int *deleted)
        : log(log), tag(std::move(tag)), deleted(deleted) {}
    // Counts through a pointer because the handler itself is gone by the time the test looks at
    // the number.
    ~Recorder() override { ++*deleted; }
    void handleNotification(ZNotification &notification) override {
        log->push_back(tag + ":" + notification.name + ":" + std::to_string(notification.number));
    }
    std::vector<std::string> *log;
    std::string tag;
    int *deleted;
};

TEST(ZNotificationCenter, PostsToObserversInOrderAndRemovesThem) {
    ZNotificationCenter &center = ZNotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &ZNotificationCenter::defaultCenter());

    // log and deleted are declared before the observers and so outlive them. An observer that is
    // still registered when it is destroyed deletes its handlers, and their destructor writes to
    // deleted.
    std::vector<std::string> log;
    int deleted = 0;
    ZNotificationObserver first, second, bystander;
    center.addObserver(&first, "data_se_content_loaded", new Recorder(&log, "first", &deleted));
    center.addObserver(&second, "data_se_content_loaded", new Recorder(&log, "second", &deleted));
    center.addObserver(&second, "other", new Recorder(&log, "second", &deleted));

    center.postNotificationName("nobody_listens");
    EXPECT_TRUE(log.empty());

    center.postNotificationName("data_se_content_loaded");
    ZNotification custom("other", 7);
    center.postNotification(custom);
    EXPECT_EQ(log, (std::vector<std::string>{"first:data_se_content_loaded:0", "second:data_se_content_loaded:0",
                                             "second:other:7"}));

    center.removeObserver(&bystander);  // in no list: nothing happens
    center.removeObserver(&second);
    // second was registered under two names, and one removal drops both handlers.
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(second.handlers.empty());
    EXPECT_EQ(center.observerCount("data_se_content_loaded"), 1);

    log.clear();
    center.postNotificationName("data_se_content_loaded");
    EXPECT_EQ(log, (std::vector<std::string>{"first:data_se_content_loaded:0"}));
    center.removeObserver(&first);
    EXPECT_EQ(deleted, 3);
}

TEST(ZNotificationCenter, ADestroyedObserverLeavesTheLists) {
    ZNotificationCenter &center = ZNotificationCenter::defaultCenter();
    std::vector<std::string> log;
    int deleted = 0;
    {
        ZNotificationObserver shortLived;
        center.addObserver(&shortLived, "gone", new Recorder(&log, "x", &deleted));
        // Registering again for the same name replaces (and deletes) the earlier handler.
        center.addObserver(&shortLived, "gone", new Recorder(&log, "y", &deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(center.observerCount("gone"), 1);
    }
    // One deletion came from the replaced handler x, the other from y when shortLived went out of
    // scope.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(center.observerCount("gone"), 0);
    center.postNotificationName("gone");
    EXPECT_TRUE(log.empty());
}

}  // namespace
