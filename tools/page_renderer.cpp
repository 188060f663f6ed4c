#include "tools/page_renderer.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace {

// Requests are short; anything longer is not one.
constexpr size_t kMaxRequestLine = 64;
// Resolutions a request may ask for; the library uses 120 and 300.
constexpr unsigned kMaxDpi = 2400;

bool ParseUnsigned(const std::string& text, unsigned& value) {
  if (text.empty() || text.size() > 9) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

PageRenderer::PageRenderer(const DemoDocument& document, const std::string& cacheFolder)
    : document_(document), folder_(cacheFolder + "/" + document.CacheKey()) {
  for (size_t i = 0; i < document.Pages().size(); ++i) prefixes_.push_back(folder_ + "/page-" + std::to_string(i + 1));
}

PageRenderer::~PageRenderer() {
  Stop();
  CloseIfOpen(requestRead_);
  CloseIfOpen(requestWrite_);
  CloseIfOpen(replyRead_);
  CloseIfOpen(replyWrite_);
}

bool PageRenderer::MakeFolder(std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (!error) return true;
  why = "cannot make the cache folder " + folder_ + ": " + error.message();
  return false;
}

bool PageRenderer::Start(std::string& why) {
  if (!CreatePipe(&requestRead_, &requestWrite_, nullptr, 0) || !CreatePipe(&replyRead_, &replyWrite_, nullptr, 0)) {
    why = "cannot make the renderer's pipes (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void PageRenderer::ReleaseReplyReadEnd() { CloseIfOpen(replyRead_); }

void PageRenderer::Stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  // An empty line is never a request: it only wakes the thread from its read.
  DWORD written = 0;
  if (!WriteFile(requestWrite_, "\n", 1, &written, nullptr) || written != 1) {
    // The pipe is unusable, so the read has already failed or is about to.
    CloseIfOpen(requestWrite_);
  }
  thread_.join();
}

std::string PageRenderer::FirstError() const {
  std::lock_guard<std::mutex> hold(errorLock_);
  return firstError_;
}

void PageRenderer::Run() {
  std::string line;
  bool overlong = false;
  char buffer[64];
  while (!stopping_.load()) {
    DWORD got = 0;
    if (!ReadFile(requestRead_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c != '\n') {
        if (line.size() < kMaxRequestLine)
          line.push_back(c);
        else
          overlong = true;
        continue;
      }
      if (overlong)
        Fail("a request line longer than " + std::to_string(kMaxRequestLine) + " bytes");
      else if (!line.empty())
        Answer(line);
      line.clear();
      overlong = false;
    }
  }
}

void PageRenderer::Answer(const std::string& line) {
  requests_.fetch_add(1);
  size_t space = line.find(' ');
  unsigned index = 0, dpi = 0;
  if (space == std::string::npos || !ParseUnsigned(line.substr(0, space), index) ||
      !ParseUnsigned(line.substr(space + 1), dpi)) {
    Fail("malformed request \"" + line + "\"");
    return;
  }
  if (index >= prefixes_.size()) {
    Fail("request for page index " + std::to_string(index) + " of a " + std::to_string(prefixes_.size()) +
         "-page document");
    return;
  }
  if (dpi == 0 || dpi > kMaxDpi) {
    Fail("request for " + std::to_string(dpi) + " dpi");
    return;
  }
  std::string path = prefixes_[index] + "-" + std::to_string(dpi) + ".png";
  std::error_code error;
  // Another run may have drawn it since the library looked.
  if (!std::filesystem::exists(path, error)) {
    std::string why;
    if (!document_.RenderPng(index, dpi, path, why)) {
      Fail(why);
      return;
    }
  }
  Reply("OK\n");
}

void PageRenderer::Fail(const std::string& why) {
  failures_.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(errorLock_);
    if (firstError_.empty()) firstError_ = why;
  }
  // Anything but OK makes the library give up on this image.
  Reply("ERR\n");
}

void PageRenderer::Reply(const char* text) {
  DWORD length = static_cast<DWORD>(std::char_traits<char>::length(text)), written = 0;
  if (!WriteFile(replyWrite_, text, length, &written, nullptr) || written != length) {
    std::lock_guard<std::mutex> hold(errorLock_);
    if (firstError_.empty()) firstError_ = "the library no longer reads the renderer's replies";
  }
}
