#include "document/page_layout.h"

#include <cmath>

using ABI::Windows::Foundation::Rect;
using ABI::Windows::Foundation::Size;
using ABI::Windows::Graphics::Printing::PrintPageDescription;

D2D1_RECT_F ComputeImageRect(float pageWidthPoints, float pageHeightPoints, const PrintPageDescription& description,
                             const RenderScaling& scaling) {
  // Points to DIPs; multiply first so that whole point sizes stay exact.
  float w = pageWidthPoints * kDipsPerInch / kPointsPerInch;
  float h = pageHeightPoints * kDipsPerInch / kPointsPerInch;
  const Rect& area = description.ImageableRect;
  float cx;
  float cy;
  if (scaling.mode == Fit) {
    float rw = area.Width / w;
    float rh = area.Height / h;
    float r = rw <= rh ? rw : rh;
    w *= r;
    h *= r;
    cx = area.Width * 0.5f + area.X;
    cy = area.Height * 0.5f + area.Y;
  } else {
    if (scaling.mode == Custom) {
      float factor = static_cast<float>(scaling.percent / 100.0);
      w *= factor;
      h *= factor;
    }
    // Actual size and custom sizes are centred on the paper, not on the printable area.
    cx = description.PageSize.Width * 0.5f;
    cy = description.PageSize.Height * 0.5f;
  }
  float hw = w * 0.5f;
  float hh = h * 0.5f;
  return D2D1_RECT_F{cx - hw, cy - hh, hw + cx, hh + cy};
}

D2D1_RECT_F PrintableClipRect(const PrintPageDescription& description) {
  const Rect& area = description.ImageableRect;
  return D2D1_RECT_F{area.X, area.Y, area.X + area.Width, area.Y + area.Height};
}

D2D1_RECT_F PageBorderRect(const D2D1_RECT_F& imageRect) {
  float inset = kPageBorderWidth * 0.5f;
  return D2D1_RECT_F{imageRect.left + inset, imageRect.top + inset, imageRect.right - inset,
                     imageRect.bottom - inset};
}

PreviewSize EffectivePreviewSize(float requestedWidth, float requestedHeight) {
  if (!(requestedWidth > 0.0f) || !(requestedHeight > 0.0f)) return PreviewSize{800.0f, 1100.0f};
  return PreviewSize{requestedWidth, requestedHeight};
}

namespace {
uint32_t PixelExtent(float dips, float scale) {
  float pixels = std::ceil(dips * scale);
  // The scale caps the longer side at 4096, so only rounding keeps this from
  // converting cleanly; a non-number or a tiny page still gives one pixel.
  if (!(pixels >= 1.0f)) return 1;
  if (pixels > 4096.0f) return 4096;
  return static_cast<uint32_t>(pixels);
}
}  // namespace

PreviewSurface ComputePreviewSurface(PreviewSize requested, const PrintPageDescription& description) {
  PreviewSize size = EffectivePreviewSize(requested.width, requested.height);
  const Size& paper = description.PageSize;
  float s1 = std::fmin(size.width / paper.Width, size.height / paper.Height);
  float s2 = 4096.0f / std::fmax(paper.Width, paper.Height);
  float s = std::fmin(s1, s2);
  return PreviewSurface{s, PixelExtent(paper.Width, s), PixelExtent(paper.Height, s)};
}
