// The Windows Runtime collections the print system hands out, as concrete interfaces:
// IVector<HSTRING> (displayed option ids), IVector<PrintPageRange*> (custom page ranges)
// and IMapView<HSTRING, IPrintOptionDetails*> (the options of a print task).
//
// A vector of HSTRING copies strings in (InsertAt, Append, SetAt, IndexOf compare
// only) and hands out new strings (GetAt) that the caller deletes. Object elements
// are counted references: the vector takes one, GetAt gives one to the caller.
#pragma once

#include "platform/printing/winrt_types.h"

struct IPrintPageRange;
struct IPrintOptionDetails;

// Runtime class names used as template arguments read as on Windows:
// IVector<PrintPageRange*> is the vector of IPrintPageRange.
using PrintPageRange = IPrintPageRange;

template <class T>
struct IVector;
template <class K, class V>
struct IMapView;

template <>
struct IVector<HSTRING> : IInspectable {
  QP_IID(0x51501001, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x01, 0x00, 0x01)
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, HSTRING* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(HSTRING value, UINT32* index, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, HSTRING item) = 0;
  // index may equal the size: the item is then appended.
  virtual HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, HSTRING item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Append(HSTRING item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAtEnd() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;

 protected:
  ~IVector() = default;
};

template <>
struct IVector<IPrintPageRange*> : IInspectable {
  QP_IID(0x51501002, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x02, 0x00, 0x02)
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IPrintPageRange** item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(IPrintPageRange* value, UINT32* index, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, IPrintPageRange* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, IPrintPageRange* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Append(IPrintPageRange* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAtEnd() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;

 protected:
  ~IVector() = default;
};

template <>
struct IMapView<HSTRING, IPrintOptionDetails*> : IInspectable {
  QP_IID(0x51501003, 0x5150, 0x4C01, 0x80, 0x00, 0x51, 0x50, 0x10, 0x03, 0x00, 0x03)
  // E_BOUNDS when the key is not in the map.
  virtual HRESULT STDMETHODCALLTYPE Lookup(HSTRING key, IPrintOptionDetails** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE HasKey(HSTRING key, boolean* found) = 0;

 protected:
  ~IMapView() = default;
};
