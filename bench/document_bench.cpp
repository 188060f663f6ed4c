// Figures from a real multi-page document, libtasn1's manual (36 letter pages, from
// Debian's libtasn1-doc; QP_BENCH_DOCUMENT names another).
// print-share: the library's print of the document's first pages, their 300-dpi images
// already made, against `pdftoppm -r 300 -png` of the same pages (what making those
// images costs), each pair timed one right after the other. Once with the images as
// pdftoppm writes them (opaque RGB, whose rows go into the job as stored), once with the
// paper made transparent (every image decoded and compressed again).
// print-memory qp-demo: the peak resident memory of the whole qp-demo process printing
// the document six times over (216 pages) against printing it once, every page image
// already in its cache.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_host.h"
#include "bench/figures.h"
#include "bench/paired_timing.h"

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

// The page with its paper transparent: white pixels get alpha 0, as a renderer that
// leaves the background out writes them.
bool WithTransparentPaper(const std::filesystem::path& from, const std::filesystem::path& to) {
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
  for (size_t i = 0; i < rgba.size(); i += 4)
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

void BM_PrintShare(benchmark::State& state) {
  if (!std::filesystem::exists(Document())) {
    state.SkipWithError((Document() + " is missing (Debian package libtasn1-doc)").c_str());
    return;
  }
  const auto images = Folder() / "images";
  std::filesystem::create_directories(images);
  std::vector<std::filesystem::path> stored, transparent;
  if (Pdftoppm(images / "page")) stored = FilesOf(images, "page");
  for (const auto& page : stored) {
    transparent.push_back(images / ("transparent-" + page.filename().string()));
    if (!WithTransparentPaper(page, transparent.back())) transparent.clear();
  }
  if (stored.size() != kSharePages || transparent.size() != kSharePages) {
    state.SkipWithError("pdftoppm did not make the page images");
    return;
  }
  qp_bench::BenchFolder storedHost, transparentHost, scratch;
  qp_bench::PairedSamples storedSamples, transparentSamples;
  bool failed = false, libraryFirst = true;
  for (auto _ : state) {
    double storedSeconds = 0, transparentSeconds = 0, reference = 0;
    auto library = [&] {
      storedSeconds = PrintPages(storedHost, stored);
      transparentSeconds = PrintPages(transparentHost, transparent);
      failed |= storedSeconds < 0 || transparentSeconds < 0;
    };
    auto pdftoppm = [&] {
      reference = qp_bench::TimeOnce([&] { failed |= !Pdftoppm(scratch / "page"); });
      for (const auto& file : FilesOf(scratch.Path(), "page")) std::filesystem::remove(file);
    };
    qp_bench::InAlternatingOrder(libraryFirst, library, pdftoppm);
    storedSamples.Add(storedSeconds, reference);
    transparentSamples.Add(transparentSeconds, reference);
    state.SetIterationTime(std::max(storedSeconds, 0.0));
  }
  state.counters["stored_ratio"] = storedSamples.RatioMedian();
  state.counters["transparent_ratio"] = transparentSamples.RatioMedian();
  state.counters["stored_ms"] = storedSamples.SubjectMedian() * 1e3 / kSharePages;
  state.counters["transparent_ms"] = transparentSamples.SubjectMedian() * 1e3 / kSharePages;
  state.counters["pdftoppm_ms"] = storedSamples.BaselineMedian() * 1e3 / kSharePages;
  if (failed) state.SkipWithError("a print or pdftoppm failed");
}
BENCHMARK(BM_PrintShare)->Iterations(qp_bench::Iterations(3))->UseManualTime()->Unit(benchmark::kSecond);

// ---- the whole qp-demo process
#ifdef QP_DEMO_PATH

// Runs qp-demo with these arguments (its output thrown away) and gives its peak
// resident memory in bytes, or a negative value when it does not exit 0.
double DemoPeak(const std::vector<std::string>& arguments) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(QP_DEMO_PATH)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QP_DEMO_PATH, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_maxrss) * 1024.0;
}

// The folder qp-demo made in its cache for the one document it has seen since before.
std::filesystem::path NewCacheFolder(const std::filesystem::path& cache, const std::vector<std::filesystem::path>& before) {
  for (const auto& entry : std::filesystem::directory_iterator(cache))
    if (std::find(before.begin(), before.end(), entry.path()) == before.end()) return entry.path();
  return {};
}

void BM_DemoPrintMemory(benchmark::State& state) {
  const auto cache = Folder() / "demo-cache", out = Folder() / "demo-out", appState = Folder() / "demo-state";
  const auto once = Folder() / "once.pdf", six = Folder() / "six.pdf";
  std::filesystem::create_directories(cache);
  std::error_code ignored;
  std::filesystem::copy_file(Document(), once, ignored);
  std::string copies;
  for (uint32_t i = 0; i < kDocumentCopies; ++i) copies += Quoted(once) + " ";
  auto demo = [&](const std::filesystem::path& pdf, const std::string& actions) {
    return DemoPeak({"--cache", cache.string(), "--state", appState.string(), "--out", out.string(), "--do", actions,
                     pdf.string()});
  };
  // The cache filled: the document's pages rendered once; the six copies' images are
  // the same files, linked under the longer document's pages.
  bool ready = std::filesystem::exists(once) && Run("pdfunite " + copies + Quoted(six)) && demo(once, "print") > 0;
  const auto onceFolder = ready ? NewCacheFolder(cache, {}) : std::filesystem::path();
  ready = ready && !onceFolder.empty() && demo(six, "ranges 1; print") > 0;
  const auto sixFolder = ready ? NewCacheFolder(cache, {onceFolder}) : std::filesystem::path();
  uint32_t pages = 0;
  for (const auto& file : ready ? FilesOf(onceFolder, "page-") : std::vector<std::filesystem::path>{})
    if (file.string().size() > 8 && file.string().compare(file.string().size() - 8, 8, "-300.png") == 0) ++pages;
  for (uint32_t copy = 0; ready && copy < kDocumentCopies; ++copy)  // page 1 is there already
    for (uint32_t page = 1; page <= pages; ++page)
      std::filesystem::create_hard_link(onceFolder / ("page-" + std::to_string(page) + "-300.png"),
                                        sixFolder / ("page-" + std::to_string(copy * pages + page) + "-300.png"), ignored);
  if (!ready || pages == 0 || sixFolder.empty()) {
    state.SkipWithError("qp-demo could not print the document");
    return;
  }
  qp_bench::PairedSamples samples;
  bool failed = false, largeFirst = true;
  for (auto _ : state) {
    double large = 0, small = 0;
    qp_bench::InAlternatingOrder(
        largeFirst, [&] { large = demo(six, "print"); }, [&] { small = demo(once, "print"); });
    failed |= large < 0 || small < 0;
    samples.Add(large, small);
    state.SetIterationTime(1);
  }
  state.counters["ratio"] = samples.RatioMedian();
  state.counters["large_mb"] = samples.SubjectMedian() / 1048576.0;
  state.counters["small_mb"] = samples.BaselineMedian() / 1048576.0;
  state.counters["pages"] = pages;
  if (failed) state.SkipWithError("a qp-demo print failed");
}
BENCHMARK(BM_DemoPrintMemory)->Iterations(qp_bench::Iterations(2))->UseManualTime()->Unit(benchmark::kSecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  const auto* share = reporter.Find("BM_PrintShare");
  auto c = [&](const char* benchmark, const char* name) { return reporter.Counter(benchmark, name); };
  const char* shareRows[2][3] = {{"print-share stored rows", "stored_ratio", "stored_ms"},
                                 {"print-share transparent", "transparent_ratio", "transparent_ms"}};
  const double shareTargets[2] = {0.02, 0.15};
  for (int i = 0; i < 2; ++i) {
    const std::string target = qp_bench::Format("ratio <= %.2f", shareTargets[i]);
    if (share && !share->error_occurred) {
      const double ratio = c("BM_PrintShare", shareRows[i][1]);
      table.Add({shareRows[i][0],
                 qp_bench::Format("%.3f", ratio) + " (" + qp_bench::Format("%.1f", c("BM_PrintShare", shareRows[i][2])) +
                     " vs " + qp_bench::Format("%.0f ms per page)", c("BM_PrintShare", "pdftoppm_ms")),
                 target, ratio <= shareTargets[i]});
    } else {
      table.Add({shareRows[i][0], share ? share->error_message : "not run", target, false});
    }
  }
  if (const auto* run = reporter.Find("BM_DemoPrintMemory"); run && !run->error_occurred) {
    const double ratio = c("BM_DemoPrintMemory", "ratio");
    const double pages = c("BM_DemoPrintMemory", "pages");
    table.Add({"print-memory qp-demo",
               qp_bench::Format("%.2f", ratio) + " (" + qp_bench::Format("%.0f", pages * kDocumentCopies) +
                   " pages " + qp_bench::Format("%.0f MB", c("BM_DemoPrintMemory", "large_mb")) + " vs " +
                   qp_bench::Format("%.0f", pages) + " pages " +
                   qp_bench::Format("%.0f MB)", c("BM_DemoPrintMemory", "small_mb")),
               "ratio <= 1.10", ratio <= 1.10});
  } else {
    table.Add({"print-memory qp-demo", run ? run->error_message : "not run", "ratio <= 1.10", false});
  }
  table.Write();
  return 0;
}
