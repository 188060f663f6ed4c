// cubic-draw: the cubic drawing alone, a decoded letter page (120 and 300 dpi) shrunk
// into its place on an 800 × 1100 preview, paired with libvips's cubic resize of the
// same pixels to the same size on one thread.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>

#include "bench/bare_page.h"
#include "bench/bench_folder.h"
#include "bench/figures.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"

namespace {

constexpr uint32_t kPreviewWidth = 800;
constexpr uint32_t kPreviewHeight = 1100;

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

// The letter page fitted into the preview: full width, its height from the aspect.
uint32_t FittedHeight() { return uint32_t(std::lround(kPreviewWidth * qp_bench::kLetterHeightPt / qp_bench::kLetterWidthPt)); }

// libvips's resize of the 4-band 8-bit image to width × height, written out to memory
// so that the lazy pipeline really runs. False when the size differs.
bool VipsResize(const qp_bench::Pixels& source, uint32_t width, uint32_t height) {
  VipsImage* in = vips_image_new_from_memory(source.data.data(), source.data.size(), int(source.width),
                                             int(source.height), 4, VIPS_FORMAT_UCHAR);
  if (!in) return false;
  VipsImage* out = nullptr;
  const double hscale = double(width) / source.width, vscale = double(height) / source.height;
  bool ok = vips_resize(in, &out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_CUBIC, nullptr) == 0;
  if (ok) {
    size_t size = 0;
    void* memory = vips_image_write_to_memory(out, &size);
    ok = memory && vips_image_get_width(out) == int(width) && vips_image_get_height(out) == int(height) &&
         vips_image_get_bands(out) == 4 && vips_image_get_format(out) == VIPS_FORMAT_UCHAR;
    g_free(memory);
  }
  if (out) g_object_unref(out);
  g_object_unref(in);
  return ok;
}

void BM_CubicDraw(benchmark::State& state) {
  const uint32_t dpi = uint32_t(state.range(0));
  qp_bench::Pixels source;
  const auto path = Folder() / ("page-" + std::to_string(dpi) + ".png");
  if (!qp_bench::WriteLetterPage(path, dpi) || !qp_bench::DecodePng(path, source)) {
    state.SkipWithError("no page image");
    return;
  }
  qp_bench::Pixels preview = qp_bench::WhitePage(kPreviewWidth, kPreviewHeight);
  const uint32_t height = FittedHeight();
  bool failed = false;
  qp_bench::RunPairs(
      state, [&] { failed |= !qp_bench::ResampleInto(source, preview, kPreviewWidth, height); },
      [&] { failed |= !VipsResize(source, kPreviewWidth, height); });
  if (failed) state.SkipWithError("a resize failed");
}
BENCHMARK(BM_CubicDraw)->Arg(120)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicDraw)->Arg(300)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    const auto* run = reporter.Find(name);
    if (!run || run->error_occurred) continue;
    const double ratio = reporter.Counter(name, "ratio");
    table.Add({std::string("cubic-draw ") + dpi + " dpi",
               qp_bench::Format("%.2f", ratio) + " (" + qp_bench::Format("%.1f", reporter.Counter(name, "subject_us") / 1e3) +
                   " vs " + qp_bench::Format("%.1f ms)", reporter.Counter(name, "baseline_us") / 1e3),
               "ratio <= 1.00", ratio <= 1.0});
  }
  vips_shutdown();
  table.Write();
  return 0;
}
