/*
 * Checks what a caller learns when the video libraries load or fail to load. The first tests
 * change one entry of the default names and read the flag and error text that load returns;
 * another loads the unchanged names, so it needs the real libraries installed. The last goes
 * through the manager in a child process, where the names are replaced before a clip is requested.
 */
#include "VideoTestSupport.h"

#include "platform/video/VideoLibraries.h"

using namespace videotest;

namespace {

TEST(VideoLibraries, EachMissingLibraryIsNamed) {
    const std::string missing = "libvy-no-such-library.so.1";
    using Names = VideoLibraries::Names;
    const struct {
        const char *label;
        // A pointer to member lets one loop overwrite a different field on each pass.
        std::string Names::*library;
    } cases[] = {{"avformat", &Names::avformat},
                 {"avcodec", &Names::avcodec},
                 {"avutil", &Names::avutil},
                 {"swscale", &Names::swscale},
                 {"yuv", &Names::yuv}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Starting again from the defaults keeps one library missing per pass; a name left over
        // from an earlier pass would produce the same error text and hide the library under test.
        Names names = VideoLibraries::defaultNames();
        names.*c.library = missing;
        VideoLibraries libraries;
        std::string error;
        EXPECT_FALSE(VideoLibraries::load(names, libraries, error));
        // Matches only part of the message, because the system loader's own explanation may follow
        // in brackets.
        EXPECT_NE(error.find("cannot load " + missing), std::string::npos) << error;
    }
}

TEST(VideoLibraries, AWrongLibraryIsRefusedByItsEntryPoints) {
    // libavutil has none of libavformat's functions.
    VideoLibraries::Names names = VideoLibraries::defaultNames();
    // This file does open, so the failure has to come from the function lookup.
    names.avformat = names.avutil;
    VideoLibraries libraries;
    std::string error;
    EXPECT_FALSE(VideoLibraries::load(names, libraries, error));
    // The exact match also fixes which missing function is reported first.
    EXPECT_EQ(error, "no avformat_alloc_context in " + names.avutil);
}

TEST(VideoLibraries, TheDefaultNamesLoadEveryEntryPoint) {
    VideoLibraries libraries;
    std::string error;
    ASSERT_TRUE(VideoLibraries::load(VideoLibraries::defaultNames(), libraries, error)) << error;
    EXPECT_NE(libraries.avformat_open_input, nullptr);
    EXPECT_NE(libraries.kYvuI601Constants, nullptr);
}

// Runs in a fresh process (the libraries of this one may be loaded already): without the
// libraries a clip is refused with a log line that says why, and nothing crashes.
TEST(VideoLibrariesDeathTest, WithoutTheLibrariesAClipFailsWithALogLine) {
    // This style runs the test binary again instead of only forking, so libraries already loaded
    // here are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VideoLibraries::Names names = VideoLibraries::defaultNames();
            names.avcodec = "libvy-no-such-library.so.1";
            if (!VideoLibraries::testUseNames(names)) std::_Exit(2);
            TheoraVideoManager manager;
            std::vector<std::string> lines;
            manager.setLogFunction([&](const std::string &line) { lines.push_back(line); });
            std::atomic<bool> destroyed{false};
            TheoraVideoClip *clip = manager.createVideoClip(
                std::make_unique<MemoryDataSource>("data/movies/pattern.ogv", movieBytes("pattern.ogv"), &destroyed));
            const bool refused = clip == nullptr && destroyed && lines.size() == 2 &&
                                 lines[1] ==
                                     "Video 'data/movies/pattern.ogv' not played: the video libraries are missing: "
                                     "cannot load libvy-no-such-library.so.1 (libvy-no-such-library.so.1: cannot "
                                     "open shared object file: No such file or directory)";
            if (!refused)
                for (const std::string &line : lines) std::fprintf(stderr, "%s\n", line.c_str());
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
