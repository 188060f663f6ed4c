// trace-line: one TraceEvent that writes its line (open, append, close), and one after
// the 512-line cap, which must cost no more than the count it uses up.
#include <benchmark/benchmark.h>

#include "bench/bench_folder.h"
#include "bench/figures.h"
#include "platform/win32/win32.h"
#include "base/trace_log.h"

namespace {

constexpr LONG kCap = 512;

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

void StartLog() {
  SetEnvironmentVariableW(u"LOCALAPPDATA", qp_bench::WindowsPath(Folder().Path()).c_str());
  RestartTraceLog();
}

void BM_TraceLine(benchmark::State& state) {
  StartLog();
  for (auto _ : state) {
    // A restart every 512 lines keeps every timed event below the cap.
    if (TraceLineCount() >= kCap) {
      state.PauseTiming();
      RestartTraceLog();
      state.ResumeTiming();
    }
    TraceEvent(u"set-scaling-queued", u"custom", u"85.50", 0);
  }
}
BENCHMARK(BM_TraceLine)->MinTime(1.0);

void BM_TraceLineAfterCap(benchmark::State& state) {
  StartLog();
  while (TraceLineCount() < kCap) TraceEvent(u"set-scaling-queued", u"custom", u"85.50", 0);
  for (auto _ : state) TraceEvent(u"set-scaling-queued", u"custom", u"85.50", 0);
  // About 10^8 calls at most: the count stays far from its 32-bit limit.
}
BENCHMARK(BM_TraceLineAfterCap)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  if (const auto* run = reporter.Find("BM_TraceLine"))
    table.Report("trace-line", qp_bench::Format("%.2f us", run->GetAdjustedRealTime() / 1e3));
  if (const auto* run = reporter.Find("BM_TraceLineAfterCap")) {
    const double ns = run->GetAdjustedRealTime();
    table.Add({"trace-line after cap", qp_bench::Format("%.1f ns", ns), "<= 200 ns", ns <= 200.0});
  }
  table.Write();
  return 0;
}
