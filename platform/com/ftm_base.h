// FtmBase: IMarshal for an object that any thread may call directly, as
// Microsoft::WRL::FtmBase gives it. Listed among a RuntimeClass's interfaces, it answers
// IMarshal from the class's own table and forwards every method to a free-threaded
// marshaler that the object aggregates:
//
//   class Thing : public qp::RuntimeClass<IThing, qp::FtmBase, IAgileObject> { ... };
//
// When the marshaler cannot be made, the object is still made and its IMarshal methods
// report E_OUTOFMEMORY.
#pragma once

#include "platform/com/comptr.h"
#include "platform/com/roapi.h"

namespace qp {

class FtmBase : public IMarshal {
 public:
  // RuntimeClass answers this interface for the class that lists FtmBase.
  using AnsweredInterface = IMarshal;

  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                              DWORD mshlflags, CLSID* pCid) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->GetUnmarshalClass(riid, pv, destContext, pvDestContext, mshlflags, pCid);
  }
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID riid, void* pv, DWORD destContext, void* pvDestContext,
                                              DWORD mshlflags, DWORD* pSize) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->GetMarshalSizeMax(riid, pv, destContext, pvDestContext, mshlflags, pSize);
  }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD destContext,
                                             void* pvDestContext, DWORD mshlflags) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->MarshalInterface(pStm, riid, pv, destContext, pvDestContext, mshlflags);
  }
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->UnmarshalInterface(pStm, riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* pStm) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->ReleaseMarshalData(pStm);
  }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD dwReserved) override {
    ComPtr<IMarshal> marshal;
    HRESULT hr = Marshaler(marshal);
    return FAILED(hr) ? hr : marshal->DisconnectObject(dwReserved);
  }

 protected:
  // The object's own IMarshal is the marshaler's outer unknown: its QueryInterface,
  // AddRef and Release are the object's. The marshaler only keeps the pointer, so the
  // object need not be complete yet.
  FtmBase() {
    if (FAILED(CoCreateFreeThreadedMarshaler(static_cast<IMarshal*>(this), &marshaler_))) marshaler_.Reset();
  }
  ~FtmBase() = default;
  FtmBase(const FtmBase&) = delete;
  FtmBase& operator=(const FtmBase&) = delete;

 private:
  // The marshaler's IMarshal for one call. It counts on the object, so it is asked for
  // per call rather than kept, which would keep the object alive for ever.
  HRESULT Marshaler(ComPtr<IMarshal>& marshal) {
    if (!marshaler_) return E_OUTOFMEMORY;
    return marshaler_->QueryInterface(__uuidof(IMarshal), &marshal);
  }

  // The aggregated marshaler's non-delegating unknown; null when it could not be made.
  ComPtr<IUnknown> marshaler_;
};

}  // namespace qp
