// Page layout: where a page image lands on the paper, and how large the preview
// surface for a page is. Pure functions of the page size, the page description and the
// scaling values; no state.
#pragma once

#include <cstdint>

#include "base/winrt_names.h"
#include "platform/graphics/d2d1.h"
#include "settings/render_scaling.h"

// Page sizes come in points; drawing is in device-independent pixels (DIPs).
inline constexpr float kDipsPerInch = 96.0f;
inline constexpr float kPointsPerInch = 72.0f;

// Where the page image is drawn, in DIPs of the description (origin at the paper's top
// left). Fit fills the printable area keeping the aspect ratio, centred on it; Actual
// and Custom keep the true size (times the percentage) and centre on the paper.
D2D1_RECT_F ComputeImageRect(float pageWidthPoints, float pageHeightPoints,
                             const ABI::Windows::Graphics::Printing::PrintPageDescription& description,
                             const RenderScaling& scaling);

// The printable area; every page image is clipped to it.
D2D1_RECT_F PrintableClipRect(const ABI::Windows::Graphics::Printing::PrintPageDescription& description);

// The frame drawn around the image: the image rectangle moved inwards by half the
// 1-DIP line width, so that the line lies exactly inside the image's edges.
D2D1_RECT_F PageBorderRect(const D2D1_RECT_F& imageRect);
inline constexpr float kPageBorderWidth = 1.0f;

// The preview size the print system asked for; a size that is not positive on either
// axis stands for the default 800 x 1100 DIPs.
struct PreviewSize {
  float width;
  float height;
};
PreviewSize EffectivePreviewSize(float requestedWidth, float requestedHeight);

// The surface a preview page is drawn into: scale pixels per DIP, so that the whole
// page fills it, never more than 4096 pixels on the longer side.
struct PreviewSurface {
  float scale;
  uint32_t pixelWidth;
  uint32_t pixelHeight;
  float Dpi() const { return scale * kDipsPerInch; }
};
PreviewSurface ComputePreviewSurface(PreviewSize requested,
                                     const ABI::Windows::Graphics::Printing::PrintPageDescription& description);
