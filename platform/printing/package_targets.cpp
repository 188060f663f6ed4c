#include "platform/printing/package_targets.h"

#include <cstdio>
#include <filesystem>

#include "platform/printing/page_pixels.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {
namespace {

HRESULT OneTargetType(const GUID& type, UINT32* targetCount, GUID** targetTypes) {
  if (!targetCount || !targetTypes) return E_POINTER;
  *targetCount = 0;
  *targetTypes = nullptr;
  auto* types = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!types) return E_OUTOFMEMORY;
  types[0] = type;
  *targetCount = 1;
  *targetTypes = types;
  return S_OK;
}

}  // namespace

HRESULT PreviewDxgiTarget::SetJobPageCount(PageCountType countType, UINT32 count) {
  QP_FAULT_POINT("IPrintPreviewDxgiPackageTarget::SetJobPageCount", nullptr);
  if (auto dialog = dialog_.lock()) dialog->JobPageCountSet(countType, count);
  return S_OK;
}

HRESULT PreviewDxgiTarget::DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) {
  QP_FAULT_POINT("IPrintPreviewDxgiPackageTarget::DrawPage", nullptr);
  if (!pageImage) return E_INVALIDARG;
  // The preview keeps the page as drawn now, whatever the document does with the surface
  // afterwards (the capture copies it only if it is used again).
  auto capture = [pageImage] { return CapturePagePixels(pageImage); };
  bool ok;
  if (auto dialog = dialog_.lock())
    ok = dialog->PageDrawn(jobPageNumber, dpiX, dpiY, capture);
  else
    ok = capture() != nullptr;
  return ok ? S_OK : E_INVALIDARG;
}

HRESULT PreviewDxgiTarget::InvalidatePreview() {
  QP_FAULT_POINT("IPrintPreviewDxgiPackageTarget::InvalidatePreview", nullptr);
  if (auto dialog = dialog_.lock()) dialog->InvalidatePreview();
  return S_OK;
}

PreviewPackageTarget::PreviewPackageTarget(std::weak_ptr<Dialog> dialog)
    : dxgi_(Make<PreviewDxgiTarget>(std::move(dialog))) {}

HRESULT PreviewPackageTarget::GetPackageTargetTypes(UINT32* targetCount, GUID** targetTypes) {
  QP_FAULT_POINT("IPrintDocumentPackageTarget::GetPackageTargetTypes", nullptr);
  return OneTargetType(ID_PREVIEWPACKAGETARGET_DXGI, targetCount, targetTypes);
}

HRESULT PreviewPackageTarget::GetPackageTarget(REFGUID guidTargetType, REFIID riid, void** ppvTarget) {
  if (!ppvTarget) return E_POINTER;
  *ppvTarget = nullptr;
  QP_FAULT_POINT("IPrintDocumentPackageTarget::GetPackageTarget", nullptr);
  if (!(guidTargetType == ID_PREVIEWPACKAGETARGET_DXGI)) return E_INVALIDARG;
  if (!dxgi_) return E_OUTOFMEMORY;
  return dxgi_->QueryInterface(riid, ppvTarget);
}

HRESULT PreviewPackageTarget::Cancel() {
  QP_FAULT_POINT("IPrintDocumentPackageTarget::Cancel", nullptr);
  return S_OK;
}

HRESULT CancelJob(JobRecord& record) {
  QP_FAULT_POINT("IPrintDocumentPackageTarget::Cancel", nullptr);
  std::lock_guard guard(record.lock);
  if (record.job.closed) return S_OK;  // already published: the job went to the printer
  record.job.cancelled = true;
  std::error_code ignored;
  std::filesystem::remove(record.partialPath, ignored);
  return S_OK;
}

DocumentPackageTarget::DocumentPackageTarget(std::shared_ptr<JobRecord> record) : record_(std::move(record)) {}

DocumentPackageTarget::~DocumentPackageTarget() {
  std::lock_guard guard(record_->lock);
  record_->targetReleased = true;
}

HRESULT DocumentPackageTarget::GetPackageTargetTypes(UINT32* targetCount, GUID** targetTypes) {
  QP_FAULT_POINT("IPrintDocumentPackageTarget::GetPackageTargetTypes", nullptr);
  return OneTargetType(ID_DOCUMENTPACKAGETARGET_QPPDF, targetCount, targetTypes);
}

HRESULT DocumentPackageTarget::GetPackageTarget(REFGUID guidTargetType, REFIID riid, void** ppvTarget) {
  if (!ppvTarget) return E_POINTER;
  *ppvTarget = nullptr;
  QP_FAULT_POINT("IPrintDocumentPackageTarget::GetPackageTarget", nullptr);
  if (!(guidTargetType == ID_DOCUMENTPACKAGETARGET_QPPDF)) return E_INVALIDARG;
  return QueryInterface(riid, ppvTarget);
}

HRESULT DocumentPackageTarget::Cancel() { return CancelJob(*record_); }

std::string DocumentPackageTarget::PartialOutputPath() {
  std::lock_guard guard(record_->lock);
  return record_->partialPath;
}

void DocumentPackageTarget::PageAdded(double widthDips, double heightDips) {
  std::lock_guard guard(record_->lock);
  if (!record_->job.cancelled && !record_->job.closed) record_->job.pageSizesDips.emplace_back(widthDips, heightDips);
}

HRESULT DocumentPackageTarget::JobClosed() {
  std::lock_guard guard(record_->lock);
  std::error_code error;
  if (record_->job.cancelled) {
    std::filesystem::remove(record_->partialPath, error);
    return kPrintJobCancelled;
  }
  if (record_->job.closed) return E_ILLEGAL_METHOD_CALL;
  std::filesystem::rename(record_->partialPath, record_->finalPath, error);
  if (error) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);  // the print control wrote nothing there
  record_->job.closed = true;
  record_->job.outputPath = record_->finalPath;
  return S_OK;
}

bool DocumentPackageTarget::IsCancelled() {
  std::lock_guard guard(record_->lock);
  return record_->job.cancelled;
}

}  // namespace qp::printing
