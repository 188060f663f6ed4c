// The built-in sample document, drawn with cairo, so a first run needs no file.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/file_io.h"
#include "tools/demo_document.h"

namespace {

struct SamplePage {
  PageSize size;
  const char* label;
  double red, green, blue;  // the frame's colour tells the pages apart at a glance
};

constexpr SamplePage kSamplePages[] = {
    {{612.0, 792.0}, "Letter portrait, 8.5 x 11 in", 0.80, 0.15, 0.15},
    {{841.89, 595.28}, "A4 landscape, 297 x 210 mm", 0.10, 0.45, 0.80},
    {{288.0, 432.0}, "Card, 4 x 6 in", 0.15, 0.60, 0.25},
};

// Draws one page in points onto cr, which is already scaled from points to pixels.
void DrawSamplePage(cairo_t* cr, const SamplePage& page, size_t number) {
  const double w = page.size.widthPt, h = page.size.heightPt;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  // A grid every half inch, so scaling shows as a change of cell size.
  cairo_set_source_rgb(cr, 0.82, 0.82, 0.86);
  cairo_set_line_width(cr, 0.5);
  for (double x = 36; x < w; x += 36) {
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x, h);
  }
  for (double y = 36; y < h; y += 36) {
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, w, y);
  }
  cairo_stroke(cr);

  // A frame a quarter inch inside the edge: where the page ends is visible on paper.
  cairo_set_source_rgb(cr, page.red, page.green, page.blue);
  cairo_set_line_width(cr, 4);
  cairo_rectangle(cr, 18, 18, w - 36, h - 36);
  cairo_stroke(cr);

  // Diagonals meet at the page's centre.
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 18, 18);
  cairo_line_to(cr, w - 18, h - 18);
  cairo_move_to(cr, w - 18, 18);
  cairo_line_to(cr, 18, h - 18);
  cairo_stroke(cr);

  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  const std::string number_text = std::to_string(number);
  const char* digits = number_text.c_str();
  cairo_set_font_size(cr, std::min(w, h) * 0.45);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, digits, &extents);
  cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing, (h - extents.height) / 2 - extents.y_bearing);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_show_text(cr, digits);

  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  cairo_text_extents(cr, page.label, &extents);
  cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing, h - 36);
  cairo_show_text(cr, page.label);
}

class SampleDocument : public DemoDocument {
 public:
  SampleDocument() {
    for (const SamplePage& page : kSamplePages) pages_.push_back(page.size);
  }

  const std::string& Title() const override { return title_; }
  const std::string& CacheKey() const override { return key_; }
  const std::vector<PageSize>& Pages() const override { return pages_; }

  bool RenderPng(size_t index, unsigned dpi, const std::string& path, std::string& why) const override {
    if (index >= pages_.size()) {
      why = "no page " + std::to_string(index);
      return false;
    }
    const SamplePage& page = kSamplePages[index];
    const double scale = dpi / 72.0;
    int width = static_cast<int>(std::lround(page.size.widthPt * scale));
    int height = static_cast<int>(std::lround(page.size.heightPt * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      why = "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " image";
      cairo_surface_destroy(surface);
      return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    DrawSamplePage(cr, page, index + 1);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    bool written = WritePngAtomically(surface, path, why);
    cairo_surface_destroy(surface);
    return written;
  }

 private:
  std::string title_ = "qp-demo sample";
  // Bump when the drawing changes, so old cached images are not reused.
  std::string key_ = "sample-1";
  std::vector<PageSize> pages_;
};

}  // namespace

std::unique_ptr<DemoDocument> MakeSampleDocument() { return std::make_unique<SampleDocument>(); }
