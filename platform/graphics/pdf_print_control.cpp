#include "platform/graphics/pdf_print_control.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "platform/com/fault.h"
#include "platform/graphics/file_error.h"

namespace qp::graphics {
namespace {

// The job file's open: a missing folder is a path not found.
HRESULT OpenError(int error) {
  return error == ENOENT ? HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) : FileError(error, E_FAIL);
}

// A write, flush or close of the job file; 0 when no call failed (memory ran out).
HRESULT WriteError(int error) { return FileError(error, HRESULT_FROM_WIN32(kErrorWriteFault)); }

// The CPUs this process may run on: a process confined to a few (taskset, a container's
// CPU set) gains nothing from a worker for each of the machine's, and the in-order
// writer then waits for pages that all progress at a fraction of a CPU.
unsigned UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

PdfPrintControl::PdfPrintControl(FactoryLock lock, ComPtr<IQpPrintJobTarget> target)
    : lock_(std::move(lock)), target_(std::move(target)) {}

PdfPrintControl::~PdfPrintControl() {
  // Released without Close: the job was abandoned.
  if (!closed_) Abandon();
}

HRESULT PdfPrintControl::Start() {
  path_ = target_->PartialOutputPath();
  if (path_.empty()) return E_UNEXPECTED;
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) return OpenError(errno);
  try {
    pdf_ = std::make_unique<PdfFile>(file_);
    if (!pdf_->Begin()) {
      const HRESULT hr = WriteError(pdf_->Error());
      Abandon();
      return hr;
    }
    for (unsigned i = 0; i < std::min<unsigned>(UsableCpus(), kPagesInFlight); ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::bad_alloc&) {
    Abandon();
    return E_OUTOFMEMORY;
  } catch (const std::system_error&) {
    Abandon();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void PdfPrintControl::Work() {
  std::unique_lock held(mutex_);
  for (;;) {
    changed_.wait(held, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    if (FAILED(failure_)) continue;
    held.unlock();
    EncodedPage page;
    HRESULT hr = EncodePage(job.drawings, job.size.width, job.size.height, page);
    job.drawings.clear();
    held.lock();
    if (SUCCEEDED(hr)) {
      try {
        ready_.emplace(job.index, std::move(page));
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
    if (FAILED(hr) && SUCCEEDED(failure_)) failure_ = hr;
    WriteReady(held);
    changed_.notify_all();
  }
}

void PdfPrintControl::WriteReady(std::unique_lock<std::mutex>& held) {
  while (!writing_ && SUCCEEDED(failure_) && !ready_.empty() && ready_.begin()->first == written_) {
    writing_ = true;
    auto node = ready_.extract(ready_.begin());
    held.unlock();
    const bool ok = pdf_->WritePage(node.mapped());
    node = {};  // the page's data goes before the lock is taken again
    held.lock();
    writing_ = false;
    if (ok)
      ++written_;
    else if (SUCCEEDED(failure_))
      failure_ = WriteError(pdf_->Error());
  }
}

void PdfPrintControl::StopWorkers() {
  {
    std::lock_guard held(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  ready_.clear();
}

void PdfPrintControl::Abandon() {
  StopWorkers();
  pdf_.reset();
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    ::unlink(path_.c_str());
  }
  closed_ = true;
}

HRESULT PdfPrintControl::AddPage(ID2D1CommandList* commandList, D2D_SIZE_F pageSize, IStream* pagePrintTicketStream,
                                 D2D1_TAG* tag1, D2D1_TAG* tag2) {
  std::lock_guard guard(*lock_);
  if (tag1) *tag1 = 0;
  if (tag2) *tag2 = 0;
  if (HRESULT hr = fault::Check("ID2D1PrintControl::AddPage"); FAILED(hr)) return hr;
  if (closed_) return D2DERR_PRINT_JOB_CLOSED;
  auto* list = dynamic_cast<CommandList*>(commandList);
  if (!list || !(pageSize.width > 0) || !(pageSize.height > 0)) return E_INVALIDARG;
  if (!list->Closed()) return D2DERR_WRONG_STATE;
  if (target_->IsCancelled()) {
    Abandon();
    return kPrintJobCancelled;
  }
  HRESULT failure = S_OK;
  {
    // A page the workers could not encode or write stops the job at the next call.
    std::unique_lock held(mutex_);
    changed_.wait(held, [&] { return FAILED(failure_) || added_ - written_ < kPagesInFlight; });
    failure = failure_;
    if (SUCCEEDED(failure)) {
      try {
        queue_.push_back(Job{added_, pageSize, list->Drawings()});
        ++added_;
      } catch (const std::bad_alloc&) {
        failure = E_OUTOFMEMORY;
      }
    }
  }
  if (FAILED(failure)) {
    Abandon();
    return failure;
  }
  changed_.notify_all();
  target_->PageAdded(pageSize.width, pageSize.height);
  return S_OK;
}

HRESULT PdfPrintControl::Close() {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1PrintControl::Close"); FAILED(hr)) return hr;
  if (closed_) return D2DERR_PRINT_JOB_CLOSED;
  if (target_->IsCancelled()) {
    Abandon();
    return kPrintJobCancelled;
  }
  HRESULT failure = S_OK;
  {
    std::unique_lock held(mutex_);
    changed_.wait(held, [&] { return FAILED(failure_) || written_ == added_; });
    failure = failure_;
  }
  StopWorkers();
  // Every step's failure counts, the close's too: some file systems report a full disk
  // only there.
  if (SUCCEEDED(failure) && !pdf_->Finish()) failure = WriteError(pdf_->Error());
  pdf_.reset();
  if (SUCCEEDED(failure) && std::fflush(file_) != 0) failure = WriteError(errno);
  if (std::fclose(file_) != 0 && SUCCEEDED(failure)) failure = WriteError(errno);
  file_ = nullptr;
  closed_ = true;
  if (FAILED(failure)) {
    ::unlink(path_.c_str());
    return failure;
  }
  return target_->JobClosed();
}

}  // namespace qp::graphics
