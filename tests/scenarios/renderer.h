// The host's page renderer for scenario tests: a thread that answers the raster pipe
// as a real host's renderer does. For "INDEX DPI\n" it writes PREFIX-DPI.png (a copy
// of a small fixture image, written under a temporary name and renamed) and replies
// "OK\n".
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace scenario {

class Renderer {
 public:
  // prefixes: the UTF-8 path prefix of each page, as the host handed them over.
  explicit Renderer(std::vector<std::string> prefixes) : prefixes_(std::move(prefixes)) {
    CreatePipe(&requestRead_, &requestWrite_, nullptr, 0);
    CreatePipe(&replyRead_, &replyWrite_, nullptr, 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~Renderer() {
    // The library may still hold its duplicates of the handles, so the thread is told
    // to stop in the protocol's own channel.
    DWORD written = 0;
    WriteFile(requestWrite_, "quit\n", 5, &written, nullptr);
    thread_.join();
    CloseHandle(requestWrite_);
    CloseHandle(requestRead_);
    CloseHandle(replyRead_);
    CloseHandle(replyWrite_);
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The two handles for QP_StartPrintV3: the library reads replies from the first and
  // writes requests to the second; it duplicates both.
  HANDLE ReadPipe() const { return replyRead_; }
  HANDLE WritePipe() const { return requestWrite_; }

  // Every request line seen so far, as "INDEX DPI".
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }

 private:
  void Run() {
    std::string pending;
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(requestRead_, buffer, sizeof buffer, &read, nullptr) && read > 0) {
      pending.append(buffer, read);
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line == "quit") return;
        unsigned index = 0, dpi = 0;
        if (std::sscanf(line.c_str(), "%u %u", &index, &dpi) != 2) continue;
        {
          std::lock_guard<std::mutex> hold(mutex_);
          requests_.push_back(line);
        }
        if (index < prefixes_.size()) {
          const std::string target = prefixes_[index] + "-" + std::to_string(dpi) + ".png";
          std::error_code ignored;
          std::filesystem::copy_file(QP_TEST_DATA_DIR "/scenario-page.png", target + ".tmp",
                                     std::filesystem::copy_options::overwrite_existing, ignored);
          std::filesystem::rename(target + ".tmp", target, ignored);
        }
        DWORD written = 0;
        WriteFile(replyWrite_, "OK\n", 3, &written, nullptr);
      }
    }
  }

  std::vector<std::string> prefixes_;
  HANDLE requestRead_ = nullptr, requestWrite_ = nullptr;
  HANDLE replyRead_ = nullptr, replyWrite_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace scenario
