#include <gtest/gtest.h>

#include "platform/com/runtime_class.h"

namespace {

struct IFirst : IInspectable {
  QP_IID(0x51500001, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01)
  virtual HRESULT STDMETHODCALLTYPE First(int* out) = 0;
};
struct ISecond : IUnknown {
  QP_IID(0x51500002, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02)
  virtual HRESULT STDMETHODCALLTYPE Second(int* out) = 0;
};
struct IUnlisted : IUnknown {
  QP_IID(0x51500003, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03)
};

int g_alive = 0;

class Thing : public qp::RuntimeClass<IFirst, ISecond, IWeakReferenceSource> {
 public:
  Thing() { ++g_alive; }
  ~Thing() override { --g_alive; }
  HRESULT STDMETHODCALLTYPE First(int* out) override {
    *out = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Second(int* out) override {
    *out = 2;
    return S_OK;
  }
};

TEST(RuntimeClass, AnswersListedInterfacesAndCountsReferences) {
  {
    qp::ComPtr<Thing> thing = qp::Make<Thing>();
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->RefCountForTesting(), 1u);

    qp::ComPtr<ISecond> second;
    ASSERT_EQ(thing.As(&second), S_OK);
    int v = 0;
    second->Second(&v);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(thing->RefCountForTesting(), 2u);

    qp::ComPtr<IInspectable> inspectable;
    EXPECT_EQ(second.As(&inspectable), S_OK);
    qp::ComPtr<IUnknown> a, b;
    EXPECT_EQ(second.As(&a), S_OK);
    EXPECT_EQ(inspectable.As(&b), S_OK);
    EXPECT_EQ(a.Get(), b.Get()) << "one IUnknown identity";

    qp::ComPtr<IUnlisted> unlisted;
    EXPECT_EQ(thing.As(&unlisted), E_NOINTERFACE);
    EXPECT_FALSE(unlisted);

    ULONG count = 0;
    IID* iids = nullptr;
    ASSERT_EQ(thing->GetIids(&count, &iids), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(iids[0] == __uuidof(IFirst));
    CoTaskMemFree(iids);
  }
  EXPECT_EQ(g_alive, 0);
}

TEST(RuntimeClass, WeakReferenceResolvesOnlyWhileAlive) {
  qp::ComPtr<IWeakReference> weak;
  {
    qp::ComPtr<Thing> thing = qp::Make<Thing>();
    ASSERT_EQ(thing->GetWeakReference(&weak), S_OK);
    qp::ComPtr<IFirst> first;
    ASSERT_EQ(weak->Resolve(__uuidof(IFirst), reinterpret_cast<IInspectable**>(first.GetAddressOf())), S_OK);
    ASSERT_TRUE(first);
  }
  EXPECT_EQ(g_alive, 0);
  IInspectable* resolved = reinterpret_cast<IInspectable*>(1);
  EXPECT_EQ(weak->Resolve(__uuidof(IFirst), &resolved), S_OK);
  EXPECT_EQ(resolved, nullptr);
}

}  // namespace
