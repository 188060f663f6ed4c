// Prints to printers that answer wrongly, slowly or not at all (hostile_printer.py):
// every case ends within its deadline, as a failure that says why, and nothing is
// reported printed that the printer was not sent whole.
#include <cups/raster.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/ipp/hostile_printer.h"
#include "tests/scenarios/host.h"
#include "tests/ipp/run_folder.h"

namespace {

using ABI::Windows::Graphics::Printing::PrintTaskCompletion;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Abandoned;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Failed;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Submitted;
using ipp_test::HostilePrinter;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Short deadlines keep the table fast: every exchange 2 s, a job without progress 2 s.
constexpr int kDeadlineMs = 2000;
const bool kShortDeadlines = [] {
  ::setenv("QP_IPP_DEADLINE_MS", std::to_string(kDeadlineMs).c_str(), 1);
  ::setenv("QP_IPP_JOB_STALL_MS", std::to_string(kDeadlineMs).c_str(), 1);
  return true;
}();

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One media-col-database entry: a paper's name, size and margins (hundredths of a mm).
json PaperEntry(const std::string& name, int width, int length, int left, int top, int right, int bottom) {
  return json::array({json::array({"collection", "media-size",
                                   json::array({json::array({"integer", "x-dimension", width}),
                                                json::array({"integer", "y-dimension", length})})}),
                      json::array({"keyword", "media-size-name", name}),
                      json::array({"integer", "media-left-margin", left}),
                      json::array({"integer", "media-top-margin", top}),
                      json::array({"integer", "media-right-margin", right}),
                      json::array({"integer", "media-bottom-margin", bottom})});
}

// A Letter printer of PDF documents, with the attributes of extra added (a later one
// of the same name wins with libcups, which takes the first: so extra ones replace).
json Behaviour(const json& extra = json::array(), const json& papers = json::array()) {
  json database = json::array({"collection", "media-col-database"});
  if (papers.empty())
    database.push_back(PaperEntry("na_letter_8.5x11in", 21590, 27940, 635, 635, 635, 635));
  for (const json& paper : papers) database.push_back(paper);
  json attributes = json::array();
  for (const json& a : extra) attributes.push_back(a);
  for (json a : {json::array({"keyword", "media-default", "na_letter_8.5x11in"}), database,
                 json::array({"mimeMediaType", "document-format-supported", "application/pdf"}),
                 json::array({"keyword", "sides-supported", "one-sided"}),
                 json::array({"rangeOfInteger", "copies-supported", json::array({1, 9})}),
                 json::array({"resolution", "printer-resolution-default", json::array({300, 300, 3})})}) {
    bool replaced = false;
    for (const json& e : extra) replaced = replaced || e[1] == a[1];
    if (!replaced) attributes.push_back(a);
  }
  return {{"printer", attributes}, {"jobStates", json::array({5, 9})}};
}

json RasterOnly(const json& resolutions) {
  json supported = json::array({"resolution", "pwg-raster-document-resolution-supported"});
  for (const json& r : resolutions) supported.push_back(r);
  return json::array({json::array({"mimeMediaType", "document-format-supported", "image/pwg-raster"}),
                      json::array({"keyword", "pwg-raster-document-type-supported", "srgb_8"}), supported});
}

// The resolution of each page of a PWG raster stream.
std::vector<std::pair<unsigned, unsigned>> RasterResolutions(const std::string& path) {
  std::vector<std::pair<unsigned, unsigned>> found;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return found;
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t header;
  std::vector<unsigned char> row;
  while (raster && cupsRasterReadHeader2(raster, &header)) {
    found.emplace_back(header.HWResolution[0], header.HWResolution[1]);
    row.resize(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y)
      if (cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) break;
  }
  if (raster) cupsRasterClose(raster);
  ::close(fd);
  return found;
}

// Waits (bounded) for a file to appear: the printer or the print system got that far.
bool Appears(const std::function<bool()>& there, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto end = Clock::now() + bound;
  while (!there()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class HostileIpp : public scenario::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    qp::sim::SetJobFolder(qp_test::IppTestFolder("jobs-" + std::to_string(++jobFolders_)).string());
  }
  void EndSession() {
    if (session) QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
    qp::sim::SetJobFolder(qp_test::IppTestFolder("jobs-" + std::to_string(++jobFolders_)).string());
  }
  std::string SendDetail() {
    auto sent = qp::sim::CallsOf("SendJob");
    return sent.empty() ? std::string("(no job sent)") : sent.back().detail;
  }
  PrintTaskCompletion Completion() {
    auto completed = qp::sim::CallsOf("Completed");
    return completed.empty() ? static_cast<PrintTaskCompletion>(-1)
                             : static_cast<PrintTaskCompletion>(completed.back().page);
  }
  int jobFolders_ = 0;
};

TEST_F(HostileIpp, APrinterThatCannotBeReadFailsToOpenWithinTheDeadlineSayingWhy) {
  struct Case {
    const char* answer;
    std::string says;
  } cases[] = {
      {"slow-headers", "no whole answer to Get-Printer-Attributes within 2 s"},
      {"slow-body", "no whole answer to Get-Printer-Attributes within 2 s"},
      {"endless-chunked", "no whole answer to Get-Printer-Attributes within 2 s"},
      {"silent", "no whole answer to Get-Printer-Attributes within 2 s"},
      {"html", "answered Get-Printer-Attributes with text/html, not IPP"},
      {"close", "the printer ended the connection without answering Get-Printer-Attributes"},
      {"error", "server-error-internal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    json behaviour = Behaviour();
    behaviour["answers"]["Get-Printer-Attributes"] = c.answer;
    HostilePrinter printer(behaviour, qp_test::IppTestFolder(std::string("open-") + c.answer));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    const auto start = Clock::now();
    const std::string error = qp::sim::UsePrinter(printer.Uri());
    EXPECT_LT(SecondsSince(start), kDeadlineMs / 1000.0 + 1.5);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // No stale errno text of an earlier call.
    for (const char* stale : {"Success", "No such file", "Resource temporarily"})
      EXPECT_EQ(error.find(stale), std::string::npos) << error;
    EXPECT_EQ(qp::sim::GetPrinterModel().link, nullptr);
  }
}

TEST_F(HostileIpp, APrintThatDoesNotArriveWholeFailsWithinItsDeadlineSayingWhy) {
  struct Case {
    const char* name;
    json behaviour;
    std::string says;
    PrintTaskCompletion completion = PrintTaskCompletion_Failed;
    const char* spoolLimitMb = nullptr;  // QP_IPP_SPOOL_LIMIT_MB for the case
  } cases[] = {
      {"raster page too large to draw", Behaviour(RasterOnly({{4800, 4800, 3}})),
       "page 1 cannot be drawn at 4800 dpi: 40800 x 52800 pixels, more than 32767 a side"},
      {"raster beyond the spool's bound", Behaviour(RasterOnly({{600, 600, 3}})),
       "the job as PWG raster at 600 dpi takes more than the spool's 1 MB (at page ", PrintTaskCompletion_Failed,
       "1"},
      {"raster only at 2^31-1 dpi", Behaviour(RasterOnly({{2147483647, 2147483647, 3}})),
       "PWG raster only at resolutions no page can be made at (2147483647 dpi"},
      {"raster only at 100000 dpi", Behaviour(RasterOnly({{100000, 100000, 3}, {100000, 50000, 3}})),
       "(100000 dpi, 100000x50000 dpi;"},
      {"resolution in unit 77",
       Behaviour(RasterOnly({{300, 300, 77}, {600, 600, 0}})),
       "(300 (unit 77), 600 (unit 0);"},
      {"job-state 99", [] {
         json b = Behaviour();
         b["jobStates"] = {5, 99};
         return b;
       }(),
       "the printer gave the job the state 99, which IPP has not"},
      {"processing for ever", [] {
         json b = Behaviour();
         b["jobStates"] = {5};
         b["jobMessage"] = "Warming up";
         return b;
       }(),
       "the job stayed processing for 2 s without progress (Warming up); the printer was asked to cancel it"},
      {"held for ever", [] {
         json b = Behaviour();
         b["jobStates"] = {4};
         b["jobReasons"] = {"job-hold-until-specified"};
         return b;
       }(),
       "the job stayed pending-held for 2 s without progress (job-hold-until-specified)"},
      {"Get-Job-Attributes trickled", [] {
         json b = Behaviour();
         b["answers"]["Get-Job-Attributes"] = "slow-body";
         return b;
       }(),
       "stopped answering while the job was pending: no whole answer to Get-Job-Attributes within 2 s"},
      {"Get-Job-Attributes endless", [] {
         json b = Behaviour();
         b["answers"]["Get-Job-Attributes"] = "endless-chunked";
         return b;
       }(),
       "no whole answer to Get-Job-Attributes within 2 s"},
      {"Print-Job never answered", [] {
         json b = Behaviour();
         b["answers"]["Print-Job"] = "silent";
         return b;
       }(),
       "the printer refused the job: no whole answer to Print-Job within 2 s"},
      {"Print-Job answered in HTML", [] {
         json b = Behaviour();
         b["answers"]["Print-Job"] = "html";
         return b;
       }(),
       "the printer refused the job: the printer answered Print-Job with text/html, not IPP"},
      {"Print-Job hung up on", [] {
         json b = Behaviour();
         b["answers"]["Print-Job"] = "close";
         return b;
       }(),
       "the printer refused the job: the printer ended the connection without answering Print-Job"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostilePrinter printer(c.behaviour, qp_test::IppTestFolder(std::string("print-") + std::to_string(&c - cases)));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    if (c.spoolLimitMb) ::setenv("QP_IPP_SPOOL_LIMIT_MB", c.spoolLimitMb, 1);
    struct Unset {
      ~Unset() { ::unsetenv("QP_IPP_SPOOL_LIMIT_MB"); }
    } unset;
    ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
    UseRenderer();
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
    const auto start = Clock::now();
    qp::sim::Print();
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
    // Making the job and sending it take a few seconds under the sanitizers; the
    // printer's part ends at its deadline.
    EXPECT_LT(SecondsSince(start), 30.0);
    EXPECT_EQ(Completion(), c.completion) << SendDetail();
    EXPECT_EQ(Poll().status, 3);
    auto job = qp::sim::Job();
    ASSERT_TRUE(job);
    EXPECT_NE(job->failure.find(c.says), std::string::npos) << job->failure;
    for (const char* stale : {"Success", "No such file"}) EXPECT_EQ(job->failure.find(stale), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(qp::sim::JobFolder()));
    EndSession();
  }
}

TEST_F(HostileIpp, RasterIsMadeAtTheListedResolutionNearestThePages) {
  struct Case {
    json resolutions;
    std::pair<unsigned, unsigned> chosen;
  } cases[] = {
      {{{20000, 20000, 3}, {1200, 1200, 3}, {300, 300, 3}, {150, 150, 3}}, {300, 300}},
      {{{4800, 4800, 3}, {200, 200, 3}, {118, 118, 4}}, {300, 300}},  // 118 dots/cm: 300 dpi
      {{{600, 600, 77}, {150, 150, 3}}, {150, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolutions.dump());
    HostilePrinter printer(Behaviour(RasterOnly(c.resolutions)), qp_test::IppTestFolder("nearest-" + std::to_string(&c - cases)));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
    UseRenderer();
    ASSERT_EQ(Start(), S_OK);
    qp::sim::Print();
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(120)));
    ASSERT_EQ(Completion(), PrintTaskCompletion_Submitted) << SendDetail();
    auto documents = printer.Documents();
    ASSERT_EQ(documents.size(), 1u);
    const std::vector<std::pair<unsigned, unsigned>> everyPage(3, c.chosen);
    EXPECT_EQ(RasterResolutions(documents[0].string()), everyPage);
    EndSession();
  }
}

TEST_F(HostileIpp, PapersOfNoSaneSizeOrNoPrintableAreaAreNotOfferedAndNoMarginIsNegative) {
  const json papers = {
      PaperEntry("na_letter_8.5x11in", 21590, 27940, 635, 635, 635, 635),
      PaperEntry("om_neg_100x150mm", 10000, 15000, -50000, -50000, -50000, -50000),
      PaperEntry("iso_a5_148x210mm", 14800, 21000, -1000, 300, -1000, 300),
      PaperEntry("om_road_210x21000000mm", 21000, 2100000000, 0, 0, 0, 0),
      PaperEntry("om_speck_0.01x0.01mm", 1, 1, 0, 0, 0, 0),
      PaperEntry("om_nothing_100x100mm", 10000, 10000, 5000, 0, 5000, 0),
      PaperEntry("om_nothing2_100x100mm", 10000, 10000, 0, 6000, 0, 4000),
  };
  // A5 and A3 are named without a description too: A3 takes the printer's least
  // margins, which it says are below none.
  json extra = {{"keyword", "media-supported", "iso_a5_148x210mm", "iso_a3_297x420mm", "om_tiny_1x1mm"},
                {"integer", "media-left-margin-supported", -500, 200},
                {"integer", "media-top-margin-supported", 100},
                {"integer", "media-right-margin-supported", -3},
                {"integer", "media-bottom-margin-supported", 0}};
  HostilePrinter printer(Behaviour(extra, papers), qp_test::IppTestFolder("geometry"));
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
  const auto model = qp::sim::GetPrinterModel();
  std::vector<std::string> offered;
  for (const auto& paper : model.papers) offered.push_back(paper.printerName);
  const std::vector<std::string> sane = {"na_letter_8.5x11in", "om_neg_100x150mm", "iso_a5_148x210mm",
                                         "iso_a3_297x420mm"};
  EXPECT_EQ(offered, sane);
  struct Margins {
    double left, top, right, bottom;
  };
  const Margins expected[] = {{6.35, 6.35, 6.35, 6.35}, {0, 0, 0, 0}, {0, 3, 0, 3}, {0, 1, 0, 0}};
  for (size_t i = 0; i < model.papers.size() && i < std::size(expected); ++i) {
    SCOPED_TRACE(offered[i]);
    const auto& paper = model.papers[i];
    ASSERT_TRUE(paper.margins);
    EXPECT_DOUBLE_EQ(paper.margins->left, expected[i].left);
    EXPECT_DOUBLE_EQ(paper.margins->top, expected[i].top);
    EXPECT_DOUBLE_EQ(paper.margins->right, expected[i].right);
    EXPECT_DOUBLE_EQ(paper.margins->bottom, expected[i].bottom);
    // The printable area lies on the sheet, in both orientations.
    for (auto orientation : {ABI::Windows::Graphics::Printing::PrintOrientation_Portrait,
                             ABI::Windows::Graphics::Printing::PrintOrientation_Landscape}) {
      auto page = qp::printing::DescribePage(model, paper.mediaSize, orientation, paper.printerName);
      EXPECT_GE(page.ImageableRect.X, 0);
      EXPECT_GE(page.ImageableRect.Y, 0);
      EXPECT_GT(page.ImageableRect.Width, 0);
      EXPECT_GT(page.ImageableRect.Height, 0);
      EXPECT_LE(page.ImageableRect.X + page.ImageableRect.Width, page.PageSize.Width + 0.01);
      EXPECT_LE(page.ImageableRect.Y + page.ImageableRect.Height, page.PageSize.Height + 0.01);
    }
  }

  // A print on the paper of negative margins: the whole page on the sheet, submitted.
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  qp::sim::SetOptionValue(u"PageMediaSize", u"om_neg_100x150mm");
  qp::sim::Print();
  ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
  EXPECT_EQ(Completion(), PrintTaskCompletion_Submitted) << SendDetail();
  EXPECT_EQ(printer.Documents().size(), 1u);
}

// Ten thousand distinct papers: every one is offered, each once (the open is linear).
TEST_F(HostileIpp, ManyPapersAreAllOfferedOnce) {
  json papers = json::array();
  for (int i = 0; i < 10000; ++i) {
    const int width = 5000 + i % 100 * 10, length = 8000 + i / 100 * 10;
    const std::string name = "om_p" + std::to_string(i) + "_" + std::to_string(width / 100.0).substr(0, 5) + "x" +
                             std::to_string(length / 100.0).substr(0, 5) + "mm";
    papers.push_back(PaperEntry(name, width, length, 100, 100, 100, 100));
  }
  papers.push_back(papers[0]);  // again: not offered twice
  HostilePrinter printer(Behaviour(json::array(), papers), qp_test::IppTestFolder("many"));
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
  EXPECT_EQ(qp::sim::GetPrinterModel().papers.size(), 10000u);
}

// The user's cancel ends the print within two seconds wherever it is: waiting for an
// answer that trickles or never comes, or making the pages into raster.
TEST_F(HostileIpp, CancelEndsAnyExchangeOrConversionWithinTwoSeconds) {
  struct Case {
    const char* name;
    json behaviour;
    bool untilRaster;  // cancel once the raster is being made, else once the printer has the job
    std::string when;  // where the print was given up
  } cases[] = {
      {"Print-Job never answered", [] {
         json b = Behaviour();
         b["answers"]["Print-Job"] = "silent";
         return b;
       }(),
       false, "the print was given up while the job was being sent"},
      {"Get-Job-Attributes trickled", [] {
         json b = Behaviour();
         b["answers"]["Get-Job-Attributes"] = "slow-headers";
         return b;
       }(),
       false, "the print was given up while the job was pending; the printer was asked to cancel it"},
      {"raster at 1200 dpi", Behaviour(RasterOnly({{1200, 1200, 3}})), true,
       "the print was given up while its pages were made into PWG raster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostilePrinter printer(c.behaviour, qp_test::IppTestFolder(std::string("cancel-") + std::to_string(&c - cases)));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
    UseRenderer();
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
    qp::sim::Print();
    const std::filesystem::path jobs = qp::sim::JobFolder();
    ASSERT_TRUE(Appears([&] {
      if (!c.untilRaster) return !printer.Documents().empty();
      std::error_code ignored;
      for (auto& entry : std::filesystem::directory_iterator(jobs, ignored))
        if (entry.path().extension() == ".pwg") return true;
      return false;
    })) << printer.Log();
    const auto start = Clock::now();
    qp::sim::Cancel();
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(30)));
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(Completion(), PrintTaskCompletion_Abandoned) << SendDetail();
    auto job = qp::sim::Job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->failure, c.when);
    EXPECT_TRUE(std::filesystem::is_empty(jobs));
    EndSession();
  }
}

// qp-demo --printer on a printer whose job never ends: a failed print (exit 1) with
// the printer's reason, within the job's deadline, not bad usage.
TEST(QpDemoHostilePrinter, AJobThatNeverEndsIsAFailedPrintWithThePrintersReason) {
  const auto folder = qp_test::IppTestFolder("demo");
  for (const char* variable : {"LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* old = std::getenv(variable);
    std::string value = std::string(old ? old : "") + (old && *old ? ":" : "") +
                        "suppressions=" + (variable[0] == 'L' ? QP_DEMO_LSAN_SUPPRESSIONS : QP_DEMO_TSAN_SUPPRESSIONS);
    ::setenv(variable, value.c_str(), 1);
  }
  json behaviour = Behaviour();
  behaviour["jobStates"] = {5};
  behaviour["jobMessage"] = "Out of toner";
  HostilePrinter printer(behaviour, folder / "printer");
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  const auto out = folder / "out";
  // (timeout: a run that hangs fails here, not at ctest's limit)
  const std::string command = "timeout -s KILL 120 " + std::string(QP_DEMO_PATH) + " --printer " + printer.Uri() +
                              " --out " + out.string() + " --state " + (folder / "state").string() + " --cache " +
                              (folder / "cache").string() + " --do print > " + (folder / "stdout").string() + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream text(folder / "stdout");
  const std::string said((std::istreambuf_iterator<char>(text)), {});
  EXPECT_NE(said.find("printer " + printer.Uri() +
                      ": paper na_letter_8.5x11in, job 1, processing: the job stayed processing for 2 s without "
                      "progress (Out of toner); the printer was asked to cancel it"),
            std::string::npos)
      << said;
  for (const char* sanitizer : {"runtime error", "Sanitizer"}) EXPECT_EQ(said.find(sanitizer), std::string::npos) << said;
  std::ifstream summaryFile(out / "summary.json");
  json summary = json::parse(summaryFile, nullptr, false);
  ASSERT_FALSE(summary.is_discarded());
  EXPECT_EQ(summary["status"], "failed");
  EXPECT_EQ(summary["job"]["submitted"], false);
}

}  // namespace
