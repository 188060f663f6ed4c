#include "platform/printing/ui_operation.h"

#include "platform/printing/apartment_delivery.h"
#include "platform/printing/print_dialog.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {

#define E_ILLEGAL_STATE_CHANGE QP_HR(0x8000000D)
#define E_ILLEGAL_DELEGATE_ASSIGNMENT QP_HR(0x80000018)

HRESULT UiOperation::QueryInterface(REFIID riid, void** ppv) {
  QP_QUERY_FAULT_POINT(riid, ppv);
  return QueryOwn(riid, ppv);
}

HRESULT UiOperation::put_Completed(IAsyncOperationCompletedHandler<bool>* handler) {
  QP_FAULT_POINT("IAsyncOperation::put_Completed", nullptr);
  if (!handler) return E_INVALIDARG;
  AsyncStatus status;
  {
    std::lock_guard guard(lock_);
    if (handler_ || handlerCalled_) return E_ILLEGAL_DELEGATE_ASSIGNMENT;
    if (status_ == Started) {
      // Called when the dialog ends, from its thread: in the apartment it came from.
      handler_ = BindToCallerApartment(handler, "IAsyncOperation.Completed");
      return handler_ ? S_OK : E_OUTOFMEMORY;
    }
    handlerCalled_ = true;
    status = status_;
  }
  handler->Invoke(this, status);  // already over: called at once
  return S_OK;
}

HRESULT UiOperation::get_Completed(IAsyncOperationCompletedHandler<bool>** handler) {
  if (!handler) return E_POINTER;
  *handler = nullptr;
  QP_FAULT_POINT("IAsyncOperation::get_Completed", nullptr);
  std::lock_guard guard(lock_);
  return handler_.CopyTo(handler);
}

HRESULT UiOperation::GetResults(boolean* results) {
  if (!results) return E_POINTER;
  *results = 0;
  QP_FAULT_POINT("IAsyncOperation::GetResults", nullptr);
  std::lock_guard guard(lock_);
  if (closed_) return E_ILLEGAL_METHOD_CALL;
  switch (status_) {
    case Completed: *results = result_ ? 1 : 0; return S_OK;
    case Error: return errorCode_;
    default: return E_ILLEGAL_METHOD_CALL;
  }
}

HRESULT UiOperation::get_Id(UINT32* id) {
  if (!id) return E_POINTER;
  QP_FAULT_POINT("IAsyncInfo::get_Id", nullptr);
  *id = 1;
  return S_OK;
}

HRESULT UiOperation::get_Status(AsyncStatus* status) {
  if (!status) return E_POINTER;
  QP_FAULT_POINT("IAsyncInfo::get_Status", nullptr);
  std::lock_guard guard(lock_);
  if (closed_) return E_ILLEGAL_METHOD_CALL;
  *status = status_;
  return S_OK;
}

HRESULT UiOperation::get_ErrorCode(HRESULT* errorCode) {
  if (!errorCode) return E_POINTER;
  QP_FAULT_POINT("IAsyncInfo::get_ErrorCode", nullptr);
  std::lock_guard guard(lock_);
  if (closed_) return E_ILLEGAL_METHOD_CALL;
  *errorCode = status_ == Error ? errorCode_ : S_OK;
  return S_OK;
}

HRESULT UiOperation::Cancel() {
  QP_FAULT_POINT("IAsyncInfo::Cancel", nullptr);
  std::shared_ptr<Dialog> dialog;
  {
    std::lock_guard guard(lock_);
    if (closed_) return E_ILLEGAL_METHOD_CALL;
    if (status_ != Started) return S_OK;
    dialog = dialog_.lock();
  }
  Finish(Canceled, false, S_OK);
  if (dialog) dialog->UiOperationCancelled();
  return S_OK;
}

HRESULT UiOperation::Close() {
  QP_FAULT_POINT("IAsyncInfo::Close", nullptr);
  std::lock_guard guard(lock_);
  if (status_ == Started) return E_ILLEGAL_STATE_CHANGE;
  closed_ = true;
  return S_OK;
}

void UiOperation::SetDialog(std::weak_ptr<Dialog> dialog) {
  std::lock_guard guard(lock_);
  dialog_ = std::move(dialog);
}

void UiOperation::Finish(AsyncStatus status, bool result, HRESULT errorCode) {
  ComPtr<IAsyncOperationCompletedHandler<bool>> handler;
  {
    std::lock_guard guard(lock_);
    if (status_ != Started) return;
    status_ = status;
    result_ = result;
    errorCode_ = errorCode;
    handler = std::move(handler_);
    if (handler) handlerCalled_ = true;
  }
  if (handler) handler->Invoke(this, status);
}

AsyncStatus UiOperation::Status() const {
  std::lock_guard guard(lock_);
  return status_;
}

}  // namespace qp::printing
