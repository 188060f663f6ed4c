// Stand-in internal: the package targets the dialog hands to the document: the preview
// target (GetPackageTarget with ID_PREVIEWPACKAGETARGET_DXGI gives the
// IPrintPreviewDxgiPackageTarget that receives preview pages) and the document target
// of a print job, which the print control writes through IQpPrintJobTarget.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/com/runtime_class.h"
#include "platform/printing/dialog_records.h"
#include "platform/printing/print_document_source.h"
#include "platform/printing/print_job_target.h"

namespace qp::printing {

class Dialog;

class PreviewDxgiTarget final : public RuntimeClass<IPrintPreviewDxgiPackageTarget> {
 public:
  explicit PreviewDxgiTarget(std::weak_ptr<Dialog> dialog) : dialog_(std::move(dialog)) {}
  HRESULT STDMETHODCALLTYPE SetJobPageCount(PageCountType countType, UINT32 count) override;
  HRESULT STDMETHODCALLTYPE DrawPage(UINT32 jobPageNumber, IDXGISurface* pageImage, FLOAT dpiX, FLOAT dpiY) override;
  HRESULT STDMETHODCALLTYPE InvalidatePreview() override;

 private:
  const std::weak_ptr<Dialog> dialog_;
};

class PreviewPackageTarget final : public RuntimeClass<IPrintDocumentPackageTarget> {
 public:
  explicit PreviewPackageTarget(std::weak_ptr<Dialog> dialog);
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* targetCount, GUID** targetTypes) override;
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID guidTargetType, REFIID riid, void** ppvTarget) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;

 private:
  ComPtr<PreviewDxgiTarget> dxgi_;
};

// The print job as the document target builds it; the dialog keeps it for reading.
struct JobRecord {
  mutable std::mutex lock;
  PrintJob job;
  std::string partialPath;
  std::string finalPath;
  // Set when the document has let go of the job's target: the job gets no more pages
  // and, unless it was closed, never will be.
  bool targetReleased = false;
};

// Abandons the job, as the target's Cancel does (a closed job stays published).
HRESULT CancelJob(JobRecord& record);

class DocumentPackageTarget final : public RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  // The job is written to <folder>/<name>.partial and published as <folder>/<name>.
  // The dialog does not hold the target: once the document lets go of it, the record
  // says so.
  DocumentPackageTarget(std::shared_ptr<JobRecord> record);
  ~DocumentPackageTarget() override;
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* targetCount, GUID** targetTypes) override;
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID guidTargetType, REFIID riid, void** ppvTarget) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;

  std::string PartialOutputPath() override;
  void PageAdded(double widthDips, double heightDips) override;
  HRESULT JobClosed() override;
  bool IsCancelled() override;

 private:
  const std::shared_ptr<JobRecord> record_;
};

// A new job record under the job folder of the control surface; null when the folder
// cannot be made.
std::shared_ptr<JobRecord> NewJobRecord();

}  // namespace qp::printing
