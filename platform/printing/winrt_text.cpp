#include "platform/printing/winrt_text.h"

namespace qp::printing {

std::u16string TextOf(HSTRING string) {
  UINT32 length = 0;
  PCWSTR chars = WindowsGetStringRawBuffer(string, &length);
  return std::u16string(U16Of(chars), length);
}

HRESULT NewHString(std::u16string_view text, HSTRING* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.size() > 0xFFFFFFFFu) return E_INVALIDARG;
  return WindowsCreateString(WcharsOf(text.data()), static_cast<UINT32>(text.size()), out);
}

}  // namespace qp::printing
