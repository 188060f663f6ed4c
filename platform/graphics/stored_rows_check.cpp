#include "platform/graphics/stored_rows_check.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qp::graphics {
namespace {

// Undoes a row's PNG filter; bpp bytes per pixel, prior the row above unfiltered (zeros
// above the first).
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp) {
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp && i < size; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp && i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
      for (size_t i = bpp; i < size; ++i) {
        const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        row[i] = uint8_t(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      break;
  }
}

}  // namespace

HRESULT ReadStoredRows(const PngFile& file, bool rows, const StoredRowSink& sink) {
  const size_t bpp = file.RowBytesPerPixel();
  const size_t rowBytes = size_t(file.width) * bpp;
  const uint64_t expected = uint64_t(file.height) * (rowBytes + 1);
  const size_t entries = file.palette.size() / 3;
  const bool indices = file.colorType == 3 && entries < 256;  // with 256 entries every index is one
  rows = rows || indices;

  // ISA-L's inflater: streaming like zlib's, several times faster on page images (long
  // runs of white), and it checks the zlib header and Adler-32 itself.
  std::unique_ptr<inflate_state> state(new (std::nothrow) inflate_state);
  if (!state) return E_OUTOFMEMORY;
  inflate_state& z = *state;
  isal_inflate_init(&z);
  z.crc_flag = ISAL_ZLIB;
  uint8_t out[64 * 1024];
  std::vector<uint8_t> row, prior;
  try {
    if (rows) row.resize(rowBytes), prior.assign(rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  uint64_t produced = 0;
  uint32_t y = 0;
  size_t column = 0;  // where in its row, filter byte included, the next byte falls
  uint8_t filter = 0;
  bool ended = false;
  for (const auto& [at, length] : file.imageData) {
    if (length == 0) continue;
    if (ended) return WINCODEC_ERR_BADSTREAMDATA;  // data after the stream's end
    z.next_in = const_cast<uint8_t*>(file.bytes.data() + at);
    z.avail_in = uint32_t(length);
    do {  // until this chunk is used up and nothing waits to come out
      z.next_out = out;
      z.avail_out = sizeof out;
      if (isal_inflate(&z) != ISAL_DECOMP_OK) return WINCODEC_ERR_BADSTREAMDATA;
      ended = z.block_state == ISAL_BLOCK_FINISH;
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
        if (rows) std::memcpy(row.data() + column - 1, out + i, take);
        i += take;
        column += take;
        if (column < rowBytes + 1) continue;
        column = 0;
        if (rows) {
          Unfilter(filter, row.data(), prior.data(), rowBytes, bpp);
          if (indices && std::any_of(row.begin(), row.end(), [&](uint8_t index) { return index >= entries; }))
            return WINCODEC_ERR_BADSTREAMDATA;
        }
        if (!sink(y++, rows ? row.data() : nullptr)) return S_FALSE;
        if (rows) row.swap(prior);
      }
    } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
    if (z.avail_in > 0) return WINCODEC_ERR_BADSTREAMDATA;  // bytes after the stream's end
  }
  // Cut short, or a whole stream of fewer rows: either way rows are missing.
  return ended && produced == expected ? S_OK : WINCODEC_ERR_BADSTREAMDATA;
}

}  // namespace qp::graphics
