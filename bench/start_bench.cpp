// start-scaling: QP_StartPrintV3 and QP_ClosePrint on documents of 10, 10 000 and
// 100 000 pages, each cycle timed until the dialog has settled after the start and
// again after the close, so that the work the start sets off on the dialog's threads
// counts too. Each cycle of N pages is paired with one of 10; the marginal cost per
// page, (T(N) − T(10)) / N, of the largest must stay within 2 × of the middle one's: the
// fixed cost of a cycle (the first preview page) would hide growth in the time per page
// of the whole cycle.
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

// One start and close, each until the dialog is idle again: the seconds it took.
double Cycle(qp_bench::BenchHost& host, bool& failed) {
  const double s = qp_bench::TimeOnce([&] {
    failed |= FAILED(host.Start());
    failed |= !qp::sim::WaitIdle(std::chrono::minutes(5));
    failed |= host.Poll().firstFailure != 0;
    host.Close();
    failed |= !qp::sim::WaitIdle(std::chrono::minutes(5));
  });
  qp::sim::Reset();  // the ended dialog and its records go before the next start
  return s;
}

// A cycle of N pages paired with one of 10 pages, in alternating order: the median of
// the pairs' differences over N is the marginal cost per page.
void BM_StartClose(benchmark::State& state) {
  const uint32_t pages = uint32_t(state.range(0));
  qp_bench::BenchHost host(Folder());
  host.SetPages(pages);
  host.UseRenderer();
  host.ProvideImage(0, 120);  // the first preview page is drawn from an existing image
  bool failed = false, largeFirst = true;
  qp_bench::PairedSamples samples;
  for (auto _ : state) {
    double large = 0, small = 0;
    auto runLarge = [&] {
      host.SetPages(pages);
      large = Cycle(host, failed);
    };
    auto runSmall = [&] {
      host.SetPages(10);
      small = Cycle(host, failed);
    };
    qp_bench::InAlternatingOrder(largeFirst, runLarge, runSmall);
    samples.Add(large, small);
    state.SetIterationTime(large);
  }
  state.counters["marginal_us_per_page"] = samples.ExtraMedian() * 1e6 / pages;
  state.counters["cycle_ms"] = samples.SubjectMedian() * 1e3;
  state.counters["cycle10_ms"] = samples.BaselineMedian() * 1e3;
  if (failed) state.SkipWithError("a start failed or recorded a failure");
}
BENCHMARK(BM_StartClose)->Arg(10000)->Iterations(qp_bench::Iterations(20))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartClose)->Arg(100000)->Iterations(qp_bench::Iterations(10))->UseManualTime()->Unit(benchmark::kMillisecond);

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
  auto counter = [&](const char* pages, const char* name) {
    const std::string benchmark = std::string("BM_StartClose/") + pages;
    const auto* run = reporter.Find(benchmark);
    return run && !run->error_occurred ? reporter.Counter(benchmark, name) : -1.0;
  };
  const double middle = counter("10000", "marginal_us_per_page"), large = counter("100000", "marginal_us_per_page");
  if (counter("10000", "cycle_ms") > 0 && counter("100000", "cycle_ms") > 0) {
    const double growth = middle > 0 ? large / middle : 0;
    table.Add({"start-scaling",
               qp_bench::Format("%.2f", growth) + " (us per page beyond 10 pages: 10 000: " +
                   qp_bench::Format("%.3f", middle) + ", 100 000: " + qp_bench::Format("%.3f", large) +
                   "; cycles: 10 pages " + qp_bench::Format("%.1f ms", counter("10000", "cycle10_ms")) +
                   ", 10 000 " + qp_bench::Format("%.1f ms", counter("10000", "cycle_ms")) + ", 100 000 " +
                   qp_bench::Format("%.1f ms)", counter("100000", "cycle_ms")),
               "100 000 within 2 x of 10 000", middle > 0 && growth <= 2.0});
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
