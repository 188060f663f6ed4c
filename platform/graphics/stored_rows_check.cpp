#include "platform/graphics/stored_rows_check.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/graphics/pixel_rows.h"

namespace qp::graphics {
namespace {

// The largest rows proven in one buffer: an A3 page's at 300 dpi (52 MB of RGB).
constexpr uint64_t kWholeProofBytes = uint64_t(64) << 20;
// Ordinary pages: huge ones proved no faster here once warm, and made right after
// another program's memory was freed (pdftoppm's, a renderer's) they cost the first
// print about 50 ms more, the kernel compacting memory to find them.
constexpr size_t kPage = 4096;

// What a whole-image proof works in: memory for the rows, the image data gathered in
// one piece, and the decompressor.
class WholeImageBuffer {
 public:
  WholeImageBuffer() = default;
  WholeImageBuffer(WholeImageBuffer&& other) noexcept { *this = std::move(other); }
  WholeImageBuffer& operator=(WholeImageBuffer&& other) noexcept {
    std::swap(base_, other.base_);
    std::swap(mapped_, other.mapped_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(decompressor_, other.decompressor_);
    gathered.swap(other.gathered);
    return *this;
  }
  ~WholeImageBuffer() {
    if (base_) ::munmap(base_, mapped_);
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
  }
  // Rows of at least bytes; null when memory runs out.
  uint8_t* Reserve(size_t bytes) {
    if (bytes <= size_) return data_;
    const size_t mapped = (bytes + kPage - 1) / kPage * kPage;
    // A buffer grown (a preview's page, then a print's larger one) keeps the pages it
    // has: the kernel moves them rather than handing out fresh ones in their place.
    void* base = base_ ? ::mremap(base_, mapped_, mapped, MREMAP_MAYMOVE) : MAP_FAILED;
    if (base == MAP_FAILED) {
      if (base_) ::munmap(base_, mapped_);
      base_ = data_ = nullptr;
      mapped_ = size_ = 0;
      base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    if (base == MAP_FAILED) return nullptr;
    base_ = base;
    mapped_ = size_ = mapped;
    data_ = static_cast<uint8_t*>(base);
    return data_;
  }
  // Null when memory runs out.
  libdeflate_decompressor* Decompressor() {
    if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
    return decompressor_;
  }
  // The rows last reserved.
  uint8_t* Rows() const { return data_; }
  std::vector<uint8_t> gathered;  // the image data of several chunks in one piece

 private:
  void* base_ = nullptr;
  size_t mapped_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  libdeflate_decompressor* decompressor_ = nullptr;
};

// The process's buffers for whole-image proofs: at most kWholeBuffers (two of 25 MB at
// 300 dpi), so that a machine of many cores does not hold one for each print worker
// (the other workers stream), and kept for the next print as a driver keeps its
// memory: fresh memory of this size costs more than the inflating (about 20 ms a
// buffer here, the system handing it out page by page).
class WholeImageBuffers {
 public:
  static constexpr size_t kWholeBuffers = 2;
  // A buffer for one proof; false when every one is in use.
  bool Take(WholeImageBuffer& buffer) {
    std::lock_guard guard(lock_);
    if (!free_.empty()) {
      buffer = std::move(free_.back());
      free_.pop_back();
    } else if (inUse_ == kWholeBuffers) {
      return false;
    }
    ++inUse_;
    return true;
  }
  void Give(WholeImageBuffer&& buffer) {
    std::lock_guard guard(lock_);
    --inUse_;
    try {
      free_.push_back(std::move(buffer));
    } catch (const std::bad_alloc&) {  // the buffer goes
    }
  }

 private:
  std::mutex lock_;
  std::vector<WholeImageBuffer> free_;
  size_t inUse_ = 0;
};

// Never destroyed: a print worker may still prove an image while the process exits.
WholeImageBuffers& TheWholeImageBuffers() {
  static auto* buffers = new WholeImageBuffers;
  return *buffers;
}

// The proof through libdeflate into rows: E_OUTOFMEMORY when no buffer can be had.
HRESULT CheckWholeRows(const PngFile& file, size_t rowBytes, uint64_t expected, WholeImageBuffer& rows) {
  uint8_t* out = rows.Reserve(size_t(expected));
  libdeflate_decompressor* decompressor = rows.Decompressor();
  if (!out || !decompressor) return E_OUTOFMEMORY;
  // The stream in one piece: the data of its only chunk, or its chunks' copied together.
  const uint8_t* in = nullptr;
  size_t inBytes = 0;
  if (file.imageData.size() == 1) {
    in = file.bytes.data() + file.imageData[0].first;
    inBytes = file.imageData[0].second;
  } else {
    try {
      rows.gathered.clear();
      for (const auto& [at, length] : file.imageData)
        rows.gathered.insert(rows.gathered.end(), file.bytes.data() + at, file.bytes.data() + at + length);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    in = rows.gathered.data();
    inBytes = rows.gathered.size();
  }
  // libdeflate checks the header's method and dictionary flag and the Adler-32; the
  // window, the stream's end at the data's end, the rows' length and filters are ours.
  size_t used = 0, got = 0;
  if (inBytes < 2 || !IsZlibHeader(in) ||
      libdeflate_zlib_decompress_ex(decompressor, in, inBytes, out, size_t(expected), &used, &got) !=
          LIBDEFLATE_SUCCESS ||
      used != inBytes || got != expected)
    return WINCODEC_ERR_BADSTREAMDATA;
  for (uint64_t at = 0; at < expected; at += rowBytes + 1)
    if (out[at] > 4) return WINCODEC_ERR_BADSTREAMDATA;
  return S_OK;
}

}  // namespace

HRESULT CheckStoredRows(const PngFile& file) {
  const size_t rowBytes = size_t(file.width) * file.RowBytesPerPixel();
  const uint64_t expected = uint64_t(file.height) * (rowBytes + 1);
  const bool indices = file.colorType == 3 && file.palette.size() / 3 < 256;
  auto streamed = [&] { return ReadStoredRows(file, false, [](uint32_t, const uint8_t*) { return true; }); };
  if (indices || expected > kWholeProofBytes) return streamed();
  WholeImageBuffer rows;
  if (!TheWholeImageBuffers().Take(rows)) return streamed();
  const HRESULT hr = CheckWholeRows(file, rowBytes, expected, rows);
  TheWholeImageBuffers().Give(std::move(rows));
  return hr == E_OUTOFMEMORY ? streamed() : hr;
}

HRESULT ReadAllStoredRows(const PngFile& file, const StoredRowSink& sink) {
  const size_t bpp = file.RowBytesPerPixel();
  const size_t rowBytes = size_t(file.width) * bpp;
  const uint64_t expected = uint64_t(file.height) * (rowBytes + 1);
  const size_t entries = file.palette.size() / 3;
  const bool indices = file.colorType == 3 && entries < 256;
  auto streamed = [&] { return ReadStoredRows(file, true, sink); };
  if (expected > kWholeProofBytes) return streamed();
  WholeImageBuffer whole;
  if (!TheWholeImageBuffers().Take(whole)) return streamed();
  struct GiveBack {
    WholeImageBuffer& buffer;
    ~GiveBack() { TheWholeImageBuffers().Give(std::move(buffer)); }
  } giveBack{whole};
  // The whole stream is proven before the first row goes to the sink, so a damaged
  // file gives no rows at all (streaming gives those before the damage first).
  const HRESULT hr = CheckWholeRows(file, rowBytes, expected, whole);
  if (hr == E_OUTOFMEMORY) return streamed();
  if (FAILED(hr)) return hr;
  // The filter bytes were checked by the proof; each row is unfiltered in place, the row
  // above being the one before it in the buffer, and goes out while it is in cache.
  uint8_t* const out = whole.Rows();
  std::vector<uint8_t> zeros;
  try {
    zeros.assign(rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  auto unfilter = [&](uint32_t y) {
    uint8_t* row = out + size_t(y) * (rowBytes + 1);
    UnfilterRow(row[0], row + 1, y == 0 ? zeros.data() : row - rowBytes, rowBytes, bpp);
    return row + 1;
  };
  if (indices) {  // every index checked before the first row goes out
    for (uint32_t y = 0; y < file.height; ++y) {
      const uint8_t* row = unfilter(y);
      if (std::any_of(row, row + rowBytes, [&](uint8_t index) { return index >= entries; }))
        return WINCODEC_ERR_BADSTREAMDATA;
    }
    for (uint32_t y = 0; y < file.height; ++y)
      if (!sink(y, out + size_t(y) * (rowBytes + 1) + 1)) return S_FALSE;
    return S_OK;
  }
  for (uint32_t y = 0; y < file.height; ++y)
    if (!sink(y, unfilter(y))) return S_FALSE;
  return S_OK;
}

HRESULT ReadStoredRows(const PngFile& file, bool rows, const StoredRowSink& sink) {
  const size_t bpp = file.RowBytesPerPixel();
  const size_t rowBytes = size_t(file.width) * bpp;
  const uint64_t expected = uint64_t(file.height) * (rowBytes + 1);
  const size_t entries = file.palette.size() / 3;
  const bool indices = file.colorType == 3 && entries < 256;  // with 256 entries every index is one
  rows = rows || indices;

  // ISA-L's inflater on the raw deflate data: streaming like zlib's, several times
  // faster on page images (long runs of white). The zlib header and the Adler-32 are
  // checked here, the sum by libdeflate over each piece of output while it is still in
  // cache, about four times as fast as ISA-L's own.
  std::unique_ptr<inflate_state> state(new (std::nothrow) inflate_state);
  if (!state) return E_OUTOFMEMORY;
  inflate_state& z = *state;
  isal_inflate_init(&z);
  z.crc_flag = ISAL_DEFLATE;
  // Without rows the output only passes through a buffer; with rows it goes to a block
  // of whole rows (about as large), where each row is unfiltered in place, the row
  // above being the one before it in the block (or, for the block's first, the last of
  // the block before, kept in prior), so that no row is copied out.
  uint8_t out[64 * 1024];
  std::vector<uint8_t> block, prior;
  try {
    if (rows) block.resize(std::max<size_t>(1, sizeof out / (rowBytes + 1)) * (rowBytes + 1)), prior.assign(rowBytes, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  uint8_t* const outBase = rows ? block.data() : out;
  const size_t outSize = rows ? block.size() : sizeof out;
  size_t filled = 0;  // with rows: the bytes of an unfinished row at the block's start
  // The stream: two bytes of zlib header, the deflate data, four bytes of Adler-32.
  uint64_t streamBytes = 0;
  for (const auto& chunk : file.imageData) streamBytes += chunk.second;
  if (streamBytes < 2 + 4) return WINCODEC_ERR_BADSTREAMDATA;
  const uint64_t trailerAt = streamBytes - 4;
  uint8_t header[2], trailer[4];
  uint64_t at = 0;  // in the stream
  uint32_t adler = 1;
  uint64_t produced = 0;
  uint32_t y = 0;
  size_t column = 0;  // without rows: where in its row, filter byte included, the next byte falls
  bool ended = false;
  for (const auto& [offset, length] : file.imageData) {
    const uint8_t* in = file.bytes.data() + offset;
    size_t count = length;
    for (; count > 0 && at < 2; --count, ++at) header[at] = *in++;
    // What comes before the Adler-32 goes to the inflater.
    const size_t left = size_t(std::min<uint64_t>(count, trailerAt > at ? trailerAt - at : 0));
    for (size_t i = left; i < count; ++i) trailer[at + i - trailerAt] = in[i];
    at += count;
    if (left == 0) continue;
    if (ended) return WINCODEC_ERR_BADSTREAMDATA;  // data after the deflate data's end
    if (!IsZlibHeader(header)) return WINCODEC_ERR_BADSTREAMDATA;
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = uint32_t(left);
    do {  // until this chunk is used up and nothing waits to come out
      z.next_out = outBase + filled;
      z.avail_out = uint32_t(outSize - filled);
      if (isal_inflate(&z) != ISAL_DECOMP_OK) return WINCODEC_ERR_BADSTREAMDATA;
      ended = z.block_state == ISAL_BLOCK_FINISH;
      const size_t got = outSize - filled - z.avail_out;
      if (produced + got > expected) return WINCODEC_ERR_BADSTREAMDATA;  // more than the rows
      produced += got;
      adler = libdeflate_adler32(adler, outBase + filled, got);
      if (rows) {
        // Every whole row in the block: its filter byte, then its bytes.
        filled += got;
        size_t start = 0;
        for (; filled - start >= rowBytes + 1; start += rowBytes + 1) {
          uint8_t* row = outBase + start;
          if (row[0] > 4) return WINCODEC_ERR_BADSTREAMDATA;
          UnfilterRow(row[0], row + 1, start == 0 ? prior.data() : row - rowBytes, rowBytes, bpp);
          if (indices && std::any_of(row + 1, row + 1 + rowBytes, [&](uint8_t index) { return index >= entries; }))
            return WINCODEC_ERR_BADSTREAMDATA;
          if (!sink(y++, row + 1)) return S_FALSE;
        }
        if (start > 0) {
          std::memcpy(prior.data(), outBase + start - rowBytes, rowBytes);
          std::memmove(outBase, outBase + start, filled - start);
          filled -= start;
        }
        continue;
      }
      // Row by row through what came out: each filter byte checked, the rows counted.
      for (size_t i = 0; i < got;) {
        if (column == 0) {
          if (out[i++] > 4) return WINCODEC_ERR_BADSTREAMDATA;
          column = 1;
          continue;
        }
        const size_t take = std::min(got - i, rowBytes + 1 - column);
        i += take;
        column += take;
        if (column < rowBytes + 1) continue;
        column = 0;
        if (!sink(y++, nullptr)) return S_FALSE;
      }
    } while (!ended && (z.avail_in > 0 || z.avail_out == 0));
  }
  // The deflate data ends where the Adler-32 begins: nothing left unread but the last
  // byte's padding bits. Cut short, or a whole stream of fewer rows: rows are missing.
  const uint32_t stored = uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 | uint32_t(trailer[2]) << 8 | trailer[3];
  return ended && z.avail_in == 0 && z.read_in_length < 8 && produced == expected && stored == adler
             ? S_OK
             : WINCODEC_ERR_BADSTREAMDATA;
}

}  // namespace qp::graphics
