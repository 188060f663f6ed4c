// Wide texts of the product: UTF-16, as on Windows.
#pragma once

#include <string>
#include <string_view>

#include "base/failure.h"
#include "platform/com/hstring.h"

using WideString = std::u16string;
using WideView = std::u16string_view;

// The product's texts are char16_t; the platform's wide character is WCHAR (wchar_t on
// Windows). Both are UTF-16 code units, so a text crosses at a Win32 or HSTRING call, or
// the library's exports, by these casts and nowhere else.
static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR must be a UTF-16 code unit");
inline const WCHAR* AsWcstr(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline WCHAR* AsWcstr(char16_t* text) { return reinterpret_cast<WCHAR*>(text); }
inline const WCHAR* AsWcstr(const WideString& text) { return AsWcstr(text.c_str()); }
inline const char16_t* AsU16cstr(const WCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
inline const char16_t* const* AsU16cstrs(const WCHAR* const* texts) {
  return reinterpret_cast<const char16_t* const*>(texts);
}

// An HSTRING made as a reference to a zero-terminated text that outlives it.
class HStringReference {
 public:
  explicit HStringReference(const char16_t* text) : HStringReference(text, std::char_traits<char16_t>::length(text)) {}
  explicit HStringReference(const WideString& text) : HStringReference(text.c_str(), text.size()) {}
  HStringReference(const HStringReference&) = delete;
  HStringReference& operator=(const HStringReference&) = delete;
  HSTRING Get() const { return string_; }

 private:
  HStringReference(const char16_t* text, size_t length) {
    if (length > 0xFFFFFFFFu) throw Failure{E_INVALIDARG};
    ThrowIfFailed(WindowsCreateStringReference(AsWcstr(text), static_cast<UINT32>(length), &header_, &string_));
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
    const char16_t* raw = AsU16cstr(WindowsGetStringRawBuffer(string_, &length));
    return WideString(raw, length);
  }

 private:
  HSTRING string_ = nullptr;
};
