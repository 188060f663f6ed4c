// Presets of the print task's standard options from what the host asked for, and the
// standard options the dialog is to show.
#pragma once

#include <cstdint>

#include "base/winrt_names.h"

struct HostPresets;

// Orientation, copies, paper size, page-range choices and the preselected pages.
// Raises Failure when the orientation cannot be set or the page ranges fail.
void ApplyTaskPresets(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* taskOptions, const HostPresets& presets);
// Replaces the task's custom page ranges by the runs of consecutive numbers in pages.
// Does nothing on a platform without custom page ranges.
void SetCustomPageRanges(ABI::Windows::Graphics::Printing::IPrintTaskOptionsCore* taskOptions, const uint32_t* pages,
                         uint32_t count);
// Appends paper size, duplex, copies, orientation and (where offered) custom page
// ranges, each only if missing.
void AddStandardDisplayedOptions(ABI::Windows::Foundation::Collections::IVector<HSTRING>* displayedOptions);
