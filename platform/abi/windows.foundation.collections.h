// Windows.Foundation.Collections: vectors, views, iterables and maps, declared as the
// SDK's generated header does (see windows.foundation.h), with the instances of
// strings; the instances of other element types live beside those types.
#pragma once

#include "platform/abi/windows.foundation.h"

namespace ABI::Windows::Foundation::Collections {

template <class T>
struct IIterator;
template <class T>
struct IIterable;
template <class T>
struct IVectorView;
template <class T>
struct IVector;
template <class K, class V>
struct IKeyValuePair;
template <class K, class V>
struct IMapView;

template <class T>
struct IIterator_impl : IInspectable {
  typedef typename Internal::GetAbiType<T>::type T_abi;
  virtual HRESULT STDMETHODCALLTYPE get_Current(T_abi* current) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(boolean* hasCurrent) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveNext(boolean* hasCurrent) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 capacity, T_abi* value, UINT32* actual) = 0;
};

template <class T>
struct IIterable_impl : IInspectable {
  typedef typename Internal::GetLogicalType<T>::type T_logical;
  virtual HRESULT STDMETHODCALLTYPE First(IIterator<T_logical>** first) = 0;
};

template <class T>
struct IVectorView_impl : IInspectable {
  typedef typename Internal::GetAbiType<T>::type T_abi;
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, T_abi* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(T_abi value, UINT32* index, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 startIndex, UINT32 capacity, T_abi* value, UINT32* actual) = 0;
};

// A vector of HSTRING copies strings in (InsertAt, Append, SetAt; IndexOf only
// compares) and hands out new strings (GetAt) that the caller deletes. Object elements
// are counted references: the vector takes one, GetAt gives one to the caller.
template <class T>
struct IVector_impl : IInspectable {
  typedef typename Internal::GetLogicalType<T>::type T_logical;
  typedef typename Internal::GetAbiType<T>::type T_abi;
  virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, T_abi* item) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetView(IVectorView<T_logical>** view) = 0;
  virtual HRESULT STDMETHODCALLTYPE IndexOf(T_abi value, UINT32* index, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, T_abi item) = 0;
  // index may equal the size: the item is then appended.
  virtual HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, T_abi item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) = 0;
  virtual HRESULT STDMETHODCALLTYPE Append(T_abi item) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAtEnd() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 startIndex, UINT32 capacity, T_abi* value, UINT32* actual) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReplaceAll(UINT32 count, T_abi* value) = 0;
};

template <class K, class V>
struct IKeyValuePair_impl : IInspectable {
  typedef typename Internal::GetAbiType<K>::type K_abi;
  typedef typename Internal::GetAbiType<V>::type V_abi;
  virtual HRESULT STDMETHODCALLTYPE get_Key(K_abi* key) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(V_abi* value) = 0;
};

template <class K, class V>
struct IMapView_impl : IInspectable {
  typedef typename Internal::GetLogicalType<K>::type K_logical;
  typedef typename Internal::GetLogicalType<V>::type V_logical;
  typedef typename Internal::GetAbiType<K>::type K_abi;
  typedef typename Internal::GetAbiType<V>::type V_abi;
  // E_BOUNDS when the key is not in the map.
  virtual HRESULT STDMETHODCALLTYPE Lookup(K_abi key, V_abi* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE HasKey(K_abi key, boolean* found) = 0;
  virtual HRESULT STDMETHODCALLTYPE Split(IMapView<K_logical, V_logical>** first,
                                          IMapView<K_logical, V_logical>** second) = 0;
};

template <>
struct IIterator<HSTRING> : IIterator_impl<HSTRING> {};
template <>
struct IIterable<HSTRING> : IIterable_impl<HSTRING> {};
template <>
struct IVectorView<HSTRING> : IVectorView_impl<HSTRING> {};
template <>
struct IVector<HSTRING> : IVector_impl<HSTRING> {};

}  // namespace ABI::Windows::Foundation::Collections

QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterator<HSTRING>, 0x8c304ebb, 0x6615, 0x50a4, 0x88, 0x29, 0x87,
               0x9e, 0xcd, 0x44, 0x32, 0x36)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IIterable<HSTRING>, 0xe2fcc7c1, 0x3bfc, 0x5a0b, 0xb2, 0xb0, 0x72,
               0xe7, 0x69, 0xd1, 0xcb, 0x7e)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IVectorView<HSTRING>, 0x2f13c006, 0xa03a, 0x5f69, 0xb0, 0x90,
               0x75, 0xa4, 0x3e, 0x33, 0x42, 0x3e)
QP_DEFINE_UUID(ABI::Windows::Foundation::Collections::IVector<HSTRING>, 0x98b9acc1, 0x4b56, 0x532e, 0xac, 0x73, 0x03,
               0xd5, 0x29, 0x1c, 0xca, 0x90)
