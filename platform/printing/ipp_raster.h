// Stand-in internal (Linux): a print job's PDF as PWG raster, for IPP printers that
// take no PDF.
#pragma once

#include <functional>
#include <string>

namespace qp::printing {

// Dots per inch across and down the page.
struct Resolution {
  int x = 300, y = 300;
};

struct RasterForm {
  Resolution dpi;
  // Why the printer's raster cannot be made (it lists no resolution that is one); empty
  // where it can.
  std::string unusable;
  std::string type = "srgb_8";  // pwg-raster-document-type: srgb_8 or sgray_8
  std::string sides;            // the job's sides keyword; empty: one-sided
};

// Writes every page of the PDF at pdfPath to rasterPath, band by band; false with why
// otherwise: a page too large to draw, one that came out blank though it is not, a
// raster beyond the spool's bound (QP_IPP_SPOOL_LIMIT_MB, 4096 by default), or
// giveUp() true (then cancelled is set). progress hears of every page.
bool WritePwgRaster(const std::string& pdfPath, const std::string& rasterPath, const RasterForm& form,
                    const std::function<bool()>& giveUp, const std::function<void(const std::string&)>& progress,
                    bool& cancelled, std::string& why);

}  // namespace qp::printing
