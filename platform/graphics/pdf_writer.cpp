#include "platform/graphics/pdf_writer.h"

#include <algorithm>
#include <array>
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
HRESULT CompressRows(ImagePixels& pixels, const WICRect& part, bool gray, bool mayHaveAlpha, EncodedImage& color,
                     EncodedImage& alpha, bool& opaque) {
  const uint32_t width = uint32_t(part.Width), height = uint32_t(part.Height);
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
    hr = DecodePngRows(*png, part, [&](uint32_t, const uint8_t* rgba) { return addRow(rgba, false); });
  } else {
    std::shared_ptr<const PixelBuffer> buffer;
    hr = pixels.Get(buffer);
    for (uint32_t y = 0; hr == S_OK && y < height; ++y)
      if (!addRow(buffer->data.get() + size_t(part.Y + y) * buffer->stride + size_t(part.X) * 4, true)) hr = S_FALSE;
  }
  if (hr != S_OK) return hr;
  // An opaque image's alpha is never used; its stream stays empty.
  if (!colorOut.Finish() || (mayHaveAlpha && !opaque && !alphaOut.Finish())) return E_OUTOFMEMORY;
  color.colorSpace = gray ? "/DeviceGray" : "/DeviceRGB";
  return S_OK;
}

// Decodes an image and compresses its colour, gray where every pixel is, and, where any
// pixel is not opaque, its alpha as a soft mask.
HRESULT DecodedImage(ImagePixels& pixels, const WICRect& part, bool smooth, EncodedPage& page, size_t& index) {
  const std::shared_ptr<const PngFile>& png = pixels.Png();
  const bool mayHaveAlpha = !png || png->colorType == 4 || png->colorType == 6 || png->transparency;
  EncodedImage color, alpha;
  bool opaque = true;
  HRESULT hr = CompressRows(pixels, part, true, mayHaveAlpha, color, alpha, opaque);
  if (hr == S_FALSE) {
    color = {};
    alpha = {};
    hr = CompressRows(pixels, part, false, mayHaveAlpha, color, alpha, opaque);
  }
  if (FAILED(hr)) return hr;
  color.width = alpha.width = uint32_t(part.Width);
  color.height = alpha.height = uint32_t(part.Height);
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

// The part of an image's source box that shows inside the visible box (list DIPs: the
// page and its clips), in whole source pixels with a margin for the interpolation at
// its edges; the whole box where the drawing is not axis-aligned or shows entirely.
// Nothing of an image is written that cannot show: an image at a scale far beyond its
// sheet holds no more pixels than the sheet shows of it, and no reader has to place
// it beyond the page.
struct VisiblePart {
  double box[4];        // the source box drawn, in pixels
  D2D1_RECT_F rect{};   // where it is drawn, in the drawing's user space
  WICRect pixels{};     // the image's pixels it needs
  bool empty = false;   // nothing of it shows
};

VisiblePart PartShown(const RecordedDrawing& d, const double visible[4]) {
  VisiblePart part{{d.box[0], d.box[1], d.box[2], d.box[3]}, d.rect};
  const double w = d.image->Width(), h = d.image->Height();
  auto wholePixels = [&](double l, double t, double r, double b) {
    const double left = std::clamp(std::floor(l), 0.0, w), top = std::clamp(std::floor(t), 0.0, h);
    const double right = std::clamp(std::ceil(r), left, w), bottom = std::clamp(std::ceil(b), top, h);
    return WICRect{INT(left), INT(top), INT(right - left), INT(bottom - top)};
  };
  part.pixels = wholePixels(d.box[0], d.box[1], d.box[2], d.box[3]);
  const cairo_matrix_t& m = d.toList;
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return part;
  // The destination in list DIPs, and the part of it that shows.
  const double dl = m.xx * d.rect.left + m.x0, dt = m.yy * d.rect.top + m.y0;
  const double dr = m.xx * d.rect.right + m.x0, db = m.yy * d.rect.bottom + m.y0;
  const double vl = std::max(dl, visible[0]), vt = std::max(dt, visible[1]);
  const double vr = std::min(dr, visible[2]), vb = std::min(db, visible[3]);
  if (!(vr > vl) || !(vb > vt)) {
    part.empty = true;
    return part;
  }
  if (vl <= dl && vt <= dt && vr >= dr && vb >= db) return part;
  // Source pixels per list DIP; the part's source, two pixels wider each side for the
  // interpolation, in whole pixels of the image.
  const double sx = (d.box[2] - d.box[0]) / (dr - dl), sy = (d.box[3] - d.box[1]) / (db - dt);
  constexpr double kMargin = 2;
  const double sl = std::max(d.box[0], d.box[0] + (vl - dl) * sx - kMargin);
  const double st = std::max(d.box[1], d.box[1] + (vt - dt) * sy - kMargin);
  const double sr = std::min(d.box[2], d.box[0] + (vr - dl) * sx + kMargin);
  const double sb = std::min(d.box[3], d.box[1] + (vb - dt) * sy + kMargin);
  part.pixels = wholePixels(sl, st, sr, sb);
  if (part.pixels.Width <= 0 || part.pixels.Height <= 0) {
    part.empty = true;
    return part;
  }
  // The source box of those pixels (within the original one), and where it lands.
  const double nl = std::max(d.box[0], double(part.pixels.X)), nt = std::max(d.box[1], double(part.pixels.Y));
  const double nr = std::min(d.box[2], double(part.pixels.X + part.pixels.Width));
  const double nb = std::min(d.box[3], double(part.pixels.Y + part.pixels.Height));
  part.box[0] = nl, part.box[1] = nt, part.box[2] = nr, part.box[3] = nb;
  const double ux = (double(d.rect.right) - d.rect.left) / (d.box[2] - d.box[0]);
  const double uy = (double(d.rect.bottom) - d.rect.top) / (d.box[3] - d.box[1]);
  part.rect = {FLOAT(d.rect.left + (nl - d.box[0]) * ux), FLOAT(d.rect.top + (nt - d.box[1]) * uy),
               FLOAT(d.rect.left + (nr - d.box[0]) * ux), FLOAT(d.rect.top + (nb - d.box[1]) * uy)};
  return part;
}

HRESULT AppendImage(const RecordedDrawing& d, const double visible[4], EncodedPage& page) {
  // An empty or unbounded destination or source box draws nothing, and would make the
  // image's matrix singular.
  {
    const double dw = double(d.rect.right) - d.rect.left, dh = double(d.rect.bottom) - d.rect.top;
    const double bw = d.box[2] - d.box[0], bh = d.box[3] - d.box[1];
    for (double extent : {dw, dh, bw, bh})
      if (!(extent > 0) || !std::isfinite(extent)) return S_OK;
  }
  ImagePixels& pixels = *d.image;
  const VisiblePart part = PartShown(d, visible);
  if (part.empty) return S_OK;
  const double dw = double(part.rect.right) - part.rect.left, dh = double(part.rect.bottom) - part.rect.top;
  const double bw = part.box[2] - part.box[0], bh = part.box[3] - part.box[1];
  for (double extent : {dw, dh, bw, bh})
    if (!(extent > 0) || !std::isfinite(extent)) return S_OK;
  size_t index = page.images.size();
  const bool whole = d.WholeImage() && part.pixels.X == 0 && part.pixels.Y == 0 &&
                     uint32_t(part.pixels.Width) == pixels.Width() && uint32_t(part.pixels.Height) == pixels.Height();
  if (pixels.Png() && pixels.Png()->RowsUsableAsStored() && whole) {
    // Rows that go into the job as stored are proven to decode first.
    if (HRESULT hr = CheckStoredRows(*pixels.Png()); FAILED(hr)) return hr;
    page.images.push_back(StoredRows(pixels.Png(), d.smooth));
  } else if (HRESULT hr = DecodedImage(pixels, part.pixels, d.smooth, page, index); FAILED(hr)) {
    return hr;
  }
  // User space to the image's unit square: the source box stretched over the
  // destination, the image's first row at the top (source pixels counted from the
  // written part's corner).
  const double sl = part.box[0] - part.pixels.X, st = part.box[1] - part.pixels.Y, sx = bw / dw, sy = bh / dh;
  const double w = part.pixels.Width, h = part.pixels.Height;
  const cairo_matrix_t unit{w / sx, 0, 0, -h / sy, part.rect.left - sl / sx, part.rect.top + (h - st) / sy};
  std::string& c = page.content;
  c += "q ";
  AppendMatrix(c, d.toList);
  const bool boxIsWritten = part.box[0] == part.pixels.X && part.box[1] == part.pixels.Y &&
                            part.box[2] == part.pixels.X + part.pixels.Width &&
                            part.box[3] == part.pixels.Y + part.pixels.Height;
  if (!boxIsWritten) {
    AppendRect(c, part.rect.left, part.rect.top, dw, dh);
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
    // What of the page shows, in DIPs: the sheet within every clip pushed so far.
    std::vector<std::array<double, 4>> visible = {{0, 0, pageWidth, pageHeight}};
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
          visible.push_back({std::max(visible.back()[0], d.box[0]), std::max(visible.back()[1], d.box[1]),
                             std::min(visible.back()[2], d.box[2]), std::min(visible.back()[3], d.box[3])});
          break;
        case RecordedDrawing::Kind::PopClip:
          if (clips > 0) {
            c += "Q\n";
            --clips;
            visible.pop_back();
          }
          break;
        case RecordedDrawing::Kind::Image:
          if (HRESULT hr = AppendImage(d, visible.back().data(), page); FAILED(hr)) return hr;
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
