// The game folder of the media tests: a fresh folder per test program, made the data path before
// the framework starts.
#include "MediaTestSupport.h"
#include "tests/support/GameFolder.h"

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
        f.game = gameFolder();
        fs::create_directories(f.game / "data");
        KSystem::initialize();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::current_path(folders().start, ignored);
    }
};

const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new GameFolderEnvironment);

}  // namespace
}  // namespace mediatest
