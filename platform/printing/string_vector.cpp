#include "platform/printing/string_vector.h"

#include "platform/printing/winrt_text.h"

namespace qp::printing {

HRESULT StringVector::GetAt(UINT32 index, HSTRING* item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  QP_FAULT_POINT("IVector<HSTRING>::GetAt", nullptr);
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  return NewHString(items_[index], item);
}

HRESULT StringVector::get_Size(UINT32* size) {
  if (!size) return E_POINTER;
  QP_FAULT_POINT("IVector<HSTRING>::get_Size", nullptr);
  std::lock_guard guard(lock_);
  *size = static_cast<UINT32>(items_.size());
  return S_OK;
}

HRESULT StringVector::IndexOf(HSTRING value, UINT32* index, boolean* found) {
  if (!index || !found) return E_POINTER;
  *index = 0;
  *found = 0;
  std::u16string text = TextOf(value);
  QP_FAULT_POINT("IVector<HSTRING>::IndexOf", text.c_str());
  std::lock_guard guard(lock_);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == text) {
      *index = static_cast<UINT32>(i);
      *found = 1;
      break;
    }
  }
  return S_OK;
}

HRESULT StringVector::SetAt(UINT32 index, HSTRING item) {
  std::u16string text = TextOf(item);
  QP_FAULT_POINT("IVector<HSTRING>::SetAt", text.c_str());
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  items_[index] = std::move(text);
  return S_OK;
}

HRESULT StringVector::InsertAt(UINT32 index, HSTRING item) {
  std::u16string text = TextOf(item);
  QP_FAULT_POINT("IVector<HSTRING>::InsertAt", text.c_str());
  std::lock_guard guard(lock_);
  if (index > items_.size()) return E_BOUNDS;
  items_.insert(items_.begin() + index, std::move(text));
  return S_OK;
}

HRESULT StringVector::RemoveAt(UINT32 index) {
  QP_FAULT_POINT("IVector<HSTRING>::RemoveAt", nullptr);
  std::lock_guard guard(lock_);
  if (index >= items_.size()) return E_BOUNDS;
  items_.erase(items_.begin() + index);
  return S_OK;
}

HRESULT StringVector::Append(HSTRING item) {
  std::u16string text = TextOf(item);
  QP_FAULT_POINT("IVector<HSTRING>::Append", text.c_str());
  std::lock_guard guard(lock_);
  items_.push_back(std::move(text));
  return S_OK;
}

HRESULT StringVector::RemoveAtEnd() {
  QP_FAULT_POINT("IVector<HSTRING>::RemoveAtEnd", nullptr);
  std::lock_guard guard(lock_);
  if (items_.empty()) return E_BOUNDS;
  items_.pop_back();
  return S_OK;
}

HRESULT StringVector::Clear() {
  QP_FAULT_POINT("IVector<HSTRING>::Clear", nullptr);
  std::lock_guard guard(lock_);
  items_.clear();
  return S_OK;
}

std::vector<std::u16string> StringVector::Items() const {
  std::lock_guard guard(lock_);
  return items_;
}

}  // namespace qp::printing
