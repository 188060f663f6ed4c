#include "platform/printing/page_ranges.h"

#include "platform/com/activation.h"
#include "platform/printing/printing.h"
#include "platform/printing/query_faults.h"
#include "platform/printing/winrt_text.h"

namespace qp::printing {

HRESULT PageRange::QueryInterface(REFIID riid, void** ppv) {
  QP_QUERY_FAULT_POINT(riid, ppv);
  return RuntimeClass::QueryInterface(riid, ppv);
}

HRESULT PageRange::get_FirstPageNumber(INT32* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintPageRange::get_FirstPageNumber", nullptr);
  *value = first_;
  return S_OK;
}

HRESULT PageRange::get_LastPageNumber(INT32* value) {
  if (!value) return E_POINTER;
  QP_FAULT_POINT("IPrintPageRange::get_LastPageNumber", nullptr);
  *value = last_;
  return S_OK;
}

HRESULT PageRange::GetRuntimeClassName(HSTRING* className) {
  return NewHString(RuntimeClass_Windows_Graphics_Printing_PrintPageRange, className);
}

HRESULT PageRangeVector::GetAt(UINT32 index, IPrintPageRange** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  QP_FAULT_POINT("IVector<PrintPageRange>::GetAt", nullptr);
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  return items_[index].CopyTo(item);
}

HRESULT PageRangeVector::get_Size(UINT32* size) {
  if (!size) return E_POINTER;
  QP_FAULT_POINT("IVector<PrintPageRange>::get_Size", nullptr);
  std::lock_guard guard(lock_);
  *size = static_cast<UINT32>(items_.size());
  return S_OK;
}

HRESULT PageRangeVector::IndexOf(IPrintPageRange* value, UINT32* index, boolean* found) {
  if (!index || !found) return E_POINTER;
  *index = 0;
  *found = 0;
  QP_FAULT_POINT("IVector<PrintPageRange>::IndexOf", nullptr);
  std::lock_guard guard(lock_);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Get() == value) {
      *index = static_cast<UINT32>(i);
      *found = 1;
      break;
    }
  }
  return S_OK;
}

HRESULT PageRangeVector::SetAt(UINT32 index, IPrintPageRange* item) {
  if (!item) return E_INVALIDARG;
  QP_FAULT_POINT("IVector<PrintPageRange>::SetAt", nullptr);
  ComPtr<IPrintPageRange> old;
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  old = std::exchange(items_[index], ComPtr<IPrintPageRange>(item));
  return S_OK;
}

HRESULT PageRangeVector::InsertAt(UINT32 index, IPrintPageRange* item) {
  if (!item) return E_INVALIDARG;
  QP_FAULT_POINT("IVector<PrintPageRange>::InsertAt", nullptr);
  std::lock_guard guard(lock_);
  if (index > items_.size()) return E_BOUNDS;
  items_.insert(items_.begin() + index, ComPtr<IPrintPageRange>(item));
  return S_OK;
}

HRESULT PageRangeVector::RemoveAt(UINT32 index) {
  QP_FAULT_POINT("IVector<PrintPageRange>::RemoveAt", nullptr);
  ComPtr<IPrintPageRange> old;
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  old = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  return S_OK;
}

HRESULT PageRangeVector::Append(IPrintPageRange* item) {
  if (!item) return E_INVALIDARG;
  QP_FAULT_POINT("IVector<PrintPageRange>::Append", nullptr);
  std::lock_guard guard(lock_);
  items_.emplace_back(item);
  return S_OK;
}

HRESULT PageRangeVector::RemoveAtEnd() {
  QP_FAULT_POINT("IVector<PrintPageRange>::RemoveAtEnd", nullptr);
  ComPtr<IPrintPageRange> old;
  std::lock_guard guard(lock_);
  if (items_.empty()) return E_BOUNDS;
  old = std::move(items_.back());
  items_.pop_back();
  return S_OK;
}

HRESULT PageRangeVector::Clear() {
  QP_FAULT_POINT("IVector<PrintPageRange>::Clear", nullptr);
  std::vector<ComPtr<IPrintPageRange>> old;
  std::lock_guard guard(lock_);
  old.swap(items_);
  return S_OK;
}

std::vector<std::pair<INT32, INT32>> PageRangeVector::Ranges() const {
  std::lock_guard guard(lock_);
  std::vector<std::pair<INT32, INT32>> ranges;
  for (auto& item : items_) {
    auto* range = dynamic_cast<PageRange*>(item.Get());
    ranges.emplace_back(range ? range->First() : 0, range ? range->Last() : 0);
  }
  return ranges;
}

void PageRangeVector::Replace(const std::vector<std::pair<INT32, INT32>>& ranges) {
  std::vector<ComPtr<IPrintPageRange>> fresh;
  for (auto& r : ranges)
    if (ComPtr<PageRange> range = Make<PageRange>(r.first, r.second)) fresh.emplace_back(range.Get());
  std::lock_guard guard(lock_);
  items_.swap(fresh);
}

#define QP_CHOICE(Name, field)                                        \
  HRESULT PageRangeOptions::put_##Name(boolean value) {               \
    QP_FAULT_POINT("IPrintPageRangeOptions::put_" #Name, nullptr);    \
    std::lock_guard guard(lock_);                                     \
    choices_.field = value != 0;                                      \
    return S_OK;                                                      \
  }                                                                   \
  HRESULT PageRangeOptions::get_##Name(boolean* value) {              \
    if (!value) return E_POINTER;                                     \
    QP_FAULT_POINT("IPrintPageRangeOptions::get_" #Name, nullptr);    \
    std::lock_guard guard(lock_);                                     \
    *value = choices_.field ? 1 : 0;                                  \
    return S_OK;                                                      \
  }
QP_CHOICE(AllowAllPages, allowAllPages)
QP_CHOICE(AllowCurrentPage, allowCurrentPage)
QP_CHOICE(AllowCustomSetOfPages, allowCustomSetOfPages)
#undef QP_CHOICE

PageRangeOptions::Choices PageRangeOptions::Read() const {
  std::lock_guard guard(lock_);
  return choices_;
}

namespace {

class PageRangeFactory final : public activation::FactoryObject<IPrintPageRangeFactory> {
 public:
  HRESULT STDMETHODCALLTYPE Create(INT32 firstPage, INT32 lastPage, IPrintPageRange** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    QP_FAULT_POINT("IPrintPageRangeFactory::Create", nullptr);
    if (firstPage < 1 || lastPage < firstPage) return E_INVALIDARG;
    ComPtr<PageRange> range = Make<PageRange>(firstPage, lastPage);
    if (!range) return E_OUTOFMEMORY;
    *result = range.Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWithSinglePage(INT32, IPrintPageRange** result) override {
    if (result) *result = nullptr;
    QP_NOT_SUPPORTED("IPrintPageRangeFactory::CreateWithSinglePage");
  }
};

HRESULT GetPageRangeFactory(REFIID riid, void** factory) {
  ComPtr<PageRangeFactory> object = Make<PageRangeFactory>();
  if (!object) return E_OUTOFMEMORY;
  return object->QueryInterface(riid, factory);
}

activation::RuntimeClassRegistrar registrar(RuntimeClass_Windows_Graphics_Printing_PrintPageRange,
                                            GetPageRangeFactory);

}  // namespace
}  // namespace qp::printing
