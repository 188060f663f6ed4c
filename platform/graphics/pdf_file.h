// The PDF file of a print job: pages of a content stream and Flate-compressed images,
// each written into the file as soon as it is ready, so that a long job never piles up
// in memory. Needs only the standard library and zlib: the stand-in's print control
// and the Windows build's replay print control both write their jobs with it.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qp::graphics {

// A number as PDF writes it: fixed point, no trailing zeros.
std::string PdfNumber(double v);

// A zlib stream written into a growing buffer.
class Deflater {
 public:
  explicit Deflater(std::vector<uint8_t>& out);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void Add(const uint8_t* data, size_t size) { Run(data, size, Z_NO_FLUSH); }
  // False when compression failed on the way.
  bool Finish();

 private:
  void Run(const uint8_t* data, size_t size, int flush);

  std::vector<uint8_t>& out_;
  z_stream z_{};
  size_t used_ = 0;
  bool ok_ = false;
  bool initialised_ = false;
};

struct EncodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::string colorSpace;   // "/DeviceRGB", "/DeviceGray" or an indexed space
  std::string decodeParms;  // for PNG rows as stored, else empty
  bool interpolate = true;
  int softMask = -1;  // the index of the page's image that is this one's alpha, or -1
  // The stream's bytes: pieces of memory written in place (a PNG file's IDAT data, kept
  // alive by storedOwner), then data, compressed here.
  std::shared_ptr<const void> storedOwner;
  std::vector<std::pair<const uint8_t*, size_t>> stored;
  std::vector<uint8_t> data;
};

struct EncodedPage {
  double width = 0;   // points
  double height = 0;
  std::string content;
  std::vector<EncodedImage> images;  // /Im0, /Im1, ... in the content
  std::vector<double> alphas;        // /G0, /G1, ...: graphics states with this fill and stroke alpha
};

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
