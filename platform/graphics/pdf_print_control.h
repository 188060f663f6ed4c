// Stand-in internal: the print control. Every page's command list becomes a PDF page
// (page size in points, images at their own resolution, lines as vectors) in the file
// of the print system's job target. Pages are encoded on worker threads while the
// next page is drawn (an image going in as stored is proven to decode there first)
// and written in their order; at most kPagesInFlight wait to be written, and Close
// waits for them. A page that fails fails the next AddPage or Close, and the file goes.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/d2d_resources.h"
#include "platform/graphics/pdf_writer.h"
#include "platform/printing/print_job_target.h"

namespace qp::graphics {

class PdfPrintControl final : public RuntimeClass<ID2D1PrintControl> {
 public:
  static constexpr int kPagesInFlight = 8;

  PdfPrintControl(FactoryLock lock, ComPtr<IQpPrintJobTarget> target);
  ~PdfPrintControl() override;

  // Opens the job's output file; fails with the file's error.
  HRESULT Start();

  HRESULT STDMETHODCALLTYPE AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize,
                                    IStream* pagePrintTicketStream, D2D1_TAG* tag1, D2D1_TAG* tag2) override;
  HRESULT STDMETHODCALLTYPE Close() override;

 private:
  struct Job {
    int index = 0;
    D2D_SIZE_F size{};
    std::vector<RecordedDrawing> drawings;
  };

  void Work();
  // Writes the pages that are ready, in order, while no other thread does.
  void WriteReady(std::unique_lock<std::mutex>& held);
  void StopWorkers();
  // Stops the job: no further byte reaches the file, and what is there is removed,
  // so that nothing that looks like a finished job is left behind.
  void Abandon();

  FactoryLock lock_;
  ComPtr<IQpPrintJobTarget> target_;
  std::string path_;
  FILE* file_ = nullptr;
  std::unique_ptr<PdfFile> pdf_;
  bool closed_ = false;

  // Shared with the workers, under mutex_.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::map<int, EncodedPage> ready_;
  int added_ = 0;    // pages handed to the workers
  int written_ = 0;  // pages in the file
  bool writing_ = false;
  bool stopping_ = false;
  HRESULT failure_ = S_OK;  // the first page that could not be encoded or written
  std::vector<std::thread> workers_;
};

}  // namespace qp::graphics
