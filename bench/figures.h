// The runner's figures: each benchmark program runs its benchmarks through a reporter
// that keeps the final runs, turns them into rows (figure, measured, target, ok or
// short) and appends the rows to the file named by QP_BENCH_FIGURES, one
// tab-separated row a line. Benchmarks never fail: a short figure is a row, not an
// exit status.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qp_bench {

struct Figure {
  std::string name;
  std::string measured;
  std::string target;
  bool ok = true;
};

// A console reporter that also remembers every run it reported, by benchmark name.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that the runner's log stays plain text.
  KeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) runs_[run.benchmark_name()] = run;
    ConsoleReporter::ReportRuns(runs);
  }
  // The run of a benchmark by its name and arguments ("BM_CubicDraw/120"), whatever
  // the options that Google Benchmark appends to the name ("/iterations:30" and so on).
  const Run* Find(const std::string& name) const {
    for (const auto& [full, run] : runs_)
      if (full == name || full.rfind(name + "/", 0) == 0) {
        const std::string rest = full.substr(name.size());
        if (rest.empty() || rest.find_first_of("0123456789") != 1) return &run;
      }
    return nullptr;
  }
  double Counter(const std::string& benchmark, const std::string& counter) const {
    const Run* run = Find(benchmark);
    if (!run) return 0.0;
    auto it = run->counters.find(counter);
    return it == run->counters.end() ? 0.0 : double(it->second.value);
  }

 private:
  std::map<std::string, Run> runs_;
};

// A benchmark's number of pairs or iterations; QP_BENCH_ITERATIONS replaces it (for a
// quick look, or a run under callgrind).
inline int64_t Iterations(int64_t usual) {
  const char* text = std::getenv("QP_BENCH_ITERATIONS");
  const long long value = text ? std::atoll(text) : 0;
  return value > 0 ? value : usual;
}

inline std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

class FigureTable {
 public:
  void Add(Figure figure) { figures_.push_back(std::move(figure)); }
  // Report-only figures have no target to miss.
  void Report(const std::string& name, const std::string& measured) { Add({name, measured, "report", true}); }

  // Appends the rows to $QP_BENCH_FIGURES (when set) and prints them.
  void Write() const {
    FILE* out = nullptr;
    if (const char* path = std::getenv("QP_BENCH_FIGURES"); path && *path) out = std::fopen(path, "a");
    for (const Figure& f : figures_) {
      const char* verdict = f.ok ? "ok" : "short";
      std::printf("figure\t%s\t%s\t%s\t%s\n", f.name.c_str(), f.measured.c_str(), f.target.c_str(), verdict);
      if (out) std::fprintf(out, "%s\t%s\t%s\t%s\n", f.name.c_str(), f.measured.c_str(), f.target.c_str(), verdict);
    }
    if (out) std::fclose(out);
  }

 private:
  std::vector<Figure> figures_;
};

// Runs the benchmarks of the program (respecting --benchmark_filter and the like).
inline void RunBenchmarks(int* argc, char** argv, KeepingReporter& reporter) {
  benchmark::Initialize(argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

}  // namespace qp_bench
