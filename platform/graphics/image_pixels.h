// Stand-in internal: the pixels behind imaging and Direct2D bitmaps, 32-bit BGRA,
// straight or premultiplied. They are either decoded already or a PNG file's data,
// decoded the first time anyone asks for them; until then the print control can write
// the file's compressed rows into the job as they are.
#pragma once

#include <memory>
#include <mutex>

#include "platform/graphics/pixel_buffer.h"
#include "platform/graphics/png_decoder.h"
#include "platform/graphics/wincodec.h"

namespace qp::graphics {

class ImagePixels {
 public:
  explicit ImagePixels(std::shared_ptr<const PixelBuffer> pixels, bool premultiplied = true);
  ImagePixels(std::shared_ptr<const PngFile> png, bool premultiplied);

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  bool Premultiplied() const { return premultiplied_; }
  // The PNG file the pixels come from, or null.
  const std::shared_ptr<const PngFile>& Png() const { return png_; }
  // Every pixel's alpha is 255: a PNG without alpha or tRNS (what its stored rows say).
  bool Opaque() const { return png_ && png_->RowsUsableAsStored(); }

  // The pixels, decoded now if they were not yet (once; a failure is kept). Safe from
  // any thread.
  HRESULT Get(std::shared_ptr<const PixelBuffer>& pixels);

 private:
  std::shared_ptr<const PngFile> png_;
  uint32_t width_;
  uint32_t height_;
  bool premultiplied_;
  std::mutex lock_;
  std::shared_ptr<const PixelBuffer> pixels_;
  HRESULT error_ = S_OK;
};

// The pixels of a 32-bit BGRA or premultiplied BGRA source (format: its format), taken
// into memory: shared with one of our imaging bitmaps; a PNG file's data, checked, when
// the source is a PNG frame or converts straight from one; anything else copied out.
HRESULT TakePixels(IWICBitmapSource* source, const WICPixelFormatGUID& format, std::shared_ptr<ImagePixels>& pixels);

}  // namespace qp::graphics
