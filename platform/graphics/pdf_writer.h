// Stand-in internal: the print control's PDF pages. A page's drawings are turned into
// a content stream and image objects (EncodePage, which may run on any thread) that
// PdfFile (pdf_file.h) writes. Images are written at their own resolution; a PNG whose
// rows can be used as stored goes in as its own compressed data, once it is proven to
// decode, anything else is decoded and compressed here.
#pragma once

#include <vector>

#include "platform/graphics/d2d_resources.h"
#include "platform/graphics/pdf_file.h"

namespace qp::graphics {

// Makes a page of pageWidth × pageHeight DIPs from a command list's drawings. Fails
// with the decoding error of an image (WINCODEC_ERR_BADSTREAMDATA for stored rows that
// do not decode), or E_OUTOFMEMORY.
HRESULT EncodePage(const std::vector<RecordedDrawing>& drawings, double pageWidth, double pageHeight,
                   EncodedPage& page);

}  // namespace qp::graphics
