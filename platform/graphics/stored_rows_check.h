// Stand-in internal: reading the image data of a PNG whose rows a print job takes as
// stored (non-interlaced 8-bit gray, RGB or palette), through a small buffer. The print
// control's workers prove with it that every stored image decodes before its page is
// written, and the decoder decodes such files with it, so that preview and print give
// the same answer for the same bytes. The decoder reads 8-bit rows with alpha (gray or
// RGB) through it too, for its faster inflater.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/graphics/png_decoder.h"

namespace qp::graphics {

// Whether the two bytes are a zlib header of deflate data with a window zlib takes (as
// PDF readers inflate it) and no preset dictionary.
inline bool IsZlibHeader(const uint8_t header[2]) {
  return (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7 && (header[0] * 256u + header[1]) % 31 == 0 &&
         !(header[1] & 0x20);
}

// Receives each row in order: its index and, when rows were asked for, its bytes with
// the filter undone (else null). Returning false stops the reading (S_FALSE).
using StoredRowSink = std::function<bool(uint32_t y, const uint8_t* row)>;

// Inflates the image data and checks that it is one zlib stream, Adler-32 right, ending
// with the data, of exactly height × (1 + row bytes) bytes, every row led by a filter
// type 0 to 4 and, where the palette has fewer than 256 entries, no index past it.
// Rows are unfiltered only when `rows` is set (or to check palette indices). S_OK, S_FALSE
// when the sink stopped, else WINCODEC_ERR_BADSTREAMDATA (E_OUTOFMEMORY without memory).
HRESULT ReadStoredRows(const PngFile& file, bool rows, const StoredRowSink& sink);

// The proof alone, as the print control's workers run it: the same answer as
// ReadStoredRows, through libdeflate into a buffer of the whole image's rows, one of two
// the process keeps for proofs (about twice as fast as streaming). While both are in
// use, and for a short palette's indices or rows of more than 64 MB, ReadStoredRows.
HRESULT CheckStoredRows(const PngFile& file);

// Every row, as ReadStoredRows(file, true, sink) gives them and with its answer, but
// through the same whole-image proof into one of those buffers, the rows unfiltered
// there (libdeflate inflates page images several times as fast as ISA-L's streaming
// inflater); a file it refuses gives no row. While both buffers are in use, or for rows
// of more than 64 MB, ReadStoredRows itself.
HRESULT ReadAllStoredRows(const PngFile& file, const StoredRowSink& sink);

}  // namespace qp::graphics
