#include "platform/graphics/pdf_writer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <isa-l/igzip_lib.h>

#include <memory>

#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/stored_rows_check.h"

namespace qp::graphics {
namespace {

// Compresses decoded rows into a zlib stream with ISA-L's level 1, several times
// faster than zlib's on page images; any inflater reads the stream.
class FastDeflater {
 public:
  explicit FastDeflater(std::vector<uint8_t>& out) : out_(out), level_(new (std::nothrow) uint8_t[ISAL_DEF_LVL1_DEFAULT]) {
    isal_deflate_init(&z_);
    z_.level = 1;
    z_.level_buf = level_.get();
    z_.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
    z_.gzip_flag = IGZIP_ZLIB;
    ok_ = level_ != nullptr;
  }
  void Add(const uint8_t* data, size_t size) { Run(data, size, false); }
  // False when compression failed on the way.
  bool Finish() {
    Run(nullptr, 0, true);
    if (ok_) out_.resize(used_);
    return ok_;
  }

 private:
  void Run(const uint8_t* data, size_t size, bool finish) {
    if (!ok_) return;
    z_.next_in = const_cast<uint8_t*>(data);
    z_.avail_in = uint32_t(size);
    z_.end_of_stream = finish;
    for (;;) {
      if (out_.size() - used_ < 16384) out_.resize(std::max<size_t>(out_.size() * 2, 1 << 20));
      z_.next_out = out_.data() + used_;
      z_.avail_out = uint32_t(std::min<size_t>(out_.size() - used_, UINT32_MAX));
      if (isal_deflate(&z_) != COMP_OK) {
        ok_ = false;
        return;
      }
      used_ = size_t(z_.next_out - out_.data());
      if (finish ? z_.internal_state.state == ZSTATE_END : z_.avail_in == 0 && z_.avail_out > 0) return;
    }
  }

  std::vector<uint8_t>& out_;
  std::unique_ptr<uint8_t[]> level_;
  isal_zstream z_{};
  size_t used_ = 0;
  bool ok_ = false;
};

constexpr double kPointsPerDip = 72.0 / 96.0;

std::string Num(double v) { return PdfNumber(v); }

void AppendMatrix(std::string& c, const cairo_matrix_t& m) {
  c += Num(m.xx) + ' ' + Num(m.yx) + ' ' + Num(m.xy) + ' ' + Num(m.yy) + ' ' + Num(m.x0) + ' ' + Num(m.y0) + " cm ";
}

void AppendRect(std::string& c, double x, double y, double w, double h) {
  c += Num(x) + ' ' + Num(y) + ' ' + Num(w) + ' ' + Num(h) + " re ";
}

void AppendColor(std::string& c, const D2D1_COLOR_F& color, const char* op) {
  c += Num(std::clamp(color.r, 0.0f, 1.0f)) + ' ' + Num(std::clamp(color.g, 0.0f, 1.0f)) + ' ' +
       Num(std::clamp(color.b, 0.0f, 1.0f)) + ' ' + op + ' ';
}

// Selects a graphics state of this alpha (shared by the page's drawings that use it).
void AppendAlpha(std::string& c, EncodedPage& page, double alpha) {
  auto found = std::find(page.alphas.begin(), page.alphas.end(), alpha);
  const size_t index = size_t(found - page.alphas.begin());
  if (found == page.alphas.end()) page.alphas.push_back(alpha);
  c += "/G" + std::to_string(index) + " gs ";
}

// The PNG's own rows: the IDAT data is one zlib stream of filtered rows, which PDF's
// Flate filter with the PNG predictors reads as it is.
EncodedImage StoredRows(const std::shared_ptr<const PngFile>& png, bool smooth) {
  EncodedImage image;
  image.width = png->width;
  image.height = png->height;
  image.interpolate = smooth;
  int colors = 1;
  if (png->colorType == 0) {
    image.colorSpace = "/DeviceGray";
  } else if (png->colorType == 2) {
    image.colorSpace = "/DeviceRGB";
    colors = 3;
  } else {
    static const char kHex[] = "0123456789abcdef";
    image.colorSpace = "[/Indexed /DeviceRGB " + std::to_string(png->palette.size() / 3 - 1) + " <";
    for (uint8_t b : png->palette) {
      image.colorSpace += kHex[b >> 4];
      image.colorSpace += kHex[b & 15];
    }
    image.colorSpace += ">]";
  }
  image.decodeParms = "<< /Predictor 15 /Colors " + std::to_string(colors) + " /BitsPerComponent 8 /Columns " +
                      std::to_string(png->width) + " >>";
  image.storedOwner = png;
  for (const auto& [at, size] : png->imageData) image.stored.emplace_back(png->bytes.data() + at, size);
  return image;
}

// Decodes an image and compresses its colour, one channel when gray (S_FALSE as soon
// as a pixel is not), and its alpha where the image may have any.
HRESULT CompressRows(ImagePixels& pixels, bool gray, bool mayHaveAlpha, EncodedImage& color, EncodedImage& alpha,
                     bool& opaque) {
  const uint32_t width = pixels.Width(), height = pixels.Height();
  FastDeflater colorOut(color.data), alphaOut(alpha.data);
  std::vector<uint8_t> colorRow(size_t(width) * (gray ? 1 : 3)), alphaRow(width);
  opaque = true;
  // Rows of alpha not compressed yet: all opaque until a pixel is not, when they are
  // caught up, so that an opaque page spends nothing on a mask it will not have.
  uint32_t opaqueRows = 0;
  // One row of straight RGBA (or premultiplied BGRA, unpremultiplied here) to the streams.
  auto addRow = [&](const uint8_t* p, bool bgra) {
    const int r = bgra ? 2 : 0, b = bgra ? 0 : 2;
    const bool unpremultiply = bgra && pixels.Premultiplied();
    uint8_t* out = colorRow.data();
    // Straight RGBA, as decoded, is split by the row kernels.
    if (!bgra && !SplitRgbaRow(p, int32_t(width), gray, colorRow.data(), alphaRow.data(), opaque)) return false;
    for (uint32_t x = 0; bgra && x < width; ++x, p += 4) {
      const uint32_t a = p[3];
      uint8_t c[3] = {p[r], p[1], p[b]};
      if (unpremultiply && a != 255)
        for (uint8_t& v : c) v = a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (v * 255u + a / 2) / a));
      if (gray) {
        if (c[0] != c[1] || c[0] != c[2]) return false;
        *out++ = c[0];
      } else {
        *out++ = c[0];
        *out++ = c[1];
        *out++ = c[2];
      }
      alphaRow[x] = uint8_t(a);
      opaque &= a == 255;
    }
    colorOut.Add(colorRow.data(), colorRow.size());
    if (!mayHaveAlpha) return true;
    if (opaque) {
      ++opaqueRows;
      return true;
    }
    if (opaqueRows > 0) {
      const std::vector<uint8_t> white(width, 255);
      for (; opaqueRows > 0; --opaqueRows) alphaOut.Add(white.data(), white.size());
    }
    alphaOut.Add(alphaRow.data(), alphaRow.size());
    return true;
  };
  HRESULT hr = S_OK;
  if (const std::shared_ptr<const PngFile>& png = pixels.Png()) {
    hr = DecodePngRows(*png, WICRect{0, 0, INT(width), INT(height)},
                       [&](uint32_t, const uint8_t* rgba) { return addRow(rgba, false); });
  } else {
    std::shared_ptr<const PixelBuffer> buffer;
    hr = pixels.Get(buffer);
    for (uint32_t y = 0; hr == S_OK && y < height; ++y)
      if (!addRow(buffer->data.get() + size_t(y) * buffer->stride, true)) hr = S_FALSE;
  }
  if (hr != S_OK) return hr;
  // An opaque image's alpha is never used; its stream stays empty.
  if (!colorOut.Finish() || (mayHaveAlpha && !opaque && !alphaOut.Finish())) return E_OUTOFMEMORY;
  color.colorSpace = gray ? "/DeviceGray" : "/DeviceRGB";
  return S_OK;
}

// Decodes an image and compresses its colour, gray where every pixel is, and, where any
// pixel is not opaque, its alpha as a soft mask.
HRESULT DecodedImage(ImagePixels& pixels, bool smooth, EncodedPage& page, size_t& index) {
  const std::shared_ptr<const PngFile>& png = pixels.Png();
  const bool mayHaveAlpha = !png || png->colorType == 4 || png->colorType == 6 || png->transparency;
  EncodedImage color, alpha;
  bool opaque = true;
  HRESULT hr = CompressRows(pixels, true, mayHaveAlpha, color, alpha, opaque);
  if (hr == S_FALSE) {
    color = {};
    alpha = {};
    hr = CompressRows(pixels, false, mayHaveAlpha, color, alpha, opaque);
  }
  if (FAILED(hr)) return hr;
  color.width = alpha.width = pixels.Width();
  color.height = alpha.height = pixels.Height();
  color.interpolate = alpha.interpolate = smooth;
  alpha.colorSpace = "/DeviceGray";
  if (!opaque) {
    page.images.push_back(std::move(alpha));
    color.softMask = int(page.images.size() - 1);
  }
  index = page.images.size();
  page.images.push_back(std::move(color));
  return S_OK;
}

HRESULT AppendImage(const RecordedDrawing& d, EncodedPage& page) {
  // An empty or unbounded destination or source box draws nothing, and would make the
  // image's matrix singular.
  const double dw = double(d.rect.right) - d.rect.left, dh = double(d.rect.bottom) - d.rect.top;
  const double bw = d.box[2] - d.box[0], bh = d.box[3] - d.box[1];
  for (double extent : {dw, dh, bw, bh})
    if (!(extent > 0) || !std::isfinite(extent)) return S_OK;
  ImagePixels& pixels = *d.image;
  size_t index = page.images.size();
  const bool whole = d.WholeImage();
  if (pixels.Png() && pixels.Png()->RowsUsableAsStored() && whole) {
    // Rows that go into the job as stored are proven to decode first.
    if (HRESULT hr = CheckStoredRows(*pixels.Png()); FAILED(hr)) return hr;
    page.images.push_back(StoredRows(pixels.Png(), d.smooth));
  } else if (HRESULT hr = DecodedImage(pixels, d.smooth, page, index); FAILED(hr)) {
    return hr;
  }
  // User space to the image's unit square: the source box stretched over the
  // destination, the image's first row at the top.
  const double sl = d.box[0], st = d.box[1], sx = bw / dw, sy = bh / dh;
  const double w = pixels.Width(), h = pixels.Height();
  const cairo_matrix_t unit{w / sx, 0, 0, -h / sy, d.rect.left - sl / sx, d.rect.top + (h - st) / sy};
  std::string& c = page.content;
  c += "q ";
  AppendMatrix(c, d.toList);
  if (!whole) {
    AppendRect(c, d.rect.left, d.rect.top, dw, dh);
    c += "W n ";
  }
  AppendMatrix(c, unit);
  if (d.opacity < 1) AppendAlpha(c, page, d.opacity);
  c += "/Im" + std::to_string(index) + " Do Q\n";
  return S_OK;
}

}  // namespace

HRESULT EncodePage(const std::vector<RecordedDrawing>& drawings, double pageWidth, double pageHeight,
                   EncodedPage& page) {
  try {
    page.width = pageWidth * kPointsPerDip;
    page.height = pageHeight * kPointsPerDip;
    std::string& c = page.content;
    // The drawings are in DIPs, y down; the page is in points, y up.
    c = Num(kPointsPerDip) + " 0 0 " + Num(-kPointsPerDip) + " 0 " + Num(page.height) + " cm\n";
    int clips = 0;
    for (const RecordedDrawing& d : drawings) {
      switch (d.kind) {
        case RecordedDrawing::Kind::Clear: {
          // What was there is replaced: on paper, the colour over white.
          c += "q ";
          if (d.color.a < 1) {
            c += "1 g ";
            AppendRect(c, 0, 0, pageWidth, pageHeight);
            c += "f ";
          }
          if (d.color.a > 0) {
            if (d.color.a < 1) AppendAlpha(c, page, d.color.a);
            AppendColor(c, d.color, "rg");
            AppendRect(c, 0, 0, pageWidth, pageHeight);
            c += "f ";
          }
          c += "Q\n";
          break;
        }
        case RecordedDrawing::Kind::Stroke:
          c += "q ";
          AppendMatrix(c, d.toList);
          c += Num(d.strokeWidth) + " w 0 j 10 M ";
          AppendColor(c, d.color, "RG");
          if (d.color.a < 1) AppendAlpha(c, page, std::max(0.0f, d.color.a));
          AppendRect(c, d.rect.left, d.rect.top, double(d.rect.right) - d.rect.left, double(d.rect.bottom) - d.rect.top);
          c += "S Q\n";
          break;
        case RecordedDrawing::Kind::PushClip:
          c += "q ";
          AppendRect(c, d.box[0], d.box[1], d.box[2] - d.box[0], d.box[3] - d.box[1]);
          c += "W n\n";
          ++clips;
          break;
        case RecordedDrawing::Kind::PopClip:
          if (clips > 0) {
            c += "Q\n";
            --clips;
          }
          break;
        case RecordedDrawing::Kind::Image:
          if (HRESULT hr = AppendImage(d, page); FAILED(hr)) return hr;
          break;
      }
    }
    for (; clips > 0; --clips) c += "Q\n";
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace qp::graphics
