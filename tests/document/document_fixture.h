// Test support for the document source: the print system's side of the conversation
// played by the stand-in's own option details and page ranges and by small objects of
// our own where the stand-in's print system cannot be made to do what a test needs
// (task options of any page description, the preview and print job targets), real PNG
// page images, a renderer on the raster pipe, and the trace log read back.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/document_source.h"
#include "document/raster_pipe.h"
#include "platform/com/fault.h"
#include "platform/com/runtime_class.h"
#include "platform/graphics/d2d1.h"
#include "platform/printing/page_ranges.h"
#include "platform/printing/print_job_target.h"
#include "base/state.h"
#include "tests/support/winrt_namespaces.h"
#include "base/trace_log.h"
#include "tests/support/unsupported_methods.h"
#include "tests/support/local_app_data.h"
#include "tests/support/pixels.h"
#include "tests/support/print_objects.h"
#include "tests/support/renderer.h"
#include "tests/support/trace_line.h"

namespace doctest {

// ---- texts ----

std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& text);

// ---- page images ----

using qp_test::kBlack;
using qp_test::kBlue;
using qp_test::kGreen;
using qp_test::kRed;
using qp_test::kWhite;
using qp_test::Rgb;

// Writes an opaque PNG of one colour (UTF-8 path).
void WriteSolidPng(const std::string& path, int width, int height, Rgb color);

// ---- pixels ----

using qp_test::Near;
using qp_test::Pixels;
// Reads a binary PPM (P6), as pdftoppm writes it.
bool ReadPpm(const std::string& path, Pixels& out);

// ---- the trace log ----

using qp_test::TraceLine;
std::string Hex(HRESULT hr);  // "0x80070057"

// ---- the print system's objects ----

// Every object here fails through qp::fault under the operation names the stand-in's
// own objects check ("IPrintTaskOptionsCore::GetPageDescription", ...); the dialog's
// options are the stand-in's own (tests/support/print_objects.h).

// Print task options whose page description and orientation are the test's, also ones
// no printer gives (no width, no printable area, a paper described turned while the
// task says otherwise), which the stand-in's task options, bound to a printer model,
// cannot be. Counts the orientation writes; its page ranges are the stand-in's own.
// Without offersRanges it does not answer IPrintTaskOptions2.
class FakeTaskOptions final
    : public qp::RuntimeClass<IPrintTaskOptionsCore, IPrintTaskOptionsCoreProperties,
                              IPrintTaskOptionsCoreUIConfiguration, IPrintTaskOptions2> {
 public:
  HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32, PrintPageDescription* d) override;
  HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) override;
  HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) override;
  HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32*) override { return E_NOTIMPL; }
  QP_FAKE_TASK_PROPERTIES_REST
  HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) override;
  HRESULT STDMETHODCALLTYPE get_CustomPageRanges(IVector<PrintPageRange*>** value) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

  // Adds a custom page range "first-last".
  void AddRange(INT32 first, INT32 last);

  // Letter paper with a quarter-inch margin, in DIPs.
  PrintPageDescription description{{816, 1056}, {24, 24, 768, 1008}, 96, 96};
  PrintOrientation orientation = PrintOrientation_Default;
  int orientationWrites = 0;
  bool offersRanges = true;

 private:
  qp::ComPtr<qp::printing::PageRangeOptions> rangeOptions_ = qp::Make<qp::printing::PageRangeOptions>();
  qp::ComPtr<qp::printing::PageRangeVector> ranges_ = qp::Make<qp::printing::PageRangeVector>();
};

// One preview page as the preview target received it.
struct DeliveredPage {
  UINT32 jobPage;
  FLOAT dpiX, dpiY;
  qp_test::Pixels pixels;
};

// The dialog's preview target, which keeps every page it is given, pixels included
// (the stand-in's own hands them on to its dialog). Its GetPackageTarget answers with
// itself as the DXGI preview target.
class FakePreviewTarget final
    : public qp::RuntimeClass<IPrintDocumentPackageTarget, IPrintPreviewDxgiPackageTarget> {
 public:
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override;
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType type, UINT32 count) override;
  HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) override;
  HRESULT STDMETHODCALLTYPE InvalidatePreview() override;

  std::vector<UINT32> DrawnOrder();

  std::mutex mutex;
  std::vector<DeliveredPage> pages;
  int invalidations = 0;
  int pageCountCalls = 0;
  UINT32 jobPageCount = 0;
  PageCountType countType = IntermediatePageCount;
};

// The dialog's options of the scaling, as text options of the stand-in's option
// details, each added when it is not there yet (without a mode when mode is null).
void SetScaling(qp_test::OptionDetails* details, const char16_t* mode, const std::u16string& percent,
                const std::u16string& border);

// The print system's document package target for the print job: the print control
// writes the PDF to a file of ours.
class FakeJobTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit FakeJobTarget(std::string path) : outputPath(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    ++cancels;
    return S_OK;
  }
  std::string PartialOutputPath() override { return outputPath + ".partial"; }
  void PageAdded(double widthDips, double heightDips) override { sizes.push_back({widthDips, heightDips}); }
  HRESULT JobClosed() override;
  bool IsCancelled() override { return cancels > 0; }

  std::string outputPath;
  int cancels = 0;
  bool published = false;
  std::vector<std::pair<double, double>> sizes;
};

// ---- the renderer on the raster pipe ----

// The test renderer answering with a PNG in the page's colour (dpi / 5 pixels wide,
// 4:3), with the document source's raster pipe on its handles.
class Renderer : public qp_test::Renderer {
 public:
  // prefixes and colours per page index (UTF-8 prefixes).
  Renderer(std::vector<std::string> prefixes, std::vector<Rgb> colors);

  // The raster pipe for the document source (the library's duplicates of our ends).
  std::shared_ptr<RasterPipe> Pipe() const { return pipe_; }

 private:
  std::shared_ptr<RasterPipe> pipe_ = std::make_shared<RasterPipe>();
};

// ---- the fixture ----

// A fresh LOCALAPPDATA with a fresh trace log, a State owned by this thread, and
// helpers to build a document source with the print system's objects attached.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Paper of 400 x 550 DIPs with the printable area (20, 25, 360, 500).
  static PrintPageDescription Paper();

  // Writes one PNG per colour (60 x 80 pixels) and returns their paths.
  std::vector<std::string> WritePages(const std::string& name, const std::vector<Rgb>& colors);
  // A source over pages of 240 x 330 points, image paths as prefixes (no pipe).
  qp::ComPtr<DocumentSource> MakeSource(const std::vector<std::string>& prefixes, double width = 240,
                                        double height = 330);
  // Attaches task options and the preview target, and paginates, as the dialog does.
  void OpenPreview(DocumentSource* source);

  qp_test::FaultScope faults;
  qp_test::LocalAppData appData;
  const std::string dir = appData.Dir();
  std::shared_ptr<State> state;
  qp::ComPtr<FakeTaskOptions> options;
  qp::ComPtr<FakePreviewTarget> preview;
  std::vector<TraceLine> Trace() { return qp_test::ReadTraceLog(dir); }
};

}  // namespace doctest

// How a failed comparison of scalings shows them.
inline void PrintTo(const RenderScaling& scaling, std::ostream* out) {
  *out << "{mode " << scaling.mode << ", " << scaling.percent << " %" << (scaling.percentValid ? "" : " (invalid)")
       << (scaling.pageBorder ? ", border" : "") << "}";
}
