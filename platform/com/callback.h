// Callback<Delegate>(callable): a delegate object whose Invoke calls the callable with the
// delegate's arguments and returns its HRESULT, as Microsoft::WRL::Callback makes one:
//
//   qp::ComPtr<IThingHandler> handler = qp::Callback<IThingHandler>(
//       [state](IThing* sender, IThingArgs* args) { return OnThing(*state, args); });
//
// The object is a RuntimeClass of the one delegate interface: it answers IUnknown and
// the delegate, counts references atomically and owns the callable (and so what it
// captured) until the last reference goes. Empty when memory runs out. Header-only, so
// that it serves both builds.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/com/runtime_class.h"

namespace qp {

namespace detail {

template <class Delegate, class Callable, class Method>
class CallbackObject;

template <class Delegate, class Callable, class Interface, class... Args>
class CallbackObject<Delegate, Callable, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public RuntimeClass<Delegate> {
 public:
  explicit CallbackObject(Callable callable) : callable_(std::move(callable)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return callable_(args...); }

 private:
  Callable callable_;
};

}  // namespace detail

template <class Delegate, class Callable>
ComPtr<Delegate> Callback(Callable&& callable) {
  using Object = detail::CallbackObject<Delegate, std::decay_t<Callable>, decltype(&Delegate::Invoke)>;
  return Make<Object>(std::forward<Callable>(callable));
}

}  // namespace qp
