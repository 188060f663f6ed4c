// Test support for the document source: the print system's side of the conversation
// played by small objects of our own (task options, option values, page ranges, the
// preview and print job targets), real PNG page images, a renderer on the raster pipe,
// and the trace log read back.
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
#include "platform/com/runtime_class.h"
#include "platform/graphics/d2d1.h"
#include "platform/printing/print_job_target.h"
#include "base/state.h"
#include "base/winrt_names.h"
#include "settings/trace_log.h"
#include "tests/dialog/unsupported_methods.h"
#include "tests/support/local_app_data.h"
#include "tests/support/renderer.h"
#include "tests/support/trace_line.h"

namespace doctest {

// ---- texts ----

std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& text);

// ---- page images ----

struct Rgb {
  uint8_t r, g, b;
};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 160, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// Writes an opaque PNG of one colour (UTF-8 path).
void WriteSolidPng(const std::string& path, int width, int height, Rgb color);

// ---- pixels ----

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgra;  // premultiplied, width * 4 bytes a row
  Rgb At(uint32_t x, uint32_t y) const;
};
// True when the pixel is within tolerance of the colour on each channel.
bool Near(Rgb actual, Rgb expected, int tolerance = 8);
// Reads a binary PPM (P6), as pdftoppm writes it.
bool ReadPpm(const std::string& path, Pixels& out);

// ---- the trace log ----

using qp_test::TraceLine;
std::string Hex(HRESULT hr);  // "0x80070057"

// ---- the print system's objects ----

// The print task options: page descriptions, orientation, custom page ranges.
class FakeTaskOptions final
    : public qp::RuntimeClass<IPrintTaskOptionsCore, IPrintTaskOptionsCoreProperties, IPrintTaskOptions2> {
 public:
  FakeTaskOptions();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32 jobPageNumber, PrintPageDescription* description) override;
  HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize value) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize* value) override;
  HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) override;
  HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) override;
  HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex value) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex* value) override;
  HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32 value) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32* value) override;
  QP_FAKE_TASK_PROPERTIES_REST
  HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_CustomPageRanges(IVector<PrintPageRange*>** value) override;

  // Adds a custom page range "first-last".
  void AddRange(INT32 first, INT32 last);

  PrintPageDescription description{};
  HRESULT descriptionResult = S_OK;
  PrintOrientation orientation = PrintOrientation_Portrait;
  HRESULT orientationResult = S_OK;
  int orientationWrites = 0;
  bool offersRanges = true;  // answers IPrintTaskOptions2

 private:
  qp::ComPtr<IVector<PrintPageRange*>> ranges_;
};

// The custom options as the dialog holds them: id -> current text. An id listed in
// notReady has no readable value yet (get_Value fails with that HRESULT).
class FakeOptionDetails final : public qp::RuntimeClass<IPrintTaskOptionDetails> {
 public:
  HRESULT STDMETHODCALLTYPE get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) override;
  HRESULT STDMETHODCALLTYPE CreateItemListOption(HSTRING, HSTRING, IPrintOptionDetails**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateTextOption(HSTRING, HSTRING, IPrintOptionDetails**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_OptionChanged(
      ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>*,
      EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_OptionChanged(EventRegistrationToken) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_BeginValidation(ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>*,
                                                EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_BeginValidation(EventRegistrationToken) override { return E_NOTIMPL; }

  void Set(const std::u16string& mode, const std::u16string& percent, const std::u16string& border) {
    std::lock_guard<std::mutex> hold(mutex);
    values[u"qpScaleMode"] = mode;
    values[u"qpScalePercent"] = percent;
    values[u"qpPageBorder"] = border;
  }

  std::mutex mutex;
  std::map<std::u16string, std::u16string> values;
  std::map<std::u16string, HRESULT> notReady;
};

// One preview page as the preview target received it.
struct DeliveredPage {
  UINT32 jobPage;
  FLOAT dpiX, dpiY;
  Pixels pixels;
};

// The print system's document package target for the preview: hands out itself as the
// DXGI preview target and keeps what it was given.
class FakePreviewTarget final
    : public qp::RuntimeClass<IPrintDocumentPackageTarget, IPrintPreviewDxgiPackageTarget> {
 public:
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override;
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType countType, UINT32 count) override;
  HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) override;
  HRESULT STDMETHODCALLTYPE InvalidatePreview() override;

  std::vector<UINT32> DrawnOrder();

  std::mutex mutex;
  HRESULT packageTargetResult = S_OK;
  HRESULT drawPageResult = S_OK;
  std::vector<DeliveredPage> pages;
  int invalidations = 0;
  int pageCountCalls = 0;
  UINT32 jobPageCount = 0;
  PageCountType countType = IntermediatePageCount;
};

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

  qp_test::LocalAppData appData;
  const std::string dir = appData.Dir();
  std::shared_ptr<State> state;
  qp::ComPtr<FakeTaskOptions> options;
  qp::ComPtr<FakePreviewTarget> preview;
  std::vector<TraceLine> Trace() { return qp_test::ReadTraceLog(dir); }
};

}  // namespace doctest
