// start-scaling: QP_StartPrintV3 and QP_ClosePrint on documents of 10, 10 000 and
// 100 000 pages, each cycle timed until the dialog has settled after the start and
// again after the close, so that the work the start sets off on the dialog's threads
// counts too. Each round runs a cycle of each size; the marginal cost per page,
// (T(N) − T(10)) / N, of the largest must stay within 2 × of the middle one's: the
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

constexpr uint32_t kFew = 10, kMiddle = 10000, kMany = 100000;

// Cycles of 10, 10 000 and 100 000 pages, one of each a round in rotating order: the
// two larger ones' marginal costs are measured side by side, so that a slow spell of
// the machine (or of the CPUs the dialog's threads are on) falls on both instead of
// on one benchmark's whole run. The marginal cost per page of N is the median of the
// rounds' differences over N, (T(N) - T(10)) / N; 10 000 pages add only about a
// millisecond to a cycle of 20 to 30, hence the many rounds.
void BM_StartScaling(benchmark::State& state) {
  qp_bench::BenchHost host(Folder());
  host.SetPages(kMany);
  host.UseRenderer();
  host.ProvideImage(0, 120);  // the first preview page is drawn from an existing image
  bool failed = false;
  qp_bench::PairedSamples middle, many;
  uint64_t round = 0;
  for (auto _ : state) {
    double seconds[3] = {};
    const uint32_t pages[3] = {kFew, kMiddle, kMany};
    for (uint64_t i = 0; i < 3; ++i) {
      const uint64_t which = (round + i) % 3;
      host.SetPages(pages[which]);
      seconds[which] = Cycle(host, failed);
    }
    ++round;
    middle.Add(seconds[1], seconds[0]);
    many.Add(seconds[2], seconds[0]);
    state.SetIterationTime(seconds[2]);
  }
  state.counters["middle_us_per_page"] = middle.ExtraMedian() * 1e6 / kMiddle;
  state.counters["many_us_per_page"] = many.ExtraMedian() * 1e6 / kMany;
  state.counters["cycle_few_ms"] = middle.BaselineMedian() * 1e3;
  state.counters["cycle_middle_ms"] = middle.SubjectMedian() * 1e3;
  state.counters["cycle_many_ms"] = many.SubjectMedian() * 1e3;
  if (failed) state.SkipWithError("a start failed or recorded a failure");
}
BENCHMARK(BM_StartScaling)->Iterations(qp_bench::Iterations(240))->UseManualTime()->Unit(benchmark::kMillisecond);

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
  const auto* scaling = reporter.Find("BM_StartScaling");
  if (scaling && !scaling->error_occurred) {
    auto c = [&](const char* name) { return reporter.Counter("BM_StartScaling", name); };
    const double middle = c("middle_us_per_page"), many = c("many_us_per_page");
    const double growth = middle > 0 ? many / middle : 0;
    table.Add({"start-scaling",
               qp_bench::Format("%.2f", growth) + " (us per page beyond 10 pages: 10 000: " +
                   qp_bench::Format("%.3f", middle) + ", 100 000: " + qp_bench::Format("%.3f", many) +
                   "; cycles: 10 pages " + qp_bench::Format("%.1f ms", c("cycle_few_ms")) + ", 10 000 " +
                   qp_bench::Format("%.1f ms", c("cycle_middle_ms")) + ", 100 000 " +
                   qp_bench::Format("%.1f ms)", c("cycle_many_ms")),
               "100 000 within 2 x of 10 000", middle > 0 && growth <= 2.0});
  } else {
    table.Add({"start-scaling", scaling ? scaling->error_message : "not run", "100 000 within 2 x of 10 000", false});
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
