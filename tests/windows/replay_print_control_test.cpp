// The replay print control under Wine: InstallReplayPrintControl takes over Wine's two
// printing stubs once, and a print through ID2D1Device::CreatePrintControl then gives the
// pages the same commands give when drawn directly into a 300-dpi bitmap. The job and
// those direct drawings are left in the build folder (replay-print/) for
// check_replay_pages.sh, which reads the job with poppler; cancelled and failed jobs
// are checked here.
#include <windows.h>
#include <d2d1_1.h>
#include <d2d1_1helper.h>
#include <d3d11.h>
#include <documenttarget.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/runtime_class.h"
#include "testing/wine/d2d1_slots.h"
#include "testing/wine/print_control.h"
#include "platform/printing/print_job_target.h"

namespace {

using qp::ComPtr;
using qp::Make;
using qp::RuntimeClass;

constexpr float kDpi = 300;
constexpr HRESULT kJobClosed = static_cast<HRESULT>(D2DERR_PRINT_JOB_CLOSED);
constexpr HRESULT kFormatNotSupported = static_cast<HRESULT>(D2DERR_PRINT_FORMAT_NOT_SUPPORTED);

constexpr uint8_t kPaper[] = {245, 240, 230};
constexpr uint8_t kRed[] = {204, 26, 26};
constexpr uint8_t kGreen[] = {26, 153, 51};

// The pages printed, in DIPs: Letter portrait and a 6 x 4 inch card.
constexpr D2D1_SIZE_F kPages[] = {{816, 1056}, {576, 384}};

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The print system's side: the job is written to <path>.partial and published as
// <path> when the control has closed it, unless the job was cancelled.
class JobTarget final : public RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit JobTarget(std::wstring path) : path_(std::move(path)) {
    DeleteFileW(path_.c_str());
    DeleteFileW(Partial().c_str());
  }
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    cancelled = true;
    return S_OK;
  }
  std::string PartialOutputPath() override { return Utf8(Partial()); }
  void PageAdded(double widthDips, double heightDips) override { pages.push_back({float(widthDips), float(heightDips)}); }
  HRESULT JobClosed() override {
    ++closed;
    if (cancelled) return E_ABORT;
    return MoveFileExW(Partial().c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) ? S_OK
                                                                                      : HRESULT_FROM_WIN32(GetLastError());
  }
  bool IsCancelled() override { return cancelled; }

  std::wstring Partial() const { return path_ + L".partial"; }
  const std::wstring& Path() const { return path_; }

  bool cancelled = false;
  int closed = 0;
  std::vector<D2D1_SIZE_F> pages;

 private:
  const std::wstring path_;
};

// A target of some other print system: it takes no PDF jobs.
class OtherTarget final : public RuntimeClass<IPrintDocumentPackageTarget> {
 public:
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
};

void* Slot(IUnknown* object, int slot) { return (*reinterpret_cast<void***>(object))[slot]; }

class ReplayPrint : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic_)), S_OK);
    ComPtr<ID3D11Device> d3d;
    HRESULT hr = E_FAIL;
    for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
      hr = D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                             &d3d, nullptr, nullptr);
      if (SUCCEEDED(hr)) break;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(d3d.As(&dxgi_), S_OK);
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                reinterpret_cast<void**>(factory_.ReleaseAndGetAddressOf())),
              S_OK);
    ASSERT_EQ(factory_->CreateDevice(dxgi_.Get(), &device_), S_OK);
    ASSERT_EQ(device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context_), S_OK);

    // Wine as it comes, then with the replacement.
    ComPtr<JobTarget> target = Make<JobTarget>(ModuleFolder() + L"replay-probe.pdf");
    ComPtr<ID2D1PrintControl> control;
    wineCreatePrintControl_ = device_->CreatePrintControl(wic_.Get(), target.Get(), nullptr, &control);
    ComPtr<ID2D1CommandList> commands;
    wineEndDraw_ = RecordSquare(context_.Get(), commands);
    install_ = qp::graphics::InstallReplayPrintControl();
  }
  static void TearDownTestSuite() {
    context_ = nullptr;
    device_ = nullptr;
    factory_ = nullptr;
    dxgi_ = nullptr;
    wic_ = nullptr;
    CoUninitialize();
  }

  void SetUp() override { ASSERT_EQ(install_, S_OK) << "the replay print control is not installed"; }

  // Ends with the context's EndDraw answer; tags it leaves are checked by the caller.
  static HRESULT RecordSquare(ID2D1DeviceContext* context, ComPtr<ID2D1CommandList>& commands,
                              D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr) {
    HRESULT hr = context->CreateCommandList(&commands);
    if (FAILED(hr)) return hr;
    ComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F red{1, 0, 0, 1};
    if (FAILED(hr = context->CreateSolidColorBrush(&red, nullptr, &brush))) return hr;
    context->SetTarget(commands.Get());
    context->BeginDraw();
    const D2D1_RECT_F square{10, 10, 50, 50};
    context->FillRectangle(&square, brush.Get());
    hr = context->EndDraw(tag1, tag2);
    context->SetTarget(nullptr);
    return hr;
  }

  ComPtr<ID2D1Bitmap> LoadPng(const std::wstring& path) {
    ComPtr<IWICBitmapDecoder> decoder;
    EXPECT_EQ(wic_->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                              &decoder),
              S_OK);
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<ID2D1Bitmap> bitmap;
    if (!decoder || FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic_->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(context_->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap)))
      ADD_FAILURE() << "cannot decode " << Utf8(path);
    return bitmap;
  }

  // Colours in whole bytes, so that the pixels inside a fill are known exactly.
  ComPtr<ID2D1SolidColorBrush> Brush(uint8_t r, uint8_t g, uint8_t b, float a = 1) {
    ComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F color{r / 255.0f, g / 255.0f, b / 255.0f, a};
    EXPECT_EQ(context_->CreateSolidColorBrush(&color, nullptr, &brush), S_OK);
    return brush;
  }

  // The page's drawings: a decoded PNG stretched into a rectangle, filled rectangles,
  // a clip, a turned and a half-transparent fill.
  void DrawPage(ID2D1DeviceContext* dc, int page) {
    const D2D1_COLOR_F paper{kPaper[0] / 255.0f, kPaper[1] / 255.0f, kPaper[2] / 255.0f, 1};
    dc->Clear(&paper);
    const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
    if (page == 0) {
      const D2D1_RECT_F picture{72.5f, 96, 72.5f + 34 * 9.3f, 96 + 44 * 9.3f};
      dc->DrawBitmap(png_.Get(), &picture, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
      // Many drawings after the bitmap: they grow Wine's command list, whose stored
      // DrawBitmap then lost its rectangles.
      for (int i = 0; i < 24; ++i) {
        const D2D1_RECT_F square{420.0f + 13.5f * i, 530, 430.0f + 13.5f * i, 540};
        dc->FillRectangle(&square, i % 2 ? green_.Get() : red_.Get());
      }
      const D2D1_RECT_F block{420, 560, 744, 980};
      dc->FillRectangle(&block, red_.Get());
      const D2D1_RECT_F clip{96, 560, 380, 1000};
      dc->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
      const D2D1_RECT_F wide{0, 700, 816, 800};
      dc->FillRectangle(&wide, blueHalf_.Get());
      dc->PopAxisAlignedClip();
      const D2D1_MATRIX_3X2_F turned = D2D1::Matrix3x2F::Rotation(12, D2D1::Point2F(600, 300));
      dc->SetTransform(&turned);
      const D2D1_RECT_F bar{500, 260, 700, 340};
      dc->FillRectangle(&bar, green_.Get());
      dc->SetTransform(&identity);
    } else {
      const D2D1_RECT_F source{4, 6, 30, 40};
      const D2D1_RECT_F picture{300, 40, 300 + 26 * 6.1f, 40 + 34 * 6.1f};
      dc->DrawBitmap(png_.Get(), &picture, 0.7f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, &source, nullptr);
      const D2D1_RECT_F frame{30.25f, 30.25f, 260.75f, 350.5f};
      dc->DrawRectangle(&frame, red_.Get(), 3.0f, nullptr);
      const D2D1_RECT_F clip{40, 100, 200.5f, 200.5f};
      dc->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
      const D2D1_RECT_F all{0, 0, 576, 384};
      dc->FillRectangle(&all, green_.Get());
      dc->PopAxisAlignedClip();
    }
  }

  void Resources() {
    png_ = LoadPng(ModuleFolder() + L"replay-print-input.png");
    red_ = Brush(kRed[0], kRed[1], kRed[2]);
    green_ = Brush(kGreen[0], kGreen[1], kGreen[2]);
    blueHalf_ = Brush(26, 51, 230, 0.5f);
  }

  ComPtr<ID2D1CommandList> Record(int page) {
    ComPtr<ID2D1CommandList> commands;
    EXPECT_EQ(context_->CreateCommandList(&commands), S_OK);
    context_->SetTarget(commands.Get());
    context_->BeginDraw();
    DrawPage(context_.Get(), page);
    EXPECT_EQ(context_->EndDraw(nullptr, nullptr), S_OK);
    context_->SetTarget(nullptr);
    EXPECT_EQ(commands->Close(), S_OK);
    return commands;
  }

  // The page drawn directly into a 300-dpi bitmap on white paper: RGB rows, top down.
  std::vector<uint8_t> DrawDirectly(int page, uint32_t& width, uint32_t& height) {
    width = uint32_t(kPages[page].width * kDpi / 96);
    height = uint32_t(kPages[page].height * kDpi / 96);
    std::vector<uint8_t> rgb;
    ComPtr<ID2D1DeviceContext> dc;
    EXPECT_EQ(device_->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc), S_OK);
    const D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    const D2D1_BITMAP_PROPERTIES1 targetProperties{format, kDpi, kDpi, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    const D2D1_BITMAP_PROPERTIES1 readProperties{
        format, kDpi, kDpi, D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    ComPtr<ID2D1Bitmap1> target, readable;
    EXPECT_EQ(dc->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &targetProperties, &target), S_OK);
    EXPECT_EQ(dc->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &readProperties, &readable), S_OK);
    if (!target || !readable) return rgb;
    dc->SetTarget(target.Get());
    dc->SetDpi(kDpi, kDpi);
    dc->BeginDraw();
    const D2D1_COLOR_F white{1, 1, 1, 1};
    dc->Clear(&white);
    EXPECT_EQ(dc->EndDraw(nullptr, nullptr), S_OK);
    dc->BeginDraw();
    DrawPage(dc.Get(), page);
    EXPECT_EQ(dc->EndDraw(nullptr, nullptr), S_OK);
    EXPECT_EQ(readable->CopyFromBitmap(nullptr, target.Get(), nullptr), S_OK);
    D2D1_MAPPED_RECT mapped{};
    EXPECT_EQ(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped), S_OK);
    if (!mapped.bits) return rgb;
    rgb.reserve(size_t(width) * height * 3);
    bool opaque = true;
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* p = mapped.bits + size_t(y) * mapped.pitch;
      for (uint32_t x = 0; x < width; ++x, p += 4) {
        rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        opaque &= p[3] == 255;
      }
    }
    readable->Unmap();
    // Every drawing is over opaque paper, so the direct pixels need no paper of their own.
    EXPECT_TRUE(opaque);
    return rgb;
  }

  ComPtr<ID2D1PrintControl> NewControl(IPrintDocumentPackageTarget* target, HRESULT expected = S_OK) {
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, kDpi, D2D1_COLOR_SPACE_SRGB};
    ComPtr<ID2D1PrintControl> control;
    EXPECT_EQ(device_->CreatePrintControl(wic_.Get(), target, &properties, &control), expected);
    return control;
  }

  static inline ComPtr<IWICImagingFactory> wic_;
  static inline ComPtr<IDXGIDevice> dxgi_;
  static inline ComPtr<ID2D1Factory1> factory_;
  static inline ComPtr<ID2D1Device> device_;
  static inline ComPtr<ID2D1DeviceContext> context_;
  static inline HRESULT wineCreatePrintControl_ = S_OK;
  static inline HRESULT wineEndDraw_ = S_OK;
  static inline HRESULT install_ = E_FAIL;

  ComPtr<ID2D1Bitmap> png_;
  ComPtr<ID2D1SolidColorBrush> red_, green_, blueHalf_;
};

TEST_F(ReplayPrint, InstallTakesOverWinesPrintingStubsOnce) {
  // What Wine 8 does without it.
  EXPECT_EQ(wineCreatePrintControl_, E_NOTIMPL);
  EXPECT_EQ(wineEndDraw_, E_NOTIMPL);

  // A device made before the install shares the replaced vtable; the slots now lead
  // out of d2d1.dll, and a second install changes nothing.
  const HMODULE d2d1 = GetModuleHandleW(L"d2d1.dll");
  ComPtr<ID2D1Device> fresh;
  ASSERT_EQ(factory_->CreateDevice(dxgi_.Get(), &fresh), S_OK);
  void* const printControl = Slot(device_.Get(), QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT);
  void* const endDraw = Slot(context_.Get(), QP_D2D1_DEVICE_CONTEXT_END_DRAW_SLOT);
  void* const drawBitmap = Slot(context_.Get(), QP_D2D1_DEVICE_CONTEXT_DRAW_BITMAP_SLOT);
  EXPECT_EQ(Slot(fresh.Get(), QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT), printControl);
  for (void* slot : {printControl, endDraw, drawBitmap}) {
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   static_cast<LPCWSTR>(slot), &owner));
    EXPECT_NE(owner, d2d1);
  }
  EXPECT_EQ(qp::graphics::InstallReplayPrintControl(), S_OK);
  EXPECT_EQ(Slot(device_.Get(), QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT), printControl);
  EXPECT_EQ(Slot(context_.Get(), QP_D2D1_DEVICE_CONTEXT_END_DRAW_SLOT), endDraw);
  EXPECT_EQ(Slot(context_.Get(), QP_D2D1_DEVICE_CONTEXT_DRAW_BITMAP_SLOT), drawBitmap);

  // A command list's drawing now ends as on Windows, tags cleared; a bitmap target
  // still ends through Wine's own EndDraw.
  ComPtr<ID2D1CommandList> commands;
  D2D1_TAG tag1 = 7, tag2 = 8;
  EXPECT_EQ(RecordSquare(context_.Get(), commands, &tag1, &tag2), S_OK);
  EXPECT_EQ(tag1, 0u);
  EXPECT_EQ(tag2, 0u);
  EXPECT_EQ(commands->Close(), S_OK);
}

TEST_F(ReplayPrint, PrintedPagesAreThePagesDrawnDirectlyAt300Dpi) {
  Resources();
  const std::wstring folder = ModuleFolder() + L"replay-print\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  // What an earlier run left can never pass the page check.
  for (const wchar_t* name : {L"reference-1.ppm", L"reference-2.ppm", L"pages.txt"})
    DeleteFileW((folder + name).c_str());
  ComPtr<JobTarget> target = Make<JobTarget>(folder + L"job.pdf");
  ComPtr<ID2D1PrintControl> control = NewControl(target.Get());
  ASSERT_TRUE(control);
  for (int page = 0; page < 2; ++page) {
    ComPtr<ID2D1CommandList> commands = Record(page);
    D2D1_TAG tag1 = 7, tag2 = 8;
    ASSERT_EQ(control->AddPage(commands.Get(), kPages[page], nullptr, &tag1, &tag2), S_OK);
    EXPECT_EQ(tag1, 0u);
    EXPECT_EQ(tag2, 0u);
  }
  EXPECT_EQ(target->closed, 0);
  EXPECT_TRUE(Exists(target->Partial()));
  ASSERT_EQ(control->Close(), S_OK);
  EXPECT_EQ(target->closed, 1);
  EXPECT_TRUE(Exists(target->Path()));
  EXPECT_FALSE(Exists(target->Partial()));
  ASSERT_EQ(target->pages.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(target->pages[page].width, kPages[page].width);
    EXPECT_EQ(target->pages[page].height, kPages[page].height);
  }
  EXPECT_EQ(control->Close(), kJobClosed);

  // The direct drawings and the page sizes in points, for the check of the job.
  FILE* sizes = _wfopen((folder + L"pages.txt").c_str(), L"wb");
  ASSERT_TRUE(sizes);
  for (int page = 0; page < 2; ++page) {
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = DrawDirectly(page, width, height);
    ASSERT_EQ(rgb.size(), size_t(width) * height * 3);
    // The page holds every colour drawn, so a blank or misplaced page cannot match it.
    size_t counts[3] = {};
    for (size_t i = 0; i < rgb.size(); i += 3)
      for (int c = 0; c < 3; ++c) {
        const uint8_t* colour = c == 0 ? kPaper : c == 1 ? kRed : kGreen;
        counts[c] += rgb[i] == colour[0] && rgb[i + 1] == colour[1] && rgb[i + 2] == colour[2];
      }
    for (size_t count : counts) EXPECT_GT(count, 10000u);
    const std::wstring name = folder + L"reference-" + std::to_wstring(page + 1) + L".ppm";
    FILE* out = _wfopen(name.c_str(), L"wb");
    ASSERT_TRUE(out);
    std::fprintf(out, "P6\n%u %u\n255\n", width, height);
    ASSERT_EQ(std::fwrite(rgb.data(), 1, rgb.size(), out), rgb.size());
    ASSERT_EQ(std::fclose(out), 0);
    std::fprintf(sizes, "%d %g %g\n", page + 1, kPages[page].width * 0.75, kPages[page].height * 0.75);
  }
  ASSERT_EQ(std::fclose(sizes), 0);
}

TEST_F(ReplayPrint, ACancelledOrFailedJobLeavesNothingBehind) {
  struct Case {
    const char* what;
    bool cancelBeforeSecondPage;  // else before Close
    HRESULT secondPage;
    HRESULT close;
  };
  const Case cases[] = {
      {"cancelled between pages", true, kPrintJobCancelled, kJobClosed},
      {"cancelled before Close", false, S_OK, kPrintJobCancelled},
  };
  Resources();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<JobTarget> target = Make<JobTarget>(ModuleFolder() + L"replay-cancelled.pdf");
    ComPtr<ID2D1PrintControl> control = NewControl(target.Get());
    ASSERT_TRUE(control);
    ComPtr<ID2D1CommandList> first = Record(0);
    ASSERT_EQ(control->AddPage(first.Get(), kPages[0], nullptr, nullptr, nullptr), S_OK);
    ComPtr<ID2D1CommandList> second = Record(1);
    if (c.cancelBeforeSecondPage) target->cancelled = true;
    EXPECT_EQ(control->AddPage(second.Get(), kPages[1], nullptr, nullptr, nullptr), c.secondPage);
    target->cancelled = true;
    EXPECT_EQ(control->Close(), c.close);
    EXPECT_EQ(target->closed, 0);
    EXPECT_FALSE(Exists(target->Path()));
    EXPECT_FALSE(Exists(target->Partial()));
    EXPECT_EQ(target->pages.size(), c.secondPage == S_OK ? 2u : 1u);
  }
}

TEST_F(ReplayPrint, RefusesWhatDirect2DRefuses) {
  // A target of another print system, missing arguments and properties Direct2D refuses.
  ComPtr<OtherTarget> other = Make<OtherTarget>();
  EXPECT_FALSE(NewControl(other.Get(), kFormatNotSupported));
  ComPtr<JobTarget> target = Make<JobTarget>(ModuleFolder() + L"replay-refused.pdf");
  ComPtr<ID2D1PrintControl> control;
  EXPECT_EQ(device_->CreatePrintControl(nullptr, target.Get(), nullptr, &control), E_INVALIDARG);
  EXPECT_EQ(device_->CreatePrintControl(wic_.Get(), nullptr, nullptr, &control), E_INVALIDARG);
  for (float dpi : {0.0f, -300.0f, 4800.0f}) {
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, dpi, D2D1_COLOR_SPACE_SRGB};
    EXPECT_EQ(device_->CreatePrintControl(wic_.Get(), target.Get(), &properties, &control), E_INVALIDARG) << dpi;
  }
  EXPECT_FALSE(Exists(target->Partial()));

  // A job whose file cannot be made fails with the file's error.
  ComPtr<JobTarget> nowhere = Make<JobTarget>(ModuleFolder() + L"no-such-folder\\job.pdf");
  EXPECT_FALSE(NewControl(nowhere.Get(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)));

  // Pages without size or commands; the job goes on and closes with no page.
  control = NewControl(target.Get());
  ASSERT_TRUE(control);
  Resources();
  ComPtr<ID2D1CommandList> page = Record(0);
  EXPECT_EQ(control->AddPage(nullptr, kPages[0], nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(control->AddPage(page.Get(), D2D1::SizeF(0, 100), nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(control->Close(), S_OK);
  EXPECT_EQ(control->AddPage(page.Get(), kPages[0], nullptr, nullptr, nullptr), kJobClosed);
  EXPECT_TRUE(target->pages.empty());
  EXPECT_TRUE(Exists(target->Path()));
  DeleteFileW(target->Path().c_str());
}

}  // namespace
