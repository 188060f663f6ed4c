#include "platform/graphics/pdf_print_control.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cerrno>

#include "platform/com/fault.h"

namespace qp::graphics {
namespace {

constexpr double kPointsPerDip = 72.0 / 96.0;
constexpr DWORD kErrorWriteFault = 29;  // ERROR_WRITE_FAULT

HRESULT FromErrno(int error) {
  switch (error) {
    case ENOENT: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM: return E_ACCESSDENIED;
    case ENOMEM: return E_OUTOFMEMORY;
  }
  return E_FAIL;
}

}  // namespace

PdfPrintControl::PdfPrintControl(FactoryLock lock, ComPtr<IQpPrintJobTarget> target,
                                 const D2D1_PRINT_CONTROL_PROPERTIES& properties)
    : lock_(std::move(lock)), target_(std::move(target)), properties_(properties) {}

PdfPrintControl::~PdfPrintControl() {
  // Released without Close: the job was abandoned.
  if (!closed_) Abandon();
}

HRESULT PdfPrintControl::Start() {
  path_ = target_->PartialOutputPath();
  if (path_.empty()) return E_UNEXPECTED;
  file_ = std::fopen(path_.c_str(), "wb");
  if (!file_) return FromErrno(errno);
  // The first page's size is set again by AddPage before anything is drawn.
  pdf_ = cairo_pdf_surface_create_for_stream(&PdfPrintControl::Write, this, 612, 792);
  if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
    Abandon();
    return E_OUTOFMEMORY;
  }
  cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_CREATOR, "qpplatform print control");
  return S_OK;
}

cairo_status_t PdfPrintControl::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfPrintControl*>(closure);
  if (!self->file_) return CAIRO_STATUS_SUCCESS;  // abandoned: bytes are dropped
  if (std::fwrite(data, 1, length, self->file_) != length) {
    self->writeFailed_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void PdfPrintControl::Abandon() {
  FILE* file = file_;
  file_ = nullptr;  // from here on cairo's output goes nowhere
  if (pdf_) {
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
  }
  if (file) {
    std::fclose(file);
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
    return E_ABORT;
  }
  const double width = pageSize.width * kPointsPerDip, height = pageSize.height * kPointsPerDip;
  cairo_pdf_surface_set_size(pdf_, width, height);
  // The page is the recording's rectangle of the page size, painted as a bounded
  // piece of it: cairo then writes the page, its images included, when the page ends,
  // so that a long job does not pile up in memory. Painted unbounded, cairo 1.16 kept
  // every page until the file was finished, wrote it empty when the command list had
  // been released before (as the document does right after AddPage), and never freed
  // the images in it.
  cairo_surface_t* page = cairo_surface_create_for_rectangle(list->Recording(), 0, 0, pageSize.width, pageSize.height);
  cairo_t* cr = cairo_create(pdf_);
  // The recording is in DIPs; the page is in points.
  cairo_scale(cr, kPointsPerDip, kPointsPerDip);
  cairo_set_source_surface(cr, page, 0, 0);
  cairo_paint(cr);
  cairo_show_page(cr);
  cairo_status_t status = cairo_surface_status(page);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(page);
  if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
    const bool ioError = writeFailed_;
    Abandon();
    return ioError ? HRESULT_FROM_WIN32(kErrorWriteFault) : E_OUTOFMEMORY;
  }
  ++pages_;
  target_->PageAdded(pageSize.width, pageSize.height);
  return S_OK;
}

HRESULT PdfPrintControl::Close() {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1PrintControl::Close"); FAILED(hr)) return hr;
  if (closed_) return D2DERR_PRINT_JOB_CLOSED;
  if (target_->IsCancelled()) {
    Abandon();
    return E_ABORT;
  }
  cairo_surface_finish(pdf_);
  const bool ok = cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS && !writeFailed_;
  cairo_surface_destroy(pdf_);
  pdf_ = nullptr;
  const bool flushed = std::fflush(file_) == 0;
  std::fclose(file_);
  file_ = nullptr;
  closed_ = true;
  if (!ok || !flushed) {
    ::unlink(path_.c_str());
    return HRESULT_FROM_WIN32(kErrorWriteFault);
  }
  return target_->JobClosed();
}

}  // namespace qp::graphics
