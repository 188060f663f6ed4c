#include "platform/printing/apartment_delivery.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printing/dialog_threads.h"

namespace qp::printing {

struct PendingDelivery {
  enum class Stage { Waiting, Running, Done, GivenUp };
  const char* what = "";
  const std::function<HRESULT()>* call = nullptr;  // the waiting caller's; null for a release
  IUnknown* release = nullptr;
  Stage stage = Stage::Waiting;
  HRESULT result = S_OK;
};

namespace {

constexpr DWORD kInProcessContext = MSHCTX_INPROC;
constexpr DWORD kNormalMarshal = MSHLFLAGS_NORMAL;

// The message a delivered call travels in; each one dispatches one call.
constexpr UINT kDeliveryMessage = WM_APP + 0x5150;
constexpr std::chrono::milliseconds kDefaultWatchdog{20000};

ApartmentDelivery DeliveryFromEnvironment() {
  const char* value = std::getenv("QP_APARTMENT_DELIVERY");
  if (!value || !*value || std::strcmp(value, "direct") == 0) return ApartmentDelivery::Direct;
  if (std::strcmp(value, "message") == 0) return ApartmentDelivery::Message;
  std::fprintf(stderr, "print system: QP_APARTMENT_DELIVERY=%s is neither \"message\" nor \"direct\"; calling directly\n",
               value);
  return ApartmentDelivery::Direct;
}

struct Settings {
  std::mutex lock;
  ApartmentDelivery delivery = DeliveryFromEnvironment();
  std::chrono::milliseconds watchdog = kDefaultWatchdog;
  std::vector<std::string> stalls;
  std::vector<DeliveredCall> delivered;
  std::vector<std::weak_ptr<ApartmentHome>> homes;
};

Settings& TheSettings() {
  static Settings* settings = new Settings;  // lives to the end: dialog threads may still deliver
  return *settings;
}

std::chrono::milliseconds Watchdog() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.watchdog;
}

thread_local std::weak_ptr<ApartmentHome> t_home;

LRESULT CALLBACK DeliveryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kDeliveryMessage) return DefWindowProcW(window, message, wParam, lParam);
  std::shared_ptr<ApartmentHome> home = t_home.lock();
  if (home && home->Window() == window) home->DispatchOne();
  return 0;
}

// Agile as COM decides it: the object says so, or marshals itself as the free-threaded
// marshaler does, handing the same pointer to every apartment.
bool IsAgile(IUnknown* object) {
  ComPtr<IAgileObject> agile;
  if (SUCCEEDED(object->QueryInterface(__uuidof(IAgileObject), reinterpret_cast<void**>(agile.GetAddressOf()))))
    return true;
  ComPtr<IMarshal> marshal;
  if (FAILED(object->QueryInterface(__uuidof(IMarshal), reinterpret_cast<void**>(marshal.GetAddressOf()))))
    return false;
  CLSID unmarshaler{};
  return SUCCEEDED(marshal->GetUnmarshalClass(__uuidof(IUnknown), object, kInProcessContext, nullptr,
                                              kNormalMarshal, &unmarshaler)) &&
         unmarshaler == CLSID_InProcFreeMarshaler;
}

std::shared_ptr<ApartmentHome> CallerHome() {
  std::shared_ptr<ApartmentHome> home = t_home.lock();
  if (home && !home->Ended()) return home;
  HWND window = CreateDeliveryWindow(DeliveryWindowProc);
  if (!window) return nullptr;
  home = std::make_shared<ApartmentHome>(window);
  t_home = home;
  // The apartment keeps its home until it ends.
  AtCallerApartmentEnd([home] { home->End(); });
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  s.homes.erase(std::remove_if(s.homes.begin(), s.homes.end(), [](auto& h) { return h.expired(); }), s.homes.end());
  s.homes.push_back(home);
  return home;
}

}  // namespace

ApartmentDelivery CurrentApartmentDelivery() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.delivery;
}

void SetApartmentDelivery(ApartmentDelivery delivery) {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  s.delivery = delivery;
}

void SetDeliveryWatchdog(std::chrono::milliseconds limit) {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  s.watchdog = limit;
}

void ResetApartmentDelivery() {
  std::vector<std::shared_ptr<ApartmentHome>> homes;
  {
    Settings& s = TheSettings();
    std::lock_guard guard(s.lock);
    s.delivery = DeliveryFromEnvironment();
    s.watchdog = kDefaultWatchdog;
    s.delivered.clear();
    for (auto& weak : s.homes)
      if (auto home = weak.lock()) homes.push_back(home);
  }
  for (auto& home : homes) home->GiveUpWaiting();
}

std::vector<std::string> DeliveryStalls() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.stalls;
}

std::vector<DeliveredCall> DeliveredCalls() {
  Settings& s = TheSettings();
  std::lock_guard guard(s.lock);
  return s.delivered;
}

std::shared_ptr<ApartmentHome> HomeForObject(IUnknown* object) {
  if (CurrentApartmentDelivery() != ApartmentDelivery::Message) return nullptr;
  if (!CallerInSingleThreadedApartment() || IsAgile(object)) return nullptr;
  return CallerHome();
}

void DispatchDeliveredCalls() {
  std::shared_ptr<ApartmentHome> home = t_home.lock();
  if (!home) return;
  MSG message;
  while (PeekMessageW(&message, home->Window(), kDeliveryMessage, kDeliveryMessage, PM_REMOVE))
    DispatchMessageW(&message);
}

ApartmentHome::~ApartmentHome() = default;

bool ApartmentHome::OnHomeThread() const { return t_home.lock().get() == this; }

bool ApartmentHome::Ended() {
  std::lock_guard guard(lock_);
  return ended_;
}

HRESULT ApartmentHome::Call(const char* what, const std::function<HRESULT()>& call) {
  if (OnHomeThread()) return call();  // a call within the apartment is direct
  auto item = std::make_shared<PendingDelivery>();
  item->what = what;
  item->call = &call;
  {
    std::lock_guard guard(lock_);
    if (ended_) return RPC_E_DISCONNECTED;
    queue_.push_back(item);
  }
  NoteActivity(std::string("waiting for the application's thread to run ") + what);
  if (!PostMessageW(window_, kDeliveryMessage, 0, 0)) {
    std::lock_guard guard(lock_);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), item), queue_.end());
    return RPC_E_DISCONNECTED;
  }
  WakeIdleWaiters();  // a test waiting for the dialog on that thread dispatches it
  const auto limit = Watchdog();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock guard(lock_);
  for (;;) {
    if (item->stage == PendingDelivery::Stage::Done) return item->result;
    if (item->stage == PendingDelivery::Stage::GivenUp) return RPC_E_DISCONNECTED;
    if (item->stage == PendingDelivery::Stage::Waiting &&
        (ShuttingDown() || std::chrono::steady_clock::now() >= deadline)) {
      item->stage = PendingDelivery::Stage::GivenUp;
      queue_.erase(std::remove(queue_.begin(), queue_.end(), item), queue_.end());
      if (ShuttingDown()) return RPC_E_DISCONNECTED;
      std::string stall = std::string(what) + ": the application's thread dispatched no message for " +
                          std::to_string(limit.count()) + " ms (it waits for the print system, or runs no message loop)";
      std::fprintf(stderr, "print system: %s; the call fails with RPC_E_TIMEOUT\n", stall.c_str());
      Settings& s = TheSettings();
      std::lock_guard settings(s.lock);
      s.stalls.push_back(std::move(stall));
      return RPC_E_TIMEOUT;
    }
    // Woken by the dispatch; the slices notice the process's exit and the watchdog.
    changed_.wait_for(guard, std::chrono::milliseconds(50));
  }
}

void ApartmentHome::Release(IUnknown* object) {
  if (!object) return;
  if (!OnHomeThread()) {
    auto item = std::make_shared<PendingDelivery>();
    item->what = "Release";
    item->release = object;
    bool posted = false;
    {
      std::lock_guard guard(lock_);
      if (!ended_) {
        queue_.push_back(item);
        posted = PostMessageW(window_, kDeliveryMessage, 0, 0) != FALSE;
        if (!posted) queue_.pop_back();
      }
    }
    if (posted) return;
  }
  object->Release();
}

void ApartmentHome::DispatchOne() {
  std::shared_ptr<PendingDelivery> item;
  {
    std::lock_guard guard(lock_);
    if (queue_.empty()) return;
    item = std::move(queue_.front());
    queue_.pop_front();
    if (item->call) item->stage = PendingDelivery::Stage::Running;
  }
  if (item->release) {
    item->release->Release();
    return;
  }
  {
    Settings& s = TheSettings();
    std::lock_guard guard(s.lock);
    s.delivered.push_back({item->what, GetCurrentThreadId()});
  }
  HRESULT result = (*item->call)();
  {
    std::lock_guard guard(lock_);
    item->result = result;
    item->stage = PendingDelivery::Stage::Done;
  }
  changed_.notify_all();
}

void ApartmentHome::GiveUpWaiting() {
  {
    std::lock_guard guard(lock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if ((*it)->call) {
        (*it)->stage = PendingDelivery::Stage::GivenUp;
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }
  changed_.notify_all();
}

void ApartmentHome::End() {
  std::deque<std::shared_ptr<PendingDelivery>> left;
  {
    std::lock_guard guard(lock_);
    ended_ = true;
    left.swap(queue_);
    for (auto& item : left)
      if (item->call) item->stage = PendingDelivery::Stage::GivenUp;
  }
  changed_.notify_all();
  // COM lets go of an apartment's objects when it ends, on its thread.
  for (auto& item : left)
    if (item->release) item->release->Release();
  DestroyDeliveryWindow(window_);
}

}  // namespace qp::printing
