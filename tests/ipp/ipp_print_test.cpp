// Prints through the four exports to real IPP printers (ippeveprinter): the papers the
// dialog offers and their imageable areas come from the printer, the product lays its
// pages out inside those margins, the job arrives with the user's copies, sides and
// paper, and the job's end at the printer is the print's outcome.
#include <cairo.h>
#include <cups/raster.h>
#include <poppler.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "tests/ipp/eve_printer.h"
#include "tests/scenarios/host.h"
#include "tests/ipp/run_folder.h"

namespace {

using ABI::Windows::Graphics::Printing::PrintTaskCompletion;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Abandoned;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Failed;
using ABI::Windows::Graphics::Printing::PrintTaskCompletion_Submitted;
using ipp_test::EvePrinter;
using ipp_test::Paper;
using ipp_test::PrinterSpec;
using Items = std::vector<std::pair<std::u16string, std::u16string>>;

constexpr double kDipsPerHundredthMm = 96 / 2540.0;

// Two printers of different papers and margins. The office printer's A4 has a margin
// of its own on every edge.
const PrinterSpec kOffice{"Office",
                          {{"iso_a4_210x297mm", 21000, 29700, 500, 2000, 2500, 1000},
                           {"iso_a5_148x210mm", 14800, 21000, 0, 0, 0, 0},
                           {"om_card_100x150mm", 10000, 15000, 100, 200, 300, 400}},
                          "iso_a5_148x210mm",
                          "one-sided,two-sided-long-edge,two-sided-short-edge",
                          "1-9",
                          300};
const PrinterSpec kLabels{"Labels",
                          {{"na_letter_8.5x11in", 21590, 27940, 635, 635, 635, 635},
                           {"na_legal_8.5x14in", 21590, 35560, 1200, 400, 200, 2000}},
                          "na_letter_8.5x11in",
                          "one-sided",
                          "1-99",
                          600};

// The pages of a PDF rendered at 24 dpi, as RGB bytes.
std::vector<std::vector<uint8_t>> RenderPdf(const std::string& path) {
  std::vector<std::vector<uint8_t>> pages;
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document) return pages;
  poppler::page_renderer renderer;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    poppler::image image = renderer.render_page(page.get(), 24, 24);
    const char* data = image.const_data();
    pages.emplace_back(data, data + static_cast<size_t>(image.bytes_per_row()) * image.height());
  }
  return pages;
}

class IppPrint : public scenario::Host {
 protected:
  void SetUp() override {
    Host::SetUp();
    UseFreshJobFolder();
  }
  // The job folder of this test alone (the process's own one is named after its id,
  // which is the same for every run in the namespace).
  void UseFreshJobFolder() { qp::sim::SetJobFolder(qp_test::IppTestFolder("jobs-" + std::to_string(++jobFolders_)).string()); }
  // Ends the session and the dialog, for the next print of the same test.
  void EndSession() {
    QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
    UseFreshJobFolder();
  }
  // Starts the dialog on the printer; false (with the reason reported) when it is not used.
  void StartOn(const std::string& uri) {
    ASSERT_EQ(qp::sim::UsePrinter(uri), "");
    ASSERT_EQ(Start(), S_OK);
    ASSERT_TRUE(qp::sim::WaitIdle());
  }
  // Prints and waits for the end; the task's completion as the dialog raised it.
  PrintTaskCompletion PrintAndSettle() {
    qp::sim::Print();
    EXPECT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
    auto completed = qp::sim::CallsOf("Completed");
    return completed.empty() ? static_cast<PrintTaskCompletion>(-1)
                             : static_cast<PrintTaskCompletion>(completed.back().page);
  }
  int jobFolders_ = 0;

  std::string SendDetail() {
    auto sent = qp::sim::CallsOf("SendJob");
    return sent.empty() ? std::string("(no job sent)") : sent.back().detail;
  }
};

TEST_F(IppPrint, ThePrinterGivesThePapersTheirMarginsSidesAndCopies) {
  struct Case {
    const PrinterSpec& setup;
    Items papers;
    std::u16string defaultPaper;
    std::vector<std::u16string> sides;
  } cases[] = {
      {kOffice,
       {{u"IsoA4", u"IsoA4"}, {u"IsoA5", u"IsoA5"}, {u"om_card_100x150mm", u"om_card_100x150mm (100 x 150 mm)"}},
       u"IsoA5",
       {u"OneSided", u"TwoSidedShortEdge", u"TwoSidedLongEdge"}},
      {kLabels,
       {{u"NorthAmericaLetter", u"NorthAmericaLetter"}, {u"NorthAmericaLegal", u"NorthAmericaLegal"}},
       u"NorthAmericaLetter",
       {u"OneSided"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup.name);
    EvePrinter printer(c.setup, qp_test::IppTestFolder(c.setup.name));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    StartOn(printer.Uri());
    EXPECT_EQ(qp::sim::GetPrinterModel().dpi, static_cast<UINT32>(c.setup.dpi));

    auto media = qp::sim::Option(u"PageMediaSize");
    ASSERT_TRUE(media);
    EXPECT_EQ(media->items, c.papers);
    // (the product picks the paper nearest its own; the printer's default is the model's)
    EXPECT_EQ(qp::printing::PaperItemId(qp::printing::FindPaper(
                  qp::sim::GetPrinterModel(), ABI::Windows::Graphics::Printing::PrintMediaSize_Default)),
              c.defaultPaper);
    std::vector<std::u16string> sides;
    auto duplex = qp::sim::Option(u"JobDuplexAllDocumentsContiguously");
    ASSERT_TRUE(duplex);
    for (auto& item : duplex->items) sides.push_back(item.first);
    EXPECT_EQ(sides, c.sides);

    // Each paper's imageable area is its own margins, edge by edge (portrait: the
    // product turns the sheet to its pages' shape, which are upright here).
    for (size_t i = 0; i < c.setup.papers.size(); ++i) {
      const Paper& paper = c.setup.papers[i];
      SCOPED_TRACE(paper.name);
      qp::sim::SetOptionValue(u"PageMediaSize", c.papers[i].first);
      ASSERT_TRUE(qp::sim::WaitIdle());
      {
        auto page = qp::sim::PageDescription();
        ASSERT_TRUE(page);
        const double width = paper.width, height = paper.length;
        const double left = paper.left, top = paper.top, right = paper.right, bottom = paper.bottom;
        EXPECT_NEAR(page->PageSize.Width, width * kDipsPerHundredthMm, 0.01);
        EXPECT_NEAR(page->PageSize.Height, height * kDipsPerHundredthMm, 0.01);
        EXPECT_NEAR(page->ImageableRect.X, left * kDipsPerHundredthMm, 0.01);
        EXPECT_NEAR(page->ImageableRect.Y, top * kDipsPerHundredthMm, 0.01);
        EXPECT_NEAR(page->ImageableRect.Width, (width - left - right) * kDipsPerHundredthMm, 0.01);
        EXPECT_NEAR(page->ImageableRect.Height, (height - top - bottom) * kDipsPerHundredthMm, 0.01);
        EXPECT_EQ(page->DpiX, static_cast<UINT32>(c.setup.dpi));
      }
    }

    // More copies than the printer makes are not taken.
    const UINT32 most = qp::sim::GetPrinterModel().maxCopies;
    EXPECT_EQ(most, c.setup.copies == "1-9" ? 9u : 99u);
    qp::sim::SetOptionValue(u"JobCopiesAllDocuments", scenario::Wide(std::to_string(most)));
    qp::sim::SetOptionValue(u"JobCopiesAllDocuments", scenario::Wide(std::to_string(most + 1)));
    ASSERT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(qp::sim::Option(u"JobCopiesAllDocuments")->value, scenario::Wide(std::to_string(most)));
    EXPECT_EQ(qp::sim::CallsOf("Refused:SetOption").size(), 1u);

    qp::sim::Cancel();
    ASSERT_TRUE(qp::sim::WaitIdle());
    EndSession();
  }
}

TEST_F(IppPrint, ThePreviewLaysThePageOutInsideThePapersMargins) {
  // Letter pages fitted onto the office printer's A4 and its card: the image's blue
  // frame lies in the imageable area and is centred in it, not on the sheet.
  EvePrinter printer(kOffice, qp_test::IppTestFolder("preview"));
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  ASSERT_EQ(qp::sim::UsePrinter(printer.Uri()), "");
  auto model = qp::sim::GetPrinterModel();
  model.initialPreviewWidth = 794;  // A4 at one pixel a DIP
  model.initialPreviewHeight = 1123;
  qp::sim::SetPrinterModel(model);
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  ASSERT_TRUE(qp::sim::WaitIdle());

  for (std::u16string paperId : {u"IsoA4", u"om_card_100x150mm"}) {
    SCOPED_TRACE(std::string(paperId.begin(), paperId.end()));
    qp::sim::SetOptionValue(u"PageMediaSize", paperId);
    ASSERT_TRUE(qp::sim::WaitIdle());
    auto area = qp::sim::PageDescription();
    ASSERT_TRUE(area);
    const FLOAT width = area->PageSize.Width, height = area->PageSize.Height;
    qp::sim::ShowPage(1, width, height);
    ASSERT_TRUE(qp::sim::WaitIdle());
    auto page = qp::sim::PreviewPageOf(1);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->pixelWidth, static_cast<uint32_t>(width + 0.5f));
    ASSERT_FALSE(page->bgra.empty());
    // The frame's extent: pixels that are clearly blue.
    uint32_t minX = page->pixelWidth, minY = page->pixelHeight, maxX = 0, maxY = 0;
    for (uint32_t y = 0; y < page->pixelHeight; ++y)
      for (uint32_t x = 0; x < page->pixelWidth; ++x) {
        const uint8_t* p = &page->bgra[(static_cast<size_t>(y) * page->pixelWidth + x) * 4];
        if (p[0] > 120 && p[1] < 60 && p[2] < 60) {
          minX = std::min(minX, x), maxX = std::max(maxX, x);
          minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
      }
    ASSERT_LT(minX, maxX);
    const auto& r = area->ImageableRect;
    EXPECT_GE(minX + 1.5, r.X);
    EXPECT_GE(minY + 1.5, r.Y);
    EXPECT_LE(maxX, r.X + r.Width + 1.5);
    EXPECT_LE(maxY, r.Y + r.Height + 1.5);
    EXPECT_NEAR((minX + maxX + 1) / 2.0, r.X + r.Width / 2, 1.5);
    EXPECT_NEAR((minY + maxY + 1) / 2.0, r.Y + r.Height / 2, 1.5);
  }
}

TEST_F(IppPrint, TheJobArrivesWithTheUsersPaperCopiesAndSides) {
  EvePrinter printer(kOffice, qp_test::IppTestFolder("job"));
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  UseRenderer();
  StartOn(printer.Uri());
  const auto model = qp::sim::GetPrinterModel();
  qp::sim::SetOptionValue(u"PageMediaSize", u"IsoA4");
  qp::sim::SetOptionValue(u"JobCopiesAllDocuments", u"3");
  qp::sim::SetOptionValue(u"JobDuplexAllDocumentsContiguously", u"TwoSidedLongEdge");
  ASSERT_EQ(PrintAndSettle(), PrintTaskCompletion_Submitted) << SendDetail();
  EXPECT_EQ(Poll().status, 1);

  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->printer, printer.Uri());
  EXPECT_EQ(job->printerJobState, "completed");
  EXPECT_EQ(job->failure, "");
  ASSERT_GT(job->printerJobId, 0);
  // The printer has the document; nothing stays in the job folder.
  EXPECT_EQ(job->outputPath, "");
  EXPECT_TRUE(std::filesystem::is_empty(qp::sim::JobFolder()));

  auto attributes = printer.JobAttributes(job->printerJobId);
  EXPECT_EQ(attributes["copies"], "3");
  EXPECT_EQ(attributes["sides"], "two-sided-long-edge");
  EXPECT_EQ(attributes["media"], "iso_a4_210x297mm");
  EXPECT_EQ(attributes["document-format-supplied"], "application/pdf");
  auto arrived = printer.Documents(job->printerJobId);
  ASSERT_EQ(arrived.size(), 1u) << printer.Log();

  // The same print on the job folder with the same papers: the file printer's job.
  EndSession();
  auto filePrinter = model;
  filePrinter.link = nullptr;
  qp::sim::SetPrinterModel(filePrinter);
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  qp::sim::SetOptionValue(u"PageMediaSize", u"IsoA4");
  qp::sim::SetOptionValue(u"JobCopiesAllDocuments", u"3");
  ASSERT_EQ(PrintAndSettle(), PrintTaskCompletion_Submitted);
  auto written = qp::sim::Job();
  ASSERT_TRUE(written && !written->outputPath.empty());

  auto sent = RenderPdf(arrived[0].string());
  auto expected = RenderPdf(written->outputPath);
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_EQ(sent.size(), expected.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(sent[i] == expected[i]) << "page " << i + 1;
}

// The pages of a PWG raster stream, as RGB bytes, with their size in pixels.
struct RasterPage {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
std::vector<RasterPage> ReadPwgRaster(const std::string& path) {
  std::vector<RasterPage> pages;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return pages;
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t header;
  while (raster && cupsRasterReadHeader2(raster, &header)) {
    RasterPage page{header.cupsWidth, header.cupsHeight, {}};
    page.rgb.resize(static_cast<size_t>(header.cupsBytesPerLine) * header.cupsHeight);
    if (header.cupsBitsPerPixel != 24 ||
        cupsRasterReadPixels(raster, page.rgb.data(), static_cast<unsigned>(page.rgb.size())) != page.rgb.size())
      break;
    pages.push_back(std::move(page));
  }
  if (raster) cupsRasterClose(raster);
  ::close(fd);
  return pages;
}

TEST_F(IppPrint, APrinterThatTakesNoPdfGetsThePagesAsPwgRaster) {
  PrinterSpec setup = kOffice;
  setup.formats = "image/pwg-raster";
  setup.dpi = 100;
  EvePrinter printer(setup, qp_test::IppTestFolder("raster"));
  ASSERT_TRUE(printer.Ready()) << printer.Log();
  UseRenderer();
  StartOn(printer.Uri());
  const auto model = qp::sim::GetPrinterModel();
  qp::sim::SetOptionValue(u"PageMediaSize", u"IsoA4");
  qp::sim::SetOptionValue(u"JobDuplexAllDocumentsContiguously", u"TwoSidedShortEdge");
  ASSERT_EQ(PrintAndSettle(), PrintTaskCompletion_Submitted) << SendDetail();
  auto job = qp::sim::Job();
  ASSERT_TRUE(job);
  auto attributes = printer.JobAttributes(job->printerJobId);
  EXPECT_EQ(attributes["document-format-supplied"], "image/pwg-raster");
  EXPECT_EQ(attributes["sides"], "two-sided-short-edge");
  auto arrived = printer.Documents(job->printerJobId);
  ASSERT_EQ(arrived.size(), 1u) << printer.Log();
  // Nothing of the conversion stays behind.
  EXPECT_TRUE(std::filesystem::is_empty(qp::sim::JobFolder()));

  // The file printer's job drawn at the printer's resolution: the same pixels.
  EndSession();
  auto filePrinter = model;
  filePrinter.link = nullptr;
  qp::sim::SetPrinterModel(filePrinter);
  UseRenderer();
  ASSERT_EQ(Start(), S_OK);
  qp::sim::SetOptionValue(u"PageMediaSize", u"IsoA4");
  ASSERT_EQ(PrintAndSettle(), PrintTaskCompletion_Submitted);
  auto written = qp::sim::Job();
  ASSERT_TRUE(written && !written->outputPath.empty());
  // (drawn as the raster is, with poppler's cairo renderer in one piece, which puts
  // images a row apart from poppler's own renderer now and then)
  gchar* uri = g_filename_to_uri(written->outputPath.c_str(), nullptr, nullptr);
  PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
  g_free(uri);
  ASSERT_TRUE(document);

  auto pages = ReadPwgRaster(arrived[0].string());
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(poppler_document_get_n_pages(document), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    PopplerPage* page = poppler_document_get_page(document, i);
    double widthPt = 0, heightPt = 0;
    poppler_page_get_size(page, &widthPt, &heightPt);
    // The raster's size is the paper's in whole pixels.
    ASSERT_NEAR(pages[i].width, widthPt * 100 / 72, 1);
    ASSERT_NEAR(pages[i].height, heightPt * 100 / 72, 1);
    const unsigned width = pages[i].width, height = pages[i].height;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, 100 / 72.0, 100 / 72.0);
    poppler_page_render_for_printing(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    g_object_unref(page);
    size_t differing = 0;
    for (unsigned y = 0; y < height; ++y) {
      const auto* expected = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                               y * size_t(cairo_image_surface_get_stride(image)));
      const uint8_t* got = &pages[i].rgb[static_cast<size_t>(y) * pages[i].width * 3];
      for (unsigned x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) differing += std::abs(int(expected[x] >> (16 - 8 * c) & 0xFF) - got[x * 3 + c]) > 8;
    }
    cairo_surface_destroy(image);
    EXPECT_EQ(differing, 0u) << "of " << width * height * 3;
  }
  g_object_unref(document);
}

TEST_F(IppPrint, AJobThatDoesNotCompleteIsNeverASubmittedPrint) {
  // A script that "prints" until it is stopped, saying when it has started.
  const auto folder = qp_test::IppTestFolder("failures");
  const auto started = folder / "started";
  const auto hold = folder / "hold.sh";
  {
    std::ofstream script(hold);
    script << "#!/bin/sh\necho $$ > '" << started.string() << ".new'\nmv '" << started.string() << ".new' '"
           << started.string() << "'\nexec sleep 120\n";
  }
  std::filesystem::permissions(hold, std::filesystem::perms::owner_all);

  struct Case {
    const char* name;
    std::string formats, command;
    PrintTaskCompletion completion;
    std::string state;        // the job's last state at the printer (gone mid-job: as last read)
    std::string reasonStart;  // what the failure says first
    bool documentArrives;
    int status = 3;  // the host's: failed
  } cases[] = {
      {"aborted", "application/pdf", "/bin/false", PrintTaskCompletion_Failed, "aborted", "the printer aborted the job",
       true},
      // It takes any document, finds it is a PDF and refuses it.
      {"refused format", "application/octet-stream,image/urf", "/bin/true", PrintTaskCompletion_Failed, "",
       "the printer refused the job: ", false},
      {"neither pdf nor raster", "image/urf", "/bin/true", PrintTaskCompletion_Failed, "",
       "the printer takes neither PDF nor PWG raster documents (only image/urf)", false},
      {"gone mid-job", "application/pdf", hold.string(), PrintTaskCompletion_Failed, "pending or processing",
       "the printer stopped answering while the job was ", true},
      {"unreachable", "application/pdf", "/bin/true", PrintTaskCompletion_Failed, "", "cannot reach ", false},
      // Someone cancels the job at the printer, which stops once the script ends.
      {"canceled at the printer", "application/pdf", hold.string(), PrintTaskCompletion_Abandoned, "canceled",
       "the printer canceled the job", true, 2},
      // The user presses Cancel while the printer has the job: it is cancelled there.
      {"given up", "application/pdf", hold.string(), PrintTaskCompletion_Abandoned, "pending or processing",
       "the print was given up while the job was ", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(started);
    PrinterSpec setup = kLabels;
    setup.formats = c.formats;
    setup.command = c.command;
    EvePrinter printer(setup, qp_test::IppTestFolder(std::string("failure-") + std::to_string(&c - cases)));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    UseRenderer();
    StartOn(printer.Uri());
    const std::string name = c.name;
    if (name == "unreachable") printer.Stop();

    qp::sim::Print();
    if (name == "gone mid-job" || name == "canceled at the printer" || name == "given up") {
      // The printer goes away, or cancels the job, while the script prints it.
      for (int i = 0; i < 400 && !std::filesystem::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ASSERT_TRUE(std::filesystem::exists(started)) << printer.Log();
      if (name == "gone mid-job") printer.Stop();
      if (name == "canceled at the printer") {
        ASSERT_TRUE(printer.CancelJob(1)) << printer.Log();
      }
      if (name == "given up") {
        qp::sim::Cancel();
        ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
        // The printer was told: the job stops at the end of what it is printing.
        EXPECT_EQ(printer.JobAttributes(1)["job-state-reasons"], "processing-to-stop-point");
      }
      std::ifstream pid(started);
      pid_t script = 0;
      pid >> script;
      if (script > 0) ::kill(script, SIGTERM);
    }
    ASSERT_TRUE(qp::sim::WaitIdle(std::chrono::seconds(60)));
    auto completed = qp::sim::CallsOf("Completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].page, static_cast<UINT32>(c.completion)) << SendDetail();
    EXPECT_EQ(Poll().status, c.status);

    auto sends = qp::sim::CallsOf("SendJob");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_TRUE(FAILED(sends[0].hr));
    auto job = qp::sim::Job();
    ASSERT_TRUE(job);
    if (c.state == "pending or processing") {
      EXPECT_TRUE(job->printerJobState == "pending" || job->printerJobState == "processing") << job->printerJobState;
    } else {
      EXPECT_EQ(job->printerJobState, c.state);
    }
    EXPECT_EQ(job->failure.rfind(c.reasonStart, 0), 0u) << job->failure;
    EXPECT_NE(sends[0].detail.find(job->failure), std::string::npos) << sends[0].detail;
    EXPECT_EQ(job->outputPath, "");
    EXPECT_TRUE(std::filesystem::is_empty(qp::sim::JobFolder()));
    if (name != "unreachable") {
      EXPECT_EQ(printer.Documents().size(), c.documentArrives ? 1u : 0u);
    }

    EndSession();
  }
}

TEST_F(IppPrint, APrinterThatCannotBeReadLeavesTheModelAsItWas) {
  const int closedPort = ipp_test::FreeLoopbackPort();
  const auto before = qp::sim::GetPrinterModel();
  for (std::string name : {"ipp://127.0.0.1:" + std::to_string(closedPort) + "/ipp/print",
                           std::string("http://127.0.0.1/ipp/print"), std::string("no-such-printer")}) {
    SCOPED_TRACE(name);
    EXPECT_NE(qp::sim::UsePrinter(name), "");
    auto after = qp::sim::GetPrinterModel();
    EXPECT_EQ(after.link, nullptr);
    EXPECT_EQ(after.papers.size(), before.papers.size());
  }
}

// qp-demo --printer: it says which printer, paper and job it got and how the job
// ended, keeps what it sent as job.pdf, and fails a print the printer did not complete.
TEST(QpDemoPrinter, SaysWhichPrinterPaperAndJobAndHowTheJobEnded) {
  const auto folder = qp_test::IppTestFolder("demo");
  for (const char* variable : {"LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* old = std::getenv(variable);
    std::string value = std::string(old ? old : "") + (old && *old ? ":" : "") +
                        "suppressions=" + (variable[0] == 'L' ? QP_DEMO_LSAN_SUPPRESSIONS : QP_DEMO_TSAN_SUPPRESSIONS);
    ::setenv(variable, value.c_str(), 1);
  }
  struct Case {
    const char* command;
    int exitCode;
    std::string line;  // the printer line, after the URI
    bool submitted;
  } cases[] = {
      {"/bin/true", 0, ": paper na_legal_8.5x14in, job 1, completed\n", true},
      {"/bin/false", 1, ": paper na_legal_8.5x14in, job 1, aborted: the printer aborted the job", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PrinterSpec setup = kLabels;
    setup.command = c.command;
    EvePrinter printer(setup, folder / (std::string("printer") + std::to_string(&c - cases)));
    ASSERT_TRUE(printer.Ready()) << printer.Log();
    const auto out = folder / (std::string("out") + std::to_string(&c - cases));
    const std::string command = std::string(QP_DEMO_PATH) + " --printer " + printer.Uri() + " --out " + out.string() +
                                " --state " + (folder / "state").string() + " --cache " + (folder / "cache").string() +
                                " --do 'paper Legal; print' > " + (folder / "stdout").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    std::ifstream text(folder / "stdout");
    const std::string said((std::istreambuf_iterator<char>(text)), {});
    EXPECT_NE(said.find("printer " + printer.Uri() + c.line), std::string::npos) << said;

    std::ifstream summaryFile(out / "summary.json");
    nlohmann::json summary = nlohmann::json::parse(summaryFile, nullptr, false);
    ASSERT_FALSE(summary.is_discarded());
    EXPECT_EQ(summary["job"]["submitted"], c.submitted);
    EXPECT_EQ(summary["job"]["printer"]["uri"], printer.Uri());
    EXPECT_EQ(summary["job"]["printer"]["jobId"], 1);
    EXPECT_EQ(summary["job"]["file"], "job.pdf");
    // What the printer received is what job.pdf holds.
    auto arrived = printer.Documents(1);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(RenderPdf(arrived[0].string()), RenderPdf((out / "job.pdf").string()));
  }
  std::string command = std::string(QP_DEMO_PATH) +
                        " --printer ipp://127.0.0.1:" + std::to_string(ipp_test::FreeLoopbackPort()) +
                        "/ipp/print --out " + (folder / "none").string() + " --state " + (folder / "state").string() +
                        " --cache " + (folder / "cache").string() + " > " + (folder / "stdout").string() + " 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream text(folder / "stdout");
  const std::string said((std::istreambuf_iterator<char>(text)), {});
  EXPECT_NE(said.find("qp-demo: cannot print to ipp://127.0.0.1:"), std::string::npos) << said;
  std::filesystem::remove_all(folder.parent_path());
}

}  // namespace
