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
constexpr size_t kColumns = 8;
constexpr int kMaxSheetHeight = 4096;

std::string PreviewName(uint32_t page) { return "preview/page-" + std::to_string(page) + ".png"; }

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
  bool written = WritePngAtomically(surface, PathOf(PreviewName(image.page)), why);
  cairo_surface_destroy(surface);
  return written;
}

bool DemoOutputs::WriteContactSheet(const std::vector<PreviewImage>& images, std::string& why) {
  std::vector<const PreviewImage*> shown;
  for (const PreviewImage& image : images)
    if (image.width > 0 && image.height > 0 && std::filesystem::exists(PathOf(PreviewName(image.page))))
      shown.push_back(&image);
  if (shown.empty()) {
    why = "no preview to put on the contact sheet";
    return false;
  }
  // A grid of rows of at most kColumns; the cells shrink as rows are added, so that any
  // number of pages fits a sheet cairo can make (and memory does not grow with them).
  const int columns = int(std::min<size_t>(shown.size(), kColumns));
  const int rows = int((shown.size() + size_t(columns) - 1) / size_t(columns));
  const int rowHeight = std::min(kCellHeight + kLabelHeight + kGap, (kMaxSheetHeight - kGap) / rows);
  const int cellHeight = std::max(1, rowHeight - kLabelHeight - kGap);
  const int maxCellWidth = std::max(1, kMaxCellWidth * cellHeight / kCellHeight);
  auto scaleOf = [&](const PreviewImage& image) {
    return std::min(double(cellHeight) / image.height, double(maxCellWidth) / image.width);
  };
  auto widthOf = [&](const PreviewImage& image) { return std::max(1, int(image.width * scaleOf(image) + 0.5)); };
  int width = 0;
  for (size_t first = 0; first < shown.size(); first += size_t(columns)) {
    int rowWidth = kGap;
    for (size_t i = first; i < std::min(shown.size(), first + size_t(columns)); ++i) rowWidth += widthOf(*shown[i]) + kGap;
    width = std::max(width, rowWidth);
  }
  const int height = kGap + rows * rowHeight;

  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.36, 0.37, 0.40);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 16);
  int x = kGap;
  for (size_t i = 0; i < shown.size(); ++i) {
    const PreviewImage& image = *shown[i];
    if (i % size_t(columns) == 0) x = kGap;
    const int rowTop = kGap + int(i / size_t(columns)) * rowHeight;
    const int cellWidth = widthOf(image);
    // One preview in memory at a time, read back from its file.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(PathOf(PreviewName(image.page)).c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
      // Previews are drawn at their own proportions; the bottom edges line up.
      const double scale = scaleOf(image);
      const double top = rowTop + (cellHeight - cairo_image_surface_get_height(surface) * scale);
      cairo_save(cr);
      cairo_translate(cr, x, top);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(surface);

    // A small cell has room for the page number only.
    std::string label = "page " + std::to_string(image.page);
    if (cellHeight >= kCellHeight / 2)
      label += "  " + std::to_string(image.width) + " x " + std::to_string(image.height);
    else if (cellWidth < 64)
      label = std::to_string(image.page);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x + (cellWidth - extents.width) / 2 - extents.x_bearing, rowTop + cellHeight + 20);
    cairo_show_text(cr, label.c_str());
    x += cellWidth + kGap;
  }
  cairo_destroy(cr);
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
