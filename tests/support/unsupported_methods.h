// The methods of the Windows interfaces that the unit tests' own objects do not play:
// each answers E_NOTIMPL, so that such an object has the interface's whole vtable. Used
// inside its class body, after the methods it does play.
#pragma once

#include "tests/support/winrt_namespaces.h"

// Every setting of IPrintTaskOptionsCoreProperties but media size, orientation, duplex
// and copies.

#define QP_FAKE_TASK_PROPERTIES_REST                                                       \
  HRESULT STDMETHODCALLTYPE put_MediaType(PrintMediaType) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_MediaType(PrintMediaType*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_PrintQuality(PrintQuality) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE get_PrintQuality(PrintQuality*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_ColorMode(PrintColorMode) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_ColorMode(PrintColorMode*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Collation(PrintCollation) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_Collation(PrintCollation*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Staple(PrintStaple) override { return E_NOTIMPL; }         \
  HRESULT STDMETHODCALLTYPE get_Staple(PrintStaple*) override { return E_NOTIMPL; }        \
  HRESULT STDMETHODCALLTYPE put_HolePunch(PrintHolePunch) override { return E_NOTIMPL; }   \
  HRESULT STDMETHODCALLTYPE get_HolePunch(PrintHolePunch*) override { return E_NOTIMPL; }  \
  HRESULT STDMETHODCALLTYPE put_Binding(PrintBinding) override { return E_NOTIMPL; }       \
  HRESULT STDMETHODCALLTYPE get_Binding(PrintBinding*) override { return E_NOTIMPL; }      \
  HRESULT STDMETHODCALLTYPE get_MinCopies(UINT32*) override { return E_NOTIMPL; }          \
  HRESULT STDMETHODCALLTYPE get_MaxCopies(UINT32*) override { return E_NOTIMPL; }

// IPrintTask beyond its options and completion.

#define QP_FAKE_PRINT_TASK_REST                                                                                     \
  HRESULT STDMETHODCALLTYPE get_Properties(ABI::Windows::ApplicationModel::DataTransfer::IDataPackagePropertySet**) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE get_Source(IPrintDocumentSource**) override { return E_NOTIMPL; }                       \
  HRESULT STDMETHODCALLTYPE add_Previewing(ITypedEventHandler<PrintTask*, IInspectable*>*, EventRegistrationToken*) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Previewing(EventRegistrationToken) override { return E_NOTIMPL; }                \
  HRESULT STDMETHODCALLTYPE add_Submitting(ITypedEventHandler<PrintTask*, IInspectable*>*, EventRegistrationToken*) \
      override {                                                                                                    \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Submitting(EventRegistrationToken) override { return E_NOTIMPL; }                \
  HRESULT STDMETHODCALLTYPE add_Progressing(ITypedEventHandler<PrintTask*, PrintTaskProgressingEventArgs*>*,        \
                                            EventRegistrationToken*) override {                                     \
    return E_NOTIMPL;                                                                                               \
  }                                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_Progressing(EventRegistrationToken) override { return E_NOTIMPL; }
