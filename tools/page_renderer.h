// PageRenderer: the host's page renderer. A thread of its own answers the library's
// raster pipe: for each request line "INDEX DPI\n" it draws that page into
// PREFIX-DPI.png in the cache folder and replies "OK\n". Page prefixes are per
// document and page, so a later run finds the images already there and the library
// asks for nothing.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/win32.h"
#include "tools/demo_document.h"

class PageRenderer {
 public:
  // cacheFolder holds one folder per document.
  PageRenderer(const DemoDocument& document, const std::string& cacheFolder);
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;
  ~PageRenderer();

  // The path prefix of page index's image files (zero-based index), as given to the
  // library.
  const std::string& Prefix(size_t index) const { return prefixes_[index]; }

  // Makes the document's cache folder; false with why.
  bool MakeFolder(std::string& why);
  // Makes the two pipes and starts answering.
  bool Start(std::string& why);
  // The ends the library is given: it reads replies from the first and writes requests
  // to the second.
  HANDLE ReplyReadEnd() const { return replyRead_; }
  HANDLE RequestWriteEnd() const { return requestWrite_; }
  // Closes the host's copy of the reply end once the library holds its own duplicate,
  // so a reply to a library that went away fails instead of filling the pipe.
  void ReleaseReplyReadEnd();
  // Stops answering and waits for the thread. Called by the destructor too.
  void Stop();

  // Requests received, and the first one that could not be answered with OK.
  unsigned Requests() const { return requests_.load(); }
  unsigned Failures() const { return failures_.load(); }
  std::string FirstError() const;

 private:
  void Run();
  void Answer(const std::string& line);
  void Fail(const std::string& why);
  void Reply(const char* text);

  const DemoDocument& document_;
  std::string folder_;
  std::vector<std::string> prefixes_;
  HANDLE requestRead_ = nullptr, requestWrite_ = nullptr;
  HANDLE replyRead_ = nullptr, replyWrite_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<unsigned> requests_{0};
  std::atomic<unsigned> failures_{0};
  mutable std::mutex errorLock_;
  std::string firstError_;
};
