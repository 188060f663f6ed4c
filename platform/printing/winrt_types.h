// Stand-in internal: the print system's declarations, named in the stand-in as the
// SDK's C++ code names them with using-directives.
#pragma once

#include "platform/printing/printing.h"

namespace qp::printing {
using namespace ABI::Windows::Foundation;
using namespace ABI::Windows::Foundation::Collections;
using namespace ABI::Windows::Graphics::Printing;
using namespace ABI::Windows::Graphics::Printing::OptionDetails;
}  // namespace qp::printing
