// The scaling values used to draw a page.
#pragma once

#include <cstdint>

enum ScaleMode : int32_t { Fit = 0, Actual = 1, Custom = 2 };

struct RenderScaling {
  int32_t mode = Fit;  // a ScaleMode
  double percent = 100.0;
  bool percentValid = true;
  bool pageBorder = false;
};

// Same values in every field (percent compared exactly).
inline bool SameScaling(const RenderScaling& a, const RenderScaling& b) {
  return a.mode == b.mode && a.percent == b.percent && a.percentValid == b.percentValid &&
         a.pageBorder == b.pageBorder;
}
