// A Windows host of quorbel_print.dll: loads it at run time as a document viewer does,
// finds the four exports by name and drives them with a real top-level window. Runs
// under Wine in a prefix where no print system is registered, as Wine has none: a full
// start gets as far as the activation of "Windows.Graphics.Printing.PrintManager" and
// must fail there cleanly. (test_scenarios runs with the print system component.)
#include <windows.h>
#include <roapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "include/quorbel_print.h"

namespace {

constexpr HRESULT kClassNotRegistered = static_cast<HRESULT>(0x80040154);
PrintSession* const kGarbageSession = reinterpret_cast<PrintSession*>(intptr_t(0x5a5a5a5a));

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf16Le(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A restarted trace log: the header alone, UTF-16LE, no BOM.
std::string TraceHeader() { return Utf16Le("tick\tevent\tmode\tpercent\thresult\r\n"); }

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class Host : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = LoadLibraryW((ModuleFolder() + L"quorbel_print.dll").c_str());
    if (!library_) return;
    start_ = reinterpret_cast<QP_StartPrintV3_fn>(reinterpret_cast<void*>(GetProcAddress(library_, "QP_StartPrintV3")));
    poll_ = reinterpret_cast<QP_PollPrint_fn>(reinterpret_cast<void*>(GetProcAddress(library_, "QP_PollPrint")));
    phase_ = reinterpret_cast<QP_GetPrintPhase_fn>(reinterpret_cast<void*>(GetProcAddress(library_, "QP_GetPrintPhase")));
    close_ = reinterpret_cast<QP_ClosePrint_fn>(reinterpret_cast<void*>(GetProcAddress(library_, "QP_ClosePrint")));
  }
  static void TearDownTestSuite() {
    if (library_) FreeLibrary(library_);
    library_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(library_, nullptr) << "LoadLibraryW failed: " << GetLastError();
    ASSERT_TRUE(start_ && poll_ && phase_ && close_) << "an export is missing";

    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    wchar_t unique[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(temp, L"qph", 0, unique), 0u);  // creates a file; a folder takes its name
    ASSERT_TRUE(DeleteFileW(unique));
    ASSERT_TRUE(CreateDirectoryW(unique, nullptr));
    localAppData_ = unique;
    ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", unique));
    pagePrefix_ = localAppData_ + L"\\page.png";
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    std::error_code ignored;
    std::filesystem::remove_all(localAppData_, ignored);
  }

  // A top-level window of the host's own; needs a display (xvfb-run under Wine).
  HWND MakeWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorbelHostTest";
    RegisterClassW(&windowClass);  // fails harmlessly when a previous test registered it
    window_ = CreateWindowExW(0, L"QuorbelHostTest", L"quorbel host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    return window_;
  }

  // A whole start with valid arguments; the arguments left to the test come last.
  HRESULT Start(HWND window, PrintSession** session, const wchar_t* const* labels, uint32_t pageCount = 1,
                HANDLE readPipe = nullptr, HANDLE writePipe = nullptr, const wchar_t* title = L"Host document") {
    const wchar_t* prefixes[] = {pagePrefix_.c_str()};
    const double widths[] = {612.0};
    const double heights[] = {792.0};
    const uint32_t selected[] = {1};
    return start_(window, title, prefixes, widths, heights, pageCount, selected, 1, 1, -1, 1, 215.9, 279.4, labels,
                  readPipe, writePipe, session);
  }

  std::filesystem::path TracePath() const {
    return std::filesystem::path(localAppData_) / L"quorbelPDF" / L"logs" / L"scaling-trace.txt";
  }

  static inline HMODULE library_ = nullptr;
  static inline QP_StartPrintV3_fn start_ = nullptr;
  static inline QP_PollPrint_fn poll_ = nullptr;
  static inline QP_GetPrintPhase_fn phase_ = nullptr;
  static inline QP_ClosePrint_fn close_ = nullptr;

  const wchar_t* labels_[13] = {L"Scaling", L"Fit", L"Actual", L"Custom", L"Percent", L"Not a percentage",
                                L"Orientation", L"Auto", L"Manual", L"", L"Page border", L"Off", L"On"};
  std::wstring localAppData_;
  std::wstring pagePrefix_;
  HWND window_ = nullptr;
};

// The loaded DLL's version as a host reads it (GetFileVersionInfoW, VerQueryValueW on
// the root block) is the header's: QP_VERSION_* and the resource come from one version.
TEST_F(Host, TheLoadedLibrarysVersionResourceIsTheHeadersVersion) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(library_, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, DWORD(MAX_PATH));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u) << "no version resource: " << GetLastError();
  std::string info(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  ASSERT_GE(fixedSize, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  for (const auto& [ms, ls] : {std::pair{fixed->dwFileVersionMS, fixed->dwFileVersionLS},
                               std::pair{fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
    EXPECT_EQ(HIWORD(ms), QP_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(ms), QP_VERSION_MINOR);
    EXPECT_EQ(HIWORD(ls), QP_VERSION_PATCH);
    EXPECT_EQ(LOWORD(ls), 0);
    EXPECT_EQ(HIWORD(ms) * 10000 + LOWORD(ms) * 100 + HIWORD(ls), QP_VERSION);
  }
  // The text a user sees in Explorer's Details says the same.
  wchar_t* text = nullptr;
  UINT textLength = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\FileVersion", reinterpret_cast<void**>(&text),
                             &textLength));
  EXPECT_EQ(std::wstring(text), std::to_wstring(QP_VERSION_MAJOR) + L"." + std::to_wstring(QP_VERSION_MINOR) + L"." +
                                    std::to_wstring(QP_VERSION_PATCH));
}

TEST_F(Host, ArgumentRulesHoldWithoutAWindow) {
  // A null session pointer wins over every other bad argument.
  EXPECT_EQ(start_(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr, nullptr,
                   nullptr, nullptr),
            E_POINTER);

  PrintSession* session = kGarbageSession;
  EXPECT_EQ(Start(nullptr, &session, labels_), E_INVALIDARG);
  EXPECT_EQ(session, nullptr);
  session = kGarbageSession;
  EXPECT_EQ(Start(reinterpret_cast<HWND>(intptr_t(0x1234)), &session, labels_), E_INVALIDARG);
  EXPECT_EQ(session, nullptr);

  // Failed argument checks leave the trace log alone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(localAppData_) / L"quorbelPDF"));

  int32_t status = -1, failure = -1, previews = -1, pages = -1;
  EXPECT_EQ(poll_(nullptr, &status, &failure, &previews, &pages), E_POINTER);
  EXPECT_EQ(poll_(kGarbageSession, nullptr, &failure, &previews, &pages), E_POINTER);
  EXPECT_EQ(poll_(kGarbageSession, &status, &failure, &previews, nullptr), E_POINTER);
  EXPECT_EQ(status, -1);  // nothing written on E_POINTER
  EXPECT_EQ(phase_(nullptr), 0);
  close_(nullptr);
}

TEST_F(Host, ArgumentRulesWithARealWindow) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr) << "CreateWindowExW failed (" << GetLastError() << "); is there a display?";
  ASSERT_TRUE(IsWindow(window));

  PrintSession* session = kGarbageSession;
  EXPECT_EQ(Start(window, &session, labels_, 1, nullptr, nullptr, nullptr), E_INVALIDARG);  // null title
  EXPECT_EQ(session, nullptr);
  session = kGarbageSession;
  EXPECT_EQ(Start(window, &session, nullptr), E_INVALIDARG);  // null labels
  EXPECT_EQ(session, nullptr);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(localAppData_) / L"quorbelPDF"));

  // An empty page list is found after the trace log was restarted.
  session = kGarbageSession;
  EXPECT_EQ(Start(window, &session, labels_, 0), E_INVALIDARG);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(ReadBytes(TracePath()), TraceHeader());
}

TEST_F(Host, AFullStartReachesThePrintManagerAndFailsCleanly) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr) << "CreateWindowExW failed (" << GetLastError() << "); is there a display?";

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "first start" : "second start");
    PrintSession* session = kGarbageSession;
    EXPECT_EQ(Start(window, &session, labels_), kClassNotRegistered);
    EXPECT_EQ(session, nullptr);

    // The trace log was restarted by Wine's kernel32.
    EXPECT_EQ(ReadBytes(TracePath()), TraceHeader());

    // The single-threaded apartment the start made was undone: this thread may become a
    // multi-threaded one now, which RPC_E_CHANGED_MODE would refuse.
    const HRESULT init = RoInitialize(RO_INIT_MULTITHREADED);
    EXPECT_EQ(init, S_OK) << std::hex << init;
    if (SUCCEEDED(init)) RoUninitialize();
  }
}

TEST_F(Host, AFailedStartOnAMultiThreadedApartmentLeavesItAsItWas) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  HRESULT started = S_OK, before = S_OK, after = S_OK;
  PrintSession* session = kGarbageSession;
  std::thread([&] {
    before = RoInitialize(RO_INIT_MULTITHREADED);
    started = Start(window, &session, labels_);
    after = RoInitialize(RO_INIT_MULTITHREADED);  // S_FALSE: still this thread's apartment
    if (SUCCEEDED(after)) RoUninitialize();
    if (SUCCEEDED(before)) RoUninitialize();
  }).join();
  EXPECT_EQ(before, S_OK);
  EXPECT_EQ(started, kClassNotRegistered);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(after, S_FALSE) << std::hex << after;
}

TEST_F(Host, AFailedStartWithPipesClosesItsDuplicatesAndLeavesTheHostsHandles) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  HANDLE requestRead = nullptr, requestWrite = nullptr, replyRead = nullptr, replyWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&requestRead, &requestWrite, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&replyRead, &replyWrite, nullptr, 0));

  PrintSession* session = kGarbageSession;
  EXPECT_EQ(Start(window, &session, labels_, 1, replyRead, requestWrite), kClassNotRegistered);
  EXPECT_EQ(session, nullptr);

  // The host's own handles still work.
  DWORD written = 0, available = 0;
  EXPECT_TRUE(WriteFile(replyWrite, "OK\n", 3, &written, nullptr));
  EXPECT_TRUE(PeekNamedPipe(replyRead, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 3u);

  // Once the host closes its write end the pipe is broken, so no duplicate of it is left.
  CloseHandle(requestWrite);
  EXPECT_FALSE(PeekNamedPipe(requestRead, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
  CloseHandle(replyRead);
  written = 0;
  EXPECT_FALSE(WriteFile(replyWrite, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_DATA));
  CloseHandle(requestRead);
  CloseHandle(replyWrite);
}

}  // namespace
