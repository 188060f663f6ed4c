// The peak resident memory of a program run to its end, its own and nobody else's.
// Linux keeps a process's peak across exec, and a child made by fork starts with the
// parent's resident memory as its peak (with vfork or posix_spawn, the parent's peak
// itself), so wait4 on a child of the benchmark reports at least the benchmark's size.
// GNU time in between does the fork, exec and wait4 from a process of about 1 MB.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace qp_bench {

inline constexpr const char* kTimeProgram = "/usr/bin/time";  // Debian's time

// Runs program with arguments, output thrown away, extra ("NAME=value") added to the
// environment, and returns its peak resident memory in bytes, or a negative value when
// it could not be run or exited with another status than exitStatus. scratch names a
// file for GNU time's report.
inline double ChildPeak(const std::string& program, const std::vector<std::string>& arguments,
                        const std::filesystem::path& scratch, const std::vector<std::string>& extra = {},
                        int exitStatus = 0) {
  std::vector<std::string> words{kTimeProgram, "-f", "%M", "-o", scratch.string(), "--", program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables(extra);
  for (char** e = environ; *e; ++e) variables.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, kTimeProgram, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != exitStatus)
    return -1;
  FILE* report = std::fopen(scratch.c_str(), "r");
  long kilobytes = -1;
  if (report) {
    // After "Command exited with non-zero status N" when it did.
    if (exitStatus != 0) std::fscanf(report, "%*[^\n]\n");
    if (std::fscanf(report, "%ld", &kilobytes) != 1) kilobytes = -1;
    std::fclose(report);
  }
  return kilobytes < 0 ? -1 : double(kilobytes) * 1024.0;
}

// What wait4 reports for the same program forked and executed straight from this
// process: the figure ChildPeak replaces, for the self-check.
inline double ForkedPeak(const std::string& program) {
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace qp_bench
