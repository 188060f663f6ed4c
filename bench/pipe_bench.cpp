// renderer-round-trip: one uncached image request through RasterPipe against a renderer
// thread that writes a prepared page image and answers at once, paired with a raw POSIX
// pipe ping-pong of the same request and reply bytes between two threads.
// cached-image: a request whose file exists, which must not touch the pipe.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_folder.h"
#include "bench/figures.h"
#include "bench/page_images.h"
#include "bench/paired_timing.h"
#include "document/raster_pipe.h"
#include "platform/win32/win32.h"
#include "base/failure.h"
#include "tests/support/renderer_requests.h"

namespace {

qp_bench::BenchFolder& Folder() {
  static qp_bench::BenchFolder folder;
  return folder;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The host's renderer as the library meets it: it reads a request line from its end of
// the request pipe, writes the page's image file (prepared bytes, so that drawing a page
// costs nothing here) and answers "OK\n".
class Renderer {
 public:
  Renderer(std::string imageBytes, std::filesystem::path folder) : image_(std::move(imageBytes)), folder_(folder) {
    HANDLE hostRequestWrite = nullptr, hostReplyRead = nullptr;
    CreatePipe(&requestRead_, &hostRequestWrite, nullptr, 0);
    CreatePipe(&hostReplyRead, &replyWrite_, nullptr, 0);
    pipe = std::make_unique<RasterPipe>();
    pipe->Open(hostReplyRead, hostRequestWrite);
    CloseHandle(hostRequestWrite);
    CloseHandle(hostReplyRead);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Renderer() {
    CloseHandle(replyWrite_);
    pipe.reset();  // closes the library's request end, which ends the renderer's reads
    thread_.join();
    CloseHandle(requestRead_);
  }

  std::u16string Prefix() const { return qp_bench::WindowsPath(folder_ / "page"); }
  std::filesystem::path ImagePath(uint32_t dpi) const { return folder_ / ("page-" + std::to_string(dpi) + ".png"); }
  uint64_t Requests() const { return requests_.load(); }
  DWORD Pending() {
    DWORD available = 0;
    PeekNamedPipe(requestRead_, nullptr, 0, nullptr, &available, nullptr);
    return available;
  }

  std::unique_ptr<RasterPipe> pipe;

 private:
  void Serve() {
    auto read = [this](char* buffer, size_t size) -> long {
      DWORD got = 0;
      return ReadFile(requestRead_, buffer, DWORD(size), &got, nullptr) ? long(got) : -1;
    };
    qp_test::ServeRenderRequests(read, [this](const std::string&, unsigned, unsigned dpi) {
      const std::string path = ImagePath(dpi).string();
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(image_.data(), 1, image_.size(), f);
        std::fclose(f);
      }
      ++requests_;
      DWORD written = 0;
      WriteFile(replyWrite_, "OK\n", 3, &written, nullptr);
    });
  }

  std::string image_;
  std::filesystem::path folder_;
  HANDLE requestRead_ = nullptr;
  HANDLE replyWrite_ = nullptr;
  std::atomic<uint64_t> requests_{0};
  std::thread thread_;
};

// Two threads on two POSIX pipes: the same request line one way, "OK\n" the other.
class PingPong {
 public:
  PingPong() {
    if (::pipe(request_) != 0 || ::pipe(reply_) != 0) std::abort();
    thread_ = std::thread([this] {
      char buffer[64];
      ssize_t got;
      while ((got = ::read(request_[0], buffer, sizeof buffer)) > 0)
        if (::write(reply_[1], "OK\n", 3) != 3) break;
    });
  }
  ~PingPong() {
    ::close(request_[1]);
    thread_.join();
    ::close(request_[0]);
    ::close(reply_[0]);
    ::close(reply_[1]);
  }
  bool Exchange() {
    static const char line[] = "0 120\n";
    if (::write(request_[1], line, sizeof line - 1) != sizeof line - 1) return false;
    char reply[8];
    size_t have = 0;
    while (have < 3) {
      const ssize_t got = ::read(reply_[0], reply + have, sizeof reply - have);
      if (got <= 0) return false;
      have += size_t(got);
    }
    return true;
  }

 private:
  int request_[2];
  int reply_[2];
  std::thread thread_;
};

std::string& PageImage() {
  static std::string bytes;
  return bytes;
}

void BM_RendererRoundTrip(benchmark::State& state) {
  Renderer renderer(PageImage(), Folder().Path());
  PingPong pingPong;
  const std::u16string prefix = renderer.Prefix();
  const auto image = renderer.ImagePath(120);
  bool failed = false;
  qp_bench::RunPairs(
      state, [&] { std::filesystem::remove(image); },
      [&] {
        try {
          renderer.pipe->RequestImage(0, 120, prefix);
        } catch (const Failure&) {
          failed = true;
        }
      },
      [&] { failed |= !pingPong.Exchange(); });
  if (failed) state.SkipWithError("a request failed");
}
BENCHMARK(BM_RendererRoundTrip)->UseManualTime()->Iterations(qp_bench::Iterations(200))->Unit(benchmark::kMicrosecond);

void BM_CachedImage(benchmark::State& state) {
  Renderer renderer(PageImage(), Folder().Path());
  const std::u16string prefix = renderer.Prefix();
  std::ofstream(renderer.ImagePath(120), std::ios::binary) << PageImage();
  bool failed = false;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(renderer.pipe->RequestImage(0, 120, prefix));
    } catch (const Failure&) {
      failed = true;
    }
  }
  state.counters["requests"] = double(renderer.Requests());
  state.counters["pending"] = double(renderer.Pending());
  if (failed) state.SkipWithError("a request failed");
}
BENCHMARK(BM_CachedImage)->MinTime(0.5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!Folder().Ok() || !qp_bench::WriteLetterPage(Folder() / "prepared.png", 120)) return 1;
  PageImage() = ReadAll(Folder() / "prepared.png");

  qp_bench::KeepingReporter reporter;
  qp_bench::RunBenchmarks(&argc, argv, reporter);

  qp_bench::FigureTable table;
  if (const auto* run = reporter.Find("BM_RendererRoundTrip"); run && !run->error_occurred) {
    const double extraMs = reporter.Counter("BM_RendererRoundTrip", "extra_us") / 1e3;
    const double ratio = reporter.Counter("BM_RendererRoundTrip", "ratio");
    table.Add({"renderer-round-trip extra", qp_bench::Format("%.2f ms", extraMs), "<= 6 ms", extraMs <= 6.0});
    table.Report("renderer-round-trip ratio", qp_bench::Format("%.0f x", ratio));
  }
  if (const auto* run = reporter.Find("BM_CachedImage"); run && !run->error_occurred) {
    const double us = run->GetAdjustedRealTime();
    const bool quiet = reporter.Counter("BM_CachedImage", "requests") == 0 &&
                       reporter.Counter("BM_CachedImage", "pending") == 0;
    table.Add({"cached-image", qp_bench::Format("%.2f us", us) + (quiet ? ", no pipe traffic" : ", PIPE TRAFFIC"),
               "no pipe traffic; <= 20 us", quiet && us <= 20.0});
  }
  table.Write();
  return 0;
}
