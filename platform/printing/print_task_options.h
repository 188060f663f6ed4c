// The options of a print task (the runtime class PrintTaskOptions) and the standard
// option ids: page descriptions, orientation, copies, paper, duplex, page ranges and
// the list of options the dialog displays.
#pragma once

#include "platform/printing/collections.h"

enum PrintOrientation : int {
  PrintOrientation_Default = 0,
  PrintOrientation_Portrait = 3,
  PrintOrientation_Landscape = 5,
};

enum PrintMediaSize : int {
  PrintMediaSize_Default = 0,
  PrintMediaSize_IsoA3 = 9,
  PrintMediaSize_IsoA4 = 12,
  PrintMediaSize_IsoA5 = 15,
  PrintMediaSize_NorthAmericaLegal = 111,
  PrintMediaSize_NorthAmericaLetter = 113,
};

enum PrintDuplex : int {
  PrintDuplex_Default = 0,
  PrintDuplex_OneSided = 1,
  PrintDuplex_TwoSidedShortEdge = 2,
  PrintDuplex_TwoSidedLongEdge = 3,
};

// A page of the job in device-independent pixels (1/96 inch); the imageable rectangle
// is the part of the paper the printer can mark.
struct PrintPageDescription {
  Size PageSize;
  Rect ImageableRect;
  UINT32 DpiX;
  UINT32 DpiY;
};

// The default interface of PrintTaskOptions.
struct IPrintTaskOptionsCore : IInspectable {
  QP_IID(0x51501021, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x21, 0x00, 0x21)
  virtual HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32 jobPageNumber, PrintPageDescription* description) = 0;

 protected:
  ~IPrintTaskOptionsCore() = default;
};
using PrintTaskOptions = IPrintTaskOptionsCore;

struct IPrintTaskOptionsCoreProperties : IInspectable {
  QP_IID(0x51501022, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x22, 0x00, 0x22)
  virtual HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32* value) = 0;

 protected:
  ~IPrintTaskOptionsCoreProperties() = default;
};

struct IPrintTaskOptionsCoreUIConfiguration : IInspectable {
  QP_IID(0x51501023, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x23, 0x00, 0x23)
  // The live list of option ids the dialog shows, in display order.
  virtual HRESULT STDMETHODCALLTYPE get_DisplayedOptions(IVector<HSTRING>** value) = 0;

 protected:
  ~IPrintTaskOptionsCoreUIConfiguration() = default;
};

struct IPrintPageRange : IInspectable {
  QP_IID(0x51501024, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x24, 0x00, 0x24)
  virtual HRESULT STDMETHODCALLTYPE get_FirstPageNumber(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastPageNumber(INT32* value) = 0;

 protected:
  ~IPrintPageRange() = default;
};

struct IPrintPageRangeFactory : IInspectable {
  QP_IID(0x51501025, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x25, 0x00, 0x25)
  // E_INVALIDARG unless 1 <= firstPage <= lastPage.
  virtual HRESULT STDMETHODCALLTYPE Create(INT32 firstPage, INT32 lastPage, IPrintPageRange** result) = 0;

 protected:
  ~IPrintPageRangeFactory() = default;
};

struct IPrintPageRangeOptions : IInspectable {
  QP_IID(0x51501026, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x26, 0x00, 0x26)
  virtual HRESULT STDMETHODCALLTYPE put_AllowAllPages(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowAllPages(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowCurrentPage(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowCurrentPage(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowCustomSetOfPages(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowCustomSetOfPages(boolean* value) = 0;

 protected:
  ~IPrintPageRangeOptions() = default;
};

struct IPrintTaskOptions2 : IInspectable {
  QP_IID(0x51501027, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x27, 0x00, 0x27)
  virtual HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) = 0;
  // The live list of the task's custom page ranges.
  virtual HRESULT STDMETHODCALLTYPE get_CustomPageRanges(IVector<PrintPageRange*>** value) = 0;

 protected:
  ~IPrintTaskOptions2() = default;
};

// The ids of the standard options ("Windows.Graphics.Printing.StandardPrintTaskOptions").
// Each getter gives a new string the caller deletes.
struct IStandardPrintTaskOptionsStatic : IInspectable {
  QP_IID(0x51501028, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x28, 0x00, 0x28)
  virtual HRESULT STDMETHODCALLTYPE get_MediaSize(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Orientation(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Duplex(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Copies(HSTRING* value) = 0;

 protected:
  ~IStandardPrintTaskOptionsStatic() = default;
};

struct IStandardPrintTaskOptionsStatic3 : IInspectable {
  QP_IID(0x51501029, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x29, 0x00, 0x29)
  virtual HRESULT STDMETHODCALLTYPE get_CustomPageRanges(HSTRING* value) = 0;

 protected:
  ~IStandardPrintTaskOptionsStatic3() = default;
};
