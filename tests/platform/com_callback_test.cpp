#include "platform/com/callback.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/printing/printing.h"

namespace {

using ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedArgs;
using Handler = ABI::Windows::Graphics::Printing::IPrintTaskSourceRequestedHandler;

TEST(Callback, InvokeHandsTheArgumentsToTheCallableAndReturnsItsResult) {
  int calls = 0;
  IPrintTaskSourceRequestedArgs* seen = nullptr;
  qp::ComPtr<Handler> handler = qp::Callback<Handler>([&](IPrintTaskSourceRequestedArgs* args) {
    ++calls;
    seen = args;
    return calls == 1 ? E_ABORT : S_OK;
  });
  ASSERT_TRUE(handler);
  int marker = 0;
  auto* args = reinterpret_cast<IPrintTaskSourceRequestedArgs*>(&marker);  // never dereferenced
  EXPECT_EQ(handler->Invoke(args), E_ABORT);
  EXPECT_EQ(seen, args);
  EXPECT_EQ(handler->Invoke(nullptr), S_OK);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(calls, 2);
}

TEST(Callback, AnswersIUnknownAndTheDelegateOnlyAndOwnsWhatTheCallableCaptured) {
  auto captured = std::make_shared<int>(7);
  std::weak_ptr<int> watch = captured;
  qp::ComPtr<Handler> handler =
      qp::Callback<Handler>([captured = std::move(captured)](IPrintTaskSourceRequestedArgs*) { return S_OK; });
  ASSERT_TRUE(handler);

  qp::ComPtr<IUnknown> unknown;
  ASSERT_EQ(handler.As(&unknown), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(handler.Get()));
  qp::ComPtr<Handler> again;
  EXPECT_EQ(unknown.As(&again), S_OK);
  EXPECT_EQ(again.Get(), handler.Get());
  qp::ComPtr<IInspectable> inspectable;
  EXPECT_EQ(handler.As(&inspectable), E_NOINTERFACE);
  EXPECT_FALSE(inspectable);

  unknown.Reset();
  again.Reset();
  EXPECT_FALSE(watch.expired());
  handler.Reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
