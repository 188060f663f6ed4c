// preview-page: MakePage of a letter page whose 120-dpi image exists, as the print
// dialog asks for it (800 × 1100 DIPs), paired with the bare work: libspng decoding the
// same file and the same cubic resampling into the same rectangle of a surface of the
// same size, with no library or stand-in code between.
// preview-page-4096: the same at ten times the size, where the surface is capped at
// 4096 pixels on its longer side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/bare_page.h"
#include "bench/bench_folder.h"
#include "bench/bench_host.h"
#include "bench/figures.h"
#include "bench/paired_timing.h"
#include "document/page_layout.h"
#include "tests/support/winrt_namespaces.h"

using ABI::Windows::Graphics::Printing::PrintPageDescription;

namespace {

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

// Where MakePage puts the page image: the fitted image rectangle of the page layout on
// the preview surface, as whole target pixels (those whose centres it covers).
struct BarePlan {
  PreviewSurface surface{};
  qp::graphics::ResampleMapping mapping{};
  qp::graphics::PixelRect region{};
};

BarePlan PlanBare(const PrintPageDescription& description, float width, float height, const qp_bench::Pixels& image) {
  BarePlan plan;
  plan.surface = ComputePreviewSurface(EffectivePreviewSize(width, height), description);
  const float s = plan.surface.scale;
  const D2D1_RECT_F rect = ComputeImageRect(float(qp_bench::kLetterWidthPt), float(qp_bench::kLetterHeightPt),
                                            description, RenderScaling{});
  const D2D1_RECT_F clip = PrintableClipRect(description);
  plan.mapping = {0, 0, double(image.width), double(image.height), rect.left * s, rect.top * s, rect.right * s,
                  rect.bottom * s};
  auto edge = [](double v) { return int32_t(std::ceil(v - 0.5)); };
  plan.region = {std::max({edge(rect.left * s), edge(clip.left * s), 0}),
                 std::max({edge(rect.top * s), edge(clip.top * s), 0}),
                 std::min({edge(rect.right * s), edge(clip.right * s), int32_t(plan.surface.pixelWidth)}),
                 std::min({edge(rect.bottom * s), edge(clip.bottom * s), int32_t(plan.surface.pixelHeight)})};
  return plan;
}

bool BareWork(const std::filesystem::path& file, const BarePlan& plan, qp_bench::Pixels& target) {
  thread_local qp_bench::Pixels image;  // kept, as the decoder's other buffers are
  if (!qp_bench::DecodePng(file, image)) return false;
  uint8_t* rows = target.data.data();
  const size_t stride = target.Stride();
  const size_t left = size_t(plan.region.left) * 4, bytes = size_t(plan.region.right - plan.region.left) * 4;
  return qp::graphics::ResampleCubic(image.View(), plan.mapping, plan.region, [&](int32_t y, const uint8_t* row) {
    std::memcpy(rows + size_t(y) * stride + left, row, bytes);
  });
}

void BM_PreviewPage(benchmark::State& state) {
  const float width = float(state.range(0)), height = float(state.range(1));
  qp_bench::BenchHost host(Folder());
  host.SetPages(1);
  host.UseRenderer();
  host.ProvideImage(0, 120);
  if (FAILED(host.Start()) || !qp::sim::WaitIdle()) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  const auto description = qp::sim::PageDescription();
  qp_bench::Pixels image;
  if (!description || !qp_bench::DecodePng(host.ImageOf(0, 120), image)) {
    state.SkipWithError("no page description or image");
    return;
  }
  const BarePlan plan = PlanBare(*description, width, height, image);
  qp_bench::Pixels target = qp_bench::WhitePage(plan.surface.pixelWidth, plan.surface.pixelHeight);
  const size_t callsBefore = qp::sim::CallsOf("MakePage").size();

  bool failed = false;
  long faults = 0;  // minor page faults taken during MakePage (the whole process's)
  qp_bench::RunPairsOnOneCpu(
      state,
      [&] {
        const long before = qp_bench::MinorFaults();
        qp::sim::ShowPage(1, width, height);
        failed |= !qp::sim::WaitIdle();
        faults += qp_bench::MinorFaults() - before;
      },
      [&] { failed |= !BareWork(host.ImageOf(0, 120), plan, target); });

  const auto calls = qp::sim::CallsOf("MakePage");
  for (size_t i = callsBefore; i < calls.size(); ++i) failed |= FAILED(calls[i].hr);
  const auto page = qp::sim::PreviewPageOf(1);
  failed |= calls.size() - callsBefore != size_t(state.iterations()) || !page ||
            page->pixelWidth != plan.surface.pixelWidth || page->pixelHeight != plan.surface.pixelHeight;
  state.counters["faults_per_page"] = double(faults) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["renderer_requests"] = double(host.Renderer()->Requests());
  state.counters["surface_w"] = plan.surface.pixelWidth;
  state.counters["surface_h"] = plan.surface.pixelHeight;
  if (failed) state.SkipWithError("MakePage failed or drew another size");
}
BENCHMARK(BM_PreviewPage)->Args({800, 1100})->Iterations(qp_bench::Iterations(60))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPage)->Args({8000, 11000})->Iterations(qp_bench::Iterations(20))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  struct Row {
    const char* figure;
    const char* benchmark;
  };
  for (const Row& row : {Row{"preview-page", "BM_PreviewPage/800/1100"}, Row{"preview-page-4096", "BM_PreviewPage/8000/11000"}}) {
    const auto* run = reporter.Find(row.benchmark);
    if (!run || run->error_occurred) {
      table.Add({row.figure, run ? run->error_message : "not run", "ratio <= 1.10", false});
      continue;
    }
    const double ratio = reporter.Counter(row.benchmark, "ratio");
    table.Add({row.figure,
               qp_bench::Format("%.2f", ratio) + " (" +
                   qp_bench::Format("%.1f", reporter.Counter(row.benchmark, "subject_us") / 1e3) + " vs " +
                   qp_bench::Format("%.1f ms, ", reporter.Counter(row.benchmark, "baseline_us") / 1e3) +
                   qp_bench::Format("%.0f", reporter.Counter(row.benchmark, "surface_w")) + "x" +
                   qp_bench::Format("%.0f px)", reporter.Counter(row.benchmark, "surface_h")),
               "ratio <= 1.10", ratio <= 1.10});
  }
  table.Write();
  return 0;
}
