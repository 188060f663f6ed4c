// Stand-in internal: the PNG decoder of the imaging factory (libspng, and for the rows a
// print job takes as stored that job's own reader), its frame, and the limits that keep
// a hostile header from reserving absurd amounts of memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/graphics/wincodec.h"

namespace qp::graphics {

// Largest side and area a PNG may claim. 256 megapixels is 1 GiB of BGRA, far above
// a 300-dpi A0 poster (about 140 megapixels).
inline constexpr uint32_t kMaxImageSide = 65535;
inline constexpr uint64_t kMaxImagePixels = uint64_t(256) << 20;
// The largest file read: the largest image the limits allow, 16-bit RGBA stored without
// compression, with room for its chunks. A larger (or sparse) file is refused by its size
// before any of it is read.
inline constexpr uint64_t kMaxPngFileSize = kMaxImagePixels * 9 + (uint64_t(64) << 20);

// A file's bytes in a mapping of their own, so that a page image's file goes back to the
// system as soon as it is released, whatever the allocator would keep of blocks so large.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool Allocate(size_t size);  // false when memory runs out
  void Shrink(size_t size) { size_ = std::min(size, size_); }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  const uint8_t& operator[](size_t i) const { return data_[i]; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

// The file's bytes, read once by CreateDecoderFromFilename and shared by its frames
// and by every bitmap made from them, which decode rows only when pixels are asked for.
struct PngFile {
  FileBytes bytes;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 8;
  uint8_t colorType = 0;  // as in the header: 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk
  std::vector<uint8_t> palette;  // PLTE: red, green, blue per entry
  // The image data: (offset, length) in bytes of each IDAT chunk's data, in order.
  std::vector<std::pair<size_t, size_t>> imageData;
  // S_OK when every chunk up to IEND is whole, its checksum right, and the image data,
  // the critical chunks and the palette as a decoder takes them; otherwise the error
  // that decoding the pixels would give.
  HRESULT chunks = S_OK;

  // Whether the image data can be used as it is, as one zlib stream of rows each led
  // by its PNG filter byte: 8-bit gray, RGB or palette, opaque and not interlaced.
  bool RowsUsableAsStored() const {
    return SUCCEEDED(chunks) && bitDepth == 8 && !interlaced && !transparency &&
           (colorType == 0 || colorType == 2 || (colorType == 3 && !palette.empty() && palette.size() <= 256 * 3));
  }
  // Rows the stored-rows reader decodes: those, and 8-bit gray or RGB with alpha, whose
  // rows need no more than an unfilter (and, for gray, a widening) to be RGBA.
  // Bytes of one pixel in such rows.
  size_t RowBytesPerPixel() const { return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1; }
  bool RowsReadDirectly() const {
    return RowsUsableAsStored() ||
           (SUCCEEDED(chunks) && bitDepth == 8 && !interlaced && !transparency && (colorType == 4 || colorType == 6));
  }
};

// Opens and checks a PNG: a missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
// anything that is not a PNG WINCODEC_ERR_COMPONENTNOTFOUND, a damaged header
// WINCODEC_ERR_BADHEADER, a size beyond the limits (of the image or of the file)
// WINCODEC_ERR_IMAGESIZEOUTOFRANGE and a failed read WINCODEC_ERR_STREAMREAD.
HRESULT OpenPngFile(const char16_t* path, std::shared_ptr<const PngFile>& file);

// Receives decoded rows in order: the row's index in the image and its pixels as
// straight RGBA, 8 bits per channel (only the columns asked for). Returning false stops
// the decoding.
using RgbaRowSink = std::function<bool(uint32_t y, const uint8_t* rgba)>;

// Decodes the rectangle (already checked against the image) row by row, so that a
// caller can turn each row into its own format while it is still in cache. Damaged or
// truncated image data gives a WINCODEC error; S_FALSE when the sink stopped it.
HRESULT DecodePngRows(const PngFile& file, const WICRect& rect, const RgbaRowSink& sink);

// Decodes the rectangle into 32-bit BGRA rows, premultiplied or straight.
HRESULT DecodePngToBgra(const PngFile& file, const WICRect& rect, bool premultiply, UINT stride, BYTE* buffer);

class PngFrame final : public RuntimeClass<IWICBitmapFrameDecode> {
 public:
  explicit PngFrame(std::shared_ptr<const PngFile> file) : file_(std::move(file)) {}

  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override;
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* pixelFormat) override;
  HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override;
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette* palette) override;
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) override;

  const std::shared_ptr<const PngFile>& File() const { return file_; }

 private:
  std::shared_ptr<const PngFile> file_;
};

class PngDecoder final : public RuntimeClass<IWICBitmapDecoder> {
 public:
  explicit PngDecoder(std::shared_ptr<const PngFile> file) : file_(std::move(file)) {}

  HRESULT STDMETHODCALLTYPE GetContainerFormat(GUID* containerFormat) override;
  HRESULT STDMETHODCALLTYPE GetFrameCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetFrame(UINT index, IWICBitmapFrameDecode** bitmapFrame) override;

 private:
  std::shared_ptr<const PngFile> file_;
};

// Checks a copy rectangle (null: the whole image) against an image and a caller's
// buffer of bytesPerPixel pixels; gives the rectangle to copy.
HRESULT CheckCopyRect(const WICRect* rect, UINT width, UINT height, UINT bytesPerPixel, UINT stride, UINT bufferSize,
                      BYTE* buffer, WICRect& checked);

}  // namespace qp::graphics
