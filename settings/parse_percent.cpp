#include "settings/parse_percent.h"

namespace {

// The only characters trimmed: space, tab, carriage return and line feed. Other white
// space (no-break space and the like) is an invalid character like any other.
bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::u16string_view TrimPercentText(std::u16string_view text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

bool ParsePercent(std::u16string_view text, double& value) {
  text = TrimPercentText(text);
  if (text.empty()) return false;

  // Digit by digit in double precision, in this exact order, so that the same text
  // always gives the same number (the second decimal is added as digit * (0.1 * 0.1)).
  double number = 0.0;
  double step = 0.1;
  bool separatorSeen = false;
  int decimals = 0;
  bool digitSeen = false;
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') {
      const int digit = c - u'0';
      digitSeen = true;
      if (separatorSeen) {
        if (++decimals > 2) return false;
        number = number + digit * step;
        step = step * 0.1;
      } else {
        number = number * 10 + digit;
      }
      if (number > 1000) return false;
    } else if (c == u'.' || c == u',') {
      // Either is the decimal separator; there is no thousands separator.
      if (separatorSeen) return false;
      separatorSeen = true;
    } else {
      return false;
    }
  }
  if (!digitSeen || number < 1 || number > 1000 || (separatorSeen && decimals == 0)) return false;
  value = number;
  return true;
}
