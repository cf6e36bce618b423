// The game folder of the media tests: a fresh folder per test program, made the data path before
// the framework starts.
#include "MediaTestSupport.h"

namespace mediatest {

Folders &folders() {
    static Folders shared;
    return shared;
}

namespace {

class GameFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Folders &f = folders();
        f.start = fs::current_path();
        f.game = fs::temp_directory_path() / ("vy_media_" + std::to_string(::getpid()));
        fs::remove_all(f.game);
        fs::create_directories(f.game / "data");
        fs::current_path(f.game);
        KSystem::initialize();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::current_path(folders().start, ignored);
        fs::remove_all(folders().game, ignored);
    }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new GameFolderEnvironment);

}  // namespace
}  // namespace mediatest
