// The print system's declarations with their Windows Runtime namespaces open, for the
// tests' brevity. The product's headers name the types qualified, so this stays a test's
// own choice.
#pragma once

#include "base/winrt_names.h"

using namespace ABI::Windows::Foundation;
using namespace ABI::Windows::Foundation::Collections;
using namespace ABI::Windows::Graphics::Printing;
using namespace ABI::Windows::Graphics::Printing::OptionDetails;
