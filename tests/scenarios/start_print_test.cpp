// Starting a print: the order of the argument checks, the runtime initialisation and
// what a failing start leaves behind.
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

#include "tests/scenarios/host.h"

namespace {

using scenario::Host;
using StartPrint = Host;

// The runtime state a start left on this thread: S_OK from a fresh single-threaded
// initialisation means the thread was left uninitialised.
HRESULT ProbeAndUndoApartment() {
  HRESULT hr = RoInitialize(RO_INIT_SINGLETHREADED);
  if (SUCCEEDED(hr)) RoUninitialize();
  return hr;
}

TEST_F(StartPrint, NullSessionIsRefusedBeforeEverything) {
  EXPECT_EQ(QP_StartPrintV3(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr),
            E_POINTER);
}

TEST_F(StartPrint, ArgumentChecksLeaveTheTraceLogUntouched) {
  // A log from an earlier start.
  std::filesystem::create_directories(appData.Dir() + "/quorbelPDF/logs");
  { std::ofstream(appData.TracePath(), std::ios::binary) << "earlier"; }

  title = nullptr;
  EXPECT_EQ(Start(), E_INVALIDARG);
  EXPECT_EQ(session, nullptr);
  title = u"Quarterly report";
  HWND gone = qp::sim::CreateWindow();
  qp::sim::DestroyWindow(gone);
  std::swap(window, gone);
  EXPECT_EQ(Start(), E_INVALIDARG);
  std::swap(window, gone);
  // A null label array is refused the same way.
  EXPECT_EQ(QP_StartPrintV3(window, AsWcstr(title), nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, &session),
            E_INVALIDARG);

  std::ifstream in(appData.TracePath(), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "earlier");
  EXPECT_EQ(qp::sim::CallCount("RoInitialize"), 0);
}

TEST_F(StartPrint, EmptyTitleIsAccepted) {
  title = u"";
  ASSERT_EQ(Start(), S_OK);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_EQ(qp::sim::TaskTitle(), u"");
}

TEST_F(StartPrint, NullTwelfthLabelIsFoundAfterThePrintManagerAndUndoesEverything) {
  nullLabel = 11;
  EXPECT_EQ(Start(), E_INVALIDARG);
  EXPECT_EQ(session, nullptr);
  // Phase 20 was reached: the print manager was obtained, but nothing was registered
  // and no dialog was asked for.
  EXPECT_EQ(qp::sim::CallCount("IPrintManagerInterop::GetForWindow"), 1);
  EXPECT_EQ(qp::sim::CallCount("IPrintManager::add_PrintTaskRequested"), 0);
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
  EXPECT_FALSE(qp::sim::HasDialog());
  EXPECT_EQ(ProbeAndUndoApartment(), S_OK);
  // The trace log was restarted: a header and nothing else.
  EXPECT_EQ(std::filesystem::file_size(appData.TracePath()), 66u);
}

TEST_F(StartPrint, InvalidPageListsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double width, height;
  } cases[] = {{0, 792}, {612, -1}, {inf, 792}, {612, 1e39}, {std::nan(""), 792}};
  for (const Case& c : cases) {
    SetPages({{612, 792}, {c.width, c.height}});
    EXPECT_EQ(Start(), E_INVALIDARG) << c.width << " x " << c.height;
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(ProbeAndUndoApartment(), S_OK);
  }
  SetPages({});
  EXPECT_EQ(Start(), E_INVALIDARG);
  EXPECT_EQ(qp::sim::CallCount("IPrintManagerInterop::GetForWindow"), 0);
}

TEST_F(StartPrint, StartOnAMultiThreadedApartmentKeepsIt) {
  HRESULT result = E_FAIL;
  HRESULT probe = E_FAIL;
  std::thread host([&] {
    ASSERT_EQ(RoInitialize(RO_INIT_MULTITHREADED), S_OK);
    // The print dialog is shown for a window of the thread that starts.
    HWND own = qp::sim::CreateWindow();
    std::swap(window, own);
    result = Start();
    if (session) QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();  // its dialog ends before its window goes
    std::swap(window, own);
    qp::sim::DestroyWindow(own);
    // Still multi-threaded: neither the start nor the close undid our initialisation.
    probe = RoInitialize(RO_INIT_SINGLETHREADED);
    RoUninitialize();
  });
  host.join();
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(probe, RPC_E_CHANGED_MODE);
}

TEST_F(StartPrint, CloseUndoesTheRuntimeInitialisation) {
  ASSERT_EQ(Start(), S_OK);
  QP_ClosePrint(session);
  session = nullptr;
  EXPECT_EQ(ProbeAndUndoApartment(), S_OK);
}

TEST_F(StartPrint, FailingPlatformStepsFailTheStartAndLeaveNothingRegistered) {
  struct Case {
    const char* operation;
    HRESULT hr;
  } cases[] = {
      {"IPrintManagerInterop::GetForWindow", E_ACCESSDENIED},
      {"IPrintManager::add_PrintTaskRequested", E_UNEXPECTED},
      {"IPrintManagerInterop::ShowPrintUIForWindowAsync", E_ACCESSDENIED},
#if !defined(_WIN32)
      // Faults of the stand-in's runtime and graphics; Windows' own cannot be armed.
      {"RoInitialize", E_OUTOFMEMORY},
      {"D3D11CreateDevice", E_FAIL},
#endif
  };
  for (const Case& c : cases) {
    qp::sim::ResetFaults();
    qp::sim::Inject(c.operation, c.hr, 1, {}, 2);
    EXPECT_EQ(Start(), c.hr) << c.operation;
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u) << c.operation;
    // The fault is armed twice (hardware and WARP device); the probe needs it gone.
    qp::sim::ResetFaults();
    EXPECT_EQ(ProbeAndUndoApartment(), S_OK) << c.operation;
  }
}

TEST_F(StartPrint, OneRendererHandleOnlyMeansPlainImageFiles) {
  // Without a raster pipe each prefix is the image's full path.
  SetPages({{612, 792}});
  prefixTexts[0] = QP_TEST_DATA_DIR "/scenario-page.png";
  UseRenderer();
  std::vector<std::u16string> widePrefix = {scenario::Wide(prefixTexts[0])};
  std::vector<const WCHAR*> prefixes = {AsWcstr(widePrefix[0])};
  std::vector<const WCHAR*> labels;
  for (const auto& l : labelTexts) labels.push_back(AsWcstr(l));
  ASSERT_EQ(QP_StartPrintV3(window, AsWcstr(title), prefixes.data(), widths.data(), heights.data(), 1, nullptr, 0, 1, -1, 1,
                            210, 297, labels.data(), renderer->ReadPipe(), nullptr, &session),
            S_OK);
  qp::sim::ShowPage(1, 800, 1100);
  scenario::Outcome o = Settle();
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.firstFailure, 0);
  EXPECT_GE(o.previewPages, 1);
  EXPECT_TRUE(renderer->Requests().empty());
}

TEST_F(StartPrint, TaskRequestBeforeShowReturnsKeepsTheHandlersPhase) {
  auto model = qp::sim::GetPrinterModel();
  model.taskRequestedBeforeShowReturns = true;
  qp::sim::SetPrinterModel(model);
  ASSERT_EQ(Start(), S_OK);
  // The handler ran before the 20 -> 30 step, which then left its later phase alone.
  EXPECT_GE(Phase(), 40);
  EXPECT_TRUE(qp::sim::WaitIdle());
  EXPECT_GE(Phase(), 60);
}

TEST_F(StartPrint, ExportsWithNullSession) {
  int32_t a, b, c, d;
  EXPECT_EQ(QP_PollPrint(nullptr, &a, &b, &c, &d), E_POINTER);
  EXPECT_EQ(QP_GetPrintPhase(nullptr), 0);
  QP_ClosePrint(nullptr);
  ASSERT_EQ(Start(), S_OK);
  EXPECT_EQ(QP_PollPrint(session, &a, nullptr, &c, &d), E_POINTER);
  EXPECT_EQ(QP_PollPrint(session, &a, &b, &c, nullptr), E_POINTER);
}

}  // namespace
