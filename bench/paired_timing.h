// Paired timing: a piece of work and its baseline are timed one right after the other,
// pair by pair, with the order swapped every pair, so that a busy spell of a shared
// machine slows both sides of a pair instead of deciding the comparison. The figures
// are medians over the pairs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>  // program_invocation_short_name
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/one_cpu.h"

namespace qp_bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower = *std::max_element(values.begin(), values.begin() + middle);
  return (lower + upper) / 2.0;
}

// Seconds taken by one call of work.
template <class Work>
double TimeOnce(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

// QP_BENCH_PAIRS names a file that gets every pair, one line each: the program, the
// pair's number, the subject's and the baseline's seconds (for looking at the spread).
inline void LogPair(double subjectSeconds, double baselineSeconds) {
  static FILE* log = [] {
    const char* path = std::getenv("QP_BENCH_PAIRS");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  static unsigned pair = 0;
  if (log) std::fprintf(log, "%s\t%u\t%.6f\t%.6f\n", program_invocation_short_name, pair++, subjectSeconds, baselineSeconds);
}

class PairedSamples {
 public:
  void Add(double subjectSeconds, double baselineSeconds) {
    subject_.push_back(subjectSeconds);
    baseline_.push_back(baselineSeconds);
    LogPair(subjectSeconds, baselineSeconds);
  }
  size_t Count() const { return subject_.size(); }
  double SubjectMedian() const { return Median(subject_); }
  double BaselineMedian() const { return Median(baseline_); }
  // The median of the pairs' own ratios: each ratio compares two runs made moments apart.
  double RatioMedian() const {
    std::vector<double> ratios;
    for (size_t i = 0; i < subject_.size(); ++i)
      if (baseline_[i] > 0) ratios.push_back(subject_[i] / baseline_[i]);
    return Median(ratios);
  }
  double ExtraMedian() const {
    std::vector<double> extra;
    for (size_t i = 0; i < subject_.size(); ++i) extra.push_back(subject_[i] - baseline_[i]);
    return Median(extra);
  }

  // Counters the runner reads: medians in microseconds, the ratio and the extra time.
  void Report(benchmark::State& state) const {
    state.counters["subject_us"] = SubjectMedian() * 1e6;
    state.counters["baseline_us"] = BaselineMedian() * 1e6;
    state.counters["ratio"] = RatioMedian();
    state.counters["extra_us"] = ExtraMedian() * 1e6;
    state.counters["pairs"] = double(Count());
  }

 private:
  std::vector<double> subject_;
  std::vector<double> baseline_;
};

// Runs a and b one right after the other, a first when aFirst is set, and flips aFirst
// for the next pair.
template <class A, class B>
void InAlternatingOrder(bool& aFirst, A&& a, B&& b) {
  if (aFirst) {
    a();
    b();
  } else {
    b();
    a();
  }
  aFirst = !aFirst;
}

// Runs one pair per benchmark iteration: pairStart (untimed) once, then prepare
// (untimed) before each side and the side itself, the two sides in alternating order.
// Benchmarks using it set UseManualTime(); the iteration time is the subject's.
template <class PairStart, class Prepare, class Subject, class Baseline>
PairedSamples RunPairs(benchmark::State& state, PairStart&& pairStart, Prepare&& prepare, Subject&& subject,
                       Baseline&& baseline) {
  PairedSamples samples;
  bool subjectFirst = true;
  for (auto _ : state) {
    pairStart();
    double s = 0, b = 0;
    InAlternatingOrder(
        subjectFirst,
        [&] {
          prepare();
          s = TimeOnce(subject);
        },
        [&] {
          prepare();
          b = TimeOnce(baseline);
        });
    samples.Add(s, b);
    state.SetIterationTime(s);
  }
  samples.Report(state);
  return samples;
}

template <class Prepare, class Subject, class Baseline>
PairedSamples RunPairs(benchmark::State& state, Prepare&& prepare, Subject&& subject, Baseline&& baseline) {
  return RunPairs(state, [] {}, prepare, subject, baseline);
}

template <class Subject, class Baseline>
PairedSamples RunPairs(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
  return RunPairs(state, [] {}, [] {}, subject, baseline);
}

// The same with both sides of each pair on one CPU (one_cpu.h), chosen afresh for
// every pair: for work of one thread at a time, where the pair should compare the
// work and not two CPUs.
template <class Subject, class Baseline>
PairedSamples RunPairsOnOneCpu(benchmark::State& state, Subject&& subject, Baseline&& baseline) {
  OneCpu cpu;
  return RunPairs(state, [&] { cpu.Hold(); }, [] {}, subject, baseline);
}

}  // namespace qp_bench
