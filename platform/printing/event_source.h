// Stand-in internal: the handlers registered for one event of a print-system object.
// A handler is held (one counted reference) from add_ until remove_ with its token;
// raising calls a snapshot of the handlers outside the lock, so a handler may add or
// remove handlers while it runs. A handler is bound to the apartment it was added from
// when its calls must run there (apartment_delivery.h).
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/printing/apartment_delivery.h"

namespace qp::printing {

// Tokens are unique across every event of the process, so a token given to the wrong
// remove_ finds nothing.
int64_t NewEventToken();

template <class Delegate>
class EventSource {
 public:
  // what names the event in the print system's reports.
  explicit EventSource(const char* what) : what_(what) {}
  HRESULT Add(Delegate* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    ComPtr<Delegate> bound = BindToCallerApartment(handler, what_);
    if (!bound) return E_OUTOFMEMORY;
    token->value = NewEventToken();
    std::lock_guard guard(lock_);
    handlers_.emplace_back(token->value, std::move(bound));
    return S_OK;
  }
  // An unknown token is not an error, as on Windows.
  HRESULT Remove(EventRegistrationToken token) {
    ComPtr<Delegate> released;
    std::lock_guard guard(lock_);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == token.value) {
        released = std::move(it->second);
        handlers_.erase(it);
        break;
      }
    }
    return S_OK;
  }
  std::vector<ComPtr<Delegate>> Snapshot() const {
    std::lock_guard guard(lock_);
    std::vector<ComPtr<Delegate>> copy;
    for (auto& entry : handlers_) copy.push_back(entry.second);
    return copy;
  }
  size_t Count() const {
    std::lock_guard guard(lock_);
    return handlers_.size();
  }
  // Lets go of every handler (the object that raises the event is going away).
  void Clear() {
    std::vector<std::pair<int64_t, ComPtr<Delegate>>> released;
    std::lock_guard guard(lock_);
    released.swap(handlers_);
  }

 private:
  const char* const what_;
  mutable std::mutex lock_;
  std::vector<std::pair<int64_t, ComPtr<Delegate>>> handlers_;
};

}  // namespace qp::printing
