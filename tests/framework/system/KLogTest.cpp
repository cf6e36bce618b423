// Typed log lines: the subject, the text and the severity suffix, as the hand-written lines read.
#include "framework/system/KLog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogCapture.h"

namespace {

// The line without its time stamp ("hh:mm:ss: ").
std::string lineOf(const std::string &captured) { return captured.size() > 10 ? captured.substr(10) : captured; }

// The lambdas capture nothing, so they convert to plain function pointers and one table can hold
// calls with different arguments. A percent sign inside an argument is printed as it is, and a
// null subject reads as an empty one.
TEST(KLog, LinesReadLikeTheHandWrittenOnes) {
    struct {
        void (*log)();
        const char *line;
    } const cases[] = {
        {[] { KLog::info("Loading error", "No content to load"); }, "Loading error: No content to load\n"},
        {[] { KLog::warning("Game", "the glyph sets hold more than %d characters", 4096); },
         "Game: the glyph sets hold more than 4096 characters, WARNING\n"},
        {[] { KLog::error("Resources", "kind %d is already registered", 7); },
         "Resources: kind 7 is already registered, ERROR\n"},
        {[] { KLog::error("Game", "%s", "100% sure"); }, "Game: 100% sure, ERROR\n"},
        {[] { KLog::info(nullptr, "no subject"); }, ": no subject\n"},
    };
    for (const auto &c : cases) {
        // A fresh capture for each case, so its text holds that one line.
        LogCapture log;
        c.log();
        EXPECT_EQ(lineOf(log.text()), c.line);
    }
}

// The text is cut but the suffix is not: it has to follow the shortened text.
TEST(KLog, ALongTextKeepsItsSuffix) {
    const std::string text(3000, 'x');
    LogCapture log;
    KLog::error("Game", "%s", text.c_str());
    const std::string line = log.text();
    // The suffix with its line break is 8 characters; a shorter line would make the substr offset
    // wrap round.
    ASSERT_GE(line.size(), 8u);
    EXPECT_EQ(line.substr(line.size() - 8), ", ERROR\n");
    EXPECT_LT(line.size(), 2100u);
}

// The comma belongs to the suffix, so an info line ends with no trace of one.
TEST(KLog, SuffixesBySeverity) {
    EXPECT_STREQ(KLog::suffixOf(KLogSeverity::kInfo), "");
    EXPECT_STREQ(KLog::suffixOf(KLogSeverity::kWarning), ", WARNING");
    EXPECT_STREQ(KLog::suffixOf(KLogSeverity::kError), ", ERROR");
}

}  // namespace
