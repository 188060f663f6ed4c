// Stand-in internal: read the pixels of a DXGI surface (a texture of the graphics
// part), for the preview package target's captures. The product never sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/texture_capture.h"

struct IDXGISurface;

namespace qp::graphics {
// Copies the surface's premultiplied BGRA pixels (width * 4 bytes a row, no padding)
// into bgra, reusing its memory when that has room. False, with bgra left alone, when
// the surface is not one of ours.
bool ReadSurfacePixels(IDXGISurface* surface, uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra);

// The surface's pixels as they are now, without a copy while the surface is left alone
// (TextureCapture); null when the surface is not one of ours or memory runs out.
std::shared_ptr<const TextureCapture> CaptureSurfacePixels(IDXGISurface* surface);
}  // namespace qp::graphics
