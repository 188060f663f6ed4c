#include "platform/graphics/pdf_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <new>

namespace qp::graphics {
namespace {

// Page images are mostly paper: the fastest level compresses them nearly as well as
// the default one, at a third of the time.
constexpr int kDeflateLevel = 1;

}  // namespace

// A number as PDF writes it: fixed point, no trailing zeros.
std::string PdfNumber(double v) {
  if (!std::isfinite(v)) v = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

Deflater::Deflater(std::vector<uint8_t>& out) : out_(out) {
  ok_ = deflateInit(&z_, kDeflateLevel) == Z_OK;
  initialised_ = ok_;
}

Deflater::~Deflater() {
  if (initialised_) deflateEnd(&z_);
}

bool Deflater::Finish() {
  Run(nullptr, 0, Z_FINISH);
  out_.resize(used_);
  return ok_;
}

void Deflater::Run(const uint8_t* data, size_t size, int flush) {
  if (!ok_) return;
  z_.next_in = const_cast<Bytef*>(data);
  z_.avail_in = uInt(size);
  for (;;) {
    if (out_.size() - used_ < 16384) out_.resize(std::max<size_t>(out_.size() * 2, 1 << 20));
    z_.next_out = out_.data() + used_;
    z_.avail_out = uInt(out_.size() - used_);
    const int r = deflate(&z_, flush);
    used_ = out_.size() - z_.avail_out;
    if (r == Z_STREAM_ERROR) {
      ok_ = false;
      return;
    }
    if (flush == Z_FINISH ? r == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out > 0) return;
  }
}

void PdfFile::Write(const void* data, size_t size) {
  if (failed_ || size == 0) return;
  if (std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
    error_ = errno;
  }
  offset_ += size;
}

int PdfFile::NewObject() {
  offsets_.push_back(0);
  return int(offsets_.size() - 1);
}

void PdfFile::BeginObject(int number) {
  offsets_[size_t(number)] = offset_;
  Write(std::to_string(number) + " 0 obj\n");
}

bool PdfFile::Begin() {
  Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
  return !failed_;
}

bool PdfFile::WritePage(const EncodedPage& page) {
  try {
    std::vector<int> numbers;
    std::vector<bool> isMask(page.images.size(), false);
    for (const EncodedImage& image : page.images) {
      numbers.push_back(NewObject());
      if (image.softMask >= 0) isMask[size_t(image.softMask)] = true;
    }
    const int content = NewObject(), number = NewObject();
    for (size_t i = 0; i < page.images.size(); ++i) {
      const EncodedImage& image = page.images[i];
      size_t length = image.data.size();
      for (const auto& [bytes, size] : image.stored) length += size;
      BeginObject(numbers[i]);
      std::string dictionary = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                               std::to_string(image.height) + " /ColorSpace " + image.colorSpace +
                               " /BitsPerComponent 8 /Interpolate " + (image.interpolate ? "true" : "false") +
                               " /Filter /FlateDecode";
      if (!image.decodeParms.empty()) dictionary += " /DecodeParms " + image.decodeParms;
      if (image.softMask >= 0) dictionary += " /SMask " + std::to_string(numbers[size_t(image.softMask)]) + " 0 R";
      Write(dictionary + " /Length " + std::to_string(length) + " >>\nstream\n");
      for (const auto& [bytes, size] : image.stored) Write(bytes, size);
      Write(image.data.data(), image.data.size());
      Write("\nendstream\nendobj\n");
    }
    BeginObject(content);
    Write("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content + "endstream\nendobj\n");
    BeginObject(number);
    std::string text = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + PdfNumber(page.width) + ' ' + PdfNumber(page.height) +
                       "] /Contents " + std::to_string(content) + " 0 R /Resources << /XObject <<";
    for (size_t i = 0; i < page.images.size(); ++i)
      if (!isMask[i]) text += " /Im" + std::to_string(i) + ' ' + std::to_string(numbers[i]) + " 0 R";
    text += " >> /ExtGState <<";
    for (size_t i = 0; i < page.alphas.size(); ++i)
      text += " /G" + std::to_string(i) + " << /ca " + PdfNumber(page.alphas[i]) + " /CA " + PdfNumber(page.alphas[i]) + " >>";
    Write(text + " >> >> >>\nendobj\n");
    pages_.push_back(number);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

bool PdfFile::Finish() {
  try {
    BeginObject(2);
    std::string kids = "<< /Type /Pages /Kids [";
    for (int page : pages_) kids += ' ' + std::to_string(page) + " 0 R";
    Write(kids + " ] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    BeginObject(1);
    Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    BeginObject(3);
    Write("<< /Creator (qpplatform print control) /Producer (qpplatform print control) >>\nendobj\n");
    const uint64_t xref = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t i = 1; i < offsets_.size(); ++i) {
      std::snprintf(entry, sizeof entry, "%010" PRIu64 " 00000 n \n", offsets_[i]);
      table += entry;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    Write(table);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

}  // namespace qp::graphics
