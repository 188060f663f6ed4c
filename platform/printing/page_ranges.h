// Stand-in internal: page ranges ("Windows.Graphics.Printing.PrintPageRange"), the
// task's vector of custom page ranges and its page-range choices.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/printing/winrt_text.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {

class PageRange final : public RuntimeClass<IPrintPageRange> {
 public:
  PageRange(INT32 first, INT32 last) : first_(first), last_(last) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE get_FirstPageNumber(INT32* value) override;
  HRESULT STDMETHODCALLTYPE get_LastPageNumber(INT32* value) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* className) override;
  INT32 First() const { return first_; }
  INT32 Last() const { return last_; }

 private:
  const INT32 first_;
  const INT32 last_;
};

class PageRangeVector final : public RuntimeClass<IVector<PrintPageRange*>> {
 public:
  HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IPrintPageRange** item) override;
  HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) override;
  HRESULT STDMETHODCALLTYPE IndexOf(IPrintPageRange* value, UINT32* index, boolean* found) override;
  HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, IPrintPageRange* item) override;
  HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, IPrintPageRange* item) override;
  HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) override;
  HRESULT STDMETHODCALLTYPE Append(IPrintPageRange* item) override;
  HRESULT STDMETHODCALLTYPE RemoveAtEnd() override;
  HRESULT STDMETHODCALLTYPE Clear() override;
  HRESULT STDMETHODCALLTYPE GetView(IVectorView<PrintPageRange*>** view) override {
    if (view) *view = nullptr;
    QP_NOT_SUPPORTED("IVector<PrintPageRange>::GetView");
  }
  HRESULT STDMETHODCALLTYPE GetMany(UINT32, UINT32, IPrintPageRange**, UINT32* actual) override {
    if (actual) *actual = 0;
    QP_NOT_SUPPORTED("IVector<PrintPageRange>::GetMany");
  }
  HRESULT STDMETHODCALLTYPE ReplaceAll(UINT32, IPrintPageRange**) override {
    QP_NOT_SUPPORTED("IVector<PrintPageRange>::ReplaceAll");
  }

  // First and last page of each range, in vector order (ranges not made by the
  // print system read as 0-0).
  std::vector<std::pair<INT32, INT32>> Ranges() const;
  // What the user does in the dialog: replaces the ranges.
  void Replace(const std::vector<std::pair<INT32, INT32>>& ranges);

 private:
  mutable std::mutex lock_;
  std::vector<ComPtr<IPrintPageRange>> items_;
};

class PageRangeOptions final : public RuntimeClass<IPrintPageRangeOptions> {
 public:
  HRESULT STDMETHODCALLTYPE put_AllowAllPages(boolean value) override;
  HRESULT STDMETHODCALLTYPE get_AllowAllPages(boolean* value) override;
  HRESULT STDMETHODCALLTYPE put_AllowCurrentPage(boolean value) override;
  HRESULT STDMETHODCALLTYPE get_AllowCurrentPage(boolean* value) override;
  HRESULT STDMETHODCALLTYPE put_AllowCustomSetOfPages(boolean value) override;
  HRESULT STDMETHODCALLTYPE get_AllowCustomSetOfPages(boolean* value) override;

  struct Choices {
    bool allowAllPages = true;
    bool allowCurrentPage = true;
    bool allowCustomSetOfPages = true;
  };
  Choices Read() const;

 private:
  mutable std::mutex lock_;
  Choices choices_;
};

}  // namespace qp::printing
