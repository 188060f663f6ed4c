// Windows.Graphics.Printing as the product sees it: every interface of the print
// system, and the names of its runtime classes for RoGetActivationFactory.
#pragma once

#include "platform/printing/async_operation.h"
#include "platform/printing/collections.h"
#include "platform/printing/print_document_source.h"
#include "platform/printing/print_manager.h"
#include "platform/printing/print_option_details.h"
#include "platform/printing/print_task_options.h"
#include "platform/printing/property_value.h"
#include "platform/printing/winrt_types.h"

inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_PrintManager[] =
    u"Windows.Graphics.Printing.PrintManager";
inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions[] =
    u"Windows.Graphics.Printing.StandardPrintTaskOptions";
inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_PrintPageRange[] =
    u"Windows.Graphics.Printing.PrintPageRange";
inline constexpr WCHAR RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails[] =
    u"Windows.Graphics.Printing.OptionDetails.PrintTaskOptionDetails";
inline constexpr WCHAR RuntimeClass_Windows_Foundation_PropertyValue[] = u"Windows.Foundation.PropertyValue";
