// A host page renderer on the raster pipe that does its own I/O with POSIX calls on the
// pipes' descriptors, so that faults armed in the stand-in's Win32 functions (ReadFile,
// WriteFile, ...) reach only the library, never the renderer. It can also misbehave the
// way a broken renderer does: stay silent, answer garbage, answer twice, or close its
// end of the pipe.
#pragma once

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/handle_table.h"
#include "platform/win32/win32.h"
#include "tests/support/renderer_requests.h"

namespace faults {

class PosixRenderer {
 public:
  enum class Behaviour {
    Answer,       // writes PREFIX-DPI.png, then replies "OK\n"
    Silent,       // reads the request and never replies
    Garbage,      // writes the image, replies "KO?\n"
    AnswerTwice,  // writes the image, replies "OK\n" twice in one write
    HangUp,       // reads the request and closes its reply end
    Hold,         // answers like Answer, but only once Release has been called
  };

  // prefixes: the UTF-8 path prefix of each page, as the host hands them over.
  explicit PosixRenderer(std::vector<std::string> prefixes, Behaviour behaviour = Behaviour::Answer)
      : prefixes_(std::move(prefixes)), behaviour_(behaviour) {
    CreatePipe(&requestRead_, &requestWrite_, nullptr, 0);
    CreatePipe(&replyRead_, &replyWrite_, nullptr, 0);
    requestFd_ = qp::win32::FindHandle(requestRead_)->fd;
    requestWriteFd_ = qp::win32::FindHandle(requestWrite_)->fd;
    replyFd_ = qp::win32::FindHandle(replyWrite_)->fd;
    thread_ = std::thread([this] { Run(); });
  }
  ~PosixRenderer() {
    Release();
    // The library may still hold duplicates of the handles, so the thread is told to
    // stop in the protocol's own channel.
    const char quit[] = "quit\n";
    [[maybe_unused]] ssize_t ignored = write(requestWriteFd_, quit, sizeof quit - 1);
    thread_.join();
    CloseHandle(requestWrite_);
    CloseHandle(requestRead_);
    CloseHandle(replyRead_);
    if (replyWrite_) CloseHandle(replyWrite_);
  }
  PosixRenderer(const PosixRenderer&) = delete;
  PosixRenderer& operator=(const PosixRenderer&) = delete;

  // Lets a Hold renderer answer the requests it holds and every later one.
  void Release() {
    std::lock_guard<std::mutex> hold(mutex_);
    released_ = true;
    releasedChanged_.notify_all();
  }

  // For QP_StartPrintV3: the library reads replies from the first, writes requests to the second.
  HANDLE ReadPipe() const { return replyRead_; }
  HANDLE WritePipe() const { return requestWrite_; }

  // Request lines seen so far ("INDEX DPI").
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  size_t RequestCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_.size();
  }

 private:
  void Reply(const char* text) {
    const std::string bytes(text);
    [[maybe_unused]] ssize_t ignored = write(replyFd_, bytes.data(), bytes.size());
  }

  void WriteImage(unsigned index, unsigned dpi) {
    if (index >= prefixes_.size()) return;
    const std::string target = prefixes_[index] + "-" + std::to_string(dpi) + ".png";
    std::error_code ignored;
    std::filesystem::copy_file(QP_TEST_DATA_DIR "/scenario-page.png", target + ".tmp",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::rename(target + ".tmp", target, ignored);
  }

  void Run() {
    auto readRequests = [this](char* buffer, size_t size) -> long { return long(read(requestFd_, buffer, size)); };
    qp_test::ServeRenderRequests(readRequests, [this](const std::string& line, unsigned index, unsigned dpi) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        requests_.push_back(line);
      }
      switch (behaviour_) {
        case Behaviour::Answer:
          WriteImage(index, dpi);
          Reply("OK\n");
          break;
        case Behaviour::Silent:
          break;
        case Behaviour::Hold: {
          std::unique_lock<std::mutex> hold(mutex_);
          releasedChanged_.wait(hold, [this] { return released_; });
          hold.unlock();
          WriteImage(index, dpi);
          Reply("OK\n");
          break;
        }
        case Behaviour::Garbage:
          WriteImage(index, dpi);
          Reply("KO?\n");
          break;
        case Behaviour::AnswerTwice:
          WriteImage(index, dpi);
          Reply("OK\nOK\n");
          break;
        case Behaviour::HangUp:
          if (replyWrite_) {
            CloseHandle(replyWrite_);
            replyWrite_ = nullptr;
          }
          break;
      }
    });
  }

  std::vector<std::string> prefixes_;
  const Behaviour behaviour_;
  HANDLE requestRead_ = nullptr, requestWrite_ = nullptr;
  HANDLE replyRead_ = nullptr, replyWrite_ = nullptr;
  int requestFd_ = -1, requestWriteFd_ = -1, replyFd_ = -1;
  std::mutex mutex_;
  std::condition_variable releasedChanged_;
  bool released_ = false;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace faults
