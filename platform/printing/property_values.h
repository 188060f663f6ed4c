// Stand-in internal: boxing and unboxing of the print system's property values
// (the runtime class "Windows.Foundation.PropertyValue").
#pragma once

#include <optional>
#include <string>

#include "platform/com/comptr.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {

ComPtr<IInspectable> BoxString(const std::u16string& text);
ComPtr<IInspectable> BoxUInt32(UINT32 value);
// The text of a string property value; nothing for null or any other value.
std::optional<std::u16string> UnboxString(IInspectable* value);

}  // namespace qp::printing
