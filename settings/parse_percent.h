// The one rule for a custom percentage.
#pragma once

#include <string_view>

// True, with the number stored in value, when text is an accepted percentage: white
// space (space, tab, CR, LF) trimmed; digits with at most one '.' or ',' and at most
// two decimals; 1 to 1000 inclusive. On rejection value is left untouched.
bool ParsePercent(std::u16string_view text, double& value);
// text without the white space around it that ParsePercent ignores: the same value, and a
// text that a profile file keeps on one line.
std::u16string_view TrimPercentText(std::u16string_view text);
