// The single-instance check: the class name formed from the game folder name, and the lock that a
// second copy of the game finds taken.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/system/KSystem.h"
#include "framework/window/KWindowClass.h"
#include "platform/os/OsInstance.h"
#include "tests/support/TestFiles.h"

namespace {

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        OsInstance::release();
        KWindowClass::reset();
    }
    void TearDown() override {
        OsInstance::release();
        KWindowClass::reset();
    }

    TempFolder temp;
    const std::string &folder = temp.path();
    EnvOverride dataHome{"XDG_DATA_HOME", folder.c_str()};
};

TEST_F(SingleInstance, FirstCopyFixesTheClassNameAndHoldsTheLock) {
    EXPECT_EQ(std::u16string(KWindowClass::name()), u"__kfw_default_wclass_");
    EXPECT_FALSE(KSystem::activateRunningInstance("demo"));
    EXPECT_TRUE(KWindowClass::isGameClass());
    EXPECT_EQ(std::u16string(KWindowClass::name()), u"__kfw_wclass_demo__");
    EXPECT_EQ(std::string(OsInstance::lockPath()), folder + "/__kfw_wclass_demo__.lock");

    // A second process with the same game folder name is told to end.
    pid_t pid = fork();
    if (pid == 0) {
        OsInstance::release();  // the inherited copy of the lock is not this process's own
        _exit(KSystem::activateRunningInstance("demo") ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(OsInstance::takeActivationRequest());
}

TEST_F(SingleInstance, FolderBytesAreWidenedOneByOne) {
    KWindowClass::setFromFolderName("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(std::u16string(KWindowClass::name()), u"__kfw_wclass_\xFFC3\xFFA9t\xFFC3\xFFA9__");

    const std::string longName(400, 'x');
    KWindowClass::setFromFolderName(longName.c_str());
    const std::u16string name = KWindowClass::name();
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(0, 13), u"__kfw_wclass_");
}

}  // namespace
