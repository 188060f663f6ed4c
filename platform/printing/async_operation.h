// Asynchronous operations of the Windows Runtime: IAsyncInfo and IAsyncOperation<bool>,
// the operation that ShowPrintUIForWindowAsync gives.
#pragma once

#include "platform/printing/winrt_types.h"

enum AsyncStatus : int { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

struct IAsyncInfo : IInspectable {
  QP_IID(0x51501004, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x04, 0x00, 0x04)
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
  // The failure that ended the operation (status Error); S_OK otherwise.
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;

 protected:
  ~IAsyncInfo() = default;
};

template <class T>
struct IAsyncOperation;
template <class T>
struct IAsyncOperationCompletedHandler;

template <>
struct IAsyncOperationCompletedHandler<bool> : IUnknown {
  QP_IID(0x51501005, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x05, 0x00, 0x05)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<bool>* asyncInfo, AsyncStatus status) = 0;

 protected:
  ~IAsyncOperationCompletedHandler() = default;
};

template <>
struct IAsyncOperation<bool> : IInspectable {
  QP_IID(0xCDB5EFB3, 0x5788, 0x509D, 0x9B, 0xE1, 0x71, 0xCC, 0xB8, 0xA3, 0x36, 0x2A)
  // Called once when the operation ends; at once when it has already ended.
  virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandler<bool>* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<bool>** handler) = 0;
  // E_ILLEGAL_METHOD_CALL before the operation has completed.
  virtual HRESULT STDMETHODCALLTYPE GetResults(boolean* results) = 0;

 protected:
  ~IAsyncOperation() = default;
};
