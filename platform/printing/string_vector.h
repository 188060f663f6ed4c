// Stand-in internal: IVector<HSTRING> as the print system hands it out (the displayed
// option ids). Safe to use from several threads at once.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/printing/winrt_text.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {

class StringVector final : public RuntimeClass<IVector<HSTRING>> {
 public:
  explicit StringVector(std::vector<std::u16string> items = {}) : items_(std::move(items)) {}

  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, HSTRING* item) override;
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override;
  HRESULT STDMETHODCALLTYPE IndexOf(HSTRING value, UINT32* index, boolean* found) override;
  HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, HSTRING item) override;
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, HSTRING item) override;
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) override;
  HRESULT STDMETHODCALLTYPE Append(HSTRING item) override;
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE GetView(IVectorView<HSTRING>** view) override {
    if (view) *view = nullptr;
    QP_NOT_SUPPORTED("IVector<HSTRING>::GetView");
  }
  HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, HSTRING*, UINT32* actual) override {
    if (actual) *actual = 0;
    QP_NOT_SUPPORTED("IVector<HSTRING>::GetMany");
  }
  HRESULT STDMETHODCALLTYPE ReplaceAll(UINT32, HSTRING*) override { QP_NOT_SUPPORTED("IVector<HSTRING>::ReplaceAll"); }

  std::vector<std::u16string> Items() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::u16string> items_;
};

}  // namespace qp::printing
