// The print system's declarations, with the Windows Runtime namespaces they live in
// (ABI::Windows::Foundation, ...::Collections, ABI::Windows::Graphics::Printing and its
// OptionDetails). Headers name the types qualified; a source file brings in the names it
// uses with using declarations of its own.
#pragma once

#include "platform/printing/printing.h"
