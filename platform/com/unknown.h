// IUnknown, IInspectable and the small COM interfaces every object family uses.
#pragma once

#if defined(_WIN32)
#include <eventtoken.h>
#include <inspectable.h>
#include <objidl.h>
#include <unknwn.h>
#else
#include "platform/com/base.h"

typedef struct HSTRING__* HSTRING;

// The Windows Runtime's boolean: one byte, 0 or 1.
typedef uint8_t boolean;

struct IUnknown {
  QP_IID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;

  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
  }

 protected:
  ~IUnknown() = default;
};

enum TrustLevel { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

struct IInspectable : IUnknown {
  QP_IID(0xAF86E2E0, 0xB12D, 0x4C6A, 0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90)
  // The array is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) = 0;

 protected:
  ~IInspectable() = default;
};

// Marks an object that may be called from any thread without marshalling.
struct IAgileObject : IUnknown {
  QP_IID(0x94EA2B94, 0xE9CC, 0x49E0, 0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90)
 protected:
  ~IAgileObject() = default;
};

struct IStream;  // never dereferenced by the product

struct IMarshal : IUnknown {
  QP_IID(0x00000003, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
  virtual HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                                      DWORD mshlflags, CLSID* pCid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                                      DWORD mshlflags, DWORD* pSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD destContext,
                                                     void* pvDestContext, DWORD mshlflags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* pStm) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD dwReserved) = 0;

 protected:
  ~IMarshal() = default;
};

// How an interface is marshalled and where to (wtypesbase.h), and the class that
// unmarshals what the free-threaded marshaler wrote (cguid.h).
enum MSHLFLAGS { MSHLFLAGS_NORMAL = 0, MSHLFLAGS_TABLESTRONG = 1, MSHLFLAGS_TABLEWEAK = 2, MSHLFLAGS_NOPING = 4 };
enum MSHCTX {
  MSHCTX_LOCAL = 0,
  MSHCTX_NOSHAREDMEM = 1,
  MSHCTX_DIFFERENTMACHINE = 2,
  MSHCTX_INPROC = 3,
  MSHCTX_CROSSCTX = 4
};
inline constexpr CLSID CLSID_InProcFreeMarshaler{
    0x0000033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct EventRegistrationToken {
  int64_t value;
};

// The pair of arguments that asks QueryInterface-style functions for an interface:
//   factory->CreateThing(IID_PPV_ARGS(&thing));   (thing a ComPtr or a raw pointer;
//   the helpers live in comptr.h)
#define IID_PPV_ARGS(ppType) ::qp::IidOfPointer(ppType), ::qp::PpvArgs(ppType)
#endif

// Weak references: RuntimeClass hands them out on both builds.
#include "platform/abi/weakreference.h"
