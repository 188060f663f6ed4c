// The print manager of a window and its print tasks ("Windows.Graphics.Printing"):
// the print-task request, the task's source request with its deferral, and the task's
// completion.
#pragma once

#include "platform/printing/async_operation.h"
#include "platform/printing/print_document_source.h"
#include "platform/printing/print_task_options.h"

enum PrintTaskCompletion : int {
  PrintTaskCompletion_Abandoned = 0,
  PrintTaskCompletion_Canceled = 1,
  PrintTaskCompletion_Failed = 2,
  PrintTaskCompletion_Submitted = 3,
};

struct IPrintManager;
struct IPrintTask;
struct IPrintTaskRequest;
struct IPrintTaskRequestedEventArgs;
struct IPrintTaskCompletedEventArgs;
using PrintManager = IPrintManager;
using PrintTask = IPrintTask;
using PrintTaskRequestedEventArgs = IPrintTaskRequestedEventArgs;
using PrintTaskCompletedEventArgs = IPrintTaskCompletedEventArgs;

template <>
struct ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*> : IUnknown {
  QP_IID(0x51501051, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x51, 0x00, 0x51)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintManager* sender, IPrintTaskRequestedEventArgs* args) = 0;

 protected:
  ~ITypedEventHandler() = default;
};

template <>
struct ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*> : IUnknown {
  QP_IID(0x51501052, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x52, 0x00, 0x52)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintTask* sender, IPrintTaskCompletedEventArgs* args) = 0;

 protected:
  ~ITypedEventHandler() = default;
};

struct IPrintTaskSourceRequestedDeferral : IInspectable {
  QP_IID(0x51501053, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x53, 0x00, 0x53)
  // The print system goes on once the deferral is complete.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;

 protected:
  ~IPrintTaskSourceRequestedDeferral() = default;
};

struct IPrintTaskSourceRequestedArgs : IInspectable {
  QP_IID(0x51501054, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x54, 0x00, 0x54)
  // The print system keeps the source and pulls pages from it.
  virtual HRESULT STDMETHODCALLTYPE SetSource(IPrintDocumentSource* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskSourceRequestedDeferral** deferral) = 0;

 protected:
  ~IPrintTaskSourceRequestedArgs() = default;
};

// The delegate that CreatePrintTask keeps and calls when the task needs its source.
struct IPrintTaskSourceRequestedHandler : IUnknown {
  QP_IID(0x51501055, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x55, 0x00, 0x55)
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintTaskSourceRequestedArgs* args) = 0;

 protected:
  ~IPrintTaskSourceRequestedHandler() = default;
};

struct IPrintTaskCompletedEventArgs : IInspectable {
  QP_IID(0x51501056, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x56, 0x00, 0x56)
  virtual HRESULT STDMETHODCALLTYPE get_Completion(PrintTaskCompletion* value) = 0;

 protected:
  ~IPrintTaskCompletedEventArgs() = default;
};

struct IPrintTask : IInspectable {
  QP_IID(0x51501057, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x57, 0x00, 0x57)
  // The task's PrintTaskOptions.
  virtual HRESULT STDMETHODCALLTYPE get_Options(IPrintTaskOptionsCore** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Completed(ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>* eventHandler,
                                                  EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Completed(EventRegistrationToken eventCookie) = 0;

 protected:
  ~IPrintTask() = default;
};

struct IPrintTaskRequest : IInspectable {
  QP_IID(0x51501058, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x58, 0x00, 0x58)
  virtual HRESULT STDMETHODCALLTYPE CreatePrintTask(HSTRING title, IPrintTaskSourceRequestedHandler* handler,
                                                    IPrintTask** task) = 0;

 protected:
  ~IPrintTaskRequest() = default;
};

struct IPrintTaskRequestedEventArgs : IInspectable {
  QP_IID(0x51501059, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x59, 0x00, 0x59)
  virtual HRESULT STDMETHODCALLTYPE get_Request(IPrintTaskRequest** value) = 0;

 protected:
  ~IPrintTaskRequestedEventArgs() = default;
};

struct IPrintManager : IInspectable {
  QP_IID(0x5150105A, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x5A, 0x00, 0x5A)
  virtual HRESULT STDMETHODCALLTYPE add_PrintTaskRequested(
      ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PrintTaskRequested(EventRegistrationToken eventCookie) = 0;

 protected:
  ~IPrintManager() = default;
};

// The activation factory of "Windows.Graphics.Printing.PrintManager" for desktop windows.
struct IPrintManagerInterop : IInspectable {
  QP_IID(0x5150105B, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x5B, 0x00, 0x5B)
  // The window's print manager (one per window) for riid; E_INVALIDARG for a window that
  // does not exist.
  virtual HRESULT STDMETHODCALLTYPE GetForWindow(HWND appWindow, REFIID riid, void** printManager) = 0;
  // Shows the print dialog for the window; gives the IAsyncOperation<bool> that ends
  // with false when the dialog closes before a print task exists.
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUIForWindowAsync(HWND appWindow, REFIID riid, void** asyncOperation) = 0;

 protected:
  ~IPrintManagerInterop() = default;
};
