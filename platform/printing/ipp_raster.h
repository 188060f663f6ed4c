// Stand-in internal (Linux): a print job's PDF as PWG raster, for IPP printers that
// take no PDF.
#pragma once

#include <string>

namespace qp::printing {

struct RasterForm {
  int dpi = 300;
  std::string type = "srgb_8";  // pwg-raster-document-type: srgb_8 or sgray_8
  std::string sides;            // the job's sides keyword; empty: one-sided
};

// Writes every page of the PDF at pdfPath to rasterPath; false with why otherwise.
bool WritePwgRaster(const std::string& pdfPath, const std::string& rasterPath, const RasterForm& form,
                    std::string& why);

}  // namespace qp::printing
