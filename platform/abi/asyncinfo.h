// IAsyncInfo and AsyncStatus (asyncinfo.h): the SDK's header on Windows (it is right),
// the same declarations at global scope for the stand-in.
#pragma once

#include "platform/abi/inspectable.h"

#ifdef _WIN32
#include <asyncinfo.h>
#else
enum AsyncStatus : int { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

struct IAsyncInfo : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
  // The failure that ended the operation (status Error); S_OK otherwise.
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* errorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
QP_DEFINE_UUID(IAsyncInfo, 0x00000036, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
#endif
