// RuntimeClass<Interfaces...>: reference counting, QueryInterface, IInspectable and
// weak references for a class, declared once by listing the interfaces it answers
// (as Microsoft::WRL::RuntimeClass does):
//
//   class Thing : public qp::RuntimeClass<IThing, IOtherThing> { ... };
//   qp::ComPtr<Thing> thing = qp::Make<Thing>(args...);
//
// QueryInterface answers IUnknown, IInspectable (when a listed interface derives from
// it) and every listed interface, from one table; a listed implementation mixin (FtmBase)
// is answered as the interface it implements. Counts are atomic. The strong count
// lives in a small control block that also serves as the object's IWeakReference, so a
// weak reference can be resolved safely on any thread while the object goes away.
// List IWeakReferenceSource to hand out weak references.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/comptr.h"
#include "platform/com/hstring.h"
#include "platform/com/roapi.h"

namespace qp {

namespace detail {

// Shared between an object and its weak references.
class ControlBlock final : public IWeakReference {
 public:
  explicit ControlBlock(IUnknown* object) : object_(object) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IWeakReference)) {
      *ppv = static_cast<IWeakReference*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return weak_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = weak_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Resolve(REFIID riid, IInspectable** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ULONG n = strong_.load(std::memory_order_acquire);
    while (n != 0) {
      if (strong_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) {
        // The object is alive and we hold a strong reference of our own.
        HRESULT hr = object_->QueryInterface(riid, reinterpret_cast<void**>(out));
        object_->Release();
        return hr;
      }
    }
    return S_OK;
  }

  ULONG AddStrong() { return strong_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG ReleaseStrong() { return strong_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  ULONG Strong() const { return strong_.load(std::memory_order_acquire); }

 private:
  ~ControlBlock() = default;
  std::atomic<ULONG> strong_{1};
  std::atomic<ULONG> weak_{1};  // the object's own share plus one per weak reference
  IUnknown* object_;
};

template <class... I>
struct FirstInspectable {
  using type = void;
};
template <class H, class... T>
struct FirstInspectable<H, T...> {
  using type = std::conditional_t<std::is_base_of_v<IInspectable, H>, H, typename FirstInspectable<T...>::type>;
};

// The interface a listed base is answered as: the base itself, or for an implementation
// mixin such as FtmBase the interface it names as its AnsweredInterface.
template <class T, class = void>
struct Answered {
  using type = T;
};
template <class T>
struct Answered<T, std::void_t<typename T::AnsweredInterface>> {
  using type = typename T::AnsweredInterface;
};

template <class H, class... T>
struct First {
  using type = H;
};

}  // namespace detail

template <class... Interfaces>
class RuntimeClass : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0, "list at least one interface");
  using FirstInterface = typename detail::First<Interfaces...>::type;
  using InspectableBase = typename detail::FirstInspectable<Interfaces...>::type;

 public:
  RuntimeClass() : control_(new detail::ControlBlock(static_cast<FirstInterface*>(this))) {}
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;
  virtual ~RuntimeClass() { control_->Release(); }

  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void* found = nullptr;
    if (riid == __uuidof(IUnknown)) {
      found = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else if constexpr (!std::is_void_v<InspectableBase>) {
      if (riid == __uuidof(IInspectable)) found = static_cast<IInspectable*>(static_cast<InspectableBase*>(this));
    }
    if (!found)
      ((found == nullptr && riid == __uuidof(typename detail::Answered<Interfaces>::type)
            ? (found = static_cast<typename detail::Answered<Interfaces>::type*>(static_cast<Interfaces*>(this)))
            : nullptr),
       ...);
    if (!found) return CustomQueryInterface(riid, ppv);
    *ppv = found;
    AddRef();
    return S_OK;
  }
  virtual ULONG STDMETHODCALLTYPE AddRef() { return control_->AddStrong(); }
  virtual ULONG STDMETHODCALLTYPE Release() {
    ULONG left = control_->ReleaseStrong();
    if (left == 0) delete this;
    return left;
  }

  // IInspectable. GetIids lists the interfaces that derive from IInspectable, in the
  // order they were listed; a class may override any of the three.
  virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* iidCount, IID** iids) {
    if (!iidCount || !iids) return E_POINTER;
    *iidCount = 0;
    *iids = nullptr;
    constexpr ULONG count = (0u + ... + (std::is_base_of_v<IInspectable, Interfaces> ? 1u : 0u));
    if (count == 0) return S_OK;
    IID* out = static_cast<IID*>(CoTaskMemAlloc(sizeof(IID) * count));
    if (!out) return E_OUTOFMEMORY;
    ULONG i = 0;
    ((std::is_base_of_v<IInspectable, Interfaces> ? (void)(out[i++] = __uuidof(Interfaces)) : (void)0), ...);
    *iidCount = count;
    *iids = out;
    return S_OK;
  }
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) {
    if (!className) return E_POINTER;
    *className = nullptr;
    return E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* trustLevel) {
    if (!trustLevel) return E_POINTER;
    *trustLevel = BaseTrust;
    return S_OK;
  }

  // IWeakReferenceSource (answered only when the class lists it).
  virtual HRESULT STDMETHODCALLTYPE GetWeakReference(IWeakReference** weakReference) {
    if (!weakReference) return E_POINTER;
    control_->AddRef();
    *weakReference = control_;
    return S_OK;
  }

  // For tests and diagnostics: the current strong count.
  ULONG RefCountForTesting() const { return control_->Strong(); }

 protected:
  // Interfaces the class answers beyond its list (for instance an aggregated marshaler).
  virtual HRESULT CustomQueryInterface(REFIID riid, void** ppv) { return E_NOINTERFACE; }

 private:
  detail::ControlBlock* control_;
};

// Creates an object with its first reference owned by the returned ComPtr; an empty
// ComPtr when memory runs out or the constructor throws.
template <class T, class... Args>
ComPtr<T> Make(Args&&... args) {
  ComPtr<T> result;
  try {
    result.Attach(new T(std::forward<Args>(args)...));
  } catch (...) {
  }
  return result;
}

}  // namespace qp
