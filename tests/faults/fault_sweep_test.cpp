// The fault sweep: the typical print (open, preview pages, option changes, print, close)
// is played once without faults to learn which stand-in operations it reaches and how
// often, then once per operation with that operation failing at its first call, and,
// where it is called more than once, at its middle and last call and at every call.
// Every play must end without a crash or a hang, with every poll answering S_OK, a
// well-formed trace file and a host that can still close (no print-task handler left
// registered), with every file descriptor it opened closed again. Under
// AddressSanitizer every play is also checked for leaks on its own. For the operations
// whose failure the library records or traces, a table says what State or the trace
// must then hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QP_SWEEP_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QP_SWEEP_LEAK_CHECK 1
#endif
#if defined(QP_SWEEP_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

#include "include/quorbel_print.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"
#include "tests/faults/posix_renderer.h"

namespace {

// The code every armed fault fails with. A Win32-facility HRESULT, so that Win32
// functions set its code as the last error and the library's HRESULT_FROM_WIN32 of it
// gives the same value back: ERROR_INTERNAL_ERROR, which nothing else produces.
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8007054F);
// The second fault of a pair, so that the failure reported tells which one it was:
// ERROR_GENERIC_NOT_MAPPED, which nothing else produces either.
constexpr HRESULT kInjectedSecond = static_cast<HRESULT>(0x80070550);

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// One armed fault: the nth call of operation fails with hr, times calls in a row; with
// an argument, only the calls with that argument count ("%LOCALAPPDATA%" in it stands
// for the play's own folder).
struct Fault {
  std::string operation;
  HRESULT hr;
  int nth = 1;
  int times = 1;
  std::u16string argument = {};
};

struct Poll {
  HRESULT hr = S_OK;
  int32_t status = -1, firstFailure = -1, previewPages = -1, documentPages = -1;
};

// What one play of the typical print left behind.
struct Play {
  HRESULT start = S_OK;
  bool sessionReturned = false;
  std::vector<std::string> problems;  // generic checks that failed
  Poll last;                          // the last poll before closing
  int32_t phase = 0;                  // QP_GetPrintPhase before closing
  bool traceExists = false;
  std::vector<qp_test::TraceLine> trace;
  std::map<std::string, int> counts;  // calls per operation
  std::vector<std::string> seen;      // operations in first-call order
  std::vector<std::string> failed;    // the operation of each call a fault failed, in order
  std::vector<int> aimedCalls;        // per fault with an argument: the calls with it
  std::string settings;               // the settings file as the play left it, "" if none
};

// The trace file's bytes must be whole UTF-16 lines: the header, then lines of five
// tab-separated fields ending in CR LF, with an upper-case hex HRESULT last.
// headerMayBeMissing: the header's own write was made to fail; the file then starts
// with the first line (lines are appended to whatever file exists).
std::optional<std::string> TraceProblem(const std::string& path, bool headerMayBeMissing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return std::nullopt;
  if (bytes.size() % 2) return "odd byte count";
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  const std::u16string header = u"tick\tevent\tmode\tpercent\thresult\r\n";
  size_t start = header.size();
  if (text.compare(0, header.size(), header) != 0) {
    if (!headerMayBeMissing) return "no header";
    start = 0;
  }
  int lines = 0;
  while (start < text.size()) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) return "line without CR LF at the end";
    std::u16string line = text.substr(start, end - start);
    if (std::count(line.begin(), line.end(), u'\t') != 4) return "line without five fields";
    const std::u16string hr = line.substr(line.rfind(u'\t') + 1);
    if (hr.size() != 10 || hr.compare(0, 2, u"0x") != 0) return "bad hresult field";
    for (size_t i = 2; i < hr.size(); ++i)
      if (!((hr[i] >= u'0' && hr[i] <= u'9') || (hr[i] >= u'A' && hr[i] <= u'F'))) return "bad hresult digit";
    if (line.find(u'\n') != std::u16string::npos || line.find(u'\r') != std::u16string::npos) return "broken line";
    start = end + 2;
    ++lines;
  }
  if (lines > 512) return "more than 512 lines";
  return std::nullopt;
}

// Open file descriptors of the process: pipes, files and anything else the library or
// the stand-in holds. A play must give back every one it took.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    // The print system's job folder is made, and its owner file locked, once for the
    // whole process: before the first play counts the open descriptors.
    qp::sim::JobFolder();
    window_ = qp::sim::CreateWindow();
    for (int i = 0; i < 13; ++i) labels_.push_back(u"Label " + Wide(std::to_string(i)));
  }
  void TearDown() override {
    qp::sim::Reset();
    qp::sim::DestroyWindow(window_);
  }

  // One typical print with the given faults armed just before the start.
  // dialogMayWait: the fault leaves the dialog waiting for something the library
  // cannot give it any more, so the dialog is not expected to become idle.
  Play PlayTypicalPrint(const std::vector<Fault>& faults = {}, bool dialogMayWait = false) {
    Play play;
    const size_t descriptorsBefore = OpenDescriptors();
    qp_test::LocalAppData appData;
    std::vector<std::string> prefixTexts;
    for (int i = 1; i <= 3; ++i) prefixTexts.push_back(appData.Dir() + "/page" + std::to_string(i));
    std::vector<std::u16string> widePrefixes;
    for (const auto& p : prefixTexts) widePrefixes.push_back(Wide(p));
    std::vector<const WCHAR*> prefixes;
    for (const auto& p : widePrefixes) prefixes.push_back(p.c_str());
    std::vector<const WCHAR*> labels;
    for (const auto& l : labels_) labels.push_back(l.c_str());
    const double widths[] = {612, 612, 842};
    const double heights[] = {792, 792, 595};
    auto renderer = std::make_unique<faults::PosixRenderer>(prefixTexts);

    // Counts start here, so that they are the library's and the dialog's calls only.
    qp::sim::ResetFaults();
    std::vector<std::u16string> arguments;
    for (const auto& f : faults) {
      std::u16string argument = f.argument;
      const std::u16string folder = u"%LOCALAPPDATA%";
      if (size_t at = argument.find(folder); at != std::u16string::npos)
        argument.replace(at, folder.size(), Wide(appData.Dir()));
      qp::sim::Inject(f.operation, f.hr, f.nth, argument, f.times);
      arguments.push_back(argument);
    }

    auto problem = [&](const std::string& what) { play.problems.push_back(what); };
    // A dialog that may wait settles either idle or waiting on the deferral the handler
    // left open, and then stays so: each step waits for one or the other, never for a time.
    auto idle = [&](const char* when) {
      const bool settled =
          dialogMayWait ? qp::sim::WaitSettled(std::chrono::seconds(20)) : qp::sim::WaitIdle(std::chrono::seconds(20));
      if (!settled) problem(std::string("dialog not idle ") + when);
    };
    PrintSession* session = nullptr;
    auto poll = [&] {
      Poll p;
      p.hr = QP_PollPrint(session, &p.status, &p.firstFailure, &p.previewPages, &p.documentPages);
      if (p.hr != S_OK) problem("poll returned " + Hex(p.hr));
      return p;
    };

    // The host preselects its three pages, so the dialog starts with a custom range that
    // the print then reads back.
    const uint32_t selected[] = {1, 2, 3};
    play.start = QP_StartPrintV3(window_, u"Sweep", prefixes.data(), widths, heights, 3, selected, 3, 1, -1, 1, 210, 297,
                                 labels.data(), renderer->ReadPipe(), renderer->WritePipe(), &session);
    play.sessionReturned = session != nullptr;
    if (play.start != S_OK) {
      if (session) problem("failed start returned a session");
      idle("after a failed start");
    } else if (!session) {
      problem("start succeeded without a session");
    } else {
      idle("after the start");
      poll();
      qp::sim::ShowPage(2, 400, 550);
      qp::sim::ShowPage(3, 400, 550);
      idle("after the preview pages");
      poll();
      qp::sim::SetOptionValue(u"qpScaleMode", u"custom");
      qp::sim::SetOptionValue(u"qpScalePercent", u"50");
      idle("after the custom scaling");
      poll();  // shows the percentage and redraws the stale pages
      idle("after the refresh");
      qp::sim::SetOptionValue(u"qpPageBorder", u"on");
      qp::sim::SetOptionValue(u"qpScaleMode", u"fit");
      idle("after the border");
      poll();  // hides the percentage, redraws again
      idle("after the second refresh");
      qp::sim::Print();
      idle("after printing");
      play.last = poll();
      play.phase = QP_GetPrintPhase(session);
      QP_ClosePrint(session);
      idle("after closing");
    }
    const size_t handlers = qp::sim::TaskRequestedHandlerCount(window_);
    if (handlers != 0) problem("print-task handler still registered: " + std::to_string(handlers));

    // Read back before anything else calls the stand-in.
    play.seen = qp::sim::OperationsSeen();
    for (const auto& op : play.seen) play.counts[op] = qp::sim::CallCount(op);
    play.failed = qp::sim::FailedCalls();
    for (size_t i = 0; i < faults.size(); ++i)
      if (!arguments[i].empty()) play.aimedCalls.push_back(qp::sim::CallCount(faults[i].operation, arguments[i]));
    qp::sim::ResetFaults();
    if (std::ifstream in{appData.SettingsPath(), std::ios::binary})
      play.settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    const bool headerWriteFailed = std::any_of(faults.begin(), faults.end(),
                                               [](const Fault& f) { return f.operation == "WriteFile" && f.nth == 1; });
    if (auto bad = TraceProblem(appData.TracePath(), headerWriteFailed)) problem("trace file: " + *bad);
    play.traceExists = std::filesystem::exists(appData.TracePath());
    play.trace = appData.Trace();
    qp::sim::Reset();
    renderer.reset();
    if (const size_t after = OpenDescriptors(); after > descriptorsBefore)
      problem(std::to_string(after - descriptorsBefore) + " file descriptors left open");
#if defined(QP_SWEEP_LEAK_CHECK)
    if (__lsan_do_recoverable_leak_check()) problem("leak (see the report above)");
#endif
    return play;
  }

  HWND window_ = nullptr;
  std::vector<std::u16string> labels_;
};

bool HasTrace(const Play& play, const std::string& event, const std::string& mode, HRESULT hr) {
  for (const auto& line : play.trace)
    if (line.event == event && line.mode == mode && line.hresult == Hex(hr)) return true;
  return false;
}

std::string Describe(const Play& play) {
  std::ostringstream out;
  out << "start " << Hex(play.start) << ", status " << play.last.status << ", first failure "
      << Hex(play.last.firstFailure) << ", phase " << play.phase << ", preview pages " << play.last.previewPages
      << ", document pages " << play.last.documentPages << "; trace:";
  for (const auto& line : play.trace) out << " " << line.event << "(" << line.mode << "," << line.hresult << ")";
  for (const auto& p : play.problems) out << "\n  problem: " << p;
  return out.str();
}

// What a failure at the first call of an operation must lead to, where the library
// records or traces it (or, for the best-effort parts, must not).
struct Expectation {
  const char* operation;
  enum Kind {
    StartFails,  // QP_StartPrintV3 returns the fault, leaves no session and no handler
    Recorded,    // State: first failure = the fault, at the phase given
    Traced,      // a trace line (event, mode field, the fault); nothing recorded; printed
    Ignored,     // nothing recorded, the document printed
    NoTrace,     // no trace file at all; the document printed
  } kind;
  int32_t phase = 0;
  const char* event = nullptr;
  const char* mode = nullptr;
  HRESULT recorded = kInjected;  // Recorded: the code the library turns the fault into
};

const Expectation kExpectations[] = {
    // The start sequence.
    {"RoInitialize", Expectation::StartFails},
    {"D2D1CreateFactory", Expectation::StartFails},
    {"ID2D1Factory1::CreateDevice", Expectation::StartFails},
    {"ID2D1Device::CreateDeviceContext", Expectation::StartFails},
    {"CoCreateInstance", Expectation::StartFails},
    {"DuplicateHandle", Expectation::StartFails},
    {"IPrintManagerInterop::GetForWindow", Expectation::StartFails},
    {"IPrintManager::add_PrintTaskRequested", Expectation::StartFails},
    {"IPrintManagerInterop::ShowPrintUIForWindowAsync", Expectation::StartFails},
    {"RoGetActivationFactory", Expectation::StartFails},
    // A hardware device that cannot be made gives way to WARP.
    {"D3D11CreateDevice", Expectation::Ignored},
    // The print-task handlers.
    {"IPrintTaskRequestedEventArgs::get_Request", Expectation::Recorded, 40},
    {"IPrintTaskRequest::CreatePrintTask", Expectation::Recorded, 40},
    {"IPrintTask::add_Completed", Expectation::Recorded, 50},
    {"IPrintTaskSourceRequestedArgs::GetDeferral", Expectation::Recorded, 60},
    {"IPrintTask::get_Options", Expectation::Recorded, 60},
    {"IPrintTaskOptionsCoreProperties::put_Orientation", Expectation::Recorded, 60},
    {"IVector<PrintPageRange>::Clear", Expectation::Recorded, 60},
    {"IPrintPageRangeFactory::Create", Expectation::Recorded, 60},
    {"IVector<PrintPageRange>::Append", Expectation::Recorded, 60},
    {"IPrintTaskOptionsCoreUIConfiguration::get_DisplayedOptions", Expectation::Recorded, 61},
    {"IStandardPrintTaskOptionsStatic::get_MediaSize", Expectation::Recorded, 61},
    {"IStandardPrintTaskOptionsStatic::get_Duplex", Expectation::Recorded, 61},
    {"IStandardPrintTaskOptionsStatic::get_Copies", Expectation::Recorded, 61},
    {"IStandardPrintTaskOptionsStatic::get_Orientation", Expectation::Recorded, 61},
    {"IStandardPrintTaskOptionsStatic3::get_CustomPageRanges", Expectation::Recorded, 61},
    {"IVector<HSTRING>::IndexOf", Expectation::Recorded, 61},
    {"IVector<HSTRING>::Append", Expectation::Recorded, 61},
    {"IPrintTaskSourceRequestedArgs::SetSource", Expectation::Recorded, 63},
    {"IPrintTaskSourceRequestedDeferral::Complete", Expectation::Recorded, 63},
    {"IPrintTaskCompletedEventArgs::get_Completion", Expectation::Recorded, 96},
    // Presets whose failures are ignored.
    {"IPrintTaskOptionsCoreProperties::put_NumberOfCopies", Expectation::Ignored},
    {"IPrintTaskOptionsCoreProperties::put_MediaSize", Expectation::Ignored},
    {"IPrintTaskOptions2::get_PageRangeOptions", Expectation::Ignored},
    {"IPrintOptionDetails::put_State", Expectation::Ignored},
    {"IPrintPageRangeOptions::put_AllowAllPages", Expectation::Ignored},
    {"IPrintPageRangeOptions::put_AllowCurrentPage", Expectation::Ignored},
    {"IPrintPageRangeOptions::put_AllowCustomSetOfPages", Expectation::Ignored},
    // Without the task's range list the dialog starts without custom ranges.
    {"IPrintTaskOptions2::get_CustomPageRanges", Expectation::Ignored},
    // Best-effort or informational calls.
    {"CoCreateFreeThreadedMarshaler", Expectation::Ignored},
    {"GetPrivateProfileStringW", Expectation::Ignored},
    {"GetPrivateProfileIntW", Expectation::Ignored},
    {"WritePrivateProfileStringW", Expectation::Ignored},
    {"IPrintOptionDetails::put_ErrorText", Expectation::Ignored},
    {"IAsyncInfo::get_Status", Expectation::Ignored},
    {"IPrintTaskOptionChangedEventArgs::get_OptionId", Expectation::Ignored},
    {"IPrintManager::remove_PrintTaskRequested", Expectation::Ignored},
    {"IPrintTaskOptionDetails::remove_OptionChanged", Expectation::Ignored},
    {"IPrintTaskOptionDetails::remove_BeginValidation", Expectation::Ignored},
    {"IPrintTask::remove_Completed", Expectation::Ignored},
    // An image that seems missing is asked for again; the renderer writes it.
    {"GetFileAttributesW", Expectation::Ignored},
    // The custom options: one trace line, nothing recorded, fixed scaling.
    {"IPrintTaskOptionDetailsStatic::GetFromPrintTaskOptions", Expectation::Traced, 0, "init-failed",
     "get-task-options"},
    {"IPrintTaskOptionDetails::CreateItemListOption", Expectation::Traced, 0, "bind-failed", "create-mode"},
    {"IPrintCustomItemListOptionDetails::AddItem", Expectation::Traced, 0, "bind-failed", "add-mode-items"},
    {"IPrintOptionDetails::TrySetValue", Expectation::Traced, 0, "bind-failed", "set-mode-default"},
    {"IPropertyValueStatics::CreateString", Expectation::Traced, 0, "bind-failed", "set-mode-default"},
    {"IPrintTaskOptionDetails::CreateTextOption", Expectation::Traced, 0, "bind-failed", "create-percent"},
    {"IPrintCustomTextOptionDetails::put_MaxCharacters", Expectation::Traced, 0, "bind-failed", "configure-percent"},
    {"IVector<HSTRING>::Clear", Expectation::Traced, 0, "bind-failed", "display-mode"},
    {"IVector<HSTRING>::InsertAt", Expectation::Traced, 0, "bind-failed", "display-mode"},
    {"IVector<HSTRING>::RemoveAt", Expectation::Traced, 0, "bind-failed", "display-mode"},
    {"IPrintTaskOptionDetails::add_OptionChanged", Expectation::Traced, 0, "bind-failed", "subscribe-option-changed"},
    {"IPrintTaskOptionDetails::add_BeginValidation", Expectation::Traced, 0, "bind-failed", "subscribe-validation"},
    // The document source.
    {"IPrintDocumentPackageTarget::GetPackageTarget", Expectation::Recorded, 70},
    {"IPrintPreviewDxgiPackageTarget::SetJobPageCount", Expectation::Recorded, 80},
    {"ID3D11Device::CreateTexture2D", Expectation::Recorded, 90},
    {"ID2D1DeviceContext::CreateBitmapFromDxgiSurface", Expectation::Recorded, 90},
    {"PeekNamedPipe", Expectation::Recorded, 91},
    // A failed read of the reply is the broken pipe, whatever the call said.
    {"ReadFile", Expectation::Recorded, 91, nullptr, nullptr, static_cast<HRESULT>(0x8007006D)},
    {"IWICImagingFactory::CreateDecoderFromFilename", Expectation::Recorded, 92},
    {"IWICBitmapDecoder::GetFrame", Expectation::Recorded, 93},
    {"IWICImagingFactory::CreateFormatConverter", Expectation::Recorded, 94},
    {"IWICFormatConverter::Initialize", Expectation::Recorded, 94},
    {"IWICImagingFactory::CreateBitmapFromSource", Expectation::Recorded, 95},
    {"ID2D1DeviceContext::CreateBitmapFromWicBitmap", Expectation::Recorded, 95},
    {"ID2D1DeviceContext::EndDraw", Expectation::Recorded, 96},
    {"IPrintPreviewDxgiPackageTarget::DrawPage", Expectation::Recorded, 96},
    // The first border is stroked on a preview page.
    {"ID2D1DeviceContext::CreateSolidColorBrush", Expectation::Recorded, 96},
    {"ID2D1Device::CreatePrintControl", Expectation::Recorded, 100},
    {"IVector<PrintPageRange>::GetAt", Expectation::Recorded, 100},
    {"IPrintPageRange::get_FirstPageNumber", Expectation::Recorded, 100},
    {"IPrintPageRange::get_LastPageNumber", Expectation::Recorded, 100},
    {"ID2D1DeviceContext::CreateCommandList", Expectation::Recorded, 100},
    {"ID2D1CommandList::Close", Expectation::Recorded, 96},
    {"ID2D1PrintControl::AddPage", Expectation::Recorded, 96},
    {"ID2D1PrintControl::Close", Expectation::Recorded, 96},
    // The trace log is best-effort: without its folder or file there is no trace, and
    // nothing else changes.
    {"GetEnvironmentVariableW", Expectation::NoTrace},
    {"CreateDirectoryW", Expectation::NoTrace},
    {"CreateFileW", Expectation::NoTrace},
};

// Operations whose failure the library ignores by design, so that a print-task handler
// may stay registered (the print manager keeps it until the window goes).
bool MayLeaveTheHandler(const std::string& op) { return op == "IPrintManager::remove_PrintTaskRequested"; }
// The print system waits for a source-requested deferral whose Complete failed: the
// library has done its part (the failure is recorded, see the table), the dialog stays
// busy until it is reset.
bool LeavesTheDialogWaiting(const std::string& op) { return op == "IPrintTaskSourceRequestedDeferral::Complete"; }

// The play's problems, less the handler left registered where op may leave it.
std::vector<std::string> ProblemsOf(const Play& play, const std::string& op) {
  std::vector<std::string> problems = play.problems;
  if (MayLeaveTheHandler(op))
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [](const std::string& p) { return p.rfind("print-task handler", 0) == 0; }),
                   problems.end());
  return problems;
}

void CheckExpectation(const Expectation& e, const Play& play) {
  const std::string what = std::string(e.operation) + ": " + Describe(play);
  switch (e.kind) {
    case Expectation::StartFails:
      EXPECT_EQ(play.start, kInjected) << what;
      EXPECT_FALSE(play.sessionReturned) << what;
      break;
    case Expectation::Recorded:
      EXPECT_EQ(play.start, S_OK) << what;
      EXPECT_EQ(play.last.firstFailure, e.recorded) << what;
      EXPECT_EQ(play.phase, e.phase) << what;
      break;
    case Expectation::Traced:
      EXPECT_EQ(play.start, S_OK) << what;
      EXPECT_EQ(play.last.firstFailure, 0) << what;
      EXPECT_EQ(play.last.status, 1) << what;
      EXPECT_TRUE(HasTrace(play, e.event, e.mode, kInjected)) << what;
      break;
    case Expectation::Ignored:
      EXPECT_EQ(play.start, S_OK) << what;
      EXPECT_EQ(play.last.firstFailure, 0) << what;
      EXPECT_EQ(play.last.status, 1) << what;
      break;
    case Expectation::NoTrace:
      EXPECT_EQ(play.start, S_OK) << what;
      EXPECT_EQ(play.last.firstFailure, 0) << what;
      EXPECT_EQ(play.last.status, 1) << what;
      EXPECT_FALSE(play.traceExists) << what;
      break;
  }
}

TEST_F(FaultSweep, EveryOperationOfTheTypicalPrintFailsSafely) {
  const Play clean = PlayTypicalPrint();
  ASSERT_TRUE(clean.problems.empty()) << Describe(clean);
  ASSERT_EQ(clean.start, S_OK);
  ASSERT_EQ(clean.last.status, 1) << Describe(clean);
  ASSERT_EQ(clean.last.firstFailure, 0) << Describe(clean);
  ASSERT_EQ(clean.last.documentPages, 3) << Describe(clean);

  std::map<std::string, const Expectation*> expected;
  for (const Expectation& e : kExpectations) {
    expected[e.operation] = &e;
    // The table must stay in step with what the typical print reaches.
    EXPECT_TRUE(clean.counts.count(e.operation)) << e.operation << " is not reached by the typical print";
  }

  int plays = 0, fired = 0;
  std::ostringstream covered;
  for (const std::string& op : clean.seen) {
    const int calls = clean.counts.at(op);
    std::set<int> nths{1};
    if (calls >= 3) nths.insert(calls / 2 + 1);
    if (calls >= 2) nths.insert(calls);
    covered << "  " << op << " (" << calls << " calls; failed at call";
    for (int nth : nths) {
      const Play play = PlayTypicalPrint({{op, kInjected, nth, 1}}, LeavesTheDialogWaiting(op));
      ++plays;
      const bool hit = play.counts.count(op) && play.counts.at(op) >= nth;
      fired += hit;
      covered << " " << nth << (hit ? "" : "?");
      EXPECT_TRUE(ProblemsOf(play, op).empty()) << op << " failing at call " << nth << ": " << Describe(play);
      if (nth == 1 && expected.count(op)) CheckExpectation(*expected.at(op), play);
    }
    // And at every call: an operation that never works again.
    if (calls >= 2) {
      const Play play = PlayTypicalPrint({{op, kInjected, 1, 1 << 20}}, LeavesTheDialogWaiting(op));
      ++plays;
      ++fired;
      covered << ", at every call";
      EXPECT_TRUE(ProblemsOf(play, op).empty()) << op << " failing at every call: " << Describe(play);
    }
    covered << ")\n";
  }
  // A hardware device and the WARP device both failing fail the start.
  {
    const Play play = PlayTypicalPrint({{"D3D11CreateDevice", kInjected, 1, 2}});
    ++plays;
    EXPECT_EQ(play.start, kInjected) << Describe(play);
    EXPECT_TRUE(play.problems.empty()) << Describe(play);
  }
  std::printf(
      "Fault sweep: %zu operations covered, %d plays, %d faults fired "
      "(\"?\": the play ended before that call)\n%s",
      clean.seen.size(), plays, fired, covered.str().c_str());
}

// How many pairs to play: QP_FAULT_PAIRS=N plays a fixed sample of N; unset, 0 or "all"
// plays every pair.
size_t PairsToPlay(size_t all) {
  const char* text = std::getenv("QP_FAULT_PAIRS");
  if (!text || !*text || std::string(text) == "all") return all;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (*end || n == 0) return all;
  return std::min<size_t>(all, n);
}

// count of the pairs, the same ones every time: the pairs in a fixed shuffled order.
std::vector<std::pair<size_t, size_t>> SamplePairs(size_t operations, size_t count) {
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < operations; ++i)
    for (size_t j = i + 1; j < operations; ++j) pairs.push_back({i, j});
  if (count >= pairs.size()) return pairs;
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (size_t i = pairs.size() - 1; i > 0; --i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::swap(pairs[i], pairs[(state >> 33) % (i + 1)]);
  }
  pairs.resize(count);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Two operations whose failures are recorded both fail at their first call: the one
// that fails first is the failure reported, with its phase, and the play ends as
// cleanly as with one failure.
TEST_F(FaultSweep, OfTwoRecordedFailuresTheEarlierIsReported) {
  const Play clean = PlayTypicalPrint();
  ASSERT_TRUE(clean.problems.empty()) << Describe(clean);
  std::map<std::string, const Expectation*> expected;
  for (const Expectation& e : kExpectations) expected[e.operation] = &e;
  std::vector<const Expectation*> recorded;  // in the clean play's first-call order
  for (const std::string& op : clean.seen)
    if (expected.count(op) && expected.at(op)->kind == Expectation::Recorded) recorded.push_back(expected.at(op));
  ASSERT_GE(recorded.size(), 30u);

  const size_t all = recorded.size() * (recorded.size() - 1) / 2;
  const auto pairs = SamplePairs(recorded.size(), PairsToPlay(all));
  int firstInOrder = 0;
  int bothFired = 0;  // the plays that reached the second fault too
  for (auto [i, j] : pairs) {
    const Expectation& a = *recorded[i];
    const Expectation& b = *recorded[j];
    const std::string what = std::string(a.operation) + " then " + b.operation;
    const Play play = PlayTypicalPrint({{a.operation, kInjected}, {b.operation, kInjectedSecond}},
                                       LeavesTheDialogWaiting(a.operation) || LeavesTheDialogWaiting(b.operation));
    EXPECT_TRUE(play.problems.empty()) << what << ": " << Describe(play);
    ASSERT_FALSE(play.failed.empty()) << what << ": no fault fired";
    const Expectation& first = play.failed[0] == a.operation ? a : b;
    firstInOrder += &first == &a;
    const auto failedAt = [&](const char* op) {
      return std::find(play.failed.begin(), play.failed.end(), op) != play.failed.end();
    };
    bothFired += failedAt(a.operation) && failedAt(b.operation);
    const HRESULT armed = &first == &a ? kInjected : kInjectedSecond;
    EXPECT_EQ(play.start, S_OK) << what;
    EXPECT_EQ(play.last.firstFailure, first.recorded == kInjected ? armed : first.recorded)
        << what << ", " << first.operation << " failed first: " << Describe(play);
    EXPECT_EQ(play.phase, first.phase) << what << ", " << first.operation << " failed first: " << Describe(play);
  }
  std::printf("Fault pairs: %zu of the %zu pairs of %zu recorded operations; both faults fired in %d; in %d the "
              "one called first in the clean play failed first\n",
              pairs.size(), all, recorded.size(), bothFired, firstInOrder);
  // In most pairs the first failure ends the flow before the second operation; a third of
  // them play both. Far fewer would mean the later operations became unreachable after a
  // failure. A sample's share varies with its size, so only the whole set is held to it.
  if (pairs.size() == all) {
    EXPECT_GE(bothFired * 4, static_cast<int>(all)) << bothFired << " of " << all << " pairs fired both faults";
  }
}

std::vector<std::string> EventsOf(const Play& play) {
  std::vector<std::string> events;
  for (const auto& line : play.trace) events.push_back(line.event + "(" + line.mode + ")");
  return events;
}

// Faults aimed at one argument fail only the calls with it: one file among the files
// opened, one option among the options, one key among the settings. The print goes on,
// and what depends on the other calls is as in the clean play.
TEST_F(FaultSweep, FaultsAimedAtOneArgumentFailOnlyItsCalls) {
  const Play clean = PlayTypicalPrint();
  ASSERT_TRUE(clean.problems.empty()) << Describe(clean);
  ASSERT_FALSE(clean.settings.empty());
  constexpr int kEvery = 1 << 20;
  const std::u16string settingsFile = u"%LOCALAPPDATA%\\quorbelPDF\\printing.ini";
  const std::u16string traceFile = u"%LOCALAPPDATA%\\quorbelPDF\\logs\\scaling-trace.txt";
  enum class Trace { AsClean, None, Differs };
  struct Case {
    Fault fault;
    Trace trace;
    const char* event;  // traced with the fault, when not null, with mode
    const char* mode;
    std::optional<std::string> settings;  // the settings file; as in the clean play when not given
  } cases[] = {
      // The settings file cannot be opened: nothing is read or saved, the trace log is whole.
      {{"CreateFileW", kInjected, 1, kEvery, settingsFile}, Trace::AsClean, nullptr, nullptr, ""},
      // The trace log cannot be opened: no trace, and the settings are saved.
      {{"CreateFileW", kInjected, 1, kEvery, traceFile}, Trace::None, nullptr, nullptr, {}},
      // One key is never written: the others are.
      {{"WritePrivateProfileStringW", kInjected, 1, kEvery, u"Percent"},
       Trace::AsClean,
       nullptr,
       nullptr,
       "[Scaling]\r\nMode=fit\r\nOrientation=auto\r\nPageBorder=1\r\n"},
      // The percentage's value cannot be read: no option change is applied or saved.
      {{"IPrintOptionDetails::get_Value", kInjected, 1, kEvery, u"qpScalePercent"}, Trace::Differs, "refresh-failed", "", ""},
      // Only its first reading fails: the first apply, after the source was handed over.
      {{"IPrintOptionDetails::get_Value", kInjected, 1, 1, u"qpScalePercent"},
       Trace::Differs,
       "post-source-refresh-failed",
       "",
       {}},
      {{"IMapView::Lookup", kInjected, 1, kEvery, u"qpPageBorder"}, Trace::Differs, "makepage-value-not-ready", "", ""},
      {{"IPrintOptionDetails::put_ErrorText", kInjected, 1, kEvery, u"qpScalePercent"}, Trace::AsClean, nullptr, nullptr,
       {}},
      // The percentage box is not shown the first time it is asked for.
      {{"IVector<HSTRING>::InsertAt", kInjected, 1, 1, u"qpScalePercent"}, Trace::Differs, nullptr, nullptr, {}},
      // Binding the custom options stops at the option that failed; fixed scaling.
      {{"IPrintTaskOptionDetails::CreateItemListOption", kInjected, 1, 1, u"qpPageBorder"},
       Trace::Differs,
       "bind-failed",
       "create-page-border",
       ""},
      {{"IPrintCustomItemListOptionDetails::AddItem", kInjected, 1, 1, u"qpPageBorder"},
       Trace::Differs,
       "bind-failed",
       "create-page-border",
       ""},
      {{"IPrintOptionDetails::TrySetValue", kInjected, 1, 1, u"qpOrientation"},
       Trace::Differs,
       "bind-failed",
       "create-orientation",
       ""},
  };
  for (const Case& c : cases) {
    const std::string what = c.fault.operation + " at " + std::string(c.fault.argument.begin(), c.fault.argument.end());
    const Play play = PlayTypicalPrint({c.fault});
    EXPECT_TRUE(play.problems.empty()) << what << ": " << Describe(play);
    EXPECT_EQ(play.start, S_OK) << what;
    EXPECT_EQ(play.last.status, 1) << what << ": " << Describe(play);
    EXPECT_EQ(play.last.firstFailure, 0) << what << ": " << Describe(play);
    EXPECT_EQ(play.last.documentPages, 3) << what;
    // Exactly the calls with the argument failed, as many as were armed.
    ASSERT_EQ(play.aimedCalls.size(), 1u);
    EXPECT_GT(play.aimedCalls[0], 0) << what << ": never called";
    EXPECT_EQ(play.failed, std::vector<std::string>(std::min(play.aimedCalls[0], c.fault.times), c.fault.operation))
        << what;
    switch (c.trace) {
      case Trace::AsClean: EXPECT_EQ(EventsOf(play), EventsOf(clean)) << what; break;
      case Trace::None: EXPECT_FALSE(play.traceExists) << what; break;
      case Trace::Differs: EXPECT_NE(EventsOf(play), EventsOf(clean)) << what; break;
    }
    if (c.event) {
      EXPECT_TRUE(HasTrace(play, c.event, c.mode, kInjected)) << what << ": " << Describe(play);
    }
    EXPECT_EQ(play.settings, c.settings.value_or(clean.settings)) << what;
  }
}

}  // namespace
