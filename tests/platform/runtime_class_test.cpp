#include <gtest/gtest.h>

#include "platform/com/runtime_class.h"

namespace {

struct IFirst : IInspectable {
  QP_IID(0xb8f26564, 0x9f8d, 0x4a32, 0x9f, 0xac, 0xc4, 0x7a, 0x35, 0x3c, 0x91, 0xca)
  virtual HRESULT STDMETHODCALLTYPE First(int* out) = 0;
};
struct ISecond : IUnknown {
  QP_IID(0x859c10d1, 0x4c43, 0x4036, 0x90, 0xd8, 0xef, 0x60, 0x9e, 0xda, 0xf7, 0xa3)
  virtual HRESULT STDMETHODCALLTYPE Second(int* out) = 0;
};
struct IUnlisted : IUnknown {
  QP_IID(0x49afb5ef, 0x9ac0, 0x41d4, 0xbe, 0xb8, 0xc2, 0x9b, 0x47, 0x67, 0xd8, 0x97)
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
