#include "platform/printing/ipp_raster.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qp::printing {
namespace {

// Rows rendered at a time, so that a page at 600 dpi needs a few megabytes, not a hundred.
constexpr int kBandRows = 256;

}  // namespace

bool WritePwgRaster(const std::string& pdfPath, const std::string& rasterPath, const RasterForm& form,
                    std::string& why) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdfPath));
  if (!document || document->is_locked()) {
    why = "cannot read the job " + pdfPath;
    return false;
  }
  const bool gray = form.type == "sgray_8";
  int fd = ::open(rasterPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot write " + rasterPath + ": " + std::strerror(errno);
    return false;
  }
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  poppler::page_renderer renderer;
  renderer.set_image_format(gray ? poppler::image::format_gray8 : poppler::image::format_rgb24);
  bool ok = raster != nullptr;
  if (!ok) why = "cannot start a PWG raster stream: " + std::string(cupsLastErrorString());
  for (int i = 0; ok && i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) {
      why = "cannot read page " + std::to_string(i + 1) + " of the job";
      ok = false;
      break;
    }
    // The page's own size, in hundredths of a millimetre.
    poppler::rectf box = page->page_rect();
    pwg_media_t* size = pwgMediaForSize(static_cast<int>(std::lround(box.width() * 2540 / 72)),
                                        static_cast<int>(std::lround(box.height() * 2540 / 72)));
    cups_page_header2_t header;
    if (!size ||
        !cupsRasterInitPWGHeader(&header, size, form.type.c_str(), form.dpi, form.dpi,
                                 form.sides.empty() ? "one-sided" : form.sides.c_str(), nullptr) ||
        !cupsRasterWriteHeader2(raster, &header)) {
      why = "cannot describe page " + std::to_string(i + 1) + " as PWG raster: " + cupsLastErrorString();
      ok = false;
      break;
    }
    const int width = static_cast<int>(header.cupsWidth), height = static_cast<int>(header.cupsHeight);
    const size_t rowBytes = header.cupsBytesPerLine;
    for (int top = 0; ok && top < height; top += kBandRows) {
      const int rows = std::min(kBandRows, height - top);
      poppler::image band = renderer.render_page(page.get(), form.dpi, form.dpi, 0, top, width, rows);
      if (!band.is_valid() || band.width() != width || band.height() != rows) {
        why = "cannot draw page " + std::to_string(i + 1) + " at " + std::to_string(form.dpi) + " dpi";
        ok = false;
        break;
      }
      for (int y = 0; ok && y < rows; ++y) {
        auto* row = reinterpret_cast<unsigned char*>(const_cast<char*>(band.const_data()) +
                                                     static_cast<size_t>(y) * band.bytes_per_row());
        if (cupsRasterWritePixels(raster, row, static_cast<unsigned>(rowBytes)) != rowBytes) {
          why = "cannot write " + rasterPath;
          ok = false;
        }
      }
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
