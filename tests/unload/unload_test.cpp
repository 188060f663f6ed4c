// A host that loads the library at run time, prints, closes and frees it, while the print
// system keeps what it was handed and calls or releases it later. This program does not
// link the library: it opens it by path (dlopen, the stand-in's LoadLibraryW), so that
// its dlclose would unmap the image if nothing kept it.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "include/quorbel_print.h"
#include "platform/com/roapi.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"

namespace {

using StartFn = decltype(&QP_StartPrintV3);
using PollFn = decltype(&QP_PollPrint);
using CloseFn = decltype(&QP_ClosePrint);

// Whether the library's image is mapped now, without adding a reference.
bool LibraryMapped() {
  void* handle = dlopen(QP_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// The library as a host holds it between LoadLibraryW and FreeLibrary.
struct Library {
  void* handle = nullptr;
  StartFn start = nullptr;
  PollFn poll = nullptr;
  CloseFn close = nullptr;

  Library() {
    handle = dlopen(QP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    start = reinterpret_cast<StartFn>(dlsym(handle, "QP_StartPrintV3"));
    poll = reinterpret_cast<PollFn>(dlsym(handle, "QP_PollPrint"));
    close = reinterpret_cast<CloseFn>(dlsym(handle, "QP_ClosePrint"));
  }
  ~Library() { Free(); }
  void Free() {
    if (handle) dlclose(handle);
    handle = nullptr;
  }
};

class Unload : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    window_ = qp::sim::CreateWindow();
    // The host's own apartment outlives the session, so that calls delivered to this
    // thread after the close still reach the library's handlers.
    ASSERT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_OK);
  }
  void TearDown() override {
    qp::sim::Reset();
    RoUninitialize();
    qp::sim::DestroyWindow(window_);
  }

  // One page, its image given whole (no renderer), fit to the paper.
  HRESULT Start(const Library& library, PrintSession** session) {
    static const std::u16string image = Wide(QP_TEST_DATA_DIR "/scenario-page.png");
    const WCHAR* prefixes[] = {AsWcstr(image)};
    const double widths[] = {612}, heights[] = {792};
    std::u16string labelTexts[13];
    const WCHAR* labels[13];
    for (int i = 0; i < 13; ++i) labels[i] = AsWcstr(labelTexts[i] = u"Label " + Wide(std::to_string(i)));
    return library.start(window_, AsWcstr(u"Unloaded"), prefixes, widths, heights, 1, nullptr, 0, 1, -1, 1, 215.9,
                         279.4, labels, nullptr, nullptr, session);
  }
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
  static HRESULT LastResult(const std::string& what) {
    auto calls = qp::sim::CallsOf(what);
    return calls.empty() ? S_FALSE : calls.back().hr;
  }

  qp_test::LocalAppData appData_;
  HWND window_ = nullptr;
};

TEST_F(Unload, AFreedLibraryStaysMappedForThePrintSystemsLateCalls) {
  void* imageBase = nullptr;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      Library library;
      ASSERT_NE(library.handle, nullptr) << dlerror();
      ASSERT_TRUE(library.start && library.poll && library.close);
      Dl_info info{};
      ASSERT_TRUE(dladdr(reinterpret_cast<void*>(library.poll), &info));
      // Loaded again after a free, it is the image that was never unmapped.
      if (round > 0) {
        EXPECT_EQ(info.dli_fbase, imageBase);
      }
      imageBase = info.dli_fbase;

      PrintSession* session = nullptr;
      ASSERT_EQ(Start(library, &session), S_OK);
      qp::sim::ShowPage(1, 0, 0);
      ASSERT_TRUE(qp::sim::WaitIdle());
      int32_t status = -1, failure = -1, previews = -1, pages = -1;
      ASSERT_EQ(library.poll(session, &status, &failure, &previews, &pages), S_OK);
      EXPECT_EQ(failure, 0);
      EXPECT_GE(previews, 1);
      library.close(session);
      // The host frees the library with the dialog still open.
    }
    EXPECT_TRUE(LibraryMapped());

    // The dialog still holds the task's source handler and the document source, and
    // calls them now: the library's code runs and refuses, as after any close.
    qp::sim::RequestSourceAgain();
    ASSERT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(LastResult("SourceRequested"), E_ABORT);
    qp::sim::RequestPreviewPage(1, 400, 500);
    ASSERT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(LastResult("MakePage"), E_ABORT);
    // The dialog ends and lets go of everything: the last releases run the library's
    // destructors.
    qp::sim::Reset();
    EXPECT_TRUE(LibraryMapped());
  }
}

TEST_F(Unload, ThePinComesAfterThePrintManagerAndBeforeTheFirstHandOver) {
  Library library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  PrintSession* session = nullptr;
  ASSERT_EQ(Start(library, &session), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());
  library.close(session);
  const auto seen = qp::sim::OperationsSeen();
  auto at = [&](const std::string& operation) { return std::find(seen.begin(), seen.end(), operation) - seen.begin(); };
  EXPECT_LT(at("IPrintManagerInterop::GetForWindow"), at("GetModuleHandleExW"));
  EXPECT_LT(at("GetModuleHandleExW"), at("IPrintManager::add_PrintTaskRequested"));
  EXPECT_LT(at("IPrintManager::add_PrintTaskRequested"), static_cast<std::ptrdiff_t>(seen.size()));
  EXPECT_EQ(qp::sim::CallCount("GetModuleHandleExW"), 1);
}

TEST_F(Unload, AFailingPinFailsTheStartBeforeAnythingIsHandedOver) {
  // Whether this process had pinned the library already (another test before this one).
  const bool pinnedBefore = LibraryMapped();
  // Without a folder for its files: the trace log keeps each path it has used for the
  // life of the image, and an image that goes would leave that copy behind.
  SetEnvironmentVariableW(AsWcstr(u"LOCALAPPDATA"), nullptr);
  {
    Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    constexpr HRESULT kFailure = HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    qp::sim::Inject("GetModuleHandleExW", kFailure);
    PrintSession* session = reinterpret_cast<PrintSession*>(intptr_t(1));
    EXPECT_EQ(Start(library, &session), kFailure);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(qp::sim::FailedCalls(), std::vector<std::string>{"GetModuleHandleExW"});
    // Nothing of the library reached the print system, and the start was undone.
    EXPECT_EQ(qp::sim::CallCount("IPrintManager::add_PrintTaskRequested"), 0);
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window_), 0u);
    EXPECT_FALSE(qp::sim::HasDialog());
  }
  // Freed without a pin, the image goes, as it may: nothing can call into it.
  if (!pinnedBefore) {
    EXPECT_FALSE(LibraryMapped());
  }
}

}  // namespace
