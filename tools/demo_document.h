// DemoDocument: the document the demo host prints. It knows its pages' sizes in
// points and draws any page at any resolution into a PNG file; the library itself
// never sees its content.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct PageSize {
  double widthPt;
  double heightPt;
};

class DemoDocument {
 public:
  virtual ~DemoDocument() = default;

  // Shown as the print job's title.
  virtual const std::string& Title() const = 0;
  // Stable for the same content, so cached page images are reused only for the
  // document they were drawn from.
  virtual const std::string& CacheKey() const = 0;
  virtual const std::vector<PageSize>& Pages() const = 0;
  // Draws page index (zero-based) at dpi into a PNG file at path. Writes path in one
  // piece (a temporary name, then a rename), so no reader sees half a file. Returns
  // false with why when the page cannot be drawn.
  virtual bool RenderPng(size_t index, unsigned dpi, const std::string& path, std::string& why) const = 0;
};

// Raised by LoadPdfDocument for a document that cannot be used; the text says why.
struct DocumentError {
  std::string message;
};

// A PDF file through poppler, with the pages' displayed sizes (crop box, page rotation
// applied). Raises DocumentError for a missing, unreadable, locked or empty file, one
// that is not a PDF, and one whose permissions forbid printing.
std::unique_ptr<DemoDocument> LoadPdfDocument(const std::string& path);

// The built-in three-page sample: Letter portrait, A4 landscape and a 4 x 6 inch card,
// each with its number, a frame and a grid.
std::unique_ptr<DemoDocument> MakeSampleDocument();

// The page sizes of a PDF file in points (media box, page rotation applied), for
// reading back a print job; false with why.
bool ReadPdfPageSizes(const std::string& path, std::vector<PageSize>& sizes, std::string& why);
