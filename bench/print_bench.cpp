// print-throughput: a 50-page print job at 300 dpi through MakeDocument (the user
// presses Print in the stand-in dialog; every page image exists), in pages per second,
// with the time split into decoding, drawing and PDF writing, paired with pdftoppm
// rendering the same 50 pages at 300 dpi (what a user would otherwise run).
// print-memory: peak resident memory of a 200-page print over that of a 20-page print,
// each in a process of its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/bench_host.h"
#include "bench/figures.h"
#include "bench/graphics_devices.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"
#include "document/page_layout.h"
#include "platform/com/runtime_class.h"
#include "platform/printing/print_job_target.h"
#include "base/winrt_names.h"

using namespace ABI::Windows::Graphics::Printing;

namespace {

constexpr uint32_t kThroughputPages = 50;
constexpr uint32_t kVariants = 5;  // different page images, cycled through the document

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

// ---- the library's print job, through the dialog

// Prints a document of pages (every image of both resolutions in place): the seconds
// from Print to the finished job, or a negative value.
double PrintThroughDialog(qp_bench::BenchHost& host, uint32_t pages) {
  host.SetPages(pages);
  host.UseRenderer();
  for (uint32_t i = 0; i < pages; ++i) {
    host.ProvideImage(i, 120, kVariants);
    host.ProvideImage(i, 300, kVariants);
  }
  return qp_bench::TimedPrint(host, pages);
}

// ---- the same steps, one by one, for the split

// The job target of the print system, writing the PDF to a file of ours.
class FileJobTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit FileJobTarget(std::string path) : path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void**) override { return E_NOINTERFACE; }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    cancelled_ = true;
    return S_OK;
  }
  std::string PartialOutputPath() override { return path_; }
  void PageAdded(double, double) override {}
  HRESULT JobClosed() override { return cancelled_ ? E_ABORT : S_OK; }
  bool IsCancelled() override { return cancelled_; }

 private:
  std::string path_;
  bool cancelled_ = false;
};

struct Split {
  double decode = 0, draw = 0, pdf = 0;
  double Total() const { return decode + draw + pdf; }
};

// MakeDocument's platform calls for each page, timed in three parts: decoding the page
// image (WIC decoder, conversion to premultiplied BGRA, the decoded bitmap), drawing it
// into the page's command list (the Direct2D bitmap, the clip, the cubic DrawBitmap)
// and writing the PDF (AddPage, and Close at the end).
class SteppedPrint {
 public:
  bool Init() { return devices_.Init(); }

  bool Print(const std::vector<std::u16string>& files, const PrintPageDescription& description,
             const std::string& output, Split& split) {
    ID2D1DeviceContext* context = devices_.context.Get();
    auto target = qp::Make<FileJobTarget>(output);
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300.0f, D2D1_COLOR_SPACE_SRGB};
    qp::ComPtr<ID2D1PrintControl> control;
    if (FAILED(devices_.device->CreatePrintControl(devices_.wic.Get(),
                                                   static_cast<IPrintDocumentPackageTarget*>(target.Get()),
                                                   &properties, &control)))
      return false;
    context->SetDpi(96.0f, 96.0f);
    const D2D1_RECT_F clip = PrintableClipRect(description);
    const D2D1_RECT_F destination = ComputeImageRect(float(qp_bench::kLetterWidthPt),
                                                     float(qp_bench::kLetterHeightPt), description, RenderScaling{});
    bool ok = true;
    for (const std::u16string& file : files) {
      qp::ComPtr<IWICBitmap> decoded;
      split.decode += qp_bench::TimeOnce([&] { ok = ok && devices_.Decode(file, decoded); });
      qp::ComPtr<ID2D1CommandList> commands;
      split.draw += qp_bench::TimeOnce([&] {
        qp::ComPtr<ID2D1Bitmap1> bitmap;
        ok = ok && SUCCEEDED(context->CreateBitmapFromWicBitmap(decoded.Get(), nullptr, &bitmap)) &&
             SUCCEEDED(context->CreateCommandList(&commands));
        if (!ok) return;
        context->SetTarget(commands.Get());
        context->BeginDraw();
        context->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
        context->DrawBitmap(bitmap.Get(), &destination, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr,
                            nullptr);
        context->PopAxisAlignedClip();
        ok = SUCCEEDED(context->EndDraw(nullptr, nullptr));
        context->SetTarget(nullptr);
        ok = ok && SUCCEEDED(commands->Close());
      });
      split.pdf += qp_bench::TimeOnce([&] {
        ok = ok && SUCCEEDED(control->AddPage(commands.Get(),
                                              D2D1_SIZE_F{description.PageSize.Width, description.PageSize.Height},
                                              nullptr, nullptr, nullptr));
      });
    }
    split.pdf += qp_bench::TimeOnce([&] { ok = ok && SUCCEEDED(control->Close()); });
    std::filesystem::remove(output);
    return ok;
  }

 private:
  qp_bench::GraphicsDevices devices_;
};

// ---- pdftoppm

// pdftoppm -r 300 over the whole document, its pixels thrown away.
bool RunPdftoppm(const std::filesystem::path& pdf) {
  const std::string command = "pdftoppm -r 300 '" + pdf.string() + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The page description the dialog gives for the document's letter pages.
std::optional<PrintPageDescription> LetterDescription() {
  qp_bench::BenchFolder scratch;
  qp_bench::BenchHost host(scratch);
  host.SetPages(1);
  host.UseRenderer();
  host.ProvideImage(0, 120);
  std::optional<PrintPageDescription> description;
  if (SUCCEEDED(host.Start()) && qp::sim::WaitIdle()) description = qp::sim::PageDescription();
  return description;
}

void BM_PrintThroughput(benchmark::State& state) {
  std::vector<uint32_t> seeds;
  for (uint32_t i = 0; i < kThroughputPages; ++i) seeds.push_back(i % kVariants + 1);
  const auto pdf = Folder() / "document.pdf";
  const auto description = LetterDescription();
  SteppedPrint stepped;
  if (!qp_bench::WriteLetterPdf(pdf, seeds) || !description || !stepped.Init()) {
    state.SkipWithError("no PDF document, page description or devices");
    return;
  }
  std::vector<std::u16string> files;
  {
    qp_bench::BenchHost host(Folder());
    for (uint32_t i = 0; i < kThroughputPages; ++i) {
      host.ProvideImage(i, 300, kVariants);
      files.push_back(qp_bench::WindowsPath(host.ImageOf(i, 300)));
    }
  }

  std::string why;
  qp_bench::PairedSamples samples;
  std::vector<double> decode, draw, pdfShare;
  bool libraryFirst = true;
  for (auto _ : state) {
    double library = 0, reference = 0;
    auto runLibrary = [&] {
      qp_bench::BenchHost host(Folder());
      library = PrintThroughDialog(host, kThroughputPages);
      if (library < 0) why = "the library's print job failed";
    };
    auto runReference = [&] {
      reference = qp_bench::TimeOnce([&] {
        if (!RunPdftoppm(pdf)) why = "pdftoppm failed";
      });
    };
    qp_bench::InAlternatingOrder(libraryFirst, runLibrary, runReference);
    samples.Add(library, reference);
    state.SetIterationTime(std::max(library, 0.0));

    // The split, from the same calls made one by one on the same files.
    Split split;
    if (!stepped.Print(files, *description, (Folder() / "stepped.pdf").string(), split))
      why = "the split's print failed";
    decode.push_back(split.decode / split.Total());
    draw.push_back(split.draw / split.Total());
    pdfShare.push_back(split.pdf / split.Total());
  }
  samples.Report(state);
  state.counters["pages_per_s"] = kThroughputPages / samples.SubjectMedian();
  state.counters["pdftoppm_pages_per_s"] = kThroughputPages / samples.BaselineMedian();
  state.counters["decode_share"] = qp_bench::Median(decode);
  state.counters["draw_share"] = qp_bench::Median(draw);
  state.counters["pdf_share"] = qp_bench::Median(pdfShare);
  if (!why.empty()) state.SkipWithError(why.c_str());
}
BENCHMARK(BM_PrintThroughput)->Iterations(qp_bench::Iterations(3))->UseManualTime()->Unit(benchmark::kSecond);

// ---- print memory: one print per process

constexpr const char* kMemoryChild = "--print-memory-child=";

// Each print runs in a child process under an address-space cap, so that a print whose
// memory grows with its pages fails there instead of exhausting a shared machine.
constexpr double kChildCapBytes = 6.0 * 1024 * 1024 * 1024;

struct ChildResult {
  double peak = -1;  // bytes
  bool printed = false;
};

// Runs this program as a child that prints pages and reports its peak resident memory.
// Runs a shell command that prints pages and reads the peak it reports.
ChildResult RunChild(const std::string& command) {
  ChildResult result;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return result;
  char outcome[16] = "";
  if (std::fscanf(child, "peak %lf %15s", &result.peak, outcome) != 2) result.peak = -1;
  result.printed = pclose(child) == 0 && std::string(outcome) == "printed";
  return result;
}

ChildResult ChildPrint(uint32_t pages) {
  // popen runs a shell, so the program's own path is read here.
  return RunChild(std::filesystem::read_symlink("/proc/self/exe").string() + " " + kMemoryChild +
                  std::to_string(pages));
}

int MemoryChild(uint32_t pages) {
  const rlimit cap{rlim_t(kChildCapBytes), rlim_t(kChildCapBytes)};
  setrlimit(RLIMIT_AS, &cap);
  qp_bench::BenchFolder folder;
  double seconds = -1;
  {
    qp_bench::BenchHost host(folder);
    seconds = PrintThroughDialog(host, pages);
  }
  std::printf("peak %.0f %s\n", qp_bench::PeakResidentBytes(), seconds < 0 ? "failed" : "printed");
  return seconds < 0 ? 1 : 0;
}

void BM_PrintMemory(benchmark::State& state) {
  qp_bench::PairedSamples samples;
  bool largeFailed = false, smallFailed = false;
  double smallPeak = 0;
  bool largeFirst = true;
  for (auto _ : state) {
    ChildResult large, small;
    qp_bench::InAlternatingOrder(largeFirst, [&] { large = ChildPrint(200); }, [&] { small = ChildPrint(20); });
    largeFailed |= !large.printed;
    smallFailed |= !small.printed;
    smallPeak = std::max(smallPeak, small.peak);
    if (large.printed && small.printed) samples.Add(large.peak, small.peak);
    state.SetIterationTime(1);
  }
  state.counters["ratio"] = samples.RatioMedian();
  state.counters["peak200_mb"] = samples.SubjectMedian() / 1048576.0;
  state.counters["peak20_mb"] = (samples.Count() ? samples.BaselineMedian() : smallPeak) / 1048576.0;
  state.counters["large_failed"] = largeFailed;
  if (smallFailed) state.SkipWithError("the 20-page print failed");
}
BENCHMARK(BM_PrintMemory)->Iterations(qp_bench::Iterations(2))->UseManualTime()->Unit(benchmark::kSecond);

// ---- print memory growth per page: the slope over two page counts

// The peak's growth from kGrowthFewPages to kGrowthManyPages, over the pages between:
// what the print keeps of each page, without the fixed base (the proof's kept buffers,
// the libraries) that print-memory's ratio divides by. The page images are made by this
// process before; each child only links them into its folder, so that the peak is the
// print's alone. The self-check runs the same with the session holding kGrowthHeldKb a
// page (hold_per_page.c, preloaded into the children), which must fall short.
constexpr uint32_t kGrowthFewPages = 20;
constexpr uint32_t kGrowthManyPages = 820;
constexpr double kGrowthTargetKb = 10;
constexpr int kGrowthHeldKb = 50;
constexpr const char* kGrowthChild = "--print-growth-child=";

// The prepared images (both resolutions, every variant) as BenchHost names them.
bool PrepareGrowthImages(const std::filesystem::path& folder) {
  for (uint32_t dpi : {120u, 300u})
    for (uint32_t variant = 0; variant < kVariants; ++variant) {
      const auto path = folder / ("prepared-" + std::to_string(dpi) + "-" + std::to_string(variant) + ".png");
      if (!std::filesystem::exists(path) && !qp_bench::WriteLetterPage(path, dpi, variant + 1)) return false;
    }
  return true;
}

// A child printing pages with the prepared images of images linked into its own folder.
int GrowthChild(uint32_t pages, const std::filesystem::path& images) {
  const rlimit cap{rlim_t(kChildCapBytes), rlim_t(kChildCapBytes)};
  setrlimit(RLIMIT_AS, &cap);
  qp_bench::BenchFolder folder;
  bool linked = folder.Ok();
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    std::error_code error;
    if (entry.path().filename().string().rfind("prepared-", 0) == 0)
      std::filesystem::create_hard_link(entry.path(), folder / entry.path().filename().string(), error);
    linked &= !error;
  }
  double seconds = -1;
  if (linked) {
    qp_bench::BenchHost host(folder);
    seconds = PrintThroughDialog(host, pages);
  }
  std::printf("peak %.0f %s\n", qp_bench::PeakResidentBytes(), seconds < 0 ? "failed" : "printed");
  return seconds < 0 ? 1 : 0;
}

ChildResult GrowthPrint(uint32_t pages, bool holdPerPage) {
  std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " " + kGrowthChild +
                        std::to_string(pages) + ":" + Folder().Path().string();
  if (holdPerPage)
    command = std::string("LD_PRELOAD=") + QP_HOLD_PER_PAGE_PATH + " QP_HOLD_PER_PAGE_KB=" +
              std::to_string(kGrowthHeldKb) + " " + command;
  return RunChild(command);
}

// Pairs of the two page counts in alternating order; the figure is the median of the
// pairs' slopes, in kB a page.
void BM_PrintMemoryGrowth(benchmark::State& state) {
  const bool holdPerPage = state.range(0) != 0;
  if (!PrepareGrowthImages(Folder().Path())) {
    state.SkipWithError("no page images");
    return;
  }
  std::vector<double> slopes, few, many;
  bool failed = false, manyFirst = true;
  for (auto _ : state) {
    ChildResult large, small;
    qp_bench::InAlternatingOrder(
        manyFirst, [&] { large = GrowthPrint(kGrowthManyPages, holdPerPage); },
        [&] { small = GrowthPrint(kGrowthFewPages, holdPerPage); });
    failed |= !large.printed || !small.printed;
    if (large.printed && small.printed) {
      slopes.push_back((large.peak - small.peak) / 1024.0 / (kGrowthManyPages - kGrowthFewPages));
      few.push_back(small.peak / 1048576.0);
      many.push_back(large.peak / 1048576.0);
    }
    state.SetIterationTime(1);
  }
  if (failed || slopes.empty()) {
    state.SkipWithError("a print failed");
    return;
  }
  state.counters["kb_per_page"] = qp_bench::Median(slopes);
  state.counters["few_mb"] = qp_bench::Median(few);
  state.counters["many_mb"] = qp_bench::Median(many);
}
BENCHMARK(BM_PrintMemoryGrowth)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(qp_bench::Iterations(3))
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]).rfind(kMemoryChild, 0) == 0)
    return MemoryChild(uint32_t(std::atoi(argv[1] + std::string(kMemoryChild).size())));
  if (argc == 2 && std::string(argv[1]).rfind(kGrowthChild, 0) == 0) {
    const std::string arguments = std::string(argv[1]).substr(std::string(kGrowthChild).size());
    const size_t colon = arguments.find(':');
    if (colon == std::string::npos) return 2;
    return GrowthChild(uint32_t(std::atoi(arguments.c_str())), arguments.substr(colon + 1));
  }
  if (!Folder().Ok()) return 1;
  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  if (const auto* run = reporter.Find("BM_PrintThroughput"); run && !run->error_occurred) {
    auto c = [&](const char* name) { return reporter.Counter("BM_PrintThroughput", name); };
    table.Report("print-throughput", qp_bench::Format("%.2f pages/s", c("pages_per_s")) + " (decode " +
                                         qp_bench::Format("%.0f%%", c("decode_share") * 100) + ", draw " +
                                         qp_bench::Format("%.0f%%", c("draw_share") * 100) + ", PDF " +
                                         qp_bench::Format("%.0f%%)", c("pdf_share") * 100));
    table.Report("print-throughput pdftoppm -r 300",
                 qp_bench::Format("%.2f pages/s", c("pdftoppm_pages_per_s")) + " (library " +
                     qp_bench::Format("%.2f x)", c("pdftoppm_pages_per_s") > 0 ? 1.0 / c("ratio") : 0.0));
  } else {
    table.Add({"print-throughput", run ? run->error_message : "not run", "report", false});
  }
  if (const auto* run = reporter.Find("BM_PrintMemory"); run && !run->error_occurred &&
                                                         reporter.Counter("BM_PrintMemory", "large_failed") != 0) {
    table.Add({"print-memory",
               qp_bench::Format("200 pages fail under a %.0f GB cap; ", kChildCapBytes / 1073741824.0) +
                   qp_bench::Format("20 pages: %.0f MB", reporter.Counter("BM_PrintMemory", "peak20_mb")),
               "ratio <= 1.10", false});
  } else if (run && !run->error_occurred) {
    const double ratio = reporter.Counter("BM_PrintMemory", "ratio");
    table.Add({"print-memory", qp_bench::Format("%.2f", ratio) + " (" +
                                   qp_bench::Format("%.0f", reporter.Counter("BM_PrintMemory", "peak200_mb")) +
                                   " vs " +
                                   qp_bench::Format("%.0f MB)", reporter.Counter("BM_PrintMemory", "peak20_mb")),
               "ratio <= 1.10", ratio <= 1.10});
  } else {
    table.Add({"print-memory", run ? run->error_message : "not run", "ratio <= 1.10", false});
  }
  for (const bool hold : {false, true}) {
    const std::string benchmark = std::string("BM_PrintMemoryGrowth/") + (hold ? "1" : "0");
    const std::string figure = hold ? "print-memory growth self-check" : "print-memory growth per page";
    const std::string target = hold ? qp_bench::Format("> %.0f kB a page (the row falls short)", kGrowthTargetKb)
                                    : qp_bench::Format("<= %.0f kB a page", kGrowthTargetKb);
    const auto* run = reporter.Find(benchmark);
    if (!run || run->error_occurred) {
      table.Add({figure, run ? run->error_message : "not run", target, false});
      continue;
    }
    const double slope = reporter.Counter(benchmark, "kb_per_page");
    table.Add({figure,
               qp_bench::Format("%.1f kB a page", slope) +
                   (hold ? qp_bench::Format(" (the session holding %.0f kB a page; ", kGrowthHeldKb)
                         : std::string(" (")) +
                   qp_bench::Format("%.0f pages ", kGrowthManyPages) +
                   qp_bench::Format("%.1f MB", reporter.Counter(benchmark, "many_mb")) +
                   qp_bench::Format(" vs %.0f pages ", kGrowthFewPages) +
                   qp_bench::Format("%.1f MB)", reporter.Counter(benchmark, "few_mb")),
               target, hold ? slope > kGrowthTargetKb : slope <= kGrowthTargetKb});
  }
  table.Write();
  return 0;
}
