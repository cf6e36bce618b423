// One running copy per game: a second process finds the lock taken, asks the first to come to the
// front and is told to end; a lock whose holder died is free again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/OsInstance.h"
#include "tests/support/TestFiles.h"

namespace {

class OsInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { OsInstance::release(); }
    void TearDown() override { OsInstance::release(); }

    // Runs the check in a child process; its exit code says whether it found another copy. The
    // child first drops the descriptors it inherited (closing a copy leaves the parent's lock
    // alone), so it starts as a fresh process would.
    int checkInChild(const char *name) {
        pid_t pid = fork();
        if (pid == 0) {
            OsInstance::release();
            _exit(OsInstance::activateRunning(name, folder.c_str()) ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempFolder temp;
    const std::string &folder = temp.path();
};

TEST_F(OsInstanceTest, SecondCopyFindsTheFirstAndAsksItToComeForward) {
    ASSERT_FALSE(OsInstance::activateRunning("__kfw_wclass_demo__", folder.c_str()));
    EXPECT_EQ(std::string(OsInstance::lockPath()), folder + "/__kfw_wclass_demo__.lock");
    EXPECT_FALSE(OsInstance::takeActivationRequest());

    EXPECT_EQ(checkInChild("__kfw_wclass_demo__"), 1);
    EXPECT_TRUE(OsInstance::takeActivationRequest());
    EXPECT_FALSE(OsInstance::takeActivationRequest());

    // Another game is not affected.
    EXPECT_EQ(checkInChild("__kfw_wclass_other__"), 0);
}

TEST_F(OsInstanceTest, LockOfAnEndedProcessIsFree) {
    EXPECT_EQ(checkInChild("__kfw_wclass_demo__"), 0);  // the child held it and ended
    EXPECT_FALSE(OsInstance::activateRunning("__kfw_wclass_demo__", folder.c_str()));
    OsInstance::release();
    EXPECT_EQ(checkInChild("__kfw_wclass_demo__"), 0);
}

TEST_F(OsInstanceTest, NamesBecomeOneSafeFileName) {
    ASSERT_FALSE(OsInstance::activateRunning("../x/y z", folder.c_str()));
    EXPECT_EQ(std::string(OsInstance::lockPath()), folder + "/.._x_y_z.lock");
}

}  // namespace
