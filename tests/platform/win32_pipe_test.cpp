#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/win32.h"

namespace {

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
  }
  void CloseRead() { CloseHandle(std::exchange(read, nullptr)); }
  void CloseWrite() { CloseHandle(std::exchange(write, nullptr)); }
};

DWORD Available(HANDLE h) {
  DWORD total = 12345;
  EXPECT_TRUE(PeekNamedPipe(h, nullptr, 0, nullptr, &total, nullptr));
  return total;
}

TEST(Win32Pipe, PeekCountsWithoutConsumingThenReadDrains) {
  Pipe p;
  EXPECT_EQ(Available(p.read), 0u);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(p.write, "12 120\n", 7, &n, nullptr));
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(Available(p.read), 7u);
  EXPECT_EQ(Available(p.read), 7u);
  char buffer[64];
  ASSERT_TRUE(ReadFile(p.read, buffer, 3, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "12 ");
  EXPECT_EQ(Available(p.read), 4u);
  ASSERT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "120\n");  // a pipe read returns what is there
}

TEST(Win32Pipe, WriterGoneLeavesDataThenBreaks) {
  Pipe p;
  DWORD n;
  WriteFile(p.write, "OK\n", 3, &n, nullptr);
  p.CloseWrite();
  EXPECT_EQ(Available(p.read), 3u);  // what was sent can still be read
  char buffer[8];
  ASSERT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(n, 3u);

  DWORD total = 7;
  SetLastError(0);
  EXPECT_FALSE(PeekNamedPipe(p.read, nullptr, 0, nullptr, &total, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_EQ(HRESULT_FROM_WIN32(GetLastError()), HRESULT(0x8007006Du));
  n = 9;
  EXPECT_FALSE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_EQ(n, 0u);
}

// A writer that replies and closes at once, while the reader polls: every round's reply
// must be seen before the pipe is reported broken, whenever the close falls.
TEST(Win32Pipe, AReplyWrittenJustBeforeTheCloseIsNeverLost) {
#if defined(_WIN32)
  constexpr int kRounds = 2000;  // threads cost more under Wine; this is the stand-in's race
#else
  constexpr int kRounds = 20000;  // the race lost about one reply in a thousand
#endif
  int lost = 0, read = 0;
  for (int round = 0; round < kRounds; ++round) {
    Pipe p;
    std::thread writer([&p] {
      DWORD n;
      WriteFile(p.write, "OK\n", 3, &n, nullptr);
      p.CloseWrite();
    });
    for (;;) {
      DWORD total = 0;
      if (!PeekNamedPipe(p.read, nullptr, 0, nullptr, &total, nullptr)) {
        EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
        char buffer[8];
        DWORD n = 0;
        if (ReadFile(p.read, buffer, sizeof buffer, &n, nullptr) && n > 0) ++lost;
        break;
      }
      if (total > 0) {
        EXPECT_EQ(total, 3u);
        ++read;
        break;
      }
    }
    writer.join();
  }
  EXPECT_EQ(lost, 0) << "replies reported as a broken pipe while still waiting to be read";
  EXPECT_EQ(read, kRounds);
}

#if !defined(_WIN32)
TEST(Win32Pipe, ReaderGoneFailsTheWriteWithoutSigpipe) {
  // With the default disposition a stray SIGPIPE would end this test program.
  struct sigaction old{}, dfl{};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  {
    Pipe p;
    p.CloseRead();
    DWORD n = 5;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(p.write, "0 120\n", 6, &n, nullptr));
    EXPECT_TRUE(GetLastError() == ERROR_NO_DATA || GetLastError() == ERROR_BROKEN_PIPE) << GetLastError();
    EXPECT_EQ(n, 0u);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    DWORD total;
    EXPECT_FALSE(PeekNamedPipe(p.write, nullptr, 0, nullptr, &total, nullptr));
  }
  sigaction(SIGPIPE, &old, nullptr);
}
#endif

TEST(Win32Pipe, BlockingReadWakesForAnotherThreadsWrite) {
  Pipe p;
  std::string got;
  std::thread reader([&] {
    char buffer[16];
    DWORD n = 0;
    if (ReadFile(p.read, buffer, sizeof buffer, &n, nullptr)) got.assign(buffer, n);
  });
  DWORD n;
  WriteFile(p.write, "OK\r\n", 4, &n, nullptr);
  reader.join();
  EXPECT_EQ(got, "OK\r\n");
}

// A write completes only once it fits the pipe's buffer: the size hint, or 4096 bytes
// when the hint is 0, as on Windows.
TEST(Win32Pipe, AWriteLargerThanTheBufferWaitsForTheReader) {
  struct Case {
    DWORD sizeHint;
    DWORD bytes;
    bool completesAlone;
  };
  for (const Case& c : {Case{0, 4096, true}, Case{0, 4097, false}, Case{0, 60000, false},
                        Case{65536, 60000, true}}) {
    SCOPED_TRACE(std::to_string(c.sizeHint) + " / " + std::to_string(c.bytes));
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, c.sizeHint));
    std::atomic<bool> done{false};
    std::thread writer([&] {
      const std::string bytes(c.bytes, 'w');
      DWORD n = 0;
      EXPECT_TRUE(WriteFile(write, bytes.data(), c.bytes, &n, nullptr));
      EXPECT_EQ(n, c.bytes);
      done = true;
    });
    for (int i = 0; i < 500 && !done; ++i) Sleep(2);
    EXPECT_EQ(done.load(), c.completesAlone);
    std::string got;
    char buffer[8192];
    DWORD n = 0;
    while (got.size() < c.bytes && ReadFile(read, buffer, sizeof buffer, &n, nullptr)) got.append(buffer, n);
    writer.join();
    EXPECT_EQ(got.size(), c.bytes);
    CloseHandle(read);
    CloseHandle(write);
  }
}

TEST(Win32Pipe, DuplicateSharesThePipeAndOutlivesTheOriginal) {
  Pipe p;
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), p.write, GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, p.write);
  p.CloseWrite();
  DWORD n;
  ASSERT_TRUE(WriteFile(copy, "abc", 3, &n, nullptr));
  EXPECT_EQ(Available(p.read), 3u);
  CloseHandle(copy);
  char buffer[8];
  ASSERT_TRUE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  // Both write handles are closed now: the pipe is broken once drained.
  EXPECT_FALSE(ReadFile(p.read, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);

  HANDLE out = nullptr;
  EXPECT_FALSE(DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(uintptr_t(0x7777)), GetCurrentProcess(),
                               &out, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
