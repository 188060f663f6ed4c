#include "tools/demo_outputs.h"

#include <cairo.h>
#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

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
constexpr int kStripHeight = 64;  // rows of the sheet drawn at a time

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

// A PNG of 8-bit RGB rows written to a file as they come (libspng's progressive
// encoder), so that no more than a row of it is in memory.
class SheetWriter {
 public:
  SheetWriter(const std::string& path, uint32_t width, uint32_t height)
      : file_(std::fopen(path.c_str(), "wb")), encoder_(spng_ctx_new(SPNG_CTX_ENCODER)) {
    if (!file_ || !encoder_) {
      error_ = file_ ? "out of memory" : std::strerror(errno);
      return;
    }
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Check(spng_set_png_file(encoder_, file_));
    Check(spng_set_ihdr(encoder_, &ihdr));
    Check(spng_encode_image(encoder_, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
  }
  ~SheetWriter() {
    spng_ctx_free(encoder_);
    if (file_) std::fclose(file_);
  }
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The next row; the last one ends the image (libspng answers SPNG_EOI).
  bool Row(const uint8_t* rgb, size_t size) {
    const int result = spng_encode_row(encoder_, rgb, size);
    if (result != 0 && result != SPNG_EOI) Check(result);
    return Ok();
  }
  bool Finish() {
    FILE* file = file_;
    file_ = nullptr;
    if (Ok() && std::fclose(file) != 0) error_ = std::strerror(errno);
    return Ok();
  }

 private:
  void Check(int result) {
    if (result != 0 && error_.empty()) error_ = spng_strerror(result);
  }
  FILE* file_;
  spng_ctx* encoder_;
  std::string error_;
};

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

  // The sheet is drawn and written a strip of kStripHeight rows at a time, each strip
  // drawing the cells that reach into it (a preview read back from its file for every
  // strip its cell meets): the memory it takes is a strip's and one preview's, never the
  // sheet's, so that a sheet costs about the same for any number of pages and less
  // than the dialog session before it.
  const std::string temporary = TemporaryPathFor(PathOf("contact-sheet.png"));
  SheetWriter writer(temporary, uint32_t(width), uint32_t(height));
  cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, kStripHeight);
  std::vector<uint8_t> rgb(size_t(width) * 3);
  bool ok = writer.Ok() && cairo_surface_status(strip) == CAIRO_STATUS_SUCCESS;
  for (int stripTop = 0; ok && stripTop < height; stripTop += kStripHeight) {
    const int stripHeight = std::min(kStripHeight, height - stripTop);
    cairo_t* cr = cairo_create(strip);
    cairo_set_source_rgb(cr, 0.36, 0.37, 0.40);
    cairo_paint(cr);
    cairo_translate(cr, 0, -stripTop);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16);
    // Row r's cells and labels lie in [kGap + r * rowHeight, (r + 1) * rowHeight).
    const int firstRow = std::max(0, (stripTop - kGap) / rowHeight);
    const int lastRow = std::min(rows - 1, (stripTop + stripHeight - 1) / rowHeight);
    for (int row = firstRow; row <= lastRow; ++row) {
      const int rowTop = kGap + row * rowHeight;
      const bool cellsMeetStrip = rowTop < stripTop + stripHeight && rowTop + cellHeight > stripTop;
      const size_t first = size_t(row) * size_t(columns);
      int x = kGap;
      for (size_t i = first; i < std::min(shown.size(), first + size_t(columns)); ++i) {
        const PreviewImage& image = *shown[i];
        const int cellWidth = widthOf(image);
        // One preview in memory at a time, read back from its file.
        cairo_surface_t* surface =
            cellsMeetStrip ? cairo_image_surface_create_from_png(PathOf(PreviewName(image.page)).c_str()) : nullptr;
        if (surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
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
        if (surface) cairo_surface_destroy(surface);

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
    }
    cairo_destroy(cr);
    cairo_surface_flush(strip);
    const unsigned char* data = cairo_image_surface_get_data(strip);
    const int stride = cairo_image_surface_get_stride(strip);
    for (int y = 0; ok && y < stripHeight; ++y) {
      // RGB24 is a native-endian 0x00RRGGBB word a pixel.
      const auto* words = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      for (int px = 0; px < width; ++px) {
        rgb[size_t(px) * 3] = uint8_t(words[px] >> 16);
        rgb[size_t(px) * 3 + 1] = uint8_t(words[px] >> 8);
        rgb[size_t(px) * 3 + 2] = uint8_t(words[px]);
      }
      ok = writer.Row(rgb.data(), rgb.size());
    }
  }
  cairo_surface_destroy(strip);
  ok = ok && writer.Finish();
  if (!ok) {
    why = "cannot write " + temporary + ": " + writer.Error();
    std::remove(temporary.c_str());
    return false;
  }
  return CommitTemporary(temporary, PathOf("contact-sheet.png"), why);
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
