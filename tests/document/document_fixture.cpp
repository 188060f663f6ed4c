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
#include "settings/trace_log.h"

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

Rgb Pixels::At(uint32_t x, uint32_t y) const {
  const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
  return Rgb{p[2], p[1], p[0]};
}

bool Near(Rgb actual, Rgb expected, int tolerance) {
  return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
         std::abs(actual.b - expected.b) <= tolerance;
}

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

namespace {

class FakeRange final : public qp::RuntimeClass<IPrintPageRange> {
 public:
  FakeRange(INT32 first, INT32 last) : first_(first), last_(last) {}
  HRESULT STDMETHODCALLTYPE get_FirstPageNumber(INT32* value) override {
    *value = first_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_LastPageNumber(INT32* value) override {
    *value = last_;
    return S_OK;
  }

 private:
  INT32 first_, last_;
};

class FakeRangeVector final : public qp::RuntimeClass<IVector<PrintPageRange*>> {
 public:
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IPrintPageRange** item) override {
    if (index >= items.size()) return E_BOUNDS;
    return items[index].CopyTo(item);
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    *size = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IndexOf(IPrintPageRange*, UINT32*, boolean*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAt(UINT32, IPrintPageRange*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32, IPrintPageRange*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Append(IPrintPageRange* item) override {
    items.push_back(qp::ComPtr<IPrintPageRange>(item));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override {
    items.clear();
    return S_OK;
  }
  QP_FAKE_VECTOR_REST(PrintPageRange*, IPrintPageRange*)
  std::vector<qp::ComPtr<IPrintPageRange>> items;
};

class FakeText final : public qp::RuntimeClass<IPropertyValue> {
 public:
  explicit FakeText(std::u16string text) : text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Type(PropertyType* value) override {
    *value = PropertyType_String;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetString(HSTRING* value) override {
    return WindowsCreateString(text_.c_str(), static_cast<UINT32>(text_.size()), value);
  }
  QP_FAKE_PROPERTY_VALUE_REST

 private:
  std::u16string text_;
};

class FakeOption final : public qp::RuntimeClass<IPrintOptionDetails> {
 public:
  FakeOption(FakeOptionDetails* owner, std::u16string id) : owner_(owner), id_(std::move(id)) {}
  HRESULT STDMETHODCALLTYPE get_OptionId(HSTRING* value) override {
    return WindowsCreateString(id_.c_str(), static_cast<UINT32>(id_.size()), value);
  }
  HRESULT STDMETHODCALLTYPE get_OptionType(PrintOptionType* value) override {
    *value = PrintOptionType_Text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ErrorText(HSTRING) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_State(PrintOptionStates) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_State(PrintOptionStates*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Value(IInspectable** value) override {
    *value = nullptr;
    std::u16string text;
    {
      std::lock_guard<std::mutex> hold(owner_->mutex);
      auto failing = owner_->notReady.find(id_);
      if (failing != owner_->notReady.end()) return failing->second;
      text = owner_->values[id_];
    }
    qp::ComPtr<FakeText> boxed = qp::Make<FakeText>(text);
    *value = static_cast<IPropertyValue*>(boxed.Detach());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TrySetValue(IInspectable*, boolean*) override { return E_NOTIMPL; }

 private:
  qp::ComPtr<FakeOptionDetails> owner_;
  std::u16string id_;
};

class FakeOptionMap final : public qp::RuntimeClass<IMapView<HSTRING, IPrintOptionDetails*>> {
 public:
  explicit FakeOptionMap(FakeOptionDetails* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE Lookup(HSTRING key, IPrintOptionDetails** value) override {
    *value = nullptr;
    UINT32 length = 0;
    const WCHAR* raw = WindowsGetStringRawBuffer(key, &length);
    std::u16string id(raw, length);
    {
      std::lock_guard<std::mutex> hold(owner_->mutex);
      if (!owner_->values.count(id) && !owner_->notReady.count(id)) return E_BOUNDS;
    }
    *value = qp::Make<FakeOption>(owner_.Get(), id).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override {
    std::lock_guard<std::mutex> hold(owner_->mutex);
    *size = static_cast<UINT32>(owner_->values.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HasKey(HSTRING, boolean*) override { return E_NOTIMPL; }
  QP_FAKE_OPTION_MAP_REST

 private:
  qp::ComPtr<FakeOptionDetails> owner_;
};

}  // namespace

FakeTaskOptions::FakeTaskOptions() : ranges_(qp::Make<FakeRangeVector>()) {}

HRESULT FakeTaskOptions::QueryInterface(REFIID riid, void** ppv) {
  if (riid == __uuidof(IPrintTaskOptions2) && !offersRanges) {
    if (ppv) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return RuntimeClass::QueryInterface(riid, ppv);
}

HRESULT FakeTaskOptions::GetPageDescription(UINT32, PrintPageDescription* out) {
  if (FAILED(descriptionResult)) return descriptionResult;
  *out = description;
  return S_OK;
}
HRESULT FakeTaskOptions::get_MediaSize(PrintMediaSize* value) {
  *value = PrintMediaSize_Default;
  return S_OK;
}
HRESULT FakeTaskOptions::put_Orientation(PrintOrientation value) {
  ++orientationWrites;
  orientation = value;
  return S_OK;
}
HRESULT FakeTaskOptions::get_Orientation(PrintOrientation* value) {
  if (FAILED(orientationResult)) return orientationResult;
  *value = orientation;
  return S_OK;
}
HRESULT FakeTaskOptions::get_Duplex(PrintDuplex* value) {
  *value = PrintDuplex_Default;
  return S_OK;
}
HRESULT FakeTaskOptions::get_NumberOfCopies(UINT32* value) {
  *value = 1;
  return S_OK;
}
HRESULT FakeTaskOptions::get_CustomPageRanges(IVector<PrintPageRange*>** value) { return ranges_.CopyTo(value); }

void FakeTaskOptions::AddRange(INT32 first, INT32 last) {
  qp::ComPtr<FakeRange> range = qp::Make<FakeRange>(first, last);
  ranges_->Append(range.Get());
}

HRESULT FakeOptionDetails::get_Options(IMapView<HSTRING, IPrintOptionDetails*>** value) {
  *value = qp::Make<FakeOptionMap>(this).Detach();
  return S_OK;
}

HRESULT FakePreviewTarget::GetPackageTarget(REFGUID type, REFIID riid, void** target) {
  *target = nullptr;
  if (FAILED(packageTargetResult)) return packageTargetResult;
  if (!(type == ID_PREVIEWPACKAGETARGET_DXGI)) return E_INVALIDARG;
  return QueryInterface(riid, target);
}

HRESULT FakePreviewTarget::SetJobPageCount(PageCountType type, UINT32 count) {
  std::lock_guard<std::mutex> hold(mutex);
  ++pageCountCalls;
  countType = type;
  jobPageCount = count;
  return S_OK;
}

HRESULT FakePreviewTarget::DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) {
  if (FAILED(drawPageResult)) return drawPageResult;
  DeliveredPage page{jobPageNumber, dpiX, dpiY, {}};
  if (!qp::graphics::ReadSurfacePixels(pageImage, page.pixels.width, page.pixels.height, page.pixels.bgra))
    return E_INVALIDARG;
  std::lock_guard<std::mutex> hold(mutex);
  pages.push_back(std::move(page));
  return S_OK;
}

HRESULT FakePreviewTarget::InvalidatePreview() {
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

}  // namespace doctest
