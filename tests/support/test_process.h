// This test program run again as a second process, to play one test of its own (a
// child test, which skips itself unless its environment variable is set) at the same
// time as the test that starts it. The child is held at its start until Go, so that
// several children begin their work together. POSIX only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace qp_test {

class TestProcess {
 public:
  // test: the child test's full name; environment: "NAME=value" entries added to this
  // process's environment.
  TestProcess(const std::string& test, const std::vector<std::string>& environment) {
    int hold[2];
    if (::pipe2(hold, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + test};
    std::vector<std::string> variables = environment;
    for (char** entry = environ; *entry; ++entry) variables.push_back(*entry);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, hold[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(hold[0]);
    go_ = hold[1];
  }
  ~TestProcess() {
    Go();
    if (pid_ > 0) Wait(std::chrono::seconds(0));
  }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Lets the child begin.
  void Go() {
    if (go_ >= 0) ::close(go_);
    go_ = -1;
  }
  // The child's exit status; a child still running after limit (a hang) is killed, and
  // gives -1.
  int Wait(std::chrono::seconds limit) {
    if (pid_ <= 0) return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  int go_ = -1;
};

// In the child: waits until the starting test says Go.
inline void WaitForGo() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

}  // namespace qp_test
