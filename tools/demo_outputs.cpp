#include "tools/demo_outputs.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tools/file_io.h"
#include "tools/text_encoding.h"

namespace {

// Contact sheet layout, in pixels.
constexpr int kCellHeight = 360;
constexpr int kMaxCellWidth = 640;
constexpr int kGap = 24;
constexpr int kLabelHeight = 28;

// A cairo image of the preview's pixels (cairo's ARGB32 is premultiplied BGRA in
// memory on little-endian machines, as the captures are). Null when invalid.
cairo_surface_t* SurfaceOf(const PreviewImage& image) {
  if (image.width == 0 || image.height == 0 || image.bgra.size() != size_t(image.width) * image.height * 4)
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(data + size_t(y) * stride, image.bgra.data() + size_t(y) * image.width * 4, size_t(image.width) * 4);
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

bool DemoOutputs::Prepare(std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder_ + "/preview", error);
  if (error) {
    why = "cannot make " + folder_ + "/preview: " + error.message();
    return false;
  }
  // Only the files this tool writes: the folder may hold other things of the user's.
  for (const char* name : {"summary.json", "contact-sheet.png", "job.pdf", "scaling-trace.txt"})
    std::filesystem::remove(PathOf(name), error);
  for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/preview", error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("page-", 0) == 0 && name.size() > 9 && name.compare(name.size() - 4, 4, ".png") == 0)
      std::filesystem::remove(entry.path(), error);
  }
  return true;
}

bool DemoOutputs::WritePreview(const PreviewImage& image, std::string& why) {
  cairo_surface_t* surface = SurfaceOf(image);
  if (!surface) {
    why = "preview of page " + std::to_string(image.page) + " has no usable pixels";
    return false;
  }
  bool written = WritePngAtomically(surface, PathOf("preview/page-" + std::to_string(image.page) + ".png"), why);
  cairo_surface_destroy(surface);
  return written;
}

bool DemoOutputs::WriteContactSheet(const std::vector<PreviewImage>& images, std::string& why) {
  struct Cell {
    cairo_surface_t* surface;
    double scale;
    int width;
    uint32_t page;
  };
  std::vector<Cell> cells;
  for (const PreviewImage& image : images) {
    cairo_surface_t* surface = SurfaceOf(image);
    if (!surface) continue;
    double scale = std::min(double(kCellHeight) / image.height, double(kMaxCellWidth) / image.width);
    cells.push_back({surface, scale, std::max(1, int(image.width * scale + 0.5)), image.page});
  }
  if (cells.empty()) {
    why = "no preview to put on the contact sheet";
    return false;
  }
  int width = kGap;
  for (const Cell& cell : cells) width += cell.width + kGap;
  int height = kGap + kCellHeight + kLabelHeight + kGap;

  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.36, 0.37, 0.40);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 16);
  int x = kGap;
  for (const Cell& cell : cells) {
    // Previews are drawn at their own proportions; the bottom edges line up.
    double cellHeight = cairo_image_surface_get_height(cell.surface) * cell.scale;
    double top = kGap + (kCellHeight - cellHeight);
    cairo_save(cr);
    cairo_translate(cr, x, top);
    cairo_scale(cr, cell.scale, cell.scale);
    cairo_set_source_surface(cr, cell.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);

    std::string label = "page " + std::to_string(cell.page) + "  " +
                        std::to_string(cairo_image_surface_get_width(cell.surface)) + " x " +
                        std::to_string(cairo_image_surface_get_height(cell.surface));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x + (cell.width - extents.width) / 2 - extents.x_bearing, kGap + kCellHeight + 20);
    cairo_show_text(cr, label.c_str());
    x += cell.width + kGap;
  }
  cairo_destroy(cr);
  for (const Cell& cell : cells) cairo_surface_destroy(cell.surface);
  bool written = WritePngAtomically(sheet, PathOf("contact-sheet.png"), why);
  cairo_surface_destroy(sheet);
  return written;
}

bool DemoOutputs::WriteJob(const std::string& jobFile, std::string& why) {
  return CopyFileAtomically(jobFile, PathOf("job.pdf"), why);
}

bool DemoOutputs::WriteTrace(const std::string& traceFile, std::string& why) {
  std::string bytes;
  if (!ReadWholeFile(traceFile, bytes, why)) {
    why = "the trace log " + traceFile + " " + why;
    return false;
  }
  std::optional<std::string> text = Utf16LeToUtf8(bytes);
  if (!text) {
    why = "the trace log at " + traceFile + " is not UTF-16";
    return false;
  }
  // Windows line ends are kept: they are part of what the library wrote.
  return WriteFileAtomically(PathOf("scaling-trace.txt"), *text, why);
}

bool DemoOutputs::WriteSummary(const std::string& json, std::string& why) {
  return WriteFileAtomically(PathOf("summary.json"), json, why);
}
