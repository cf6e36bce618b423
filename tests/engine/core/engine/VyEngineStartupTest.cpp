/*
 * Starts an engine from configuration text and content list text, then checks the journal of calls
 * and the state the engine holds. Journal::take hands over the calls recorded so far and empties
 * the record, so each check sees only what happened since the previous take. The restart scene
 * name belongs to the class, not to an engine, so tests set it before starting one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "EngineFixtures.h"
#include "engine/core/base/ZStringTable.h"

using ::testing::ElementsAre;

TEST_F(EngineTest, StartUpRunsInItsOrderAndOpensTheRestartScene) {
    VyEngine::setRestartSceneName("garden");
    startEngine("hud.inventory.font=3\nhud.tooltip.font=2\ntextures.atlas_format=PVRT\n",
                "main=chapter1\nbonus=extras\n");

    std::vector<std::string> calls = Journal::take();
    EXPECT_THAT(calls, ElementsAre("attach first", "attach second", "start first", "start second", "atlas maps first",
                                   "atlas maps second", "create main from chapter1", "load main", "goto garden"));
    // Opening "main" also makes it the current package; the second content, "bonus", is listed but
    // not created.
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->resumeMark, 1);
    EXPECT_EQ(engine->config().atlasFormat, 1);
    EXPECT_TRUE(engine->config().atlasesOn);
    EXPECT_NE(engine->resourceManager(), nullptr);
    EXPECT_EQ(engine->module<JournalModule>(), engine->modules()[0].get()) << "the first module of the class";

    ASSERT_EQ(engine->packages().list().named.size(), 2u);
    // Both sides are char pointers, so EXPECT_EQ compares addresses: the list must hold the string
    // table's own copy, not merely equal text.
    ZStringTable &strings = ZStringTable::instance();
    EXPECT_EQ(engine->packages().list().named[0].name, strings.find("main"));
    EXPECT_EQ(engine->packages().list().named[1].folder, strings.find("extras"));
    EXPECT_FALSE(engine->runState().quitRequested);

    // The engine goes: its packages first, then the modules stop in reverse order.
    VyEngine::setRestartSceneName("");
    engine.reset();
    EXPECT_THAT(Journal::take(), ElementsAre("delete main", "stop second", "stop first"));

    // A second engine (a restart) opens the start-up scene.
    startEngine("textures.atlas=0\n", "main=chapter1\n");
    calls = Journal::take();
    // The journal is searched for one entry instead of being matched whole, because only the
    // missing atlas step matters here.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "atlas maps first"), 0) << "atlases are off";
    EXPECT_EQ(calls.back(), "goto <start-up scene>");
    EXPECT_FALSE(engine->config().atlasesOn);
}

TEST_F(EngineTest, AnEmptyContentListEndsTheGame) {
    VyEngine::setRestartSceneName("garden");
    // A line starting with ';' is a comment, so this list has no contents, which is what requests
    // the quit.
    startEngine("", "; no contents yet\n");
    EXPECT_TRUE(engine->runState().quitRequested);
    EXPECT_FALSE(engine->runState().restartRequested);
    // The start has dropped "garden", although no scene was opened with it.
    EXPECT_STREQ(VyEngine::restartSceneName(), "");
    EXPECT_EQ(engine->packages().current(), nullptr);
    // rfind with position 0 can match only at the beginning, so npos means the call doesn't start
    // with that prefix.
    for (const std::string &call : Journal::take()) {
        EXPECT_EQ(call.rfind("create main", 0), std::string::npos);
        EXPECT_EQ(call.rfind("atlas maps", 0), std::string::npos) << "no atlas maps without contents";
    }

    // The game ends at the end of this frame: the engine's frame has nothing to run.
    engine->frame();
}

TEST_F(EngineTest, ContentListEdgeCases) {
    startEngine("", "lonely line\n");  // a value without '=' is a content with the empty name
    ASSERT_EQ(engine->packages().list().named.size(), 1u);
    EXPECT_STREQ(engine->packages().list().named[0].name, "");
    EXPECT_STREQ(engine->packages().list().named[0].folder, "lonely line");
    EXPECT_FALSE(engine->runState().quitRequested);
    EXPECT_EQ(engine->packages().current(), nullptr) << "no content named main";
}

TEST_F(EngineTest, ConfigurationReadingsHaveDefaults) {
    startEngine("ios.qpx.ads.position=2\nlocalization.charset=1\ntextures.atlas_format=tga\n", "main=m\n");
    EXPECT_EQ(engine->config().qpxAdsPosition, 2);
    EXPECT_EQ(engine->config().localizationCharset, 1);
    EXPECT_EQ(engine->config().atlasFormat, 4);
    EXPECT_STREQ(engine->config().language, "English");

    engine.reset();
    // An unknown format reads as 0. The two keys left out must give -1 and 0, not the 2 and 1 of
    // the engine before.
    startEngine("textures.atlas_format=webp\n", "main=m\n");
    EXPECT_EQ(engine->config().atlasFormat, 0);
    EXPECT_EQ(engine->config().qpxAdsPosition, -1);
    EXPECT_EQ(engine->config().localizationCharset, 0);
}

TEST(RestartSceneName, ALongNameIsRefused) {
    VyEngine::setRestartSceneName("hall");
    EXPECT_STREQ(VyEngine::restartSceneName(), "hall");
    VyEngine::setRestartSceneName(std::string(63, 'a').c_str());
    EXPECT_EQ(std::string(VyEngine::restartSceneName()), std::string(63, 'a'));
    // 63 characters is the longest name kept. One more clears the name: it is neither cut to 63
    // nor is the earlier name retained.
    VyEngine::setRestartSceneName(std::string(64, 'b').c_str());
    EXPECT_STREQ(VyEngine::restartSceneName(), "");
}
