// HostPresets: what the host asked of the print, copied at the start of printing. The
// print system may ask for the source after the host closed the session and freed its
// arrays, so everything here is a copy.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wide_text.h"

struct HostPresets {
  int32_t orientation = 0;  // negative: the printer's default, 0 portrait, else landscape
  int32_t copies = 0;
  double paperWidthMm = 0;
  double paperHeightMm = 0;
  std::vector<WideString> optionLabels;  // the 13 display texts, by OptionLabel
  int32_t fitByDefault = 0;
  std::vector<uint32_t> selectedPages;  // the preselected pages, one-based
};
