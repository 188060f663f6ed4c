// The scaling values used to draw a page.
#pragma once

#include <cstdint>
#include <string_view>

enum ScaleMode : int32_t { Fit = 0, Actual = 1, Custom = 2 };

// The mode of a mode text as the dialog's option and the settings file write it ("fit",
// "actual", "custom"); false for any other text, with mode left as it was.
constexpr bool ScaleModeFromText(std::u16string_view text, int32_t& mode) {
  if (text == u"fit") {
    mode = Fit;
  } else if (text == u"actual") {
    mode = Actual;
  } else if (text == u"custom") {
    mode = Custom;
  } else {
    return false;
  }
  return true;
}

// The mode text of a mode; "custom" for Custom and anything else.
constexpr const char16_t* ScaleModeText(int32_t mode) {
  if (mode == Fit) return u"fit";
  if (mode == Actual) return u"actual";
  return u"custom";
}

// A fresh value is the starting point of every reading: fit, 100 %, valid, no border.
struct RenderScaling {
  int32_t mode = Fit;  // a ScaleMode
  double percent = 100.0;
  bool percentValid = true;
  bool pageBorder = false;

  // Same values in every field, the percentage compared exactly.
  friend bool operator==(const RenderScaling&, const RenderScaling&) = default;
};

