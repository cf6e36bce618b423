#pragma once
// Processes a test starts for itself: an X server, a message bus, or the test program run again
// as the other side of a conversation. Each is ended by its id, with the signal given, when the
// object goes; nothing else is ever ended.
//
// Main thread of the test only.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

class TestChild {
public:
    explicit TestChild(int endSignal) : m_endSignal(endSignal) {}
    ~TestChild() {
        if (m_pid <= 0) return;
        if (!m_ended) kill(m_pid, m_endSignal);
        waitpid(m_pid, nullptr, 0);
    }
    TestChild(const TestChild &) = delete;
    TestChild &operator=(const TestChild &) = delete;

    // Starts the program (found on PATH) with the test's environment, in which the extra
    // "NAME=value" entries replace those of the same name and a bare "NAME" removes it. Standard output goes nowhere unless
    // keepOutput; every descriptor that is not close-on-exec is inherited.
    bool spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &extraEnvironment,
               bool keepOutput = false) {
        std::vector<char *> argv, envp;
        for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string &extra : extraEnvironment)
                replaced = replaced || entry.rfind(extra.substr(0, extra.find('=')) + "=", 0) == 0;
            if (!replaced) envp.push_back(*e);
        }
        for (const std::string &e : extraEnvironment)
            if (e.find('=') != std::string::npos) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!keepOutput) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) m_pid = 0;
        return !failed;
    }
    bool running() const { return m_pid > 0 && !m_ended && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // Whether the process has ended, leaving its exit code for wait().
    bool ended() const {
        siginfo_t info{};
        return m_pid <= 0 || m_ended ||
               (waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid);
    }
    // Waits for the process to end by itself; its exit code, or -1 when a signal ended it.
    int wait() {
        if (m_pid <= 0 || m_ended) return -1;
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts a server that writes one line (its display number, its address) to the descriptor
    // named by "{fd}" in its arguments, and reads that line (within ten seconds); empty on failure.
    std::string spawnAndReadLine(std::vector<std::string> arguments) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        for (std::string &a : arguments)
            if (const size_t at = a.find("{fd}"); at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
        const bool spawned = spawn(arguments, {});
        close(fds[1]);
        std::string line;
        if (spawned) {
            pollfd wait{fds[0], POLLIN, 0};
            char c = 0;
            while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        }
        close(fds[0]);
        return line;
    }

private:
    int m_endSignal;
    pid_t m_pid = 0;
    bool m_ended = false;
};

// An X server of the test's own (Xvfb) with one screen of the size given, on a display number it
// picks itself.
class TestXServer {
public:
    bool start(const std::string &screen = "320x240x24") {
        const std::string number =
            m_server.spawnAndReadLine({"Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp"});
        if (number.empty()) return false;
        name = ":" + number;
        return true;
    }
    std::string name;  // ":N"

private:
    TestChild m_server{SIGTERM};
};

// A message bus of the test's own (dbus-daemon), with the session bus's rules: any client may own
// any name.
class TestBus {
public:
    bool start() {
        address = m_daemon.spawnAndReadLine({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                             "--address=unix:tmpdir=/tmp", "--print-address={fd}"});
        return !address.empty();
    }
    std::string address;

private:
    TestChild m_daemon{SIGTERM};
};

// The test program run again with only one of its tests and the environment changed as spawn() does: the side of a
// test that needs a window system of its own. Its exit code, -1 when it could not run or a signal
// ended it. Its output joins the test's.
inline int runTestAgain(const std::string &test, const std::vector<std::string> &extraEnvironment) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
    TestChild child(SIGKILL);
    if (!child.spawn({self, "--gtest_filter=" + test}, extraEnvironment, true)) return -1;
    return child.wait();
}
