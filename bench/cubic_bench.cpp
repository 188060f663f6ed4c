// cubic-draw: the cubic drawing alone, DrawBitmap in high-quality cubic mode of a
// decoded letter page (120 and 300 dpi) into its place on an 800 × 1100 target bitmap,
// paired with libvips's cubic resize of the same pixels to the same size on one thread.
// Both results are measured against the exact widened cubic (double precision); a
// ratio counts only when the drawing is that close.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>

#include "bench/bench_folder.h"
#include "bench/figures.h"
#include "bench/graphics_devices.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"
#include "platform/graphics/surface_access.h"
#include "tests/platform/cubic_reference.h"

namespace {

constexpr uint32_t kPreviewWidth = 800;
constexpr uint32_t kPreviewHeight = 1100;

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

// The letter page fitted into the preview: full width, its height from the aspect.
uint32_t FittedHeight() {
  return uint32_t(std::lround(kPreviewWidth * qp_bench::kLetterHeightPt / qp_bench::kLetterWidthPt));
}

constexpr double kMaxRmse = 0.5;  // levels, against the exact cubic

// libvips's resize of the 4-band 8-bit image to width × height, written out to memory
// so that the lazy pipeline really runs (and kept in `result` when asked). False when
// the result is not of that size.
bool VipsResize(const std::vector<uint8_t>& pixels, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width,
                uint32_t height, std::vector<uint8_t>* result = nullptr) {
  VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), int(sourceWidth), int(sourceHeight), 4,
                                             VIPS_FORMAT_UCHAR);
  if (!in) return false;
  VipsImage* out = nullptr;
  const double hscale = double(width) / sourceWidth, vscale = double(height) / sourceHeight;
  bool ok = vips_resize(in, &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_CUBIC, nullptr) == 0;
  if (ok) {
    size_t size = 0;
    void* memory = vips_image_write_to_memory(out, &size);
    ok = memory && vips_image_get_width(out) == int(width) && vips_image_get_height(out) == int(height) &&
         vips_image_get_bands(out) == 4 && vips_image_get_format(out) == VIPS_FORMAT_UCHAR;
    if (ok && result) result->assign(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + size);
    g_free(memory);
  }
  if (out) g_object_unref(out);
  g_object_unref(in);
  return ok;
}

// The RMSE (8-bit levels) of the colour channels of pixels against the exact cubic left
// unrounded: the error of the 8-bit result itself, rounding included, where the tests'
// reference (ExactCubic) is rounded to 8 bits first and compared over all four channels.
double UnroundedColourRmse(const std::vector<uint8_t>& pixels, const qp::graphics::ImageView& source,
                           const qp::graphics::ResampleMapping& m, const qp::graphics::PixelRect& r) {
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (pixels.size() != size_t(width) * height * 4) return 1e9;
  std::vector<std::vector<qp_test::CubicTap>> columns(width);
  for (int x = 0; x < width; ++x)
    columns[x] = qp_test::ExactCubicTaps(int(source.width), m.srcLeft, m.srcRight, m.dstLeft, m.dstRight, r.left + x);
  std::vector<double> mixed(size_t(source.width) * 4);
  double squares = 0;
  for (int y = 0; y < height; ++y) {
    std::fill(mixed.begin(), mixed.end(), 0.0);
    for (const auto& row : qp_test::ExactCubicTaps(int(source.height), m.srcTop, m.srcBottom, m.dstTop, m.dstBottom,
                                                   r.top + y)) {
      const uint8_t* p = source.data + size_t(row.index) * source.stride;
      for (size_t i = 0; i < mixed.size(); ++i) mixed[i] += row.weight * p[i];
    }
    for (int x = 0; x < width; ++x) {
      double v[4] = {0, 0, 0, 0};
      for (const auto& column : columns[x])
        for (int c = 0; c < 4; ++c) v[c] += column.weight * mixed[size_t(column.index) * 4 + c];
      const double alpha = std::clamp(v[3], 0.0, 255.0);
      for (int c = 0; c < 3; ++c) {
        const double e = pixels[(size_t(y) * width + x) * 4 + c] - std::clamp(v[c], 0.0, alpha);
        squares += e * e;
      }
    }
  }
  return std::sqrt(squares / (double(width) * height * 3));
}

void BM_CubicDraw(benchmark::State& state) {
  const uint32_t dpi = uint32_t(state.range(0));
  const auto path = Folder() / ("page-" + std::to_string(dpi) + ".png");
  qp_bench::GraphicsDevices devices;
  qp::ComPtr<IWICBitmap> decoded;
  qp::ComPtr<ID2D1Bitmap1> source, target;
  UINT width = 0, height = 0;
  if (!qp_bench::WriteLetterPage(path, dpi) || !devices.Init() ||
      !devices.Decode(qp_bench::WindowsPath(path), decoded) ||
      FAILED(devices.context->CreateBitmapFromWicBitmap(decoded.Get(), nullptr, &source)) ||
      !devices.TargetBitmap(kPreviewWidth, kPreviewHeight, target) || FAILED(decoded->GetSize(&width, &height))) {
    state.SkipWithError("no page image or devices");
    return;
  }
  // The same pixels for libvips: the decoded premultiplied BGRA (the page is opaque).
  std::vector<uint8_t> pixels(size_t(width) * height * 4);
  if (FAILED(decoded->CopyPixels(nullptr, width * 4, UINT(pixels.size()), pixels.data()))) {
    state.SkipWithError("no pixels");
    return;
  }
  const uint32_t fitted = FittedHeight();
  const D2D1_RECT_F destination{0, 0, float(kPreviewWidth), float(fitted)};
  ID2D1DeviceContext* context = devices.context.Get();
  context->SetTarget(target.Get());
  context->SetDpi(96.0f, 96.0f);
  bool failed = false;
  qp_bench::RunPairs(
      state,
      [&] {
        context->BeginDraw();
        context->DrawBitmap(source.Get(), &destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr,
                            nullptr);
        failed |= FAILED(context->EndDraw(nullptr, nullptr));
      },
      [&] { failed |= !VipsResize(pixels, width, height, kPreviewWidth, fitted); });
  context->SetTarget(nullptr);
  if (failed) {
    state.SkipWithError("a drawing or resize failed");
    return;
  }
  // The drawn rows (an opaque page replaces what was there) and libvips's result
  // against the exact cubic of the same mapping.
  qp::ComPtr<IDXGISurface> surface;
  std::vector<uint8_t> drawn, resized;
  uint32_t targetWidth = 0, targetHeight = 0;
  if (FAILED(target->GetSurface(&surface)) ||
      !qp::graphics::ReadSurfacePixels(surface.Get(), targetWidth, targetHeight, drawn) ||
      targetWidth != kPreviewWidth || targetHeight < fitted || !VipsResize(pixels, width, height, kPreviewWidth, fitted, &resized)) {
    state.SkipWithError("no drawn or resized pixels");
    return;
  }
  drawn.resize(size_t(kPreviewWidth) * fitted * 4);
  const qp::graphics::ImageView view{pixels.data(), width, height, size_t(width) * 4};
  const qp::graphics::ResampleMapping mapping{0, 0, double(width), double(height), 0, 0, double(kPreviewWidth),
                                              double(fitted)};
  const qp::graphics::PixelRect region{0, 0, int32_t(kPreviewWidth), int32_t(fitted)};
  const std::vector<uint8_t> exact = qp_test::ExactCubic(view, mapping, region);
  state.counters["rmse"] = qp_test::Difference(drawn, exact).rmse;
  state.counters["vips_rmse"] = qp_test::Difference(resized, exact).rmse;
  state.counters["colour_rmse"] = UnroundedColourRmse(drawn, view, mapping, region);
  state.counters["vips_colour_rmse"] = UnroundedColourRmse(resized, view, mapping, region);
  state.counters["rounding_colour_rmse"] = UnroundedColourRmse(exact, view, mapping, region);  // the floor
}
BENCHMARK(BM_CubicDraw)->Arg(120)->Iterations(qp_bench::Iterations(60))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicDraw)->Arg(300)->Iterations(qp_bench::Iterations(30))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok() || VIPS_INIT(argv[0])) return 1;
  vips_concurrency_set(1);  // one thread, as the library's drawing has
  vips_cache_set_max(0);    // every resize computed afresh, none answered from the cache

  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  for (const char* dpi : {"120", "300"}) {
    const std::string name = std::string("BM_CubicDraw/") + dpi;
    const std::string figure = std::string("cubic-draw ") + dpi + " dpi";
    const auto* run = reporter.Find(name);
    const std::string target = "ratio <= 1.00 at RMSE <= " + qp_bench::Format("%.2f", kMaxRmse);
    if (!run || run->error_occurred) {
      table.Add({figure, run ? run->error_message : "not run", target, false});
      continue;
    }
    const double ratio = reporter.Counter(name, "ratio"), rmse = reporter.Counter(name, "rmse");
    table.Add({figure,
               qp_bench::Format("%.2f", ratio) + " (" +
                   qp_bench::Format("%.1f", reporter.Counter(name, "subject_us") / 1e3) + " vs " +
                   qp_bench::Format("%.1f ms)", reporter.Counter(name, "baseline_us") / 1e3) + ", RMSE " +
                   qp_bench::Format("%.2f", rmse) + " (libvips " +
                   qp_bench::Format("%.2f)", reporter.Counter(name, "vips_rmse")) + "; colour RMSE unrounded " +
                   qp_bench::Format("%.2f", reporter.Counter(name, "colour_rmse")) + " (libvips " +
                   qp_bench::Format("%.2f", reporter.Counter(name, "vips_colour_rmse")) + ", rounding alone " +
                   qp_bench::Format("%.2f)", reporter.Counter(name, "rounding_colour_rmse")),
               target, ratio <= 1.0 && rmse <= kMaxRmse});
  }
  vips_shutdown();
  table.Write();
  return 0;
}
