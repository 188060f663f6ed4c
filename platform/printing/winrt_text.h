// Stand-in internal: moving texts between HSTRINGs and the print system's own
// std::u16string fields, and the fault check every print-system operation starts with.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/fault.h"
#include "platform/com/hstring.h"

namespace qp::printing {

// The characters of an HSTRING (the empty text for null).
std::u16string TextOf(HSTRING string);

// A new HSTRING holding a copy of text, for an out-argument the caller deletes.
HRESULT NewHString(std::u16string_view text, HSTRING* out);

// The print system's texts are char16_t; Windows' WCHAR is wchar_t of the same size.
inline const char16_t* U16Of(const WCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
inline const WCHAR* WcharsOf(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
#ifdef _WIN32
inline HRESULT NewHString(const WCHAR* text, HSTRING* out) { return NewHString(std::u16string_view(U16Of(text)), out); }
#endif

// An owned HSTRING, deleted when it goes.
class HString {
 public:
  HString() = default;
  explicit HString(std::u16string_view text) { NewHString(text, &value_); }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;
  ~HString() { WindowsDeleteString(value_); }
  HSTRING Get() const { return value_; }
  HSTRING* Put() {
    WindowsDeleteString(value_);
    value_ = nullptr;
    return &value_;
  }

 private:
  HSTRING value_ = nullptr;
};

}  // namespace qp::printing

// Starts an operation: an armed fault for it is returned at once.
#define QP_FAULT_POINT(operation, argument)                                                  \
  do {                                                                                       \
    if (HRESULT qpFaultHr = ::qp::fault::Check(operation, argument); FAILED(qpFaultHr)) \
      return qpFaultHr;                                                                      \
  } while (0)

// A method of the Windows interface that the stand-in does not support: an armed fault
// under its name, else E_NOTIMPL.
#define QP_NOT_SUPPORTED(operation)     \
  do {                                  \
    QP_FAULT_POINT(operation, nullptr); \
    return E_NOTIMPL;                   \
  } while (0)
