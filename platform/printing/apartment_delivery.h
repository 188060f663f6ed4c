// Stand-in internal: the print system's calls on an application's object that is not
// agile and was handed over from a single-threaded apartment. COM marshals such an
// object: its calls run on the apartment's thread, as messages that the thread's own
// message loop dispatches, while the calling thread waits for the reply. In the
// message mode (QP_APARTMENT_DELIVERY=message, or SetApartmentDelivery) the print
// system does the same. In the direct mode, the default, it calls every object on its
// own threads. Agile objects (IAgileObject, or the free-threaded marshaler) are always
// called directly, as COM does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/printing/apartment.h"

namespace qp::printing {

enum class ApartmentDelivery { Direct, Message };

ApartmentDelivery CurrentApartmentDelivery();
// For the objects handed over from now on.
void SetApartmentDelivery(ApartmentDelivery delivery);
// How long a delivered call waits for its thread to dispatch it; then it fails with
// RPC_E_TIMEOUT and is recorded as a stall (a thread that never pumps would otherwise
// hang the print system for good).
void SetDeliveryWatchdog(std::chrono::milliseconds limit);
// Back to QP_APARTMENT_DELIVERY's mode and the default watchdog; the record of delivered
// calls is emptied and every delivered call still waiting is given up.
void ResetApartmentDelivery();
// Every call the watchdog failed since the process started, as "<call>: <why>".
std::vector<std::string> DeliveryStalls();
// Every call that ran as a message since the last reset, in order, with the thread
// that dispatched it.
struct DeliveredCall {
  std::string what;
  DWORD threadId = 0;
};
std::vector<DeliveredCall> DeliveredCalls();

struct PendingDelivery;

// One thread's apartment as the calls delivered to it see it.
class ApartmentHome {
 public:
  explicit ApartmentHome(HWND window) : window_(window) {}
  ~ApartmentHome();
  // Runs call on the apartment's thread: at once when already there, else as a message,
  // waiting for it. RPC_E_DISCONNECTED once the apartment has ended.
  HRESULT Call(const char* what, const std::function<HRESULT()>& call);
  // Releases object on the apartment's thread, without waiting; at once when already
  // there or when the apartment has ended.
  void Release(IUnknown* object);

  // On the apartment's thread.
  void DispatchOne();
  void End();
  void GiveUpWaiting();
  bool Ended();
  HWND Window() const { return window_; }

 private:
  bool OnHomeThread() const;
  const HWND window_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<PendingDelivery>> queue_;
  bool ended_ = false;
};

// The calling thread's apartment home when object, handed over from here, must be
// called there: the message mode, a single-threaded apartment and an object that is
// not agile. Null otherwise.
std::shared_ptr<ApartmentHome> HomeForObject(IUnknown* object);

// Runs the calls already delivered to the calling thread's apartment, as COM does while
// a single-threaded apartment's thread waits in an outgoing call.
void DispatchDeliveredCalls();

template <class Delegate, class Method>
class HomeBoundDelegate;

// A delegate whose calls and last release go to the apartment that handed it over.
template <class Delegate, class Interface, class... Args>
class HomeBoundDelegate<Delegate, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public RuntimeClass<Delegate> {
 public:
  HomeBoundDelegate(std::shared_ptr<ApartmentHome> home, ComPtr<Delegate> inner, const char* what)
      : home_(std::move(home)), inner_(std::move(inner)), what_(what) {}
  ~HomeBoundDelegate() override { home_->Release(inner_.Detach()); }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    return home_->Call(what_, [&] { return inner_->Invoke(args...); });
  }

 private:
  const std::shared_ptr<ApartmentHome> home_;
  ComPtr<Delegate> inner_;
  const char* const what_;
};

// The handler as the print system keeps it: itself, or bound to the caller's apartment.
template <class Delegate>
ComPtr<Delegate> BindToCallerApartment(Delegate* handler, const char* what) {
  ComPtr<Delegate> held(handler);
  std::shared_ptr<ApartmentHome> home = handler ? HomeForObject(handler) : nullptr;
  if (!home) return held;
  return Make<HomeBoundDelegate<Delegate, decltype(&Delegate::Invoke)>>(std::move(home), std::move(held), what);
}

}  // namespace qp::printing
