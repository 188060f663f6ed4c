#include "platform/printing/ipp_raster.h"

#include <cups/raster.h>
#include <fcntl.h>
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

// Rows rendered at a time, so that a page at 600 dpi needs a few megabytes, not a hundred.
constexpr int kBandRows = 256;
// Poppler draws a page's images at their full drawn size in one allocation, which it
// refuses beyond 2^31 bytes and then hands back white: a page past this is not drawn.
constexpr uint64_t kMostPageBytes = (uint64_t(1) << 31) - 1;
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

bool WritePwgRaster(const std::string& pdfPath, const std::string& rasterPath, const RasterForm& form,
                    const std::function<bool()>& giveUp, const std::function<void(const std::string&)>& progress,
                    bool& cancelled, std::string& why) {
  cancelled = false;
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdfPath));
  if (!document || document->is_locked()) {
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
  poppler::page_renderer renderer;
  renderer.set_image_format(gray ? poppler::image::format_gray8 : poppler::image::format_rgb24);
  bool ok = raster != nullptr;
  if (!ok) why = "cannot start a PWG raster stream: " + Text(cupsLastErrorString());
  const std::string resolution =
      std::to_string(form.dpi.x) + (form.dpi.x == form.dpi.y ? "" : "x" + std::to_string(form.dpi.y)) + " dpi";
  const int pages = document->pages();
  for (int i = 0; ok && i < pages; ++i) {
    const std::string pageName = "page " + std::to_string(i + 1);
    progress("making " + pageName + " of " + std::to_string(pages) + " into PWG raster at " + resolution);
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) {
      why = "cannot read " + pageName + " of the job";
      ok = false;
      break;
    }
    // The page's own size, in hundredths of a millimetre, and in pixels, checked before
    // any of it is drawn.
    poppler::rectf box = page->page_rect();
    const double widthPx = std::ceil(box.width() * form.dpi.x / 72.0 - 0.5);
    const double heightPx = std::ceil(box.height() * form.dpi.y / 72.0 - 0.5);
    const double pageBytes = widthPx * heightPx * (gray ? 1 : 3);
    if (!(widthPx >= 1 && heightPx >= 1) || pageBytes > double(kMostPageBytes)) {
      why = pageName + " cannot be drawn at " + resolution + ": " + std::to_string(std::llround(widthPx)) + " x " +
            std::to_string(std::llround(heightPx)) + " pixels, more than the " + Size(kMostPageBytes + 1) +
            " a page may take";
      ok = false;
      break;
    }
    pwg_media_t* size = pwgMediaForSize(static_cast<int>(std::lround(box.width() * 2540 / 72)),
                                        static_cast<int>(std::lround(box.height() * 2540 / 72)));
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
    bool inked = false;
    for (int top = 0; ok && top < height; top += kBandRows) {
      if (giveUp()) {
        cancelled = true;
        why = "the print was given up while " + pageName + " was made into PWG raster";
        ok = false;
        break;
      }
      const int rows = std::min(kBandRows, height - top);
      poppler::image band = renderer.render_page(page.get(), form.dpi.x, form.dpi.y, 0, top, width, rows);
      if (!band.is_valid() || band.width() != width || band.height() != rows || size_t(band.bytes_per_row()) < rowBytes) {
        why = "cannot draw " + pageName + " at " + resolution;
        ok = false;
        break;
      }
      for (int y = 0; ok && y < rows; ++y) {
        auto* row = reinterpret_cast<unsigned char*>(const_cast<char*>(band.const_data()) +
                                                     static_cast<size_t>(y) * band.bytes_per_row());
        if (!inked) inked = std::any_of(row, row + rowBytes, [](unsigned char v) { return v < 250; });
        if (cupsRasterWritePixels(raster, row, static_cast<unsigned>(rowBytes)) != rowBytes) {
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
    // A page drawn white is what poppler hands back when it could not draw it: what
    // is sent must hold the page.
    if (ok && !inked && HasInk(*page)) {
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
