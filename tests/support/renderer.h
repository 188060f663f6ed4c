// The host's page renderer for tests: a thread that answers the raster pipe as a real
// host's renderer does. For "INDEX DPI\n" it makes PREFIX-DPI.png and replies "OK\n".
// What the image is comes from the answer it is given; by default a copy of a small
// fixture image, written under a temporary name and renamed. While silent it reads and
// records requests but answers none.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/renderer_requests.h"

namespace qp_test {

class Renderer {
 public:
  // Writes the image of page index at dpi to path.
  using Answer = std::function<void(uint32_t index, uint32_t dpi, const std::string& path)>;

  static void CopyFixtureImage(uint32_t, uint32_t, const std::string& path) {
    std::error_code ignored;
    std::filesystem::copy_file(QP_TEST_DATA_DIR "/scenario-page.png", path + ".tmp",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::rename(path + ".tmp", path, ignored);
  }

  // prefixes: the UTF-8 path prefix of each page, as the host handed them over.
  explicit Renderer(std::vector<std::string> prefixes, Answer answer = CopyFixtureImage)
      : prefixes_(std::move(prefixes)), answer_(std::move(answer)) {
    CreatePipe(&requestRead_, &requestWrite_, nullptr, 0);
    CreatePipe(&replyRead_, &replyWrite_, nullptr, 0);
    thread_ = std::thread([this] { Run(); });
  }
  virtual ~Renderer() {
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

  // The two handles for the library: it reads replies from the first and writes
  // requests to the second; it duplicates both.
  HANDLE ReadPipe() const { return replyRead_; }
  HANDLE WritePipe() const { return requestWrite_; }

  // Every request line seen so far, as "INDEX DPI".
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  // Waits until n requests arrived (true) or a few seconds passed (false).
  bool WaitForRequests(size_t n) {
    for (int i = 0; i < 500; ++i) {
      if (Requests().size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::atomic<bool> silent{false};

 private:
  void Run() {
    auto read = [this](char* buffer, size_t size) -> long {
      DWORD got = 0;
      return ReadFile(requestRead_, buffer, DWORD(size), &got, nullptr) ? long(got) : -1;
    };
    ServeRenderRequests(read, [this](const std::string& line, unsigned index, unsigned dpi) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        requests_.push_back(line);
      }
      if (silent) return;
      if (index < prefixes_.size()) answer_(index, dpi, prefixes_[index] + "-" + std::to_string(dpi) + ".png");
      DWORD written = 0;
      WriteFile(replyWrite_, "OK\n", 3, &written, nullptr);
    });
  }

  const std::vector<std::string> prefixes_;
  const Answer answer_;
  HANDLE requestRead_ = nullptr, requestWrite_ = nullptr;
  HANDLE replyRead_ = nullptr, replyWrite_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace qp_test
