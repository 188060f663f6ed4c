// The images of a PDF's pages as qpdf reads them back, for the print page target's
// check of a published job. Its own translation unit: qpdf's headers build only as
// C++17 with clang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PdfImage {
  std::string name;  // the page's resource name, with its page number
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;  // colour through the colour space, alpha from the soft mask (else 255)
};

// Every image drawn by every page, in page order. Returns why the file or an image cannot
// be read, or an empty text.
std::string ReadPdfImages(const std::string& path, std::vector<PdfImage>& images);
