// Stand-in internal: the IAsyncOperation<bool> of ShowPrintUIForWindowAsync. It ends
// when the dialog closes: true once a print task existed, false when the dialog closed
// before; the control surface can also end it Canceled or in Error.
#pragma once

#include <memory>
#include <mutex>

#include "platform/com/runtime_class.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {

class Dialog;

class UiOperation final : public RuntimeClass<IAsyncOperation<bool>, IAsyncInfo> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT QueryOwn(REFIID riid, void** ppv) { return RuntimeClass::QueryInterface(riid, ppv); }
  HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandler<bool>* handler) override;
  HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<bool>** handler) override;
  HRESULT STDMETHODCALLTYPE GetResults(boolean* results) override;
  HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) override;
  HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) override;
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) override;
  HRESULT STDMETHODCALLTYPE Cancel() override;
  HRESULT STDMETHODCALLTYPE Close() override;

  void SetDialog(std::weak_ptr<Dialog> dialog);
  // Ends the operation once (later calls change nothing) and calls the completion
  // handler on the calling thread.
  void Finish(AsyncStatus status, bool result, HRESULT errorCode);
  AsyncStatus Status() const;

 private:
  mutable std::mutex lock_;
  std::weak_ptr<Dialog> dialog_;
  AsyncStatus status_ = Started;
  bool result_ = false;
  HRESULT errorCode_ = S_OK;
  bool closed_ = false;
  ComPtr<IAsyncOperationCompletedHandler<bool>> handler_;
  bool handlerCalled_ = false;
};

}  // namespace qp::printing
