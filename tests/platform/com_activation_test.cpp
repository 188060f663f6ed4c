#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/fault.h"
#include "platform/com/ftm_base.h"
#include "platform/com/runtime_class.h"

namespace {

struct IGreeter : IInspectable {
  QP_IID(0x613660df, 0xabe3, 0x440b, 0xa6, 0x30, 0x2f, 0xe7, 0xdb, 0x70, 0x94, 0x46)
  virtual HRESULT STDMETHODCALLTYPE Greet(int* out) = 0;
};

class Greeter : public qp::RuntimeClass<IGreeter> {
 public:
  HRESULT STDMETHODCALLTYPE Greet(int* out) override {
    *out = 42;
    return S_OK;
  }
};

HRESULT MakeGreeter(REFIID riid, void** out) {
  auto g = qp::Make<Greeter>();
  if (!g) return E_OUTOFMEMORY;
  return g->QueryInterface(riid, out);
}

constexpr CLSID kGreeterClass{0x6ee06890, 0xdce2, 0x4004, {0x98, 0xf5, 0x39, 0xc7, 0x90, 0x87, 0x03, 0x51}};

qp::activation::RuntimeClassRegistrar g_runtimeClass(u"Test.Greeter", MakeGreeter);
qp::activation::ComClassRegistrar g_comClass(kGreeterClass, MakeGreeter);

HSTRING Name(const char16_t* text, HSTRING_HEADER* header) {
  HSTRING s = nullptr;
  WindowsCreateStringReference(text, UINT32(std::char_traits<char16_t>::length(text)), header, &s);
  return s;
}

TEST(Activation, FactoryByClassName) {
  HSTRING_HEADER h;
  qp::ComPtr<IGreeter> greeter;
  ASSERT_EQ(RoGetActivationFactory(Name(u"Test.Greeter", &h), IID_PPV_ARGS(&greeter)), S_OK);
  int v = 0;
  greeter->Greet(&v);
  EXPECT_EQ(v, 42);

  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(RoGetActivationFactory(Name(u"Test.Missing", &h), __uuidof(IGreeter), &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RoGetActivationFactory(Name(u"Test.Greeter", &h), __uuidof(IMarshal), &out), E_NOINTERFACE);
}

TEST(Activation, FaultAimedAtOneClassName) {
  qp::fault::Reset();
  qp::fault::Inject("RoGetActivationFactory", E_ACCESSDENIED, 1, u"Test.Greeter");
  HSTRING_HEADER h;
  void* out = nullptr;
  EXPECT_EQ(RoGetActivationFactory(Name(u"Test.Missing", &h), __uuidof(IGreeter), &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(RoGetActivationFactory(Name(u"Test.Greeter", &h), __uuidof(IGreeter), &out), E_ACCESSDENIED);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(qp::fault::CallCount("RoGetActivationFactory", u"Test.Greeter"), 1);
  qp::fault::Reset();
}

TEST(Activation, CoCreateInstance) {
  qp::ComPtr<IGreeter> greeter;
  ASSERT_EQ(CoCreateInstance(kGreeterClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&greeter)), S_OK);
  ASSERT_TRUE(greeter);

  auto outer = qp::Make<Greeter>();
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kGreeterClass, outer.Get(), CLSCTX_INPROC_SERVER, __uuidof(IGreeter), &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  constexpr CLSID unknown{0x7688ca4b, 0xc71b, 0x4c53, {0x9a, 0x09, 0xad, 0xc4, 0x72, 0xc5, 0x61, 0x38}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGreeter), &out), REGDB_E_CLASSNOTREG);
}

// An object that aggregates the free-threaded marshaler through FtmBase, the way the
// product's document source does.
class Agile : public qp::RuntimeClass<IGreeter, qp::FtmBase, IAgileObject> {
 public:
  HRESULT STDMETHODCALLTYPE Greet(int* out) override {
    *out = 7;
    return S_OK;
  }
};

// CLSID_InProcFreeMarshaler: what the free-threaded marshaler says to unmarshal with.
constexpr CLSID kInProcFreeMarshaler{0x0000033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

TEST(FreeThreadedMarshaler, AggregatedIdentityAndCounts) {
  auto agile = qp::Make<Agile>();
  ASSERT_TRUE(agile);
  qp::ComPtr<IMarshal> marshal;
  ASSERT_EQ(agile.As(&marshal), S_OK);
  // The marshaler's interface counts on, and answers for, its outer object.
  EXPECT_EQ(agile->RefCountForTesting(), 2u);
  qp::ComPtr<IGreeter> back;
  ASSERT_EQ(marshal.As(&back), S_OK);
  EXPECT_EQ(static_cast<IGreeter*>(agile.Get()), back.Get());
  CLSID cls{};
  EXPECT_EQ(marshal->GetUnmarshalClass(__uuidof(IGreeter), nullptr, 0, nullptr, 0, &cls), S_OK);
  EXPECT_EQ(cls, kInProcFreeMarshaler);
  // The forwarded call asked the marshaler for its interface and gave it back.
  EXPECT_EQ(agile->RefCountForTesting(), 3u);
  back.Reset();
  marshal.Reset();
  EXPECT_EQ(agile->RefCountForTesting(), 1u);
  // The leak checker of the asan preset sees whether the marshaler is freed with it.
}

// Every IMarshal method of FtmBase reaches the marshaler (the stand-in's answers tell
// them apart), and each reports E_OUTOFMEMORY when the marshaler could not be made.
TEST(FreeThreadedMarshaler, FtmBaseForwardsEveryMethodOrReportsTheMissingMarshaler) {
  struct Outcome {
    HRESULT unmarshalClass, sizeMax, marshal, unmarshal, releaseData, disconnect;
  };
  const struct {
    const char* name;
    bool marshalerFails;
    Outcome expected;
  } cases[] = {
      {"with the marshaler", false, {S_OK, S_OK, E_NOTIMPL, E_NOTIMPL, E_NOTIMPL, S_OK}},
      {"without it", true, {E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY, E_OUTOFMEMORY}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qp::fault::Reset();
    if (c.marshalerFails) qp::fault::Inject("CoCreateFreeThreadedMarshaler", E_OUTOFMEMORY);
    auto agile = qp::Make<Agile>();
    qp::fault::Reset();
    ASSERT_TRUE(agile);
    qp::ComPtr<IMarshal> marshal;
    ASSERT_EQ(agile.As(&marshal), S_OK);
    CLSID cls{};
    DWORD size = 0;
    void* out = nullptr;
    EXPECT_EQ(marshal->GetUnmarshalClass(__uuidof(IGreeter), nullptr, 0, nullptr, 0, &cls), c.expected.unmarshalClass);
    EXPECT_EQ(marshal->GetMarshalSizeMax(__uuidof(IGreeter), nullptr, 0, nullptr, 0, &size), c.expected.sizeMax);
    EXPECT_EQ(size, c.marshalerFails ? 0u : DWORD(sizeof(void*) + sizeof(GUID)));
    EXPECT_EQ(marshal->MarshalInterface(nullptr, __uuidof(IGreeter), nullptr, 0, nullptr, 0), c.expected.marshal);
    EXPECT_EQ(marshal->UnmarshalInterface(nullptr, __uuidof(IGreeter), &out), c.expected.unmarshal);
    EXPECT_EQ(marshal->ReleaseMarshalData(nullptr), c.expected.releaseData);
    EXPECT_EQ(marshal->DisconnectObject(0), c.expected.disconnect);
    marshal.Reset();
    EXPECT_EQ(agile->RefCountForTesting(), 1u);
  }
}

TEST(FreeThreadedMarshaler, Standalone) {
  IUnknown* m = nullptr;
  ASSERT_EQ(CoCreateFreeThreadedMarshaler(nullptr, &m), S_OK);
  IMarshal* marshal = nullptr;
  ASSERT_EQ(m->QueryInterface(__uuidof(IMarshal), reinterpret_cast<void**>(&marshal)), S_OK);
  EXPECT_EQ(marshal->Release(), 1u);
  EXPECT_EQ(m->Release(), 0u);
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
