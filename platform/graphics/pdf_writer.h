// Stand-in internal: the print control's PDF output. A page's drawings are turned into
// a content stream and image objects (EncodePage, which may run on any thread), and
// each page goes into the file as soon as it is written (PdfFile), so that a long job
// never piles up in memory. Images are written at their own resolution; a PNG whose
// rows can be used as stored goes in as its own compressed data, anything else is
// decoded and compressed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/d2d_resources.h"

namespace qp::graphics {

struct EncodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string colorSpace;   // "/DeviceRGB", "/DeviceGray" or an indexed space
  std::string decodeParms;  // for PNG rows as stored, else empty
  bool interpolate = true;
  int softMask = -1;  // the index of the page's image that is this one's alpha, or -1
  // The stream's bytes: the PNG file's IDAT data in place, or compressed here.
  std::shared_ptr<const PngFile> png;
  std::vector<uint8_t> data;
};

struct EncodedPage {
  double width = 0;   // points
  double height = 0;
  std::string content;
  std::vector<EncodedImage> images;  // /Im0, /Im1, ... in the content
  std::vector<double> alphas;        // /G0, /G1, ...: graphics states with this fill and stroke alpha
};

// Makes a page of pageWidth × pageHeight DIPs from a command list's drawings. Fails
// with the decoding error of an image, or E_OUTOFMEMORY.
HRESULT EncodePage(const std::vector<RecordedDrawing>& drawings, double pageWidth, double pageHeight,
                   EncodedPage& page);

class PdfFile {
 public:
  explicit PdfFile(FILE* file) : file_(file) {}

  // Each returns false once a write has failed.
  bool Begin();
  // The errno of the write that failed; 0 when none did or memory ran out.
  int Error() const { return error_; }
  bool WritePage(const EncodedPage& page);
  // The page tree, the catalogue, the document information and the cross-reference table.
  bool Finish();

 private:
  void Write(const void* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  int NewObject();  // reserves a number
  void BeginObject(int number);

  FILE* file_;
  bool failed_ = false;
  int error_ = 0;
  uint64_t offset_ = 0;
  std::vector<uint64_t> offsets_{0, 0, 0, 0};  // by object number; 1 catalogue, 2 pages, 3 information
  std::vector<int> pages_;
};

}  // namespace qp::graphics
