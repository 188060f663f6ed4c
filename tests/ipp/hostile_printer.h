// A broken or hostile IPP printer for the tests: hostile_printer.py on the loopback
// address, answering with the attributes, job states and timings of a case (JSON, see
// the script). Runs inside in_printer_namespace.sh, like the ippeveprinter printers.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ipp_test {

class HostilePrinter {
 public:
  HostilePrinter(const nlohmann::json& behaviour, const std::filesystem::path& folder) : folder_(folder) {
    std::filesystem::create_directories(spool());
    std::ofstream(folder / "case.json") << behaviour.dump(1);
    const std::string portFile = (folder / "port").string();
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {"python3", QP_HOSTILE_PRINTER_SCRIPT, (folder / "case.json").string(), portFile,
                                     spool().string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string log = (folder / "printer.log").string();
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, "python3", &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
    // Ready once it has written the port it listens at, which it does after binding.
    for (int i = 0; pid_ && i < 400 && !std::filesystem::exists(portFile); ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::ifstream(portFile) >> port_;
  }
  ~HostilePrinter() {
    if (!pid_) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  HostilePrinter(const HostilePrinter&) = delete;
  HostilePrinter& operator=(const HostilePrinter&) = delete;

  bool Ready() const { return pid_ && port_ > 0; }
  std::string Log() const {
    std::ifstream in(folder_ / "printer.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }
  std::filesystem::path spool() const { return folder_ / "spool"; }
  // The documents Print-Job brought, in the order they came.
  std::vector<std::filesystem::path> Documents() const {
    std::vector<std::filesystem::path> found;
    for (int n = 1; std::filesystem::exists(spool() / ("job-" + std::to_string(n) + ".bin")); ++n)
      found.push_back(spool() / ("job-" + std::to_string(n) + ".bin"));
    return found;
  }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace ipp_test
