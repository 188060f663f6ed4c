// The free-threaded marshaler: an aggregated object that answers IMarshal for its
// outer object. Everything here lives in one process, so nothing is ever marshalled
// across apartments; the object exists so that QueryInterface for IMarshal succeeds
// as it does on Windows, and its methods refuse the stream work they cannot do.
#include <atomic>
#include <new>

#include "platform/com/fault.h"
#include "platform/com/roapi.h"

namespace {

class FreeThreadedMarshaler {
 public:
  explicit FreeThreadedMarshaler(IUnknown* outer) : inner_(this), marshal_(this), outer_(outer) {
    if (!outer_) outer_ = &inner_;
  }
  IUnknown* Inner() { return &inner_; }

 private:
  // The non-delegating unknown: owns the object's lifetime, handed to the aggregator.
  struct NonDelegating final : IUnknown {
    explicit NonDelegating(FreeThreadedMarshaler* o) : owner(o) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      if (riid == __uuidof(IUnknown)) {
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
      }
      if (riid == __uuidof(IMarshal)) {
        *ppv = static_cast<IMarshal*>(&owner->marshal_);
        owner->marshal_.AddRef();
        return S_OK;
      }
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG STDMETHODCALLTYPE Release() override {
      ULONG left = owner->count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
      if (left == 0) delete owner;
      return left;
    }
    FreeThreadedMarshaler* owner;
  };

  // IMarshal: identity and counts belong to the outer object, as in any aggregate.
  struct Marshal final : IMarshal {
    explicit Marshal(FreeThreadedMarshaler* o) : owner(o) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
      return owner->outer_->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->outer_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->outer_->Release(); }

    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* pCid) override {
      if (!pCid) return E_POINTER;
      *pCid = CLSID_InProcFreeMarshaler;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* pSize) override {
      if (!pSize) return E_POINTER;
      // An in-process marshal packet: the interface pointer and a GUID-sized header.
      *pSize = DWORD(sizeof(void*) + sizeof(GUID));
      return S_OK;
    }
    // The stand-in has no streams: there is nothing to write a packet into.
    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID, void** ppv) override {
      if (ppv) *ppv = nullptr;
      return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }
    FreeThreadedMarshaler* owner;
  };

  NonDelegating inner_;
  Marshal marshal_;
  IUnknown* outer_;  // not counted: the outer object owns us, never the reverse
  std::atomic<ULONG> count_{1};
};

}  // namespace

extern "C" HRESULT WINAPI CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** marshal) {
  if (!marshal) return E_INVALIDARG;
  *marshal = nullptr;
  if (HRESULT hr = qp::fault::Check("CoCreateFreeThreadedMarshaler"); FAILED(hr)) return hr;
  auto* object = new (std::nothrow) FreeThreadedMarshaler(outer);
  if (!object) return E_OUTOFMEMORY;
  *marshal = object->Inner();
  return S_OK;
}
