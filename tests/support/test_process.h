// This test program run again as a second process, to play one test of its own (a
// child test, which skips itself unless its environment variable is set) at the same
// time as the test that starts it. The child is held at its start until Go, so that
// several children begin their work together; it inherits this process's environment
// with the given variables added.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace qp_test {

class TestProcess {
 public:
  // test: the child test's full name; environment: "NAME=value" entries.
  TestProcess(const std::string& test, const std::vector<std::string>& environment) { Start(test, environment); }
  ~TestProcess() {
    Go();
    if (Started() && !status_) Kill();
  }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool Started() const { return started_; }
  // Lets the child begin.
  void Go();
  // Whether the child has ended (its status is then kept for Wait).
  bool Ended();
  // The child's exit status once it ended; a child still running after limit (a hang)
  // is killed and gives -1.
  int Wait(std::chrono::seconds limit) {
    if (!started_) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > deadline) {
        Kill();
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return *status_;
  }

 private:
  void Start(const std::string& test, const std::vector<std::string>& environment);
  void Kill();

  bool started_ = false;
  std::optional<int> status_;
#if defined(_WIN32)
  PROCESS_INFORMATION process_ = {};
  HANDLE go_ = nullptr;
#else
  pid_t pid_ = 0;
  int go_ = -1;
#endif
};

#if defined(_WIN32)

inline void TestProcess::Start(const std::string& test, const std::vector<std::string>& environment) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE hold = nullptr;
  if (!CreatePipe(&hold, &go_, &inherited, 0)) return;
  SetHandleInformation(go_, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                           nullptr);
  // The child inherits the environment as it is at its start.
  std::vector<std::string> names;
  for (const std::string& entry : environment) {
    const size_t equals = entry.find('=');
    names.push_back(entry.substr(0, equals));
    SetEnvironmentVariableA(names.back().c_str(), entry.substr(equals + 1).c_str());
  }
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" --gtest_filter=" + std::wstring(test.begin(), test.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = hold;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  started_ = CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
  for (const std::string& name : names) SetEnvironmentVariableA(name.c_str(), nullptr);
  CloseHandle(hold);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (started_) CloseHandle(process_.hThread);
}

inline void TestProcess::Go() {
  if (go_) CloseHandle(go_);
  go_ = nullptr;
}

inline bool TestProcess::Ended() {
  if (status_) return true;
  if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(process_.hProcess, &code);
  CloseHandle(process_.hProcess);
  status_ = static_cast<int>(code);
  return true;
}

inline void TestProcess::Kill() {
  TerminateProcess(process_.hProcess, 1);
  WaitForSingleObject(process_.hProcess, INFINITE);
  CloseHandle(process_.hProcess);
  status_ = -1;
}

// In the child: waits until the starting test says Go.
inline void WaitForGo() {
  char c;
  DWORD n = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n) {
  }
}

#else

inline void TestProcess::Start(const std::string& test, const std::vector<std::string>& environment) {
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
  started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(hold[0]);
  go_ = hold[1];
}

inline void TestProcess::Go() {
  if (go_ >= 0) ::close(go_);
  go_ = -1;
}

inline bool TestProcess::Ended() {
  if (status_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

inline void TestProcess::Kill() {
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  status_ = -1;
}

// In the child: waits until the starting test says Go.
inline void WaitForGo() {
  char c;
  while (::read(0, &c, 1) > 0) {
  }
}

#endif

}  // namespace qp_test
