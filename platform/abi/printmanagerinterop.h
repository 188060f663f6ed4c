// printmanagerinterop.h: the activation factory of "Windows.Graphics.Printing.PrintManager"
// for desktop windows.
#pragma once

#include "platform/abi/inspectable.h"

struct IPrintManagerInterop : IInspectable {
  // The window's print manager (one per window) for riid; E_INVALIDARG for a window that
  // does not exist.
  virtual HRESULT STDMETHODCALLTYPE GetForWindow(HWND appWindow, REFIID riid, void** printManager) = 0;
  // Shows the print dialog for the window; gives the IAsyncOperation<bool> that ends
  // with false when the dialog closes before a print task exists.
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUIForWindowAsync(HWND appWindow, REFIID riid, void** asyncOperation) = 0;
};
QP_DEFINE_UUID(IPrintManagerInterop, 0xc5435a42, 0x8d43, 0x4e7b, 0xa6, 0x8a, 0xef, 0x31, 0x1e, 0x39, 0x20, 0x87)
