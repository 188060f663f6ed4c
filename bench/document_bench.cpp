// Figures from a real multi-page document, libtasn1's manual (36 letter pages, from
// Debian's libtasn1-doc; QP_BENCH_DOCUMENT names another).
// print-share: the library's print of the document's first pages, their 300-dpi images
// already made, against `pdftoppm -r 300 -png` of the same pages (what making those
// images costs), each pair timed one right after the other. Once with the images as
// pdftoppm writes them (opaque RGB, whose rows go into the job as stored), once with the
// paper made transparent and once as RGBA with every alpha 255 (both decoded and
// compressed again). The rows say whether the program had all the machine's CPUs or
// two of them (bench/run runs it again under `taskset -c 0,1`).
// print-memory qp-demo: the peak resident memory of the whole qp-demo process printing
// the document six times over (216 pages) against printing it once, every page image
// already in its cache; preview-memory qp-demo: the same process showing 216 distinct
// pages of the long document against showing 36. Each peak is the child's own
// (child_peak.h), which the self-check shows: /bin/true under a big benchmark, and the
// print row with qp-demo made to keep all the memory it lets go of.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_host.h"
#include "bench/child_peak.h"
#include "bench/figures.h"
#include "bench/paired_timing.h"
#ifdef QP_DEMO_RENDERER
#include "tools/demo_document.h"
#endif

namespace {

constexpr uint32_t kSharePages = 12;
constexpr uint32_t kDocumentCopies = 6;

std::string Document() {
  const char* path = std::getenv("QP_BENCH_DOCUMENT");
  return path && *path ? path : "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
}

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The files of a folder whose names start with stem, sorted (pdftoppm numbers pages
// with leading zeros).
std::vector<std::filesystem::path> FilesOf(const std::filesystem::path& folder, const std::string& stem) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(stem, 0) == 0) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

bool Pdftoppm(const std::filesystem::path& prefix) {
  return Run("pdftoppm -r 300 -png -f 1 -l " + std::to_string(kSharePages) + " " + Quoted(Document()) + " " +
             Quoted(prefix));
}

// The CPUs this process may run on.
int AllowedCpus() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// The page as 8-bit RGBA: with its paper transparent (white pixels get alpha 0, as a
// renderer that leaves the background out writes them), or with every alpha 255 (as
// many renderers write even an opaque page).
bool AsRgba(const std::filesystem::path& from, const std::filesystem::path& to, bool transparentPaper) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  spng_ctx* decoder = spng_ctx_new(0);
  spng_set_png_buffer(decoder, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  size_t size = 0;
  std::vector<uint8_t> rgba;
  bool ok = spng_get_ihdr(decoder, &ihdr) == 0 && spng_decoded_image_size(decoder, SPNG_FMT_RGBA8, &size) == 0;
  if (ok) {
    rgba.resize(size);
    ok = spng_decode_image(decoder, rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
  }
  spng_ctx_free(decoder);
  if (!ok) return false;
  for (size_t i = 0; transparentPaper && i < rgba.size(); i += 4)
    if (rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255) rgba[i + 3] = 0;
  spng_ctx* encoder = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr out{};
  out.width = ihdr.width;
  out.height = ihdr.height;
  out.bit_depth = 8;
  out.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(encoder, &out);
  ok = spng_encode_image(encoder, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0;
  int error = 0;
  void* png = ok ? spng_get_png_buffer(encoder, &size, &error) : nullptr;
  spng_ctx_free(encoder);
  if (!png) return false;
  std::ofstream(to, std::ios::binary).write(static_cast<const char*>(png), std::streamsize(size));
  std::free(png);
  return true;
}

// Prints the pages through the dialog with these 300-dpi images in place (linked as
// the renderer left them) and gives the seconds from Print to the finished job, or a
// negative value when the job did not finish with every page.
double PrintPages(const qp_bench::BenchFolder& folder, const std::vector<std::filesystem::path>& images) {
  const auto pages = uint32_t(images.size());
  qp_bench::BenchHost host(folder);
  host.SetPages(pages);
  host.UseRenderer();
  for (uint32_t i = 0; i < pages; ++i) {
    std::error_code ignored;
    host.ProvideImage(i, 120);
    std::filesystem::create_hard_link(images[i], host.ImageOf(i, 300), ignored);
  }
  return qp_bench::TimedPrint(host, pages);
}

// The forms of the document's page images that print-share prints.
enum Form { kStored, kTransparent, kOpaqueRgba, kForms };
constexpr const char* kFormNames[kForms] = {"stored", "transparent", "opaque"};

// The document's first pages in each form (made once a process): false with why when
// they could not be made.
bool PageForms(std::vector<std::filesystem::path> (&forms)[kForms], std::string& why) {
  static std::vector<std::filesystem::path> made[kForms];
  static std::string problem = [] {
    if (!std::filesystem::exists(Document())) return Document() + " is missing (Debian package libtasn1-doc)";
    const auto images = Folder() / "images";
    std::filesystem::create_directories(images);
    if (Pdftoppm(images / "page")) made[kStored] = FilesOf(images, "page");
    for (const auto& page : made[kStored])
      for (Form form : {kTransparent, kOpaqueRgba}) {
        made[form].push_back(images / (std::string(kFormNames[form]) + "-" + page.filename().string()));
        if (!AsRgba(page, made[form].back(), form == kTransparent)) made[form].clear();
      }
    for (const auto& files : made)
      if (files.size() != kSharePages) return std::string("pdftoppm did not make the page images");
    return std::string();
  }();
  for (int form = 0; form < kForms; ++form) forms[form] = made[form];
  why = problem;
  return problem.empty();
}

void BM_PrintShare(benchmark::State& state) {
  std::vector<std::filesystem::path> forms[kForms];
  if (std::string why; !PageForms(forms, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  qp_bench::BenchFolder hosts[kForms], scratch;
#ifdef QP_DEMO_RENDERER
  // qp-demo's renderer on the same document, loaded once (as the viewer has it open).
  std::unique_ptr<DemoDocument> demo;
  try {
    demo = LoadPdfDocument(Document());
  } catch (const DocumentError& error) {
    state.SkipWithError(error.message.c_str());
    return;
  }
#endif
  qp_bench::PairedSamples samples[kForms], demoSamples[kForms];
  bool failed = false;
  // One print of each form first, untimed: the first print of a process also sets up
  // what the stand-in keeps for later ones (the stored rows' proof buffers; the row
  // "first print" times that).
  for (int form = 0; form < kForms; ++form) failed |= PrintPages(hosts[form], forms[form]) < 0;
  int round = 0;
  for (auto _ : state) {
    double seconds[kForms] = {}, reference = 0, demoSeconds = 0;
    auto library = [&] {
      for (int form = 0; form < kForms; ++form) {
        seconds[form] = PrintPages(hosts[form], forms[form]);
        failed |= seconds[form] < 0;
      }
    };
    auto pdftoppm = [&] {
      reference = qp_bench::TimeOnce([&] { failed |= !Pdftoppm(scratch / "page"); });
      for (const auto& file : FilesOf(scratch.Path(), "page")) std::filesystem::remove(file);
    };
    auto renderer = [&] {
#ifdef QP_DEMO_RENDERER
      demoSeconds = qp_bench::TimeOnce([&] {
        std::string why;
        for (uint32_t page = 0; page < kSharePages; ++page)
          failed |= !demo->RenderPng(page, 300, (scratch / ("demo-" + std::to_string(page) + ".png")).string(), why);
      });
      for (const auto& file : FilesOf(scratch.Path(), "demo-")) std::filesystem::remove(file);
#endif
    };
    // The three one after the other, the order turning each round.
    const std::function<void()> work[3] = {library, pdftoppm, renderer};
    for (int i = 0; i < 3; ++i) work[(round + i) % 3]();
    ++round;
    for (int form = 0; form < kForms; ++form) {
      samples[form].Add(seconds[form], reference);
      demoSamples[form].Add(seconds[form], demoSeconds);
    }
    state.SetIterationTime(std::max(seconds[kStored], 0.0));
  }
  for (int form = 0; form < kForms; ++form) {
    state.counters[std::string(kFormNames[form]) + "_ratio"] = samples[form].RatioMedian();
    state.counters[std::string(kFormNames[form]) + "_ms"] = samples[form].SubjectMedian() * 1e3 / kSharePages;
#ifdef QP_DEMO_RENDERER
    state.counters[std::string(kFormNames[form]) + "_demo_ratio"] = demoSamples[form].RatioMedian();
#endif
  }
  state.counters["pdftoppm_ms"] = samples[kStored].BaselineMedian() * 1e3 / kSharePages;
#ifdef QP_DEMO_RENDERER
  state.counters["demo_ms"] = demoSamples[kStored].BaselineMedian() * 1e3 / kSharePages;
#endif
  state.counters["cpus"] = AllowedCpus();
  if (failed) state.SkipWithError("a print, pdftoppm or the demo renderer failed");
}
BENCHMARK(BM_PrintShare)->Iterations(qp_bench::Iterations(5))->UseManualTime()->Unit(benchmark::kSecond);

// print-share first print: the stored rows' print as the first of a process, as a
// viewer that prints once per process pays it (what the stand-in keeps between prints
// is made during it): this program started afresh (kFirstPrintChild) prints the pages
// once and reports the seconds from Print to the job, paired with pdftoppm of the same
// pages. Run only with two CPUs (bench/run's two-core pass), where it has a target.
constexpr const char* kFirstPrintChild = "--first-print-child=";

int FirstPrintChild(const std::filesystem::path& images) {
  qp_bench::BenchFolder folder;
  const double seconds = folder.Ok() ? PrintPages(folder, FilesOf(images, "page")) : -1;
  std::printf("seconds %.9f\n", seconds);
  return seconds < 0 ? 1 : 0;
}

// The seconds of a first print in a fresh process, or a negative value.
double FirstPrint(const std::filesystem::path& images) {
  // popen runs a shell, so the program's own path is read here.
  const std::string command =
      Quoted(std::filesystem::read_symlink("/proc/self/exe")) + " " + kFirstPrintChild + Quoted(images);
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  double seconds = -1;
  if (std::fscanf(child, "seconds %lf", &seconds) != 1) seconds = -1;
  return pclose(child) == 0 ? seconds : -1;
}

void BM_PrintShareFirstPrint(benchmark::State& state) {
  std::vector<std::filesystem::path> forms[kForms];
  if (std::string why; !PageForms(forms, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  const auto images = forms[kStored].front().parent_path();
  qp_bench::BenchFolder scratch;
  qp_bench::PairedSamples samples;
  bool failed = false, libraryFirst = true;
  for (auto _ : state) {
    double library = 0, reference = 0;
    qp_bench::InAlternatingOrder(
        libraryFirst, [&] { library = FirstPrint(images); },
        [&] {
          reference = qp_bench::TimeOnce([&] { failed |= !Pdftoppm(scratch / "page"); });
          for (const auto& file : FilesOf(scratch.Path(), "page")) std::filesystem::remove(file);
        });
    failed |= library < 0;
    samples.Add(library, reference);
    state.SetIterationTime(std::max(library, 0.0));
  }
  state.counters["ratio"] = samples.RatioMedian();
  state.counters["first_ms"] = samples.SubjectMedian() * 1e3 / kSharePages;
  state.counters["pdftoppm_ms"] = samples.BaselineMedian() * 1e3 / kSharePages;
  if (failed) state.SkipWithError("a first print or pdftoppm failed");
}

// ---- the whole qp-demo process

// What qp-demo could not write in the preview-memory runs (the row says it).
std::string& PreviewProblem() {
  static std::string problem;
  return problem;
}

#ifdef QP_DEMO_PATH

// Each qp-demo runs under an address-space cap, so that one whose memory grows with its
// pages fails there instead of exhausting a shared machine.
constexpr const char* kDemoCap = "--as=6442450944";  // 6 GB

// The two documents, the long one's page images the short one's, linked (rendered once
// by qp-demo itself): both resolutions of every page in the cache before any run.
struct DemoDocuments {
  std::filesystem::path cache = Folder() / "demo-cache", out = Folder() / "demo-out", state = Folder() / "demo-state";
  std::filesystem::path once = Folder() / "once.pdf", six = Folder() / "six.pdf";
  uint32_t pages = 0;  // of the short one
  bool ready = false;

  // qp-demo running these actions on a document, with extra environment variables:
  // its own peak resident memory in bytes, or a negative value when it failed.
  double Peak(const std::filesystem::path& pdf, const std::string& actions, const std::vector<std::string>& extra = {},
              int exitStatus = 0) const {
    return qp_bench::ChildPeak("/usr/bin/prlimit",
                               {kDemoCap, QP_DEMO_PATH, "--cache", cache.string(), "--state", state.string(), "--out",
                                out.string(), "--do", actions, pdf.string()},
                               Folder() / "peak.txt", extra, exitStatus);
  }

  // qp-demo showing the first pages of a document one after the other, at the dialog's
  // size, then cancelling (which qp-demo's exit status 1 says): its peak, or a negative
  // value unless its summary says it drew them all and cancelled. The first problem it
  // reports besides (an output it could not write) goes to problem.
  double ShowPeak(const std::filesystem::path& pdf, uint32_t shown, std::string& problem,
                  const std::vector<std::string>& extra = {}) const {
    std::string actions;
    for (uint32_t page = 1; page <= shown; ++page) actions += "show " + std::to_string(page) + "; ";
    const double peak = Peak(pdf, actions + "cancel", extra, 1);
    std::ifstream in(out / "summary.json");
    const auto summary = nlohmann::json::parse(in, nullptr, false);
    if (summary.is_discarded() || summary.value("status", "") != "cancelled" ||
        summary.value("previewPages", 0u) < shown)
      return -1;
    const auto problems = summary.value("problems", nlohmann::json::array());
    if (problem.empty() && !problems.empty() && problems[0].is_string()) {
      problem = problems[0].get<std::string>();
      for (size_t at; (at = problem.find(out.string() + "/")) != std::string::npos;)  // the scratch folder says nothing
        problem.erase(at, out.string().size() + 1);
    }
    return peak;
  }
};

// The folder qp-demo made in its cache for the one document it has seen since before.
std::filesystem::path NewCacheFolder(const std::filesystem::path& cache, const std::vector<std::filesystem::path>& before) {
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    if (std::find(before.begin(), before.end(), entry.path()) == before.end()) return entry.path();
  return {};
}

const DemoDocuments& Demo() {
  static const DemoDocuments documents = [] {
    DemoDocuments d;
    std::filesystem::create_directories(d.cache);
    std::error_code ignored;
    std::filesystem::copy_file(Document(), d.once, ignored);
    std::string copies;
    for (uint32_t i = 0; i < kDocumentCopies; ++i) copies += Quoted(d.once) + " ";
    // The short document printed (every 300-dpi image) and each of its pages shown (every
    // 120-dpi image); the long one's first page printed, which makes its cache folder.
    bool ok = std::filesystem::exists(d.once) && Run("pdfunite " + copies + Quoted(d.six)) && d.Peak(d.once, "print") > 0;
    const auto onceFolder = ok ? NewCacheFolder(d.cache, {}) : std::filesystem::path();
    for (const auto& file : ok ? FilesOf(onceFolder, "page-") : std::vector<std::filesystem::path>{})
      if (file.string().size() > 8 && file.string().compare(file.string().size() - 8, 8, "-300.png") == 0) ++d.pages;
    std::string problem;
    ok = ok && d.pages > 0 && d.ShowPeak(d.once, d.pages, problem) > 0 && d.Peak(d.six, "ranges 1; print") > 0;
    const auto sixFolder = ok ? NewCacheFolder(d.cache, {onceFolder}) : std::filesystem::path();
    for (uint32_t copy = 0; ok && copy < kDocumentCopies; ++copy)
      for (uint32_t page = 1; page <= d.pages; ++page)
        for (const char* dpi : {"-120.png", "-300.png"})
          std::filesystem::create_hard_link(onceFolder / ("page-" + std::to_string(page) + dpi),
                                            sixFolder / ("page-" + std::to_string(copy * d.pages + page) + dpi), ignored);
    d.ready = ok && !sixFolder.empty();
    return d;
  }();
  return documents;
}

// A larger and a smaller qp-demo run in alternating order, pairs of peaks.
template <class Large, class Small>
void DemoPeaks(benchmark::State& state, Large&& large, Small&& small) {
  if (!Demo().ready) {
    state.SkipWithError("qp-demo could not print the document");
    return;
  }
  qp_bench::PairedSamples samples;
  bool failed = false, largeFirst = true;
  for (auto _ : state) {
    double largePeak = 0, smallPeak = 0;
    qp_bench::InAlternatingOrder(
        largeFirst, [&] { largePeak = large(); }, [&] { smallPeak = small(); });
    failed |= largePeak < 0 || smallPeak < 0;
    samples.Add(largePeak, smallPeak);
    state.SetIterationTime(1);
  }
  state.counters["ratio"] = samples.RatioMedian();
  state.counters["large_mb"] = samples.SubjectMedian() / 1048576.0;
  state.counters["small_mb"] = samples.BaselineMedian() / 1048576.0;
  state.counters["pages"] = Demo().pages;
  if (failed) state.SkipWithError("a qp-demo run failed");
}

void BM_DemoPrintMemory(benchmark::State& state) {
  const DemoDocuments& d = Demo();
  DemoPeaks(state, [&] { return d.Peak(d.six, "print"); }, [&] { return d.Peak(d.once, "print"); });
}
BENCHMARK(BM_DemoPrintMemory)->Iterations(qp_bench::Iterations(2))->UseManualTime()->Unit(benchmark::kSecond);

void BM_DemoPreviewMemory(benchmark::State& state) {
  const DemoDocuments& d = Demo();
  DemoPeaks(
      state, [&] { return d.ShowPeak(d.six, d.pages * kDocumentCopies, PreviewProblem()); },
      [&] { return d.ShowPeak(d.six, d.pages, PreviewProblem()); });
}
// One pair: a run of 216 pages takes half a minute, and peaks vary by a megabyte or two.
BENCHMARK(BM_DemoPreviewMemory)->Iterations(qp_bench::Iterations(1))->UseManualTime()->Unit(benchmark::kSecond);

// The preview row's self-check: the same pair with the session made to hold 150 kB
// for every page image it finds until it closes (hold_per_page.c, preloaded into
// qp-demo), which must fall short: a row that cannot see that measures something else
// than the session (the contact sheet made after it, for one).
constexpr int kPreviewHeldKb = 150;

void BM_DemoPreviewMemorySelfCheck(benchmark::State& state) {
  const DemoDocuments& d = Demo();
  const std::vector<std::string> hold{std::string("LD_PRELOAD=") + QP_HOLD_PER_PAGE_PATH,
                                      "QP_HOLD_PER_PAGE_KB=" + std::to_string(kPreviewHeldKb)};
  std::string problem;  // the row above reports qp-demo's problems
  DemoPeaks(
      state, [&] { return d.ShowPeak(d.six, d.pages * kDocumentCopies, problem, hold); },
      [&] { return d.ShowPeak(d.six, d.pages, problem, hold); });
}
BENCHMARK(BM_DemoPreviewMemorySelfCheck)->Iterations(qp_bench::Iterations(1))->UseManualTime()->Unit(benchmark::kSecond);

// The self-check of the memory rows: /bin/true's peak while this process holds 256 MB
// (its own, about 1 MB; what wait4 says for it forked straight from here), and the print
// row with qp-demo holding all the memory it lets go of, which must fall short.
constexpr double kBigParentBytes = 256.0 * 1048576.0;

void BM_DemoMemorySelfCheck(benchmark::State& state) {
  const DemoDocuments& d = Demo();
  const std::string hold = std::string("LD_PRELOAD=") + QP_HOLD_MEMORY_PATH;
  DemoPeaks(state, [&] { return d.Peak(d.six, "print", {hold}); }, [&] { return d.Peak(d.once, "print", {hold}); });
  std::vector<char> big(size_t(kBigParentBytes), 1);  // every page of it touched
  state.counters["true_mb"] = qp_bench::ChildPeak("/bin/true", {}, Folder() / "peak.txt") / 1048576.0;
  state.counters["forked_true_mb"] = qp_bench::ForkedPeak("/bin/true") / 1048576.0;
  state.counters["parent_mb"] = qp_bench::PeakResidentBytes() / 1048576.0;
  benchmark::DoNotOptimize(big.data());
}
BENCHMARK(BM_DemoMemorySelfCheck)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]).rfind(kFirstPrintChild, 0) == 0)
    return FirstPrintChild(std::string(argv[1]).substr(std::string(kFirstPrintChild).size()));
  if (!Folder().Ok()) return 1;
  if (AllowedCpus() == 2)
    benchmark::RegisterBenchmark("BM_PrintShareFirstPrint", BM_PrintShareFirstPrint)
        ->Iterations(qp_bench::Iterations(5))
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  auto c = [&](const char* benchmark, const std::string& name) { return reporter.Counter(benchmark, name); };
  auto failure = [&](const auto* run) { return std::string(run ? run->error_message : "not run"); };
  // The print-share rows of this run's CPUs: all of the machine's, or two.
  const bool twoCores = AllowedCpus() == 2;
  const auto* share = reporter.Find("BM_PrintShare");
  struct ShareRow {
    Form form;
    const char* name;
    double allCores, twoCores;  // targets; 0: a figure to report
  };
  // One row a form: the library's print of it against the baseline's time for the same
  // pages (counters FORM + ratioSuffix and baseline).
  auto addShareRows = [&](std::initializer_list<ShareRow> rows, const std::string& ratioSuffix,
                          const char* baseline) {
    for (const ShareRow& row : rows) {
      const double target = twoCores ? row.twoCores : row.allCores;
      const std::string name = std::string(row.name) + (twoCores ? ", two cores" : ", all cores");
      const std::string targetText = target > 0 ? qp_bench::Format("ratio <= %.2f", target) : "report";
      if (!share || share->error_occurred) {
        table.Add({name, failure(share), targetText, false});
        continue;
      }
      const std::string form = kFormNames[row.form];
      const double ratio = c("BM_PrintShare", form + ratioSuffix);
      table.Add({name,
                 qp_bench::Format("%.3f", ratio) + " (" + qp_bench::Format("%.1f", c("BM_PrintShare", form + "_ms")) +
                     " vs " + qp_bench::Format("%.0f ms per page)", c("BM_PrintShare", baseline)),
                 targetText, target <= 0 || ratio <= target});
    }
  };
  addShareRows({ShareRow{kStored, "print-share stored rows", 0.02, 0.01},
                ShareRow{kTransparent, "print-share transparent", 0.03, 0.08},
                ShareRow{kOpaqueRgba, "print-share opaque RGBA", 0, 0.06}},
               "_ratio", "pdftoppm_ms");
#ifdef QP_DEMO_RENDERER
  // The same prints against qp-demo's own renderer making those pages.
  addShareRows({ShareRow{kStored, "print-share stored rows vs demo renderer", 0, 0.01},
                ShareRow{kTransparent, "print-share transparent vs demo renderer", 0.03, 0.08},
                ShareRow{kOpaqueRgba, "print-share opaque RGBA vs demo renderer", 0, 0.06}},
               "_demo_ratio", "demo_ms");
#endif
  // The memory rows are the same on any number of CPUs: the two-core run leaves them out,
  // and has the first print's row instead.
  if (twoCores) {
    const auto* first = reporter.Find("BM_PrintShareFirstPrint");
    const char* firstName = "print-share first print, two cores";
    if (!first || first->error_occurred) {
      table.Add({firstName, failure(first), "ratio <= 0.01", false});
    } else {
      const double ratio = c("BM_PrintShareFirstPrint", "ratio");
      table.Add({firstName,
                 qp_bench::Format("%.3f", ratio) + " (stored rows, a fresh process: " +
                     qp_bench::Format("%.1f", c("BM_PrintShareFirstPrint", "first_ms")) + " vs " +
                     qp_bench::Format("%.0f ms per page)", c("BM_PrintShareFirstPrint", "pdftoppm_ms")),
                 "ratio <= 0.01", ratio <= 0.01});
    }
    table.Write();
    return 0;
  }
  auto memoryRow = [&](const char* figure, const char* benchmark, const char* what, const std::string& problem) {
    const auto* run = reporter.Find(benchmark);
    if (!run || run->error_occurred) {
      table.Add({figure, failure(run), "ratio <= 1.10", false});
      return;
    }
    const double ratio = c(benchmark, "ratio"), pages = c(benchmark, "pages");
    table.Add({figure,
               qp_bench::Format("%.2f", ratio) + " (" + qp_bench::Format("%.0f", pages * kDocumentCopies) + what +
                   qp_bench::Format("%.0f MB", c(benchmark, "large_mb")) + " vs " + qp_bench::Format("%.0f", pages) +
                   what + qp_bench::Format("%.0f MB)", c(benchmark, "small_mb")) +
                   (problem.empty() ? "" : "; qp-demo: " + problem),
               "ratio <= 1.10", ratio <= 1.10 && problem.empty()});
  };
  memoryRow("print-memory qp-demo", "BM_DemoPrintMemory", " pages printed ", "");
  memoryRow("preview-memory qp-demo", "BM_DemoPreviewMemory", " pages shown ", PreviewProblem());
  if (const auto* run = reporter.Find("BM_DemoMemorySelfCheck"); run && !run->error_occurred) {
    const double trueMb = c("BM_DemoMemorySelfCheck", "true_mb"), ratio = c("BM_DemoMemorySelfCheck", "ratio");
    table.Add({"memory self-check: /bin/true",
               qp_bench::Format("%.1f MB", trueMb) +
                   qp_bench::Format(" under a %.0f MB benchmark", c("BM_DemoMemorySelfCheck", "parent_mb")) +
                   qp_bench::Format(" (forked straight: %.0f MB)", c("BM_DemoMemorySelfCheck", "forked_true_mb")),
               "<= 10 MB", trueMb > 0 && trueMb <= 10});
    table.Add({"memory self-check: qp-demo holding all it frees",
               qp_bench::Format("%.2f", ratio) + " (print-memory qp-demo's pair: " +
                   qp_bench::Format("%.0f MB", c("BM_DemoMemorySelfCheck", "large_mb")) + " vs " +
                   qp_bench::Format("%.0f MB)", c("BM_DemoMemorySelfCheck", "small_mb")),
               "ratio > 1.10 (the row falls short)", ratio > 1.10});
  } else {
    table.Add({"memory self-check", failure(run), "its two rows", false});
  }
  if (const auto* run = reporter.Find("BM_DemoPreviewMemorySelfCheck"); run && !run->error_occurred) {
    const char* check = "BM_DemoPreviewMemorySelfCheck";
    const double ratio = c(check, "ratio"), pages = c(check, "pages");
    table.Add({"preview-memory self-check",
               qp_bench::Format("%.2f", ratio) +
                   qp_bench::Format(" (the session holding %.0f kB a page: ", kPreviewHeldKb) +
                   qp_bench::Format("%.0f pages shown ", pages * kDocumentCopies) +
                   qp_bench::Format("%.0f MB", c("BM_DemoPreviewMemorySelfCheck", "large_mb")) +
                   qp_bench::Format(" vs %.0f pages shown ", pages) +
                   qp_bench::Format("%.0f MB)", c("BM_DemoPreviewMemorySelfCheck", "small_mb")),
               "ratio > 1.10 (the row falls short)", ratio > 1.10});
  } else {
    table.Add({"preview-memory self-check", failure(run), "ratio > 1.10 (the row falls short)", false});
  }
  table.Write();
  return 0;
}
