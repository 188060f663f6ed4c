// Page images as the host's renderer would write them: a US letter page (8.5 × 11 in)
// at a given resolution, an opaque RGB PNG with lines of "words", a heading and a
// shaded picture, so that decoding and resampling see the mix of flat paper, sharp
// edges and gradients of a real document page.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qp_bench {

inline constexpr double kLetterWidthPt = 612.0;
inline constexpr double kLetterHeightPt = 792.0;

inline uint32_t LetterPixels(double points, uint32_t dpi) { return uint32_t(points / 72.0 * dpi + 0.5); }

// Draws the page in points on cr (which the caller has scaled to points).
inline void DrawLetterPage(cairo_t* cr, uint32_t seed) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  uint32_t random = seed * 2654435761u + 12345u;
  auto next = [&random] {
    random = random * 1664525u + 1013904223u;
    return (random >> 8) & 0xFFFF;
  };

  // Heading.
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
  cairo_rectangle(cr, 72, 60, 300, 22);
  cairo_fill(cr);

  // A shaded picture in the upper right.
  cairo_pattern_t* shade = cairo_pattern_create_radial(470, 180, 10, 470, 180, 110);
  cairo_pattern_add_color_stop_rgb(shade, 0, 0.95, 0.75, 0.3);
  cairo_pattern_add_color_stop_rgb(shade, 1, 0.1, 0.3, 0.6);
  cairo_set_source(cr, shade);
  cairo_rectangle(cr, 380, 100, 180, 160);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);

  // Body text: words of 2 to 9 "letters" on 12-point lines.
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (double y = 110; y < 740; y += 12) {
    const double right = y < 270 ? 365 : 540;
    double x = 72;
    while (x < right) {
      const double word = 4.5 * double(2 + next() % 8);
      if (x + word > right) break;
      cairo_rectangle(cr, x, y, word, 7.5);
      x += word + 3.5;
    }
    if (next() % 7 == 0) y += 12;  // paragraph break
  }
  cairo_fill(cr);
}

// Writes the page image; false when cairo cannot.
inline bool WriteLetterPage(const std::filesystem::path& path, uint32_t dpi, uint32_t seed = 1) {
  const int width = int(LetterPixels(kLetterWidthPt, dpi));
  const int height = int(LetterPixels(kLetterHeightPt, dpi));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, dpi / 72.0, dpi / 72.0);  // draw in points
  DrawLetterPage(cr, seed);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// The same pages as a vector PDF document, page i drawn with seed seeds[i].
inline bool WriteLetterPdf(const std::filesystem::path& path, const std::vector<uint32_t>& seeds) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kLetterWidthPt, kLetterHeightPt);
  cairo_t* cr = cairo_create(surface);
  for (uint32_t seed : seeds) {
    DrawLetterPage(cr, seed);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace qp_bench
