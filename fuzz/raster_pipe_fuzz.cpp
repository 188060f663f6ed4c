// RasterPipe::RequestImage against a renderer that answers with arbitrary bytes in
// arbitrary pieces, over real pipes with a real writer thread. The outcome must be
// the one the reply protocol allows for that byte stream:
//   - the first line (up to and including the first line feed) decides: exactly
//     "OK\n" or "OK\r\n" is a reply, anything else is E_FAIL;
//   - bytes after it may arrive in the same read (E_FAIL) or stay in the pipe, so
//     both outcomes are allowed then;
//   - more than 256 bytes without a line feed is E_FAIL;
//   - a stream that just stops is the broken pipe once the renderer closes its end,
//     or the time-out if it keeps it open;
//   - an "OK" without the image file is ERROR_FILE_NOT_FOUND.
// Input: a flag byte, two bytes of page index, then pieces of [length][bytes].
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "document/raster_pipe.h"
#include "base/failure.h"
#include "tests/support/unique_folder.h"

namespace {

constexpr HRESULT kBrokenPipe = QP_HR(0x8007006D);
constexpr HRESULT kTimeout = QP_HR(0x800705B4);
constexpr HRESULT kFileNotFound = QP_HR(0x80070002);

enum Flags : uint8_t {
  kFileBeforeRequest = 1,  // the image exists already: nothing goes over the pipe
  kFileBeforeReply = 2,    // the renderer writes the image before it answers
  kKeepOpen = 4,           // the renderer keeps its end open after its last byte
  kCancelFirst = 8,        // the pipe is cancelled before the request
  kPrint = 16,             // print resolution instead of preview
};

const std::string& Folder() {
  static const qp_test::UniqueFolder owner("qp-fuzz-pipe");
  static const std::string folder = owner.Ok() ? owner.Path().string() : (std::abort(), std::string());
  return folder;
}

WideString Widen(const std::string& text) { return WideString(text.begin(), text.end()); }

void CreateImageFile(const std::string& path) {
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd >= 0) close(fd);
}

[[noreturn]] void Fail(const char* what, HRESULT got, const std::string& stream) {
  std::fprintf(stderr, "raster pipe: %s (HRESULT 0x%08X); reply bytes:", what, static_cast<unsigned>(got));
  for (unsigned char c : stream) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

struct Expectation {
  std::vector<HRESULT> allowed;
};

Expectation Expect(uint8_t flags, const std::string& stream) {
  if (flags & kCancelFirst) return {{E_ABORT}};
  if (flags & kFileBeforeRequest) return {{S_OK}};
  const size_t lineFeed = stream.find('\n');
  if (lineFeed == std::string::npos) {
    if (stream.size() > 256) return {{E_FAIL}};
    return {{(flags & kKeepOpen) ? kTimeout : kBrokenPipe}};
  }
  const std::string line = stream.substr(0, lineFeed + 1);
  if (line != "OK\n" && line != "OK\r\n") return {{E_FAIL}};
  const HRESULT replied = (flags & kFileBeforeReply) ? S_OK : kFileNotFound;
  if (stream.size() == line.size()) return {{replied}};
  return {{replied, E_FAIL}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const uint32_t pageIndex = static_cast<uint32_t>(data[1]) | (static_cast<uint32_t>(data[2]) << 8);
  const uint32_t dpi = (flags & kPrint) ? 300 : 120;
  std::vector<std::string> pieces;
  std::string stream;
  for (size_t i = 3; i < size;) {
    const size_t length = std::min<size_t>(data[i] & 0x7F, size - i - 1);
    pieces.emplace_back(reinterpret_cast<const char*>(data + i + 1), length);
    stream += pieces.back();
    i += 1 + length;
    if (length == 0 && i >= size) break;
  }

  const std::string prefix = Folder() + "/page";
  const std::string imagePath = prefix + "-" + std::to_string(dpi) + ".png";
  unlink(imagePath.c_str());
  if (flags & kFileBeforeRequest) CreateImageFile(imagePath);

  HANDLE requestRead = nullptr, requestWrite = nullptr, replyRead = nullptr, replyWrite = nullptr;
  if (!CreatePipe(&requestRead, &requestWrite, nullptr, 0) || !CreatePipe(&replyRead, &replyWrite, nullptr, 0))
    std::abort();

  const Expectation expected = Expect(flags, stream);
  const bool timesOut = expected.allowed.size() == 1 && expected.allowed[0] == kTimeout;
  const bool talks = !(flags & (kFileBeforeRequest | kCancelFirst));

  std::string requestLine;
  std::thread renderer;
  if (talks) {
    renderer = std::thread([&] {
      char c = 0;
      DWORD got = 0;
      while (requestLine.size() < 64 && ReadFile(requestRead, &c, 1, &got, nullptr) && got == 1) {
        requestLine.push_back(c);
        if (c == '\n') break;
      }
      if (requestLine.empty() || requestLine.back() != '\n') return;
      if (flags & kFileBeforeReply) CreateImageFile(imagePath);
      for (const std::string& piece : pieces) {
        DWORD written = 0;
        if (!piece.empty()) WriteFile(replyWrite, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
        sched_yield();
      }
      if (!(flags & kKeepOpen)) {
        CloseHandle(replyWrite);
        replyWrite = nullptr;
      }
    });
  }

  HRESULT result = S_OK;
  WideString path;
  {
    RasterPipe pipe;
    // a short wait for the cases that are meant to time out
    pipe.SetReplyTimeoutForTesting(timesOut ? 20 : 20000);
    try {
      pipe.Open(replyRead, requestWrite);
      if (flags & kCancelFirst) pipe.Cancel();
      path = pipe.RequestImage(pageIndex, dpi, Widen(prefix));
    } catch (const Failure& failure) {
      result = failure.hr;
    } catch (...) {
      Fail("an exception other than Failure escaped", E_FAIL, stream);
    }
  }
  // Every write end is closed now, so a renderer still waiting for a request returns.
  CloseHandle(requestWrite);
  if (renderer.joinable()) renderer.join();
  if (replyWrite) CloseHandle(replyWrite);
  if (!talks) {
    // An existing image, or a cancelled pipe, must not reach the renderer at all.
    DWORD available = 0;
    if (PeekNamedPipe(requestRead, nullptr, 0, nullptr, &available, nullptr) && available != 0)
      Fail("a request was written although no exchange was due", result, stream);
  }
  CloseHandle(requestRead);

  bool allowed = false;
  for (HRESULT hr : expected.allowed) allowed |= hr == result;
  if (!allowed) Fail("outcome not allowed by the reply protocol", result, stream);
  if (result == S_OK && path != Widen(imagePath)) Fail("wrong image path", result, stream);
  if (talks && requestLine != std::to_string(pageIndex) + " " + std::to_string(dpi) + "\n")
    Fail("wrong request line", result, requestLine);
  CloseHandle(replyRead);
  return 0;
}
