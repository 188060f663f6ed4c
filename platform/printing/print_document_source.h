// Stand-in internal: what a document hands to the print system and the package
// targets the print system hands back, with the stand-in's own target type of the
// print job.
#pragma once

#include "platform/abi/documentsource.h"
#include "platform/abi/printpreview.h"
#include "platform/printing/documenttarget.h"

// The target type of the print job (the document package target itself); the
// stand-in's own, no Windows type.
inline constexpr GUID ID_DOCUMENTPACKAGETARGET_QPPDF{
    0xc4f8fa82, 0x5b96, 0x42de, {0xb6, 0x83, 0x0c, 0xb3, 0x2b, 0x2b, 0x81, 0x42}};
