// The print system's declarations with the Windows Runtime namespaces the product
// names its types from, as code against the SDK's C++ headers does.
#pragma once

#include "platform/printing/printing.h"

using namespace ABI::Windows::Foundation;
using namespace ABI::Windows::Foundation::Collections;
using namespace ABI::Windows::Graphics::Printing;
using namespace ABI::Windows::Graphics::Printing::OptionDetails;
