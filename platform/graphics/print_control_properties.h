// The print control properties Direct2D accepts, shared by the stand-in's print control
// and the Windows build's replay print control: the raster resolution above 0 and at
// most 2400 dpi, a known font subset mode, and sRGB or scRGB (a custom colour space
// needs a colour context that neither control supports). Null properties are the
// defaults, 150 dpi.
#pragma once

#include "platform/graphics/d2d1.h"

namespace qp::graphics {

inline bool ReadPrintControlProperties(const D2D1_PRINT_CONTROL_PROPERTIES* given,
                                       D2D1_PRINT_CONTROL_PROPERTIES& properties) {
  properties = {D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 150.0f, D2D1_COLOR_SPACE_SRGB};
  if (given) properties = *given;
  return properties.rasterDPI > 0 && properties.rasterDPI <= 2400 && properties.fontSubset <= 2 &&
         properties.colorSpace != D2D1_COLOR_SPACE_CUSTOM && properties.colorSpace <= D2D1_COLOR_SPACE_SCRGB;
}

}  // namespace qp::graphics
