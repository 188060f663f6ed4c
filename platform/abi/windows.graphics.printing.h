// Windows.Graphics.Printing: the print manager of a window, its print tasks and their
// options, in the SDK's layout. Runtime classes are declared by name only; a parameter
// of class type is its default interface.
#pragma once

#include "platform/abi/windows.foundation.collections.h"
#include "platform/abi/windows.foundation.h"

namespace ABI::Windows::ApplicationModel::DataTransfer {
struct IDataPackagePropertySet;
}  // namespace ABI::Windows::ApplicationModel::DataTransfer

namespace ABI::Windows::Graphics::Printing {

class PrintManager;
class PrintTask;
class PrintTaskRequest;
class PrintTaskRequestedEventArgs;
class PrintTaskRequestedDeferral;
class PrintTaskSourceRequestedArgs;
class PrintTaskSourceRequestedDeferral;
class PrintTaskCompletedEventArgs;
class PrintTaskProgressingEventArgs;
class PrintTaskOptions;
class PrintPageRange;
class PrintPageRangeOptions;

struct IPrintManager;
struct IPrintTask;
struct IPrintTaskRequestedEventArgs;
struct IPrintTaskCompletedEventArgs;
struct IPrintTaskProgressingEventArgs;
struct IPrintPageRange;

enum PrintTaskCompletion : int {
  PrintTaskCompletion_Abandoned = 0,
  PrintTaskCompletion_Canceled = 1,
  PrintTaskCompletion_Failed = 2,
  PrintTaskCompletion_Submitted = 3,
};

enum PrintOrientation : int {
  PrintOrientation_Default = 0,
  PrintOrientation_NotAvailable = 1,
  PrintOrientation_PrinterCustom = 2,
  PrintOrientation_Portrait = 3,
  PrintOrientation_PortraitFlipped = 4,
  PrintOrientation_Landscape = 5,
  PrintOrientation_LandscapeFlipped = 6,
};

enum PrintDuplex : int {
  PrintDuplex_Default = 0,
  PrintDuplex_NotAvailable = 1,
  PrintDuplex_PrinterCustom = 2,
  PrintDuplex_OneSided = 3,
  PrintDuplex_TwoSidedShortEdge = 4,
  PrintDuplex_TwoSidedLongEdge = 5,
};

// The values of the list the product names, with their neighbours; the list runs on
// consecutively to PrintMediaSize_Roll54Inch = 172.
enum PrintMediaSize : int {
  PrintMediaSize_Default = 0,
  PrintMediaSize_NotAvailable = 1,
  PrintMediaSize_PrinterCustom = 2,
  PrintMediaSize_BusinessCard = 3,
  PrintMediaSize_CreditCard = 4,
  PrintMediaSize_IsoA0 = 5,
  PrintMediaSize_IsoA1 = 6,
  PrintMediaSize_IsoA10 = 7,
  PrintMediaSize_IsoA2 = 8,
  PrintMediaSize_IsoA3 = 9,
  PrintMediaSize_IsoA3Extra = 10,
  PrintMediaSize_IsoA3Rotated = 11,
  PrintMediaSize_IsoA4 = 12,
  PrintMediaSize_IsoA4Extra = 13,
  PrintMediaSize_IsoA4Rotated = 14,
  PrintMediaSize_IsoA5 = 15,
  PrintMediaSize_NorthAmericaExecutive = 108,
  PrintMediaSize_NorthAmericaGermanLegalFanfold = 109,
  PrintMediaSize_NorthAmericaGermanStandardFanfold = 110,
  PrintMediaSize_NorthAmericaLegal = 111,
  PrintMediaSize_NorthAmericaLegalExtra = 112,
  PrintMediaSize_NorthAmericaLetter = 113,
  PrintMediaSize_NorthAmericaLetterExtra = 114,
  PrintMediaSize_Roll54Inch = 172,
};

// Only the values before and after the list are named here (it ends at None = 31).
enum PrintMediaType : int {
  PrintMediaType_Default = 0,
  PrintMediaType_NotAvailable = 1,
  PrintMediaType_PrinterCustom = 2,
  PrintMediaType_AutoSelect = 3,
  PrintMediaType_None = 31,
};

enum PrintQuality : int {
  PrintQuality_Default = 0,
  PrintQuality_NotAvailable = 1,
  PrintQuality_PrinterCustom = 2,
  PrintQuality_Automatic = 3,
  PrintQuality_Draft = 4,
  PrintQuality_Fax = 5,
  PrintQuality_High = 6,
  PrintQuality_Normal = 7,
  PrintQuality_Photographic = 8,
  PrintQuality_Text = 9,
};

enum PrintColorMode : int {
  PrintColorMode_Default = 0,
  PrintColorMode_NotAvailable = 1,
  PrintColorMode_PrinterCustom = 2,
  PrintColorMode_Color = 3,
  PrintColorMode_Grayscale = 4,
  PrintColorMode_Monochrome = 5,
};

enum PrintCollation : int {
  PrintCollation_Default = 0,
  PrintCollation_NotAvailable = 1,
  PrintCollation_PrinterCustom = 2,
  PrintCollation_Collated = 3,
  PrintCollation_Uncollated = 4,
};

enum PrintStaple : int {
  PrintStaple_Default = 0,
  PrintStaple_NotAvailable = 1,
  PrintStaple_PrinterCustom = 2,
  PrintStaple_None = 3,
  PrintStaple_StapleTopLeft = 4,
  PrintStaple_StapleTopRight = 5,
  PrintStaple_StapleBottomLeft = 6,
  PrintStaple_StapleBottomRight = 7,
  PrintStaple_StapleDualLeft = 8,
  PrintStaple_StapleDualRight = 9,
  PrintStaple_StapleDualTop = 10,
  PrintStaple_StapleDualBottom = 11,
  PrintStaple_SaddleStitch = 12,
};

enum PrintHolePunch : int {
  PrintHolePunch_Default = 0,
  PrintHolePunch_NotAvailable = 1,
  PrintHolePunch_PrinterCustom = 2,
  PrintHolePunch_None = 3,
  PrintHolePunch_LeftEdge = 4,
  PrintHolePunch_RightEdge = 5,
  PrintHolePunch_TopEdge = 6,
  PrintHolePunch_BottomEdge = 7,
};

enum PrintBinding : int {
  PrintBinding_Default = 0,
  PrintBinding_NotAvailable = 1,
  PrintBinding_PrinterCustom = 2,
  PrintBinding_None = 3,
  PrintBinding_Bale = 4,
  PrintBinding_BindBottom = 5,
  PrintBinding_BindLeft = 6,
  PrintBinding_BindRight = 7,
  PrintBinding_BindTop = 8,
  PrintBinding_Booklet = 9,
  PrintBinding_EdgeStitchBottom = 10,
  PrintBinding_EdgeStitchLeft = 11,
  PrintBinding_EdgeStitchRight = 12,
  PrintBinding_EdgeStitchTop = 13,
  PrintBinding_Fold = 14,
  PrintBinding_JogOffset = 15,
  PrintBinding_Trim = 16,
};

enum PrintBordering : int {
  PrintBordering_Default = 0,
  PrintBordering_NotAvailable = 1,
  PrintBordering_PrinterCustom = 2,
  PrintBordering_Bordered = 3,
  PrintBordering_Borderless = 4,
};

// A page of the job in device-independent pixels (1/96 inch); the imageable rectangle
// is the part of the paper the printer can mark.
struct PrintPageDescription {
  ABI::Windows::Foundation::Size PageSize;
  ABI::Windows::Foundation::Rect ImageableRect;
  UINT32 DpiX;
  UINT32 DpiY;
};

}  // namespace ABI::Windows::Graphics::Printing

namespace ABI::Windows::Foundation {

template <>
struct ITypedEventHandler<Graphics::Printing::PrintManager*, Graphics::Printing::PrintTaskRequestedEventArgs*>
    : ITypedEventHandler_impl<
          Internal::AggregateType<Graphics::Printing::PrintManager*, Graphics::Printing::IPrintManager*>,
          Internal::AggregateType<Graphics::Printing::PrintTaskRequestedEventArgs*,
                                  Graphics::Printing::IPrintTaskRequestedEventArgs*>> {};
template <>
struct ITypedEventHandler<Graphics::Printing::PrintTask*, IInspectable*>
    : ITypedEventHandler_impl<Internal::AggregateType<Graphics::Printing::PrintTask*, Graphics::Printing::IPrintTask*>,
                              IInspectable*> {};
template <>
struct ITypedEventHandler<Graphics::Printing::PrintTask*, Graphics::Printing::PrintTaskProgressingEventArgs*>
    : ITypedEventHandler_impl<Internal::AggregateType<Graphics::Printing::PrintTask*, Graphics::Printing::IPrintTask*>,
                              Internal::AggregateType<Graphics::Printing::PrintTaskProgressingEventArgs*,
                                                      Graphics::Printing::IPrintTaskProgressingEventArgs*>> {};
template <>
struct ITypedEventHandler<Graphics::Printing::PrintTask*, Graphics::Printing::PrintTaskCompletedEventArgs*>
    : ITypedEventHandler_impl<Internal::AggregateType<Graphics::Printing::PrintTask*, Graphics::Printing::IPrintTask*>,
                              Internal::AggregateType<Graphics::Printing::PrintTaskCompletedEventArgs*,
                                                      Graphics::Printing::IPrintTaskCompletedEventArgs*>> {};

namespace Collections {
template <>
struct IIterator<Graphics::Printing::PrintPageRange*>
    : IIterator_impl<
          Internal::AggregateType<Graphics::Printing::PrintPageRange*, Graphics::Printing::IPrintPageRange*>> {};
template <>
struct IIterable<Graphics::Printing::PrintPageRange*>
    : IIterable_impl<
          Internal::AggregateType<Graphics::Printing::PrintPageRange*, Graphics::Printing::IPrintPageRange*>> {};
template <>
struct IVectorView<Graphics::Printing::PrintPageRange*>
    : IVectorView_impl<
          Internal::AggregateType<Graphics::Printing::PrintPageRange*, Graphics::Printing::IPrintPageRange*>> {};
template <>
struct IVector<Graphics::Printing::PrintPageRange*>
    : IVector_impl<Internal::AggregateType<Graphics::Printing::PrintPageRange*, Graphics::Printing::IPrintPageRange*>> {
};
}  // namespace Collections

}  // namespace ABI::Windows::Foundation

namespace ABI::Windows::Graphics::Printing {

struct IPrintDocumentSource : IInspectable {};

struct IPrintTaskOptionsCore : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE GetPageDescription(UINT32 jobPageNumber, PrintPageDescription* description) = 0;
};

struct IPrintTaskOptionsCoreProperties : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_MediaSize(PrintMediaSize value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaSize(PrintMediaSize* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_MediaType(PrintMediaType value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaType(PrintMediaType* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Orientation(PrintOrientation value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Orientation(PrintOrientation* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_PrintQuality(PrintQuality value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PrintQuality(PrintQuality* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ColorMode(PrintColorMode value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ColorMode(PrintColorMode* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Duplex(PrintDuplex value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Duplex(PrintDuplex* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Collation(PrintCollation value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Collation(PrintCollation* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Staple(PrintStaple value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Staple(PrintStaple* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_HolePunch(PrintHolePunch value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HolePunch(PrintHolePunch* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Binding(PrintBinding value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Binding(PrintBinding* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MinCopies(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MaxCopies(UINT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_NumberOfCopies(UINT32 value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NumberOfCopies(UINT32* value) = 0;
};

struct IPrintTaskOptionsCoreUIConfiguration : IInspectable {
  // The live list of option ids the dialog shows, in display order.
  virtual HRESULT STDMETHODCALLTYPE
  get_DisplayedOptions(ABI::Windows::Foundation::Collections::IVector<HSTRING>** value) = 0;
};

struct IPrintPageRange : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_FirstPageNumber(INT32* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastPageNumber(INT32* value) = 0;
};

struct IPrintPageRangeFactory : IInspectable {
  // E_INVALIDARG unless 1 <= firstPage <= lastPage.
  virtual HRESULT STDMETHODCALLTYPE Create(INT32 firstPage, INT32 lastPage, IPrintPageRange** result) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateWithSinglePage(INT32 page, IPrintPageRange** result) = 0;
};

struct IPrintPageRangeOptions : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE put_AllowAllPages(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowAllPages(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowCurrentPage(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowCurrentPage(boolean* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowCustomSetOfPages(boolean value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowCustomSetOfPages(boolean* value) = 0;
};

struct IPrintTaskOptions2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_PageRangeOptions(IPrintPageRangeOptions** value) = 0;
  // The live list of the task's custom page ranges.
  virtual HRESULT STDMETHODCALLTYPE
  get_CustomPageRanges(ABI::Windows::Foundation::Collections::IVector<PrintPageRange*>** value) = 0;
};

// The ids of the standard options ("Windows.Graphics.Printing.StandardPrintTaskOptions").
// Each getter gives a new string the caller deletes.
struct IStandardPrintTaskOptionsStatic : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_MediaSize(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MediaType(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Orientation(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_PrintQuality(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ColorMode(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Duplex(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Collation(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Staple(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HolePunch(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Binding(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Copies(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_NUp(HSTRING* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_InputBin(HSTRING* value) = 0;
};

struct IStandardPrintTaskOptionsStatic3 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_CustomPageRanges(HSTRING* value) = 0;
};

struct IPrintTaskSourceRequestedDeferral : IInspectable {
  // The print system goes on once the deferral is complete.
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct IPrintTaskSourceRequestedArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Deadline(ABI::Windows::Foundation::DateTime* value) = 0;
  // The print system keeps the source and pulls pages from it.
  virtual HRESULT STDMETHODCALLTYPE SetSource(IPrintDocumentSource* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskSourceRequestedDeferral** deferral) = 0;
};

// The delegate that CreatePrintTask keeps and calls when the task needs its source.
struct IPrintTaskSourceRequestedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IPrintTaskSourceRequestedArgs* args) = 0;
};

struct IPrintTaskCompletedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Completion(PrintTaskCompletion* value) = 0;
};

struct IPrintTaskProgressingEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_DocumentPageCount(UINT32* value) = 0;
};

struct IPrintTask : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE
  get_Properties(ABI::Windows::ApplicationModel::DataTransfer::IDataPackagePropertySet** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Source(IPrintDocumentSource** value) = 0;
  // The task's PrintTaskOptions.
  virtual HRESULT STDMETHODCALLTYPE get_Options(IPrintTaskOptionsCore** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_Previewing(ABI::Windows::Foundation::ITypedEventHandler<PrintTask*, IInspectable*>* eventHandler,
                 EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Previewing(EventRegistrationToken eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_Submitting(ABI::Windows::Foundation::ITypedEventHandler<PrintTask*, IInspectable*>* eventHandler,
                 EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Submitting(EventRegistrationToken eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Progressing(
      ABI::Windows::Foundation::ITypedEventHandler<PrintTask*, PrintTaskProgressingEventArgs*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Progressing(EventRegistrationToken eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_Completed(ABI::Windows::Foundation::ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>* eventHandler,
                EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Completed(EventRegistrationToken eventCookie) = 0;
};

struct IPrintTaskRequestedDeferral : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Complete() = 0;
};

struct IPrintTaskRequest : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Deadline(ABI::Windows::Foundation::DateTime* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePrintTask(HSTRING title, IPrintTaskSourceRequestedHandler* handler,
                                                    IPrintTask** task) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeferral(IPrintTaskRequestedDeferral** deferral) = 0;
};

struct IPrintTaskRequestedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Request(IPrintTaskRequest** value) = 0;
};

struct IPrintManager : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE add_PrintTaskRequested(
      ABI::Windows::Foundation::ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>* eventHandler,
      EventRegistrationToken* eventCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PrintTaskRequested(EventRegistrationToken eventCookie) = 0;
};

}  // namespace ABI::Windows::Graphics::Printing

namespace qp::abi_instances {
namespace wf = ABI::Windows::Foundation;
namespace wgp = ABI::Windows::Graphics::Printing;
typedef wf::ITypedEventHandler<wgp::PrintManager*, wgp::PrintTaskRequestedEventArgs*> PrintTaskRequestedHandler;
typedef wf::ITypedEventHandler<wgp::PrintTask*, wgp::PrintTaskCompletedEventArgs*> PrintTaskCompletedHandler;
typedef wf::ITypedEventHandler<wgp::PrintTask*, IInspectable*> PrintTaskEventHandler;
}  // namespace qp::abi_instances

QP_DEFINE_UUID(qp::abi_instances::PrintTaskRequestedHandler, 0x8a8cb877, 0x70c5, 0x54ce, 0x8b, 0x42, 0xd7, 0x90, 0xe2,
               0x91, 0x48, 0x59)
QP_DEFINE_UUID(qp::abi_instances::PrintTaskCompletedHandler, 0xb0b02549, 0xb9ad, 0x5226, 0x89, 0x8a, 0x7b, 0x56, 0x3b,
               0x46, 0x64, 0x0c)
QP_DEFINE_UUID(qp::abi_instances::PrintTaskEventHandler, 0x4cc141d4, 0xc0d9, 0x5220, 0xb1, 0xce, 0x80, 0xff, 0xf3, 0xbd,
               0x2d, 0x44)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterator<ABI::Windows::Graphics::Printing::PrintPageRange*>,
               0x38f75665, 0xfb40, 0x53e2, 0xa9, 0x16, 0x15, 0xba, 0x75, 0x4a, 0x6a, 0x9e)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterable<ABI::Windows::Graphics::Printing::PrintPageRange*>,
               0xed6ddf38, 0x34cf, 0x5a2f, 0xb9, 0xac, 0x41, 0x3d, 0xff, 0xce, 0x7f, 0x81)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IVectorView<ABI::Windows::Graphics::Printing::PrintPageRange*>,
               0x0063b11e, 0x2098, 0x5eff, 0x96, 0x52, 0x08, 0xa3, 0x51, 0x6c, 0x99, 0xa6)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IVector<ABI::Windows::Graphics::Printing::PrintPageRange*>,
               0x1d314a18, 0x2a16, 0x542f, 0xa9, 0x86, 0x1b, 0x78, 0x41, 0xb8, 0x78, 0xaa)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintDocumentSource, 0xdedc0c30, 0xf1eb, 0x47df, 0xaa, 0xe6, 0xed,
               0x54, 0x27, 0x51, 0x1f, 0x01)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore, 0x1bdbb474, 0x4ed1, 0x41eb, 0xbe, 0x3c, 0x72,
               0xd1, 0x8e, 0xd6, 0x73, 0x37)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreProperties, 0xc1b71832, 0x9e93, 0x4e55, 0x81,
               0x4b, 0x33, 0x26, 0xa5, 0x9e, 0xfc, 0xe1)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCoreUIConfiguration, 0x62e69e23, 0x9a1e, 0x4336, 0xb7,
               0x4f, 0x3c, 0xc7, 0xf4, 0xcf, 0xf7, 0x09)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintPageRange, 0xf8a06c54, 0x6e7c, 0x51c5, 0x57, 0xfd, 0x06, 0x60,
               0xc2, 0xd7, 0x15, 0x13)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintPageRangeFactory, 0x408fd45f, 0xe047, 0x5f85, 0x71, 0x29, 0xfb,
               0x08, 0x5a, 0x4f, 0xad, 0x14)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintPageRangeOptions, 0xce6db728, 0x1357, 0x46b2, 0xa9, 0x23, 0x79,
               0xf9, 0x95, 0xf4, 0x48, 0xfc)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskOptions2, 0xeb9b1606, 0x9a36, 0x4b59, 0x86, 0x17, 0xb2, 0x17,
               0x84, 0x92, 0x62, 0xe1)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IStandardPrintTaskOptionsStatic, 0xb4483d26, 0x0dd0, 0x4cd4, 0xba,
               0xff, 0x93, 0x0f, 0xc7, 0xd6, 0xa5, 0x74)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IStandardPrintTaskOptionsStatic3, 0xbbf68e86, 0x3858, 0x41b3, 0xa7,
               0x99, 0x55, 0xdd, 0x98, 0x88, 0xd4, 0x75)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedDeferral, 0x4a1560d1, 0x6992, 0x4d9d, 0x85,
               0x55, 0x4c, 0xa4, 0x56, 0x3f, 0xb1, 0x66)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedArgs, 0xf9f067be, 0xf456, 0x41f0, 0x9c, 0x98,
               0x5c, 0xe7, 0x3e, 0x85, 0x14, 0x10)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedHandler, 0x6c109fa8, 0x5cb6, 0x4b3a, 0x86,
               0x63, 0xf3, 0x9c, 0xb0, 0x2d, 0xc9, 0xb4)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskCompletedEventArgs, 0x5bcd34af, 0x24e9, 0x4c10, 0x8d, 0x07,
               0x14, 0xc3, 0x46, 0xba, 0x3f, 0xce)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskProgressingEventArgs, 0x810cd3cb, 0xb410, 0x4282, 0xa0, 0x73,
               0x5a, 0xc3, 0x78, 0x23, 0x41, 0x74)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTask, 0x61d80247, 0x6cf6, 0x4fad, 0x84, 0xe2, 0xa5, 0xe8, 0x2e,
               0x2d, 0x4c, 0xeb)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskRequestedDeferral, 0xcfefb3f0, 0xce3e, 0x42c7, 0x94, 0x96,
               0x64, 0x80, 0x0c, 0x62, 0x2c, 0x44)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskRequest, 0x6ff61e2e, 0x2722, 0x4240, 0xa6, 0x7c, 0xf3, 0x64,
               0x84, 0x9a, 0x17, 0xf3)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintTaskRequestedEventArgs, 0xd0aff924, 0xa31b, 0x454c, 0xa7, 0xb6,
               0x5d, 0x0c, 0xc5, 0x22, 0xfc, 0x16)
QP_DEFINE_UUID(ABI::Windows::Graphics::Printing::IPrintManager, 0xff2a9694, 0x8c99, 0x44fd, 0xae, 0x4a, 0x19, 0xd9,
               0xaa, 0x9a, 0x0f, 0x0a)

inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_PrintManager[] =
    QP_ABI_TEXT("Windows.Graphics.Printing.PrintManager");
inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions[] =
    QP_ABI_TEXT("Windows.Graphics.Printing.StandardPrintTaskOptions");
inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_PrintPageRange[] =
    QP_ABI_TEXT("Windows.Graphics.Printing.PrintPageRange");
