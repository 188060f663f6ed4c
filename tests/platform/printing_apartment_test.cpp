// Calls on the application's handlers in the message mode: a handler handed over from a
// single-threaded apartment runs on that apartment's thread, as a message it dispatches,
// unless it is agile as COM judges it (IAgileObject, or marshalled by the free-threaded
// marshaler).
#include <atomic>

#include "platform/com/callback.h"
#include "platform/com/ftm_base.h"
#include "platform/com/roapi.h"
#include "platform/win32/win32.h"
#include "tests/platform/printing_test_host.h"

namespace {

using printing_test::TestHost;
using qp::ComPtr;
using TaskRequestedHandler = ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>;

// CLSID_StdMarshal: what an ordinary object marshals with.
constexpr CLSID kStandardMarshaler{0x00000017, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Marshals as an ordinary object does: by proxy, not agile.
class StandardMarshal final : public qp::RuntimeClass<IMarshal> {
 public:
  HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* cid) override {
    *cid = kStandardMarshaler;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }
};

enum class Kind { Plain, AnswersAgileObject, FreeThreadedMarshaler, StandardMarshaler };

class Handler final : public qp::RuntimeClass<TaskRequestedHandler> {
 public:
  Handler(Kind kind, std::atomic<DWORD>* ranOn) : kind_(kind), ranOn_(ranOn) {
    if (kind_ == Kind::StandardMarshaler) marshaler_ = qp::Make<StandardMarshal>();
  }
  HRESULT STDMETHODCALLTYPE Invoke(IPrintManager*, IPrintTaskRequestedEventArgs*) override {
    *ranOn_ = GetCurrentThreadId();
    return S_OK;
  }

 protected:
  HRESULT CustomQueryInterface(REFIID riid, void** ppv) override {
    if (kind_ == Kind::AnswersAgileObject && riid == __uuidof(IAgileObject)) {
      *ppv = static_cast<IUnknown*>(static_cast<TaskRequestedHandler*>(this));
      AddRef();
      return S_OK;
    }
    if (marshaler_ && riid == __uuidof(IMarshal)) return marshaler_->QueryInterface(riid, ppv);
    return E_NOINTERFACE;
  }

 private:
  const Kind kind_;
  std::atomic<DWORD>* const ranOn_;
  ComPtr<IUnknown> marshaler_;
};

class FreeThreadedHandler final : public qp::RuntimeClass<TaskRequestedHandler, qp::FtmBase> {
 public:
  explicit FreeThreadedHandler(std::atomic<DWORD>* ranOn) : ranOn_(ranOn) {}
  HRESULT STDMETHODCALLTYPE Invoke(IPrintManager*, IPrintTaskRequestedEventArgs*) override {
    *ranOn_ = GetCurrentThreadId();
    return S_OK;
  }

 private:
  std::atomic<DWORD>* const ranOn_;
};

ComPtr<TaskRequestedHandler> MakeHandler(Kind kind, std::atomic<DWORD>* ranOn) {
  if (kind == Kind::FreeThreadedMarshaler) return qp::Make<FreeThreadedHandler>(ranOn);
  return qp::Make<Handler>(kind, ranOn);
}

TEST(PrintingApartment, OnlyHandlersThatAreNotAgileRunOnTheThreadOfTheirApartment) {
  qp::sim::Reset();
  qp::sim::SetApartmentDelivery(qp::sim::ApartmentDelivery::Message);
  ASSERT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_OK);
  {
    TestHost host(false);
    struct Case {
      Kind kind;
      bool onThisThread;
      std::atomic<DWORD> ranOn{0};
      EventRegistrationToken token{};
    } cases[] = {
        {Kind::Plain, true},
        {Kind::AnswersAgileObject, false},
        {Kind::FreeThreadedMarshaler, false},
        {Kind::StandardMarshaler, true},
    };
    for (Case& c : cases) {
      ComPtr<TaskRequestedHandler> handler = MakeHandler(c.kind, &c.ranOn);
      ASSERT_EQ(host.manager->add_PrintTaskRequested(handler.Get(), &c.token), S_OK);
    }
    ASSERT_EQ(host.Show(), S_OK);
    EXPECT_TRUE(qp::sim::WaitIdle());
    for (const Case& c : cases) {
      EXPECT_NE(c.ranOn.load(), 0u) << int(c.kind);
      EXPECT_EQ(c.ranOn.load() == GetCurrentThreadId(), c.onThisThread) << int(c.kind);
    }
    // The two that came here came as messages, one each.
    EXPECT_EQ(qp::sim::DeliveredCalls().size(), 2u);
    for (Case& c : cases) host.manager->remove_PrintTaskRequested(c.token);
    qp::sim::CloseDialog();
    EXPECT_TRUE(qp::sim::WaitIdle());
  }
  RoUninitialize();
  qp::sim::Reset();
}

TEST(PrintingApartment, TheDialogOperationsCompletionRunsOnTheThreadThatSetIt) {
  qp::sim::Reset();
  qp::sim::SetApartmentDelivery(qp::sim::ApartmentDelivery::Message);
  ASSERT_EQ(RoInitialize(RO_INIT_SINGLETHREADED), S_OK);
  {
    TestHost host(false);
    ASSERT_EQ(host.Show(), S_OK);
    std::atomic<DWORD> ranOn{0};
    std::atomic<int> status{-1};
    auto handler = qp::Callback<IAsyncOperationCompletedHandler<bool>>([&](IAsyncOperation<bool>*, AsyncStatus s) {
      ranOn = GetCurrentThreadId();
      status = s;
      return S_OK;
    });
    ASSERT_EQ(host.operation->put_Completed(handler.Get()), S_OK);
    qp::sim::CloseDialog();
    EXPECT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(ranOn.load(), GetCurrentThreadId());
    EXPECT_EQ(status.load(), Completed);
    EXPECT_EQ(qp::sim::DeliveredCalls().size(), 1u);
  }
  RoUninitialize();
  qp::sim::Reset();
}

TEST(PrintingApartment, WithoutASingleThreadedApartmentOrInTheDirectModeEveryHandlerRunsOnTheDialogsThread) {
  for (bool message : {true, false}) {
    for (bool singleThreaded : {true, false}) {
      if (message && singleThreaded) continue;  // the case above
      qp::sim::Reset();
      qp::sim::SetApartmentDelivery(message ? qp::sim::ApartmentDelivery::Message : qp::sim::ApartmentDelivery::Direct);
      ASSERT_EQ(RoInitialize(singleThreaded ? RO_INIT_SINGLETHREADED : RO_INIT_MULTITHREADED), S_OK);
      {
        TestHost host(false);
        std::atomic<DWORD> ranOn{0};
        EventRegistrationToken token{};
        ComPtr<Handler> handler = qp::Make<Handler>(Kind::Plain, &ranOn);
        ASSERT_EQ(host.manager->add_PrintTaskRequested(handler.Get(), &token), S_OK);
        ASSERT_EQ(host.Show(), S_OK);
        EXPECT_TRUE(qp::sim::WaitIdle());
        EXPECT_NE(ranOn.load(), 0u);
        EXPECT_NE(ranOn.load(), GetCurrentThreadId()) << message << singleThreaded;
        EXPECT_TRUE(qp::sim::DeliveredCalls().empty());
        host.manager->remove_PrintTaskRequested(token);
        qp::sim::CloseDialog();
        EXPECT_TRUE(qp::sim::WaitIdle());
      }
      RoUninitialize();
    }
  }
  qp::sim::Reset();
}

}  // namespace
