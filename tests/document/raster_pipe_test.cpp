#include "document/raster_pipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "tests/support/temp_folder.h"

// Fault injection belongs to the stand-in; on Windows the cases that need it are left out.
#if !defined(_WIN32)
#include "platform/com/fault.h"
#endif

namespace {

constexpr HRESULT kBrokenPipe = HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE);
constexpr HRESULT kTimeout = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

constexpr DWORD kReplyBuffer = 65536;

DWORD Available(HANDLE pipe) {
  DWORD available = 0;
  EXPECT_TRUE(PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr));
  return available;
}

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A renderer on real pipes: the library writes requests into one pipe and reads replies
// from another. The renderer side runs on a thread of its own, as the host's would.
class RasterPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = Widen((folder_.Path() / "page").string());

    HANDLE hostRequestWrite = nullptr, hostReplyRead = nullptr;
    ASSERT_TRUE(CreatePipe(&requestRead_, &hostRequestWrite, nullptr, 0));
    // Room for the flood below: a write larger than the buffer waits for the reader.
    ASSERT_TRUE(CreatePipe(&hostReplyRead, &replyWrite_, nullptr, kReplyBuffer));
    pipe_.Open(hostReplyRead, hostRequestWrite);
    // The library works on its own duplicates; the host may close its handles.
    CloseHandle(hostRequestWrite);
    CloseHandle(hostReplyRead);
  }

  void TearDown() override {
#if !defined(_WIN32)
    qp::fault::Reset();
#endif
    if (renderer_.joinable()) renderer_.join();
    if (requestRead_) CloseHandle(requestRead_);
    if (replyWrite_) CloseHandle(replyWrite_);
  }

  std::filesystem::path ImagePath(uint32_t dpi) const {
    return folder_.Path() / ("page-" + std::to_string(dpi) + ".png");
  }
  void WriteImage(uint32_t dpi) const { std::ofstream(ImagePath(dpi), std::ios::binary) << "\x89PNG image"; }

  // The renderer's side, run on its own thread once it has read one request line.
  void StartRenderer(std::function<void()> afterRequest) {
    renderer_ = std::thread([this, afterRequest] {
      char c = 0;
      DWORD got = 0;
      while (ReadFile(requestRead_, &c, 1, &got, nullptr) && got == 1) {
        request_.push_back(c);
        if (c == '\n') break;
      }
      afterRequest();
    });
  }
  void Reply(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(replyWrite_, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  // Until the library has taken everything sent so far.
  void WaitUntilTaken() const {
    while (Available(pipe_.readHandle) != 0) Sleep(1);
  }

  HRESULT Request(uint32_t pageIndex, uint32_t dpi, std::u16string* path = nullptr) {
    try {
      std::u16string result = pipe_.RequestImage(pageIndex, dpi, prefix_);
      if (path) *path = result;
      return S_OK;
    } catch (const Failure& failure) {
      return failure.hr;
    }
  }

  TempFolder folder_;
  std::u16string prefix_;
  HANDLE requestRead_ = nullptr;
  HANDLE replyWrite_ = nullptr;
  RasterPipe pipe_;
  std::thread renderer_;
  std::string request_;  // written by the renderer thread, read after it is joined
};

TEST_F(RasterPipeTest, ExistingImageIsUsedWithoutAsking) {
  WriteImage(300);
  std::u16string path;
  ASSERT_EQ(Request(0, 300, &path), S_OK);
  EXPECT_EQ(path, prefix_ + u"-300.png");
  EXPECT_EQ(Available(requestRead_), 0u);
}

TEST_F(RasterPipeTest, CancelledBeforeTheRequestFailsEvenWithAnExistingImage) {
  WriteImage(120);
  pipe_.Cancel();
  EXPECT_EQ(Request(0, 120), E_ABORT);
  EXPECT_EQ(Available(requestRead_), 0u);
}

struct ReplyCase {
  const char* name;
  uint32_t pageIndex, dpi;
  bool writesImage;
  std::vector<std::string> pieces;  // each sent after the library took the one before
  bool thenCancel;                  // once the last piece was taken: shows the wait went on
  HRESULT expected;
  const char* expectedRequest;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class RasterPipeReplies : public RasterPipeTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RasterPipeReplies, Outcome) {
  const ReplyCase& c = GetParam();
  StartRenderer([this, &c] {
    if (c.writesImage) WriteImage(c.dpi);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) WaitUntilTaken();
      Reply(c.pieces[i]);
    }
    if (c.thenCancel) {
      WaitUntilTaken();
      pipe_.Cancel();
    }
  });
  std::u16string path;
  const HRESULT hr = Request(c.pageIndex, c.dpi, &path);
  renderer_.join();
  EXPECT_EQ(hr, c.expected) << std::hex << hr;
  EXPECT_EQ(request_, c.expectedRequest);
  if (c.expected == S_OK) {
    EXPECT_EQ(path, prefix_ + u"-" + Widen(std::to_string(c.dpi)) + u".png");
  }
}

const std::string k256(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, RasterPipeReplies,
    ::testing::Values(
        ReplyCase{"Lf", 0, 120, true, {"OK\n"}, false, S_OK, "0 120\n"},
        ReplyCase{"CrLf", 3, 300, true, {"OK\r\n"}, false, S_OK, "3 300\n"},
        ReplyCase{"InPieces", 4294967295u, 120, true, {"O", "K\n"}, false, S_OK, "4294967295 120\n"},
        ReplyCase{"ByteByByte", 1, 120, true, {"O", "K", "\r", "\n"}, false, S_OK, "1 120\n"},
        ReplyCase{"LowerCase", 0, 120, true, {"ok\n"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"TwoLinesInOneRead", 0, 120, true, {"OK\nOK\n"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"ExtraSpace", 0, 120, true, {"OK \n"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"BareLineFeed", 0, 120, true, {"\n"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"OkWithoutImage", 0, 120, false, {"OK\n"}, false, kFileNotFound, "0 120\n"},
        ReplyCase{"OkWithoutLineFeedIsNoReply", 0, 120, true, {"OK"}, true, E_ABORT, "0 120\n"},
        ReplyCase{"Exactly256BytesKeepWaiting", 0, 120, true, {k256}, true, E_ABORT, "0 120\n"},
        ReplyCase{"Past256BytesFails", 0, 120, true, {k256, "y"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"257BytesAtOnceFail", 0, 120, true, {k256 + "y"}, false, E_FAIL, "0 120\n"},
        ReplyCase{"CancelledWhileWaiting", 0, 120, false, {}, true, E_ABORT, "0 120\n"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(RasterPipeTest, AFloodingRendererIsReadNoFurtherThanTheReplyLimit) {
  const std::string flood(60000, 'z');  // fits the reply pipe, so the renderer never blocks
  Reply(flood);
  StartRenderer([] {});
  EXPECT_EQ(Request(0, 120), E_FAIL);
  renderer_.join();
  // At most the 256-byte limit and one 64-byte piece were taken; the rest stays queued
  // for the next request.
  EXPECT_GE(Available(pipe_.readHandle), flood.size() - 320);
}

TEST_F(RasterPipeTest, RendererClosingItsEndBreaksThePipe) {
  StartRenderer([this] {
    CloseHandle(replyWrite_);
    replyWrite_ = nullptr;
  });
  EXPECT_EQ(Request(0, 120), kBrokenPipe);
}

TEST_F(RasterPipeTest, RendererGoneBeforeTheRequestBreaksThePipe) {
  CloseHandle(requestRead_);
  requestRead_ = nullptr;
  EXPECT_EQ(Request(0, 120), kBrokenPipe);
}

TEST_F(RasterPipeTest, NoReplyTimesOut) {
  pipe_.SetReplyTimeoutForTesting(50);
  StartRenderer([] {});
  EXPECT_EQ(Request(2, 120), kTimeout);
  renderer_.join();
  EXPECT_EQ(request_, "2 120\n");
}

#if !defined(_WIN32)
// Platform failures during a request, with no renderer thread so that only the
// library's calls meet the armed fault.
struct PlatformFailureCase {
  const char* name;
  const char* operation;
  HRESULT injected;
  const char* preloadedReply;  // already in the pipe when the request starts
  HRESULT expected;
};

void PrintTo(const PlatformFailureCase& c, std::ostream* out) { *out << c.name; }

class RasterPipePlatformFailures : public RasterPipeTest,
                                   public ::testing::WithParamInterface<PlatformFailureCase> {};

TEST_P(RasterPipePlatformFailures, Outcome) {
  const PlatformFailureCase& c = GetParam();
  if (*c.preloadedReply) Reply(c.preloadedReply);
  qp::fault::Inject(c.operation, c.injected);
  const HRESULT hr = Request(0, 120);
  EXPECT_EQ(hr, c.expected) << std::hex << hr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RasterPipePlatformFailures,
    ::testing::Values(
        // Whatever stopped the request line, the renderer cannot have it.
        PlatformFailureCase{"RequestNotWritten", "WriteFile", E_ACCESSDENIED, "", kBrokenPipe},
        // The pipe's own error comes back in its HRESULT form.
        PlatformFailureCase{"PeekFails", "PeekNamedPipe", E_ACCESSDENIED, "", E_ACCESSDENIED},
        // A failed query whose last error reads as success still fails the request.
        PlatformFailureCase{"PeekFailsWithoutAnError", "PeekNamedPipe", QP_HR(0x80070000), "", E_FAIL},
        PlatformFailureCase{"ReadFails", "ReadFile", E_ACCESSDENIED, "OK\n", kBrokenPipe}),
    [](const ::testing::TestParamInfo<PlatformFailureCase>& info) { return std::string(info.param.name); });

TEST(RasterPipeOpen, DuplicatesReadFirstThenWriteAndKeepsWhatItHas) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  for (int failing : {1, 2}) {
    RasterPipe pipe;
    qp::fault::Inject("DuplicateHandle", E_ACCESSDENIED, failing);
    HRESULT hr = S_OK;
    try {
      pipe.Open(read, write);
    } catch (const Failure& failure) {
      hr = failure.hr;
    }
    qp::fault::Reset();
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_EQ(pipe.readHandle != nullptr, failing == 2);
    EXPECT_EQ(pipe.writeHandle, nullptr);
  }
  CloseHandle(read);
  CloseHandle(write);
}
#endif

TEST(RasterPipeOpen, AFailedDuplicationRaisesTheLastErrorAndKeepsWhatWasDuplicated) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  {
    RasterPipe pipe;
    HRESULT hr = S_OK;
    try {
      pipe.Open(read, reinterpret_cast<HANDLE>(intptr_t(0x7777)));
    } catch (const Failure& failure) {
      hr = failure.hr;
    }
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
    EXPECT_NE(pipe.readHandle, nullptr);
    EXPECT_EQ(pipe.writeHandle, nullptr);
  }  // the destructor closes the duplicate of read
  // The host's own handles stay open and usable.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(write, "x", 1, &written, nullptr));
  EXPECT_EQ(Available(read), 1u);
  CloseHandle(read);
  CloseHandle(write);

  RasterPipe empty;
  EXPECT_THROW(empty.Open(nullptr, nullptr), Failure);
}

}  // namespace
