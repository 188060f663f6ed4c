// A host for the benchmarks that drive the whole library: it calls the four exports as
// a document viewer does, with a window, a page list of US letter pages, the option
// labels and a renderer on the raster pipe; the stand-in dialog plays the user through
// the control surface.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"
#include "include/quorbel_print.h"
#include "testing/sim/sim.h"
#include "platform/win32/win32.h"
#include "tests/support/renderer_requests.h"

namespace qp_bench {

// The host's page renderer: for "INDEX DPI\n" it links PREFIX-DPI.png to a prepared
// image of that resolution and answers "OK\n". Counts the requests.
class LinkingRenderer {
 public:
  LinkingRenderer(std::vector<std::filesystem::path> prefixes, std::filesystem::path image120,
                  std::filesystem::path image300)
      : prefixes_(std::move(prefixes)), image120_(std::move(image120)), image300_(std::move(image300)) {
    CreatePipe(&requestRead_, &requestWrite_, nullptr, 0);
    CreatePipe(&replyRead_, &replyWrite_, nullptr, 0);
    thread_ = std::thread([this] { Run(); });
  }
  ~LinkingRenderer() {
    DWORD written = 0;
    WriteFile(requestWrite_, "quit\n", 5, &written, nullptr);  // the library may still hold its duplicates
    thread_.join();
    CloseHandle(requestWrite_);
    CloseHandle(requestRead_);
    CloseHandle(replyRead_);
    CloseHandle(replyWrite_);
  }
  LinkingRenderer(const LinkingRenderer&) = delete;
  LinkingRenderer& operator=(const LinkingRenderer&) = delete;

  HANDLE ReadPipe() const { return replyRead_; }
  HANDLE WritePipe() const { return requestWrite_; }
  uint64_t Requests() const { return requests_.load(); }

 private:
  void Run() {
    auto read = [this](char* buffer, size_t size) -> long {
      DWORD got = 0;
      return ReadFile(requestRead_, buffer, DWORD(size), &got, nullptr) ? long(got) : -1;
    };
    qp_test::ServeRenderRequests(read, [this](const std::string&, unsigned index, unsigned dpi) {
      ++requests_;
      if (index < prefixes_.size()) {
        std::error_code ignored;
        std::filesystem::path target = prefixes_[index];
        target += "-" + std::to_string(dpi) + ".png";
        std::filesystem::create_hard_link(dpi == 300 ? image300_ : image120_, target, ignored);
      }
      DWORD written = 0;
      WriteFile(replyWrite_, "OK\n", 3, &written, nullptr);
    });
  }

  std::vector<std::filesystem::path> prefixes_;
  std::filesystem::path image120_, image300_;
  HANDLE requestRead_ = nullptr, requestWrite_ = nullptr;
  HANDLE replyRead_ = nullptr, replyWrite_ = nullptr;
  std::atomic<uint64_t> requests_{0};
  std::thread thread_;
};

struct PollResult {
  int32_t status = -1, firstFailure = -1, previewPages = -1, documentPages = -1;
};

// A document of letter pages under one folder: page N's prefix is FOLDER/pN. Page
// images are prepared once per resolution (seed 1) and linked, so that making a page
// image costs the renderer nothing.
class BenchHost {
 public:
  explicit BenchHost(const BenchFolder& folder) : folder_(folder.Path()) {
    SetEnvironmentVariableW(u"LOCALAPPDATA", WindowsPath(folder_ / "appdata").c_str());
    std::filesystem::create_directories(folder_ / "appdata");
    qp::sim::SetJobFolder((folder_ / "jobs").string());
    window_ = qp::sim::CreateWindow();
    for (int i = 0; i < 13; ++i) labels_.push_back(u"Label " + std::u16string(1, char16_t(u'a' + i)));
  }
  ~BenchHost() {
    Close();
    renderer_.reset();
    qp::sim::Reset();
    qp::sim::DestroyWindow(window_);
  }

  // A prepared page image of a resolution (written on first use); variants differ in
  // their text.
  std::filesystem::path PreparedImage(uint32_t dpi, uint32_t variant = 0) {
    const auto path = folder_ / ("prepared-" + std::to_string(dpi) + "-" + std::to_string(variant) + ".png");
    if (!std::filesystem::exists(path)) WriteLetterPage(path, dpi, variant + 1);
    return path;
  }
  std::filesystem::path Prefix(uint32_t index) const { return folder_ / ("p" + std::to_string(index + 1)); }
  std::filesystem::path ImageOf(uint32_t index, uint32_t dpi) const {
    auto path = Prefix(index);
    path += "-" + std::to_string(dpi) + ".png";
    return path;
  }
  // Links page index's image of that resolution into place, as an earlier request
  // would have left it: variant index % variants.
  void ProvideImage(uint32_t index, uint32_t dpi, uint32_t variants = 1) {
    std::error_code ignored;
    std::filesystem::create_hard_link(PreparedImage(dpi, index % variants), ImageOf(index, dpi), ignored);
  }

  // The page list: count letter pages (612 × 792 points).
  void SetPages(uint32_t count) {
    prefixTexts_.clear();
    for (uint32_t i = 0; i < count; ++i) prefixTexts_.push_back(WindowsPath(Prefix(i)));
    widths_.assign(count, kLetterWidthPt);
    heights_.assign(count, kLetterHeightPt);
  }
  void UseRenderer() {
    std::vector<std::filesystem::path> prefixes;
    for (uint32_t i = 0; i < widths_.size(); ++i) prefixes.push_back(Prefix(i));
    renderer_ = std::make_unique<LinkingRenderer>(prefixes, PreparedImage(120), PreparedImage(300));
  }
  const LinkingRenderer* Renderer() const { return renderer_.get(); }

  HRESULT Start() {
    std::vector<const WCHAR*> prefixes, labels;
    for (const auto& p : prefixTexts_) prefixes.push_back(p.c_str());
    for (const auto& l : labels_) labels.push_back(l.c_str());
    return QP_StartPrintV3(window_, u"Benchmark document", prefixes.data(), widths_.data(), heights_.data(),
                           uint32_t(widths_.size()), nullptr, 0, 1, -1, 1, 215.9, 279.4, labels.data(),
                           renderer_ ? renderer_->ReadPipe() : nullptr, renderer_ ? renderer_->WritePipe() : nullptr,
                           &session_);
  }
  PollResult Poll() {
    PollResult r;
    QP_PollPrint(session_, &r.status, &r.firstFailure, &r.previewPages, &r.documentPages);
    return r;
  }
  void Close() {
    if (session_) QP_ClosePrint(session_);
    session_ = nullptr;
  }
  PrintSession* Session() const { return session_; }

 private:
  std::filesystem::path folder_;
  HWND window_ = nullptr;
  std::vector<std::u16string> labels_;
  std::vector<std::u16string> prefixTexts_;
  std::vector<double> widths_, heights_;
  std::unique_ptr<LinkingRenderer> renderer_;
  PrintSession* session_ = nullptr;
};

// Opens the dialog on the host's document (its page images in place), presses Print and
// waits for the job. Returns the seconds from Print to the finished job, or a negative
// value (with the reason on stderr) when the job did not finish with every page.
inline double TimedPrint(BenchHost& host, uint32_t pages) {
  if (FAILED(host.Start()) || !qp::sim::WaitIdle()) return -1;
  const double seconds = TimeOnce([] {
    qp::sim::Print();
    qp::sim::WaitIdle(std::chrono::minutes(10));
  });
  const auto job = qp::sim::Job();
  const auto poll = host.Poll();
  const bool ok = job && job->closed && job->pageSizesDips.size() == pages && poll.documentPages == int(pages);
  if (!ok)
    std::fprintf(stderr, "print of %u pages: job %s, %zu pages in the job, status %d, first failure 0x%08X, %d pages counted\n",
                 pages, job ? (job->closed ? "closed" : "not closed") : "missing", job ? job->pageSizesDips.size() : 0,
                 poll.status, unsigned(poll.firstFailure), poll.documentPages);
  if (job && !job->outputPath.empty()) std::filesystem::remove(job->outputPath);
  host.Close();
  qp::sim::WaitIdle();
  return ok ? seconds : -1;
}

// Peak resident memory of this process's own memory so far, in bytes: VmHWM, not
// getrusage's peak, which a process started by fork or posix_spawn inherits from its
// parent across exec (child_peak.h).
inline double PeakResidentBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kilobytes = -1;
  while (kilobytes < 0 && std::fgets(line, sizeof line, status)) std::sscanf(line, "VmHWM: %ld kB", &kilobytes);
  std::fclose(status);
  return kilobytes < 0 ? -1 : double(kilobytes) * 1024.0;
}

// Minor page faults of this process so far: fresh memory touched for the first time.
inline long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

}  // namespace qp_bench
