#include "platform/graphics/stored_rows_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qp::graphics {
namespace {

// Undoes a row's PNG filter for one byte per pixel (8-bit palette indices).
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const int a = i ? row[i - 1] : 0, b = prior[i], c = i ? prior[i - 1] : 0;
    int predicted = 0;
    switch (filter) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
    }
    row[i] = uint8_t(row[i] + predicted);
  }
}

struct Inflater {
  z_stream z{};
  bool initialised = inflateInit(&z) == Z_OK;
  ~Inflater() {
    if (initialised) inflateEnd(&z);
  }
};

}  // namespace

HRESULT CheckStoredRows(const PngFile& file) {
  const size_t channels = file.colorType == 2 ? 3 : 1;
  const size_t rowBytes = size_t(file.width) * channels;
  const uint64_t expected = uint64_t(file.height) * (rowBytes + 1);
  const size_t entries = file.palette.size() / 3;
  const bool indices = file.colorType == 3 && entries < 256;  // with 256 entries every index is one

  Inflater inflater;
  if (!inflater.initialised) return E_OUTOFMEMORY;
  z_stream& z = inflater.z;
  uint8_t out[64 * 1024];
  std::vector<uint8_t> row, prior;
  if (indices) row.resize(rowBytes), prior.assign(rowBytes, 0);
  uint64_t produced = 0;
  size_t column = 0;  // where in its row, filter byte included, the next byte falls
  uint8_t filter = 0;
  bool ended = false;
  for (const auto& [at, length] : file.imageData) {
    if (length == 0) continue;
    if (ended) return WINCODEC_ERR_BADSTREAMDATA;  // data after the stream's end
    z.next_in = const_cast<Bytef*>(file.bytes.data() + at);
    z.avail_in = uInt(length);
    do {  // until this chunk is used up and nothing waits to come out
      z.next_out = out;
      z.avail_out = sizeof out;
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_MEM_ERROR) return E_OUTOFMEMORY;
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return WINCODEC_ERR_BADSTREAMDATA;
      ended = r == Z_STREAM_END;
      const size_t got = sizeof out - z.avail_out;
      if (produced + got > expected) return WINCODEC_ERR_BADSTREAMDATA;  // more than the rows
      produced += got;
      // Row by row through what came out: the filter byte, then the row's bytes.
      for (size_t i = 0; i < got;) {
        if (column == 0) {
          filter = out[i++];
          if (filter > 4) return WINCODEC_ERR_BADSTREAMDATA;
          column = 1;
          continue;
        }
        const size_t take = std::min(got - i, rowBytes + 1 - column);
        if (indices) std::memcpy(row.data() + column - 1, out + i, take);
        i += take;
        column += take;
        if (column == rowBytes + 1) {
          column = 0;
          if (indices) {
            Unfilter(filter, row.data(), prior.data(), rowBytes);
            if (std::any_of(row.begin(), row.end(), [&](uint8_t index) { return index >= entries; }))
              return WINCODEC_ERR_BADSTREAMDATA;
            row.swap(prior);
          }
        }
      }
    } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
    if (z.avail_in > 0) return WINCODEC_ERR_BADSTREAMDATA;  // bytes after the stream's end
  }
  // Cut short, or a whole stream of fewer rows: either way rows are missing.
  return ended && produced == expected ? S_OK : WINCODEC_ERR_BADSTREAMDATA;
}

}  // namespace qp::graphics
