// The PDF side of DemoDocument, on poppler's C++ library.
#include <cairo.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "tools/file_io.h"
#include "tools/demo_document.h"

namespace {

// Poppler reports every damaged object on stderr; the demo reports its own errors.
void QuietPoppler(const std::string&, void*) {}

// 64-bit FNV-1a of the file's bytes: a cache key that changes with the content, so an
// edited file under the same name never reuses another version's page images.
std::string ContentKey(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[32];
  std::snprintf(text, sizeof text, "pdf-%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class PdfDocument : public DemoDocument {
 public:
  PdfDocument(std::string bytes, std::string title)
      : bytes_(std::move(bytes)), title_(std::move(title)), key_(ContentKey(bytes_)) {}

  // Fills the page list; false with why when the file is no usable PDF.
  bool Open(std::string& why) {
    document_.reset(poppler::document::load_from_raw_data(bytes_.data(), static_cast<int>(bytes_.size())));
    if (!document_) {
      why = "not a readable PDF";
      return false;
    }
    if (document_->is_locked()) {
      why = "the PDF is password-protected";
      return false;
    }
    // As a viewer does: the owner's permissions bind even without a user password.
    if (!document_->has_permission(poppler::perm_print)) {
      why = "the PDF's permissions do not allow printing (its owner password forbids it)";
      return false;
    }
    int count = document_->pages();
    if (count <= 0) {
      why = "the PDF has no pages";
      return false;
    }
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<poppler::page> page(document_->create_page(i));
      if (!page) {
        why = "page " + std::to_string(i + 1) + " cannot be read";
        return false;
      }
      poppler::rectf box = page->page_rect(poppler::crop_box);
      double width = box.width(), height = box.height();
      // The renderer draws pages as displayed, so a page rotated by a quarter turn
      // is as wide as its box is high.
      auto orientation = page->orientation();
      if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) std::swap(width, height);
      if (!(width > 0) || !(height > 0)) {
        why = "page " + std::to_string(i + 1) + " has no area";
        return false;
      }
      pages_.push_back({width, height});
    }
    poppler::byte_array embedded = document_->get_title().to_utf8();
    if (!embedded.empty()) title_.assign(embedded.begin(), embedded.end());
    return true;
  }

  const std::string& Title() const override { return title_; }
  const std::string& CacheKey() const override { return key_; }
  const std::vector<PageSize>& Pages() const override { return pages_; }

  bool RenderPng(size_t index, unsigned dpi, const std::string& path, std::string& why) const override {
    if (index >= pages_.size()) {
      why = "no page " + std::to_string(index);
      return false;
    }
    // A poppler document is not safe to share between threads.
    std::lock_guard<std::mutex> hold(lock_);
    std::unique_ptr<poppler::page> page(document_->create_page(static_cast<int>(index)));
    if (!page) {
      why = "page " + std::to_string(index + 1) + " cannot be read";
      return false;
    }
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing |
                              poppler::page_renderer::text_hinting);
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xffffffff);
    poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    const std::string what = "page " + std::to_string(index + 1) + " cannot be drawn at " + std::to_string(dpi) + " dpi";
    if (!image.is_valid() || image.format() != poppler::image::format_argb32) {
      why = what;
      return false;
    }
    // Poppler hands back a valid but tiny image when it cannot make one of the page's
    // size (too large a page, for one): that would print as a blank page.
    const double expectedWidth = pages_[index].widthPt * dpi / 72.0, expectedHeight = pages_[index].heightPt * dpi / 72.0;
    if (image.width() <= 0 || image.height() <= 0 || std::abs(image.width() - expectedWidth) > 1 ||
        std::abs(image.height() - expectedHeight) > 1) {
      char size[96];
      std::snprintf(size, sizeof size, ": poppler made %d x %d pixels of a %.0f x %.0f pixel page", image.width(),
                    image.height(), expectedWidth, expectedHeight);
      why = what + size;
      return false;
    }
    // Poppler's ARGB32 is cairo's: 32-bit native-endian pixels, opaque on white paper.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image.data()), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
        image.bytes_per_row());
    bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && WritePngAtomically(surface, path, why);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) why = "cannot wrap the page image";
    cairo_surface_destroy(surface);
    return written;
  }

 private:
  std::string bytes_;  // poppler reads from these for as long as the document lives
  std::string title_;
  std::string key_;
  std::unique_ptr<poppler::document> document_;
  std::vector<PageSize> pages_;
  mutable std::mutex lock_;
};

}  // namespace

std::unique_ptr<DemoDocument> LoadPdfDocument(const std::string& path) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { poppler::set_debug_error_function(QuietPoppler, nullptr); });

  std::string bytes, why;
  if (!ReadWholeFile(path, bytes, why)) throw DocumentError{path + ": " + why};
  if (bytes.empty()) throw DocumentError{path + ": the file is empty"};
  // Readers accept the header anywhere in the first kilobyte.
  if (bytes.find("%PDF-") > 1024) throw DocumentError{path + ": not a PDF file"};

  auto document = std::make_unique<PdfDocument>(std::move(bytes), BaseName(path));
  if (!document->Open(why)) throw DocumentError{path + ": " + why};
  return document;
}

bool ReadPdfPageSizes(const std::string& path, std::vector<PageSize>& sizes, std::string& why) {
  sizes.clear();
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document || document->is_locked()) {
    why = path + " is not a readable PDF";
    return false;
  }
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) {
      why = path + ": page " + std::to_string(i + 1) + " cannot be read";
      return false;
    }
    poppler::rectf box = page->page_rect(poppler::media_box);
    double width = box.width(), height = box.height();
    auto orientation = page->orientation();
    if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) std::swap(width, height);
    sizes.push_back({width, height});
  }
  return true;
}
