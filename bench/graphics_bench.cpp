// standin-draw: what the platform stand-in adds to drawing a page image. A 120-dpi
// letter page PNG decoded through WIC (decoder, frame, converter to premultiplied BGRA,
// bitmap cached on load) and drawn with DrawBitmap's high-quality cubic mode into an
// 800 × 1100 texture, paired with the bare work (bare_page.h): the same file decoded as
// the stand-in's reader decodes it, with its fastest row kernels and kept buffers, and
// shrunk by the same resampler into a buffer, with no COM object or Direct2D call
// between.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bare_page.h"
#include "bench/bench_folder.h"
#include "bench/figures.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"
#include "platform/com/comptr.h"
#include "platform/com/roapi.h"
#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/wincodec.h"
#include "platform/win32/win32.h"

namespace {

using qp::ComPtr;

constexpr uint32_t kPreviewWidth = 800;
constexpr uint32_t kPreviewHeight = 1100;

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

// The page fitted into the preview: full width, its height from the aspect.
uint32_t FittedHeight() {
  return uint32_t(std::lround(kPreviewWidth * qp_bench::kLetterHeightPt / qp_bench::kLetterWidthPt));
}

// The stand-in's devices and one preview texture as the drawing target at 96 dpi, so
// that a DIP is a pixel.
struct StandIn {
  ComPtr<ID3D11Device> d3d;
  ComPtr<ID2D1DeviceContext> context;
  ComPtr<IWICImagingFactory> wic;
  ComPtr<ID2D1Bitmap1> target;

  bool Create() {
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                 nullptr, 0, D3D11_SDK_VERSION, &d3d, nullptr, nullptr)))
      return false;
    ComPtr<IDXGIDevice> dxgi;
    ComPtr<ID2D1Factory1> factory;
    ComPtr<ID2D1Device> device;
    if (FAILED(d3d.As(&dxgi)) ||
        FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                 reinterpret_cast<void**>(factory.GetAddressOf()))) ||
        FAILED(factory->CreateDevice(dxgi.Get(), &device)) ||
        FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)) ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))))
      return false;
    D3D11_TEXTURE2D_DESC desc{kPreviewWidth, kPreviewHeight, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0},
                              D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<IDXGISurface> surface;
    const D2D1_BITMAP_PROPERTIES1 properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                             D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    return SUCCEEDED(d3d->CreateTexture2D(&desc, nullptr, &texture)) && SUCCEEDED(texture.As(&surface)) &&
           SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &target));
  }

  // Decode, convert, cache, draw: the calls and arguments of a preview page's drawing.
  bool Draw(const std::u16string& path, const D2D1_RECT_F& destination) {
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmap> cached;
    if (FAILED(wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                              &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(wic->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(wic->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &cached)))
      return false;
    ComPtr<ID2D1Bitmap1> bitmap;
    if (FAILED(context->CreateBitmapFromWicBitmap(cached.Get(), nullptr, &bitmap))) return false;
    context->SetTarget(target.Get());
    context->BeginDraw();
    context->DrawBitmap(bitmap.Get(), &destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr,
                        nullptr);
    const HRESULT hr = context->EndDraw(nullptr, nullptr);
    context->SetTarget(nullptr);
    return SUCCEEDED(hr);
  }
};

void BM_StandInDraw(benchmark::State& state) {
  const uint32_t dpi = uint32_t(state.range(0));
  const auto path = Folder() / ("page-" + std::to_string(dpi) + ".png");
  StandIn standIn;
  if (!qp_bench::WriteLetterPage(path, dpi) || !standIn.Create()) {
    state.SkipWithError("no page image or no stand-in devices");
    return;
  }
  const std::u16string windowsPath = qp_bench::WindowsPath(path);
  const uint32_t height = FittedHeight();
  const D2D1_RECT_F destination{0, 0, float(kPreviewWidth), float(height)};
  qp_bench::Pixels preview = qp_bench::WhitePage(kPreviewWidth, kPreviewHeight);
  qp_bench::Pixels source;  // kept from pair to pair, as the decoder's other buffers are
  bool failed = false;
  qp_bench::RunPairs(
      state, [&] { failed |= !standIn.Draw(windowsPath, destination); },
      [&] {
        failed |= !qp_bench::DecodePng(path, source) || !qp_bench::ResampleInto(source, preview, kPreviewWidth, height);
      });
  if (failed) state.SkipWithError("a drawing failed");
}
BENCHMARK(BM_StandInDraw)->Arg(120)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  const std::string name = "BM_StandInDraw/120";
  if (const auto* run = reporter.Find(name); run && !run->error_occurred) {
    const double ratio = reporter.Counter(name, "ratio");
    table.Add({"standin-draw 120 dpi",
               qp_bench::Format("%.2f", ratio) + " (" +
                   qp_bench::Format("%.1f", reporter.Counter(name, "subject_us") / 1e3) + " vs " +
                   qp_bench::Format("%.1f ms)", reporter.Counter(name, "baseline_us") / 1e3),
               "ratio <= 1.10", ratio <= 1.10});
  }
  table.Write();
  return 0;
}
