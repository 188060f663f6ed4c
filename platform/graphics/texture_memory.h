// Stand-in internal: the pixel memory of textures. A page-sized texture is tens of
// megabytes, more than malloc keeps for reuse, so every new one would be mapped fresh
// and fault on every page while it is first cleared. As a driver does with video
// memory, the memory of a released texture is kept in a small pool and handed to the
// next texture of the same size. That memory is cleared when its pixels are first used,
// so that a texture whose first drawing paints all of it opaque is not cleared twice.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>

#include "platform/graphics/texture_capture.h"

namespace qp::graphics {

// A new ARGB32 image surface of the size with every pixel 0 (transparent black) once
// readied (ReadyTexturePixels), whose
// memory goes back to the pool when the surface is finally destroyed (the last
// reference to it, a texture's or a bitmap's, is gone). An error surface when memory
// runs out.
cairo_surface_t* NewTexturePixels(int width, int height);

// Clears a surface of NewTexturePixels whose recycled memory is not cleared yet; every
// use of its pixels but DiscardTexturePixels comes after this. Other surfaces are left alone.
void ReadyTexturePixels(cairo_surface_t* surface);

// Readies the surface for a caller that is about to write every pixel without reading any:
// a pending clear is dropped.
void DiscardTexturePixels(cairo_surface_t* surface);

// Every pixel of the surface becomes word (a premultiplied ARGB32 value), written when
// the pixels are next readied: the page's white is mostly drawn over at once.
// False, with nothing changed, for a surface not of NewTexturePixels.
bool DeferTextureFill(cairo_surface_t* surface, uint32_t word);

// Readies the surface for a caller that writes every pixel itself: true, with the value,
// when every pixel is still to be that value (a deferred fill or recycled memory's 0),
// which the caller then writes where it draws nothing.
bool TakeTextureFill(cairo_surface_t* surface, uint32_t& word);

// Sets count 32-bit words from data to word.
void FillWords(void* data, size_t count, uint32_t word);

// Captures a surface of NewTexturePixels (readied first); null for another surface.
// The caller flushes the surface.
std::shared_ptr<const TextureCapture> CaptureTexturePixels(cairo_surface_t* surface);

// The pool's bounds: at most this many released blocks, of at most this many bytes in all.
constexpr size_t kTexturePoolBlocks = 4;
constexpr size_t kTexturePoolBytes = size_t(128) << 20;  // two pages at the 4096-pixel cap

// The released blocks the pool holds now (for tests).
size_t PooledTextureBlocks();

}  // namespace qp::graphics
