#include "platform/graphics/png_decoder.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <spng.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/com/fault.h"
#include "platform/graphics/file_error.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/stored_rows_check.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32.h"

namespace qp::graphics {
namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Ancillary chunks (texts, profiles) that libspng keeps in memory at most.
constexpr size_t kChunkCacheLimit = size_t(64) << 20;

// Reading the file; a missing one is a file not found, one that is no file to read
// (a socket) cannot be accessed.
HRESULT FromErrno(int error) {
  if (error == ENOENT) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // (a socket cannot be opened, nor a device without its driver)
  if (error == ENXIO || error == ENODEV) return HRESULT_FROM_WIN32(kErrorCantAccessFile);
  return FileError(error, WINCODEC_ERR_STREAMREAD);
}

HRESULT ReadWholeFile(const std::string& path, FileBytes& bytes) {
  // Opened without waiting: opening a FIFO waits for a writer, which may never come.
  // What is not a regular file is refused before anything is read from it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FromErrno(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    const bool folder = S_ISDIR(info.st_mode), file = S_ISREG(info.st_mode);
    ::close(fd);
    if (folder) return FromErrno(EISDIR);
    return file ? FromErrno(error) : HRESULT_FROM_WIN32(kErrorCantAccessFile);
  }
  if (uint64_t(info.st_size) > kMaxPngFileSize) {
    ::close(fd);
    return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  }
  if (!bytes.Allocate(size_t(info.st_size))) {
    ::close(fd);
    return E_OUTOFMEMORY;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return FromErrno(error);
    }
    if (got == 0) break;
    done += size_t(got);
  }
  ::close(fd);
  bytes.Shrink(done);  // a file that shrank while being read is judged by what was read
  return S_OK;
}

struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(0);
  ~SpngContext() {
    if (ctx) spng_ctx_free(ctx);
  }
};

// A decoding context over the file, with the limits applied.
int OpenContext(SpngContext& c, const PngFile& file) {
  if (!c.ctx) return SPNG_EMEM;
  spng_set_image_limits(c.ctx, kMaxImageSide, kMaxImageSide);
  spng_set_chunk_limits(c.ctx, 0x7FFFFFFF, kChunkCacheLimit);
  return spng_set_png_buffer(c.ctx, file.bytes.data(), file.bytes.size());
}

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Whether the image data starts as a zlib stream of deflate data with a window zlib
// takes (as PDF readers inflate it) and without a preset dictionary. Its two header
// bytes may lie in different chunks, and a chunk may be empty.
bool StartsAsZlib(const PngFile& file) {
  uint8_t header[2];
  size_t have = 0;
  for (const auto& [at, length] : file.imageData)
    for (size_t i = 0; i < length && have < 2; ++i) header[have++] = file.bytes[at + i];
  return have == 2 && IsZlibHeader(header);
}

// Walks the chunks after the signature: records the image data, the palette and
// whether there is transparency, and checks every checksum, the order of the image
// data, the critical chunks, the palette's length and the zlib header, so that a
// damaged or cut file is refused when its bitmap is made, as when its pixels were
// decoded there.
void ScanChunks(PngFile& file) {
  const FileBytes& b = file.bytes;
  size_t at = sizeof kPngSignature;
  bool dataEnded = false;  // another chunk came after the image data
  auto refuse = [&] { file.chunks = WINCODEC_ERR_BADSTREAMDATA; };
  while (b.size() - at >= 12) {
    const uint32_t length = BigEndian32(&b[at]);
    if (length > 0x7FFFFFFFu || b.size() - at - 12 < length) break;
    const uint8_t* type = &b[at + 4];
    const uint8_t* data = type + 4;
    const uint32_t stored = BigEndian32(data + length);
    // libdeflate's CRC-32 (zlib's, with carry-less multiplication where there is).
    if (uint32_t(libdeflate_crc32(0, type, size_t(length) + 4)) != stored) return refuse();
    if (IsType(type, "IDAT")) {
      if (dataEnded) return refuse();  // image data split by another chunk
      file.imageData.emplace_back(at + 8, length);
    } else if (!file.imageData.empty()) {
      dataEnded = true;
    }
    // A critical chunk (upper-case first letter) that is not known cannot be skipped.
    if (!(type[0] & 0x20) && !IsType(type, "IHDR") && !IsType(type, "PLTE") && !IsType(type, "IDAT") &&
        !IsType(type, "IEND"))
      return refuse();
    if (IsType(type, "PLTE")) {
      if (length == 0 || length % 3 != 0 || length > 256 * 3) return refuse();
      file.palette.assign(data, data + length);
    }
    if (IsType(type, "tRNS")) file.transparency = true;
    if (IsType(type, "IEND")) {
      if (!StartsAsZlib(file)) refuse();
      return;
    }
    at += size_t(length) + 12;
  }
  refuse();  // cut short before IEND
}

}  // namespace

FileBytes::~FileBytes() {
  if (data_) ::munmap(data_, mapped_);
}

bool FileBytes::Allocate(size_t size) {
  if (size == 0) return true;
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(mapped);
  size_ = mapped_ = size;
  return true;
}

HRESULT OpenPngFile(const char16_t* path, std::shared_ptr<const PngFile>& out) {
  if (win32::PathExceeds(path, win32::kMaxFilePath)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  auto file = std::make_shared<PngFile>();
  if (HRESULT hr = ReadWholeFile(win32::PosixPath(path), file->bytes); FAILED(hr)) return hr;
  if (file->bytes.size() < sizeof kPngSignature || std::memcmp(file->bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
    return WINCODEC_ERR_COMPONENTNOTFOUND;

  SpngContext c;
  if (int e = OpenContext(c, *file); e != 0) return e == SPNG_EMEM ? E_OUTOFMEMORY : WINCODEC_ERR_BADHEADER;
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(c.ctx, &ihdr); e != 0) {
    if (e == SPNG_EUSER_WIDTH || e == SPNG_EUSER_HEIGHT) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    return e == SPNG_EMEM ? E_OUTOFMEMORY : WINCODEC_ERR_BADHEADER;
  }
  if (uint64_t(ihdr.width) * ihdr.height > kMaxImagePixels) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  file->width = ihdr.width;
  file->height = ihdr.height;
  file->bitDepth = ihdr.bit_depth;
  file->colorType = ihdr.color_type;
  file->interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  ScanChunks(*file);
  out = std::move(file);
  return S_OK;
}

HRESULT CheckCopyRect(const WICRect* rect, UINT width, UINT height, UINT bytesPerPixel, UINT stride, UINT bufferSize,
                      BYTE* buffer, WICRect& checked) {
  if (!buffer) return E_INVALIDARG;
  checked = rect ? *rect : WICRect{0, 0, INT(width), INT(height)};
  if (checked.X < 0 || checked.Y < 0 || checked.Width < 0 || checked.Height < 0 ||
      int64_t(checked.X) + checked.Width > int64_t(width) || int64_t(checked.Y) + checked.Height > int64_t(height))
    return E_INVALIDARG;
  if (checked.Width == 0 || checked.Height == 0) return S_OK;
  const uint64_t rowBytes = uint64_t(checked.Width) * bytesPerPixel;
  if (stride < rowBytes) return E_INVALIDARG;
  if (uint64_t(stride) * (checked.Height - 1) + rowBytes > bufferSize) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  return S_OK;
}

HRESULT PngFrame::GetSize(UINT* width, UINT* height) {
  if (!width || !height) return E_INVALIDARG;
  *width = file_->width;
  *height = file_->height;
  return S_OK;
}

HRESULT PngFrame::GetPixelFormat(WICPixelFormatGUID* pixelFormat) {
  if (!pixelFormat) return E_INVALIDARG;
  *pixelFormat = GUID_WICPixelFormat32bppBGRA;
  return S_OK;
}

HRESULT PngFrame::GetResolution(double* dpiX, double* dpiY) {
  if (!dpiX || !dpiY) return E_INVALIDARG;
  *dpiX = *dpiY = 96.0;
  SpngContext c;
  spng_phys phys{};
  if (OpenContext(c, *file_) == 0 && spng_get_phys(c.ctx, &phys) == 0 && phys.unit_specifier == 1 &&
      phys.ppu_x && phys.ppu_y) {
    *dpiX = phys.ppu_x * 0.0254;
    *dpiY = phys.ppu_y * 0.0254;
  }
  return S_OK;
}

HRESULT PngFrame::CopyPalette(IWICPalette*) { return WINCODEC_ERR_PALETTEUNAVAILABLE; }

HRESULT PngFrame::CopyPixels(const WICRect* rect, UINT stride, UINT bufferSize, BYTE* buffer) {
  WICRect r{};
  if (HRESULT hr = CheckCopyRect(rect, file_->width, file_->height, 4, stride, bufferSize, buffer, r); FAILED(hr))
    return hr;
  if (r.Width == 0 || r.Height == 0) return S_OK;
  return DecodePngToBgra(*file_, r, false, stride, buffer);
}

namespace {

// Pixels of gray, RGB, palette or gray-with-alpha rows as RGBA; a loop for each kind,
// which the compiler can keep tight.
void WidenToRgba(const PngFile& file, const uint8_t* in, uint8_t* out, size_t width) {
  switch (file.colorType) {
    case 0:
      for (size_t x = 0; x < width; ++x, out += 4) out[0] = out[1] = out[2] = in[x], out[3] = 255;
      break;
    case 2:
      for (size_t x = 0; x < width; ++x, out += 4, in += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
      break;
    case 3:
      for (size_t x = 0; x < width; ++x, out += 4) {
        const uint8_t* rgb = &file.palette[size_t(in[x]) * 3];
        out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2], out[3] = 255;
      }
      break;
    case 4:
      for (size_t x = 0; x < width; ++x, out += 4, in += 2) out[0] = out[1] = out[2] = in[0], out[3] = in[1];
      break;
  }
}

// A rectangle of a file whose rows a print job takes as stored, read by that job's own
// reader: each row's pixels from the rectangle's left edge, as stored, to row(y, pixels)
// until it returns false; the whole stream is checked when the rectangle reaches the
// last row.
template <typename Row>
HRESULT ReadRectangleRows(const PngFile& file, const WICRect& rect, Row&& row) {
  const uint32_t first = uint32_t(rect.Y), last = uint32_t(rect.Y + rect.Height);
  const size_t offset = size_t(rect.X) * file.RowBytesPerPixel();
  bool stopped = false;
  try {
    const StoredRowSink sink = [&](uint32_t y, const uint8_t* stored) {
      if (y < first) return true;
      stopped = !row(y, stored + offset);
      // Rows past the rectangle are not read; with the last row the stream's end is checked.
      return !stopped && (y + 1 < last || last == file.height);
    };
    // A rectangle down to the last row reads the whole stream anyway: in one piece.
    const HRESULT hr = last == file.height ? ReadAllStoredRows(file, sink) : ReadStoredRows(file, true, sink);
    return hr == S_FALSE && !stopped ? S_OK : hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DecodeStoredRows(const PngFile& file, const WICRect& rect, const RgbaRowSink& sink) {
  try {
    if (file.colorType == 6) return ReadRectangleRows(file, rect, sink);  // already RGBA
    std::vector<uint8_t> rgba(size_t(rect.Width) * 4);
    return ReadRectangleRows(file, rect, [&](uint32_t y, const uint8_t* in) {
      WidenToRgba(file, in, rgba.data(), size_t(rect.Width));
      return sink(y, rgba.data());
    });
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

HRESULT DecodePngRows(const PngFile& file, const WICRect& rect, const RgbaRowSink& sink) {
  // Rows a print job takes as stored are decoded by the reader that proves them there,
  // so that preview and print refuse the same files; 8-bit rows with alpha go through
  // it too, its inflater being several times faster than libspng's zlib.
  if (file.RowsReadDirectly()) return DecodeStoredRows(file, rect, sink);
  SpngContext c;
  if (int e = OpenContext(c, file); e != 0) return e == SPNG_EMEM ? E_OUTOFMEMORY : WINCODEC_ERR_BADSTREAMDATA;
  const size_t rowBytes = size_t(file.width) * 4;
  const uint32_t first = uint32_t(rect.Y), last = uint32_t(rect.Y + rect.Height);  // rows [first, last)
  const size_t offset = size_t(rect.X) * 4;
  try {
    // Gray, palette, 16-bit and transparency-keyed images all come out as RGBA8.
    const int flags = SPNG_DECODE_TRNS | (file.interlaced ? 0 : SPNG_DECODE_PROGRESSIVE);
    if (file.interlaced) {
      // Interlaced passes revisit rows, so the whole image is decoded first.
      std::vector<uint8_t> image(rowBytes * file.height);
      if (spng_decode_image(c.ctx, image.data(), image.size(), SPNG_FMT_RGBA8, flags) != 0) return WINCODEC_ERR_BADSTREAMDATA;
      for (uint32_t y = first; y < last; ++y)
        if (!sink(y, image.data() + rowBytes * y + offset)) return S_FALSE;
      return S_OK;
    }
    if (spng_decode_image(c.ctx, nullptr, 0, SPNG_FMT_RGBA8, flags) != 0) return WINCODEC_ERR_BADSTREAMDATA;
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < last; ++y) {
      int e = spng_decode_row(c.ctx, row.data(), row.size());
      if (e != 0 && !(e == SPNG_EOI && y + 1 == file.height)) return WINCODEC_ERR_BADSTREAMDATA;
      if (y >= first && !sink(y, row.data() + offset)) return S_FALSE;
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT DecodePngToBgra(const PngFile& file, const WICRect& r, bool premultiply, UINT stride, BYTE* buffer) {
  auto out = [&](uint32_t y) { return buffer + size_t(y - uint32_t(r.Y)) * stride; };
  // Opaque RGB rows (no alpha, no tRNS) are premultiplied as they are: widened straight
  // to BGRA, each row touched once.
  if (file.RowsReadDirectly() && file.colorType == 2)
    return ReadRectangleRows(file, r, [&](uint32_t y, const uint8_t* rgb) {
      RgbRowToBgra(rgb, out(y), r.Width);
      return true;
    });
  return DecodePngRows(file, r, [&](uint32_t y, const uint8_t* rgba) {
    RgbaRowToBgra(rgba, out(y), r.Width, premultiply);
    return true;
  });
}

HRESULT PngDecoder::GetContainerFormat(GUID* containerFormat) {
  if (!containerFormat) return E_INVALIDARG;
  *containerFormat = GUID_ContainerFormatPng;
  return S_OK;
}

HRESULT PngDecoder::GetFrameCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT PngDecoder::GetFrame(UINT index, IWICBitmapFrameDecode** bitmapFrame) {
  if (HRESULT hr = fault::Check("IWICBitmapDecoder::GetFrame"); FAILED(hr)) return hr;
  if (!bitmapFrame) return E_INVALIDARG;
  *bitmapFrame = nullptr;
  if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
  ComPtr<PngFrame> frame = Make<PngFrame>(file_);
  if (!frame) return E_OUTOFMEMORY;
  *bitmapFrame = frame.Detach();
  return S_OK;
}

}  // namespace qp::graphics
