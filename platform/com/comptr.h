// ComPtr: an owning reference to a COM interface, like Microsoft::WRL::ComPtr.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/com/unknown.h"

namespace qp {

template <class T>
class ComPtr;

// What &ptr gives for a ComPtr: usable where a T** or a void** out-argument is
// expected; the old reference is released first.
template <class T>
class ComPtrRef {
 public:
  explicit ComPtrRef(ComPtr<T>* p) : p_(p) {}
  operator T**() const { return p_->ReleaseAndGetAddressOf(); }
  operator void**() const { return reinterpret_cast<void**>(p_->ReleaseAndGetAddressOf()); }
  operator IUnknown**() const
    requires(!std::is_same_v<T, IUnknown>)
  {
    static_assert(std::is_base_of_v<IUnknown, T>);
    return reinterpret_cast<IUnknown**>(p_->ReleaseAndGetAddressOf());
  }
  operator IInspectable**() const
    requires(!std::is_same_v<T, IInspectable> && std::is_base_of_v<IInspectable, T>)
  {
    return reinterpret_cast<IInspectable**>(p_->ReleaseAndGetAddressOf());
  }
  T** ReleaseAndGetAddressOf() const { return p_->ReleaseAndGetAddressOf(); }
  ComPtr<T>* Ptr() const { return p_; }
  // What the SDK's IID_PPV_ARGS reads the interface type from: __uuidof(**(&ptr)).
  T* operator*() const { return p_->Get(); }

 private:
  ComPtr<T>* p_;
};

template <class T>
class ComPtr {
 public:
  using InterfaceType = T;

  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) noexcept : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) noexcept : ComPtr(static_cast<T*>(o.Get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(ComPtr<U>&& o) noexcept : p_(o.Detach()) {}
  ~ComPtr() { InternalRelease(); }

  ComPtr& operator=(const ComPtr& o) noexcept {
    ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    ComPtr(std::move(o)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) noexcept {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    InternalRelease();
    return *this;
  }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  ComPtrRef<T> operator&() noexcept { return ComPtrRef<T>(this); }

  T* const* GetAddressOf() const noexcept { return &p_; }
  T** GetAddressOf() noexcept { return &p_; }
  T** ReleaseAndGetAddressOf() noexcept {
    InternalRelease();
    return &p_;
  }
  void Attach(T* p) noexcept {
    InternalRelease();
    p_ = p;
  }
  T* Detach() noexcept { return std::exchange(p_, nullptr); }
  void Reset() noexcept { InternalRelease(); }
  void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  template <class U>
  HRESULT As(ComPtr<U>* out) const noexcept {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }
  template <class U>
  HRESULT As(ComPtrRef<U> out) const noexcept {
    return As(out.Ptr());
  }
  template <class U>
  HRESULT CopyTo(U** out) const noexcept {
    if (!out) return E_POINTER;
    if (!p_) {
      *out = nullptr;
      return S_OK;
    }
    return p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out));
  }
  HRESULT CopyTo(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

 private:
  void InternalRelease() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) {
  return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
}
template <class T>
bool operator==(const ComPtr<T>& a, std::nullptr_t) {
  return a.Get() == nullptr;
}

template <class T>
const GUID& IidOfPointer(T**) {
  return __uuidof(T);
}
template <class T>
const GUID& IidOfPointer(ComPtrRef<T>) {
  return __uuidof(T);
}
template <class T>
void** PpvArgs(T** pp) {
  static_assert(std::is_base_of_v<IUnknown, T>, "IID_PPV_ARGS needs an interface pointer");
  return reinterpret_cast<void**>(pp);
}
template <class T>
void** PpvArgs(ComPtrRef<T> r) {
  return reinterpret_cast<void**>(r.ReleaseAndGetAddressOf());
}

}  // namespace qp

#if defined(_WIN32)
// The SDK's IID_PPV_ARGS(&ptr) for a ComPtr, as WRL provides it.
template <class T>
void** IID_PPV_ARGS_Helper(::qp::ComPtrRef<T> r) {
  static_assert(std::is_base_of_v<IUnknown, T>, "IID_PPV_ARGS needs an interface pointer");
  return reinterpret_cast<void**>(r.ReleaseAndGetAddressOf());
}
#endif
