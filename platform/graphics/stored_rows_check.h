// Stand-in internal: the proof that a PNG's image data, written into a print job as it
// is stored, holds exactly the image's rows. The print control's workers run it for
// every stored image before its page is written, and the decoder runs it before it
// hands out a whole image of such a file, so that preview and print agree on every file.
#pragma once

#include "platform/graphics/png_decoder.h"

namespace qp::graphics {

// Inflates the image data of a non-interlaced 8-bit gray, RGB or palette image through
// a small buffer and checks that it is one zlib stream, Adler-32 right, ending with the
// data, of exactly height × (1 + row bytes) bytes, every row led by a filter type 0 to
// 4 and, for a palette shorter than 256 entries, no index past it. S_OK, else
// WINCODEC_ERR_BADSTREAMDATA (E_OUTOFMEMORY when zlib cannot get its state).
HRESULT CheckStoredRows(const PngFile& file);

}  // namespace qp::graphics
