// ParsePercent against a slow model of the same rule, written the other way round:
// trim, split at the one separator, then judge the whole and fraction parts as
// strings, with exact integer arithmetic for the range. Any disagreement in the
// verdict or in the value is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/parse_percent.h"

namespace {

// Bytes below 0x80 are one ASCII code unit each, so readable seeds stay readable;
// a byte from 0x80 up starts a two-byte code unit, so any UTF-16 unit can appear.
std::u16string DecodeText(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 1 == size) {
      text.push_back(static_cast<char16_t>(data[i]));
    } else {
      text.push_back(static_cast<char16_t>((data[i] << 8) | data[i + 1]));
      ++i;
    }
  }
  return text;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<double> ModelPercent(std::u16string_view text) {
  size_t first = 0, end = text.size();
  while (first < end && IsBlank(text[first])) ++first;
  while (end > first && IsBlank(text[end - 1])) --end;
  std::u16string_view body = text.substr(first, end - first);

  size_t separator = std::u16string_view::npos;
  for (size_t i = 0; i < body.size(); ++i) {
    if (IsDigit(body[i])) continue;
    if ((body[i] == u'.' || body[i] == u',') && separator == std::u16string_view::npos) {
      separator = i;
      continue;
    }
    return std::nullopt;
  }
  std::u16string_view whole = body.substr(0, separator);
  std::u16string_view fraction =
      separator == std::u16string_view::npos ? std::u16string_view{} : body.substr(separator + 1);
  if (separator != std::u16string_view::npos && fraction.empty()) return std::nullopt;
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (fraction.size() > 2) return std::nullopt;

  while (!whole.empty() && whole.front() == u'0') whole.remove_prefix(1);
  if (whole.size() > 4) return std::nullopt;
  int64_t wholeValue = 0;
  for (char16_t c : whole) wholeValue = wholeValue * 10 + (c - u'0');
  int64_t hundredths = wholeValue * 100;
  if (fraction.size() >= 1) hundredths += (fraction[0] - u'0') * 10;
  if (fraction.size() >= 2) hundredths += fraction[1] - u'0';
  if (hundredths < 100 || hundredths > 100000) return std::nullopt;

  // The value the rule defines: whole part, then each decimal times its step, the
  // second step being 0.1 * 0.1 in double precision.
  double value = static_cast<double>(wholeValue);
  if (fraction.size() >= 1) value += (fraction[0] - u'0') * 0.1;
  if (fraction.size() >= 2) value += (fraction[1] - u'0') * (0.1 * 0.1);
  return value;
}

[[noreturn]] void Disagree(const std::u16string& text, const char* what, double got, double want) {
  std::fprintf(stderr, "ParsePercent disagrees with the model (%s): got %.17g, want %.17g; text units:", what, got,
               want);
  for (char16_t c : text) std::fprintf(stderr, " %04x", static_cast<unsigned>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = DecodeText(data, size);
  const double untouched = -4242.25;
  double value = untouched;
  const bool accepted = ParsePercent(text, value);
  const std::optional<double> model = ModelPercent(text);

  if (accepted != model.has_value()) Disagree(text, accepted ? "accepted" : "rejected", value, model.value_or(0));
  if (accepted && value != *model) Disagree(text, "value", value, *model);
  if (!accepted && value != untouched) Disagree(text, "value changed on rejection", value, untouched);
  return 0;
}
