#include "platform/printing/ipp_raster.h"

#include <cairo.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <glib.h>
#include <poppler.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qp::printing {
namespace {

// The raster is drawn with poppler's cairo renderer a band of rows at a time, each band
// at most this much memory. (Poppler's own renderer scales every image of the page to
// its whole drawn size for every band, which is neither bounded nor fast.)
constexpr uint64_t kBandBytes = uint64_t(64) << 20;
// Cairo's images, and the pixel coordinates it composites with, go up to this a side.
constexpr double kMostSide = 32767;
// The resolution the check of a blank page looks at the page with.
constexpr int kGlanceDpi = 18;

uint64_t SpoolLimit() {
  const char* text = std::getenv("QP_IPP_SPOOL_LIMIT_MB");
  char* end = nullptr;
  const long long mb = text ? std::strtoll(text, &end, 10) : 0;
  return uint64_t(text && *text && !*end && mb > 0 ? mb : 4096) << 20;
}

std::string Text(const char* text) { return text && *text ? text : "(no reason given)"; }

std::string Size(uint64_t bytes) {
  return bytes >= (uint64_t(1) << 30) ? std::to_string(bytes >> 30) + " GB" : std::to_string(bytes >> 20) + " MB";
}

// Whether a glance at the page finds anything on it but white.
bool HasInk(poppler::page& page) {
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  poppler::image image = renderer.render_page(&page, kGlanceDpi, kGlanceDpi);
  if (!image.is_valid()) return false;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) + size_t(y) * image.bytes_per_row();
    for (int x = 0; x < image.width(); ++x)
      if (row[x] < 250) return true;
  }
  return false;
}

}  // namespace

struct GObjectDeleter {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using DocumentPtr = std::unique_ptr<PopplerDocument, GObjectDeleter>;
using PagePtr = std::unique_ptr<PopplerPage, GObjectDeleter>;

bool WritePwgRaster(const std::string& pdfPath, const std::string& rasterPath, const RasterForm& form,
                    const std::function<bool()>& giveUp, const std::function<void(const std::string&)>& progress,
                    bool& cancelled, std::string& why) {
  cancelled = false;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(pdfPath.c_str(), nullptr, &error);
  DocumentPtr document(uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr);
  g_free(uri);
  if (error) g_error_free(error);
  // The same job through poppler's other renderer, for the glance at each page.
  std::unique_ptr<poppler::document> glance(poppler::document::load_from_file(pdfPath));
  if (!document || !glance || glance->is_locked()) {
    why = "cannot read the job " + pdfPath;
    return false;
  }
  const bool gray = form.type == "sgray_8";
  const uint64_t spoolLimit = SpoolLimit();
  int fd = ::open(rasterPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot write " + rasterPath + ": " + std::strerror(errno);
    return false;
  }
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  bool ok = raster != nullptr;
  if (!ok) why = "cannot start a PWG raster stream: " + Text(cupsLastErrorString());
  const std::string resolution =
      std::to_string(form.dpi.x) + (form.dpi.x == form.dpi.y ? "" : "x" + std::to_string(form.dpi.y)) + " dpi";
  const int pages = poppler_document_get_n_pages(document.get());
  std::vector<unsigned char> row;
  for (int i = 0; ok && i < pages; ++i) {
    const std::string pageName = "page " + std::to_string(i + 1);
    progress("making " + pageName + " of " + std::to_string(pages) + " into PWG raster at " + resolution);
    PagePtr page(poppler_document_get_page(document.get(), i));
    std::unique_ptr<poppler::page> glancePage(glance->create_page(i));
    if (!page || !glancePage) {
      why = "cannot read " + pageName + " of the job";
      ok = false;
      break;
    }
    // The page's own size, in hundredths of a millimetre, and in pixels, checked before
    // any of it is drawn.
    double widthPt = 0, heightPt = 0;
    poppler_page_get_size(page.get(), &widthPt, &heightPt);
    const double widthPx = std::ceil(widthPt * form.dpi.x / 72.0 - 0.5);
    const double heightPx = std::ceil(heightPt * form.dpi.y / 72.0 - 0.5);
    if (!(widthPx >= 1 && heightPx >= 1) || widthPx > kMostSide || heightPx > kMostSide) {
      why = pageName + " cannot be drawn at " + resolution + ": " + std::to_string(std::llround(widthPx)) + " x " +
            std::to_string(std::llround(heightPx)) + " pixels, more than " + std::to_string(int(kMostSide)) +
            " a side";
      ok = false;
      break;
    }
    pwg_media_t* size = pwgMediaForSize(static_cast<int>(std::lround(widthPt * 2540 / 72)),
                                        static_cast<int>(std::lround(heightPt * 2540 / 72)));
    cups_page_header2_t header;
    if (!size ||
        !cupsRasterInitPWGHeader(&header, size, form.type.c_str(), form.dpi.x, form.dpi.y,
                                 form.sides.empty() ? "one-sided" : form.sides.c_str(), nullptr) ||
        !cupsRasterWriteHeader2(raster, &header)) {
      // (cupsLastErrorString is null when the header, not a request, failed)
      why = "cannot describe " + pageName + " as PWG raster at " + resolution + ": " + Text(cupsLastErrorString());
      ok = false;
      break;
    }
    const int width = static_cast<int>(header.cupsWidth), height = static_cast<int>(header.cupsHeight);
    const size_t rowBytes = header.cupsBytesPerLine;
    const int bandRows = static_cast<int>(std::clamp<uint64_t>(kBandBytes / (uint64_t(width) * 4), 1, uint64_t(height)));
    cairo_surface_t* band = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, bandRows);
    if (cairo_surface_status(band) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(band);
      why = "no memory to draw " + pageName + " at " + resolution;
      ok = false;
      break;
    }
    row.resize(rowBytes);
    bool inked = false;
    for (int top = 0; ok && top < height; top += bandRows) {
      if (giveUp()) {
        cancelled = true;
        why = "the print was given up while " + pageName + " was made into PWG raster";
        ok = false;
        break;
      }
      const int rows = std::min(bandRows, height - top);
      cairo_t* cr = cairo_create(band);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_translate(cr, 0, -top);
      cairo_scale(cr, form.dpi.x / 72.0, form.dpi.y / 72.0);
      poppler_page_render_for_printing(page.get(), cr);
      const cairo_status_t drawn = cairo_status(cr);
      cairo_destroy(cr);
      cairo_surface_flush(band);
      if (drawn != CAIRO_STATUS_SUCCESS) {
        why = "cannot draw " + pageName + " at " + resolution + ": " + cairo_status_to_string(drawn);
        ok = false;
        break;
      }
      const unsigned char* pixels = cairo_image_surface_get_data(band);
      const size_t stride = size_t(cairo_image_surface_get_stride(band));
      for (int y = 0; ok && y < rows; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * stride);
        for (int x = 0; x < width; ++x) {
          const uint32_t p = from[x];
          const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          if (gray) {
            row[size_t(x)] = static_cast<unsigned char>((54 * r + 183 * g + 19 * b + 128) >> 8);
          } else {
            row[size_t(x) * 3] = static_cast<unsigned char>(r);
            row[size_t(x) * 3 + 1] = static_cast<unsigned char>(g);
            row[size_t(x) * 3 + 2] = static_cast<unsigned char>(b);
          }
        }
        if (!inked) inked = std::any_of(row.begin(), row.end(), [](unsigned char v) { return v < 250; });
        if (cupsRasterWritePixels(raster, row.data(), static_cast<unsigned>(rowBytes)) != rowBytes) {
          why = "cannot write " + rasterPath;
          ok = false;
        }
      }
      const off_t written = ::lseek(fd, 0, SEEK_CUR);
      if (ok && written > 0 && uint64_t(written) > spoolLimit) {
        why = "the job as PWG raster at " + resolution + " takes more than the spool's " + Size(spoolLimit) +
              " (at " + pageName + ")";
        ok = false;
      }
    }
    cairo_surface_destroy(band);
    // A page drawn white is what a renderer hands back when it could not draw it: what
    // is sent must hold the page.
    if (ok && !inked && HasInk(*glancePage)) {
      why = pageName + " came out blank at " + resolution + " though it is not blank";
      ok = false;
    }
  }
  if (raster) cupsRasterClose(raster);
  if (::close(fd) != 0 && ok) {
    why = "cannot write " + rasterPath + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) ::unlink(rasterPath.c_str());
  return ok;
}

}  // namespace qp::printing
