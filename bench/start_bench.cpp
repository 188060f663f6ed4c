// start-scaling: QP_StartPrintV3 and QP_ClosePrint on documents of 10, 10 000 and
// 100 000 pages, each cycle timed until the dialog has settled after the start and
// again after the close, so that the work the start sets off on the dialog's threads
// counts too. The marginal cost per page, (T(N) − T(10)) / N, of the largest must stay
// within 2 × of the middle one's: the fixed cost of a cycle (the first preview page)
// would hide growth in the time per page of the whole cycle.
// idle-poll: QP_PollPrint with nothing pending, once the dialog is quiet.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_host.h"
#include "bench/figures.h"
#include "bench/paired_timing.h"

namespace {

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

void BM_StartClose(benchmark::State& state) {
  const uint32_t pages = uint32_t(state.range(0));
  qp_bench::BenchHost host(Folder());
  host.SetPages(pages);
  host.UseRenderer();
  host.ProvideImage(0, 120);  // the first preview page is drawn from an existing image
  bool failed = false;
  std::vector<double> seconds;
  for (auto _ : state) {
    const double s = qp_bench::TimeOnce([&] {
      failed |= FAILED(host.Start());
      failed |= !qp::sim::WaitIdle(std::chrono::minutes(5));
      failed |= host.Poll().firstFailure != 0;
      host.Close();
      failed |= !qp::sim::WaitIdle(std::chrono::minutes(5));
    });
    seconds.push_back(s);
    state.SetIterationTime(s);
    qp::sim::Reset();  // the ended dialog and its records go before the next start
  }
  state.counters["median_us_per_page"] = qp_bench::Median(seconds) * 1e6 / pages;
  if (failed) state.SkipWithError("a start failed or recorded a failure");
}
BENCHMARK(BM_StartClose)->Arg(10)->Iterations(qp_bench::Iterations(20))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartClose)->Arg(10000)->Iterations(qp_bench::Iterations(10))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartClose)->Arg(100000)->Iterations(qp_bench::Iterations(5))->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdlePoll(benchmark::State& state) {
  qp_bench::BenchHost host(Folder());
  host.SetPages(3);
  host.UseRenderer();
  host.ProvideImage(0, 120);
  if (FAILED(host.Start()) || !qp::sim::WaitIdle()) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  host.Poll();  // anything deferred by the opening runs here, before the timed polls
  qp::sim::WaitIdle();
  PrintSession* session = host.Session();
  int32_t status = 0, failure = 0, previews = 0, documents = 0;
  std::vector<double> samples;
  samples.reserve(1 << 20);
  bool failed = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = QP_PollPrint(session, &status, &failure, &previews, &documents);
    const auto end = std::chrono::steady_clock::now();
    failed |= hr != S_OK || status != 0;
    const double s = std::chrono::duration<double>(end - start).count();
    if (samples.size() < samples.capacity()) samples.push_back(s);
    state.SetIterationTime(s);
  }
  state.counters["median_us"] = qp_bench::Median(samples) * 1e6;
  if (failed) state.SkipWithError("a poll failed or the dialog was no longer pending");
}
BENCHMARK(BM_IdlePoll)->Iterations(qp_bench::Iterations(200000))->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  // The median cycle in microseconds.
  auto cycle = [&](double pages) {
    const std::string name = "BM_StartClose/" + qp_bench::Format("%.0f", pages);
    const auto* run = reporter.Find(name);
    return run && !run->error_occurred ? reporter.Counter(name, "median_us_per_page") * pages : -1.0;
  };
  const double small = cycle(10), middle = cycle(10000), large = cycle(100000);
  if (small > 0 && middle > 0 && large > 0) {
    const double middleMarginal = (middle - small) / 10000, largeMarginal = (large - small) / 100000;
    const double growth = largeMarginal / middleMarginal;
    table.Add({"start-scaling",
               qp_bench::Format("%.2f", growth) + " (us per page beyond 10 pages: 10 000: " +
                   qp_bench::Format("%.3f", middleMarginal) + ", 100 000: " + qp_bench::Format("%.3f", largeMarginal) +
                   "; cycle of 10 pages " + qp_bench::Format("%.1f ms)", small / 1000),
               "100 000 within 2 x of 10 000", middleMarginal > 0 && growth <= 2.0});
  } else {
    table.Add({"start-scaling", "a start failed", "100 000 within 2 x of 10 000", false});
  }
  if (const auto* run = reporter.Find("BM_IdlePoll"); run && !run->error_occurred) {
    const double us = reporter.Counter("BM_IdlePoll", "median_us");
    table.Add({"idle-poll", qp_bench::Format("%.3f us median", us), "median <= 2 us", us <= 2.0});
  } else {
    table.Add({"idle-poll", run ? run->error_message : "not run", "median <= 2 us", false});
  }
  table.Write();
  return 0;
}
