// Windows.Graphics.Printing as the product sees it: every interface of the print
// system, and the names of its runtime classes for RoGetActivationFactory. The
// declarations are shared by both builds; the document package target is the SDK's on
// Windows.
#pragma once

#include "platform/abi/documentsource.h"
#include "platform/abi/printmanagerinterop.h"
#include "platform/abi/printpreview.h"
#include "platform/abi/weakreference.h"
#include "platform/abi/windows.foundation.collections.h"
#include "platform/abi/windows.foundation.h"
#include "platform/abi/windows.graphics.printing.h"
#include "platform/abi/windows.graphics.printing.optiondetails.h"
#include "platform/printing/documenttarget.h"
