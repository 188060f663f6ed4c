#include "tests/document/document_fixture.h"

#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/surface_access.h"
#include "platform/win32/win32.h"
#include "base/trace_log.h"

namespace doctest {

// ---- texts ----

std::string Utf8(const std::u16string& text) { return qp_test::Utf8FromUtf16(text); }

// Test paths and texts are ASCII.
std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// ---- page images ----

void WriteSolidPng(const std::string& path, int width, int height, Rgb color) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS) << path;
  cairo_surface_destroy(surface);
}

// ---- pixels ----

bool ReadPpm(const std::string& path, Pixels& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return false;
  in.get();
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return false;
  out.width = width;
  out.height = height;
  out.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    out.bgra[i * 4 + 0] = rgb[i * 3 + 2];
    out.bgra[i * 4 + 1] = rgb[i * 3 + 1];
    out.bgra[i * 4 + 2] = rgb[i * 3 + 0];
    out.bgra[i * 4 + 3] = 255;
  }
  return true;
}

// ---- the trace log ----

std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

// ---- print system objects ----

HRESULT FakeJobTarget::JobClosed() {
  if (cancels > 0) return E_ABORT;
  std::error_code error;
  std::filesystem::rename(PartialOutputPath(), outputPath, error);
  if (error) return E_FAIL;
  published = true;
  return S_OK;
}

// ---- renderer ----

Renderer::Renderer(std::vector<std::string> prefixes, std::vector<Rgb> colors)
    : qp_test::Renderer(std::move(prefixes), [colors = std::move(colors)](uint32_t index, uint32_t dpi,
                                                                           const std::string& path) {
        const int width = static_cast<int>(dpi / 5);
        WriteSolidPng(path, width, width * 4 / 3, colors[index]);
      }) {
  pipe_->Open(ReadPipe(), WritePipe());
}

// ---- fixture ----

void DocumentTest::SetUp() {
  RestartTraceLog();
  state = std::make_shared<State>(GetCurrentThreadId());
  options = qp::Make<FakeTaskOptions>();
  options->description = Paper();
  options->orientation = PrintOrientation_Portrait;
  preview = qp::Make<FakePreviewTarget>();
}

void DocumentTest::TearDown() {}

PrintPageDescription DocumentTest::Paper() {
  PrintPageDescription d{};
  d.PageSize = Size{400.0f, 550.0f};
  d.ImageableRect = Rect{20.0f, 25.0f, 360.0f, 500.0f};
  d.DpiX = 96;
  d.DpiY = 96;
  return d;
}

std::vector<std::string> DocumentTest::WritePages(const std::string& name, const std::vector<Rgb>& colors) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < colors.size(); ++i) {
    paths.push_back(dir + "/" + name + "-" + std::to_string(i + 1) + ".png");
    WriteSolidPng(paths.back(), 60, 80, colors[i]);
  }
  return paths;
}

qp::ComPtr<DocumentSource> DocumentTest::MakeSource(const std::vector<std::string>& prefixes, double width,
                                                    double height) {
  std::vector<std::u16string> texts;
  for (const std::string& p : prefixes) texts.push_back(Utf16(p));
  std::vector<const WCHAR*> raw;
  for (const std::u16string& t : texts) raw.push_back(t.c_str());
  std::vector<double> widths(prefixes.size(), width);
  std::vector<double> heights(prefixes.size(), height);
  qp::ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  EXPECT_TRUE(source);
  EXPECT_EQ(source->Initialize(raw.data(), widths.data(), heights.data(), static_cast<uint32_t>(raw.size()), true,
                               state),
            S_OK);
  return source;
}

void DocumentTest::OpenPreview(DocumentSource* source) {
  source->StoreTaskOptions(options.Get());
  qp::ComPtr<IPrintPreviewPageCollection> collection;
  ASSERT_EQ(source->GetPreviewPageCollection(preview.Get(), &collection), S_OK);
  ASSERT_EQ(source->Paginate(0, static_cast<IPrintTaskOptionsCore*>(options.Get())), S_OK);
}

// ---- the print system's objects ----

HRESULT FakeTaskOptions::GetPageDescription(UINT32, PrintPageDescription* d) {
  if (HRESULT hr = qp::fault::Check("IPrintTaskOptionsCore::GetPageDescription")) return hr;
  *d = description;
  return S_OK;
}

HRESULT FakeTaskOptions::put_Orientation(PrintOrientation value) {
  if (HRESULT hr = qp::fault::Check("IPrintTaskOptionsCoreProperties::put_Orientation")) return hr;
  orientation = value;
  ++orientationWrites;
  return S_OK;
}

HRESULT FakeTaskOptions::get_Orientation(PrintOrientation* value) {
  if (HRESULT hr = qp::fault::Check("IPrintTaskOptionsCoreProperties::get_Orientation")) return hr;
  *value = orientation;
  return S_OK;
}

HRESULT FakeTaskOptions::get_PageRangeOptions(IPrintPageRangeOptions** value) {
  if (HRESULT hr = qp::fault::Check("IPrintTaskOptions2::get_PageRangeOptions")) return hr;
  return rangeOptions_.CopyTo(value);
}

HRESULT FakeTaskOptions::get_CustomPageRanges(IVector<PrintPageRange*>** value) {
  if (HRESULT hr = qp::fault::Check("IPrintTaskOptions2::get_CustomPageRanges")) return hr;
  return ranges_.CopyTo(value);
}

HRESULT FakeTaskOptions::QueryInterface(REFIID riid, void** ppv) {
  if (!offersRanges && riid == __uuidof(IPrintTaskOptions2)) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return RuntimeClass::QueryInterface(riid, ppv);
}

void FakeTaskOptions::AddRange(INT32 first, INT32 last) {
  std::vector<std::pair<INT32, INT32>> ranges = ranges_->Ranges();
  ranges.emplace_back(first, last);
  ranges_->Replace(ranges);
}

HRESULT FakePreviewTarget::GetPackageTarget(REFGUID type, REFIID riid, void** target) {
  *target = nullptr;
  if (HRESULT hr = qp::fault::Check("IPrintDocumentPackageTarget::GetPackageTarget")) return hr;
  if (!(type == ID_PREVIEWPACKAGETARGET_DXGI)) return E_INVALIDARG;
  return QueryInterface(riid, target);
}

HRESULT FakePreviewTarget::SetJobPageCount(PageCountType type, UINT32 count) {
  if (HRESULT hr = qp::fault::Check("IPrintPreviewDxgiPackageTarget::SetJobPageCount")) return hr;
  std::lock_guard<std::mutex> hold(mutex);
  ++pageCountCalls;
  countType = type;
  jobPageCount = count;
  return S_OK;
}

HRESULT FakePreviewTarget::DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) {
  if (HRESULT hr = qp::fault::Check("IPrintPreviewDxgiPackageTarget::DrawPage")) return hr;
  DeliveredPage page{jobPageNumber, dpiX, dpiY, {}};
  if (!qp::graphics::ReadSurfacePixels(pageImage, page.pixels.width, page.pixels.height, page.pixels.bgra))
    return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(mutex);
  pages.push_back(std::move(page));
  return S_OK;
}

HRESULT FakePreviewTarget::InvalidatePreview() {
  if (HRESULT hr = qp::fault::Check("IPrintPreviewDxgiPackageTarget::InvalidatePreview")) return hr;
  std::lock_guard<std::mutex> hold(mutex);
  ++invalidations;
  return S_OK;
}

std::vector<UINT32> FakePreviewTarget::DrawnOrder() {
  std::lock_guard<std::mutex> hold(mutex);
  std::vector<UINT32> order;
  for (const DeliveredPage& page : pages) order.push_back(page.jobPage);
  return order;
}

void SetScaling(qp_test::OptionDetails* details, const char16_t* mode, const std::u16string& percent,
                const std::u16string& border) {
  auto set = [details](const std::u16string& id, const std::u16string& value) {
    if (qp::ComPtr<qp_test::PrintOption> option = details->Find(id))
      EXPECT_TRUE(option->UserSet(value));
    else
      qp_test::AddTextOption(details, id, value);
  };
  if (mode) set(u"qpScaleMode", mode);
  set(u"qpScalePercent", percent);
  set(u"qpPageBorder", border);
}

}  // namespace doctest
