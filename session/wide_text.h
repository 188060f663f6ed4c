// Wide texts of the product: UTF-16, as on Windows.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hstring.h"
#include "session/failure.h"

using WideString = std::u16string;
using WideView = std::u16string_view;

// An HSTRING made as a reference to a zero-terminated text that outlives it.
class HStringReference {
 public:
  explicit HStringReference(const WCHAR* text) : HStringReference(text, std::char_traits<char16_t>::length(text)) {}
  explicit HStringReference(const WideString& text) : HStringReference(text.c_str(), text.size()) {}
  HStringReference(const HStringReference&) = delete;
  HStringReference& operator=(const HStringReference&) = delete;
  HSTRING Get() const { return string_; }

 private:
  HStringReference(const WCHAR* text, size_t length) {
    if (length > 0xFFFFFFFFu) throw Failure{E_INVALIDARG};
    ThrowIfFailed(WindowsCreateStringReference(text, static_cast<UINT32>(length), &header_, &string_));
  }
  HSTRING_HEADER header_{};
  HSTRING string_ = nullptr;
};

// An owned HSTRING, deleted when it goes.
class HStringOwner {
 public:
  HStringOwner() = default;
  ~HStringOwner() { WindowsDeleteString(string_); }
  HStringOwner(const HStringOwner&) = delete;
  HStringOwner& operator=(const HStringOwner&) = delete;
  HSTRING* Put() {
    WindowsDeleteString(string_);
    string_ = nullptr;
    return &string_;
  }
  HSTRING Get() const { return string_; }
  WideString Text() const {
    UINT32 length = 0;
    const WCHAR* raw = WindowsGetStringRawBuffer(string_, &length);
    return WideString(raw, length);
  }

 private:
  HSTRING string_ = nullptr;
};
