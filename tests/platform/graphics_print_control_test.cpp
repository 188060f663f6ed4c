#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <sstream>


#include "platform/com/fault.h"
#include "platform/com/runtime_class.h"
#include "platform/graphics/pdf_print_control.h"
#include "platform/graphics/stored_rows_check.h"
#include "platform/printing/print_document_source.h"
#include "platform/printing/print_job_target.h"
#include "tests/platform/graphics_page.h"
#include "tests/platform/graphics_png.h"
#include "tests/platform/printing_test_host.h"
#include "tests/support/no_free_descriptor.h"
#include "tests/support/temp_folder.h"

namespace {

using qp::ComPtr;

// The print system's side of a job, as the dialog's package target keeps it: a
// partial file while the job is made, published under its final name when it closes.
class JobTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit JobTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}

  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void** target) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    cancelled = true;
    return S_OK;
  }
  std::string PartialOutputPath() override { return (folder_ / "job.partial").string(); }
  void PageAdded(double width, double height) override { pages.push_back({width, height}); }
  HRESULT JobClosed() override {
    if (cancelled) return E_ABORT;
    std::filesystem::rename(folder_ / "job.partial", folder_ / "job.pdf");
    return S_OK;
  }
  bool IsCancelled() override { return cancelled; }

  std::vector<std::pair<double, double>> pages;
  bool cancelled = false;

 private:
  std::filesystem::path folder_;
};

// Where a page target lacks the job interface, the print control cannot write to it.
class OtherTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget> {
 public:
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
};

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The output of a command, line by line, each line split at white space.
std::vector<std::vector<std::string>> Lines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    lines.push_back(std::move(tokens));
  }
  return lines;
}

// A page of a PDF rasterised by poppler at 96 dpi, so that one pixel is one DIP.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

Raster Rasterise(const std::filesystem::path& pdf, int page, const std::filesystem::path& folder) {
  const std::filesystem::path prefix = folder / ("page" + std::to_string(page));
  RunCommand("pdftoppm -r 96 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf.string() +
      "' '" + prefix.string() + "'");
  Raster r;
  std::ifstream in(prefix.string() + ".ppm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> r.width >> r.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return {};
  r.rgb.resize(size_t(r.width) * r.height * 3);
  in.read(reinterpret_cast<char*>(r.rgb.data()), std::streamsize(r.rgb.size()));
  return r;
}

bool Near(uint32_t rgb, uint32_t expected, int tolerance = 8) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF;

PngImage Quarters(uint32_t width, uint32_t height) {
  return RgbImage(width, height, [=](uint32_t x, uint32_t y) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
  });
}

class PrintControl : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::fault::Reset();
    ASSERT_EQ(devices.Create(), S_OK);
    target = qp::Make<JobTarget>(folder.Path());
  }
  void TearDown() override { qp::fault::Reset(); }

  HRESULT Create(ComPtr<ID2D1PrintControl>& control, JobTarget* on = nullptr) {
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300.0f, D2D1_COLOR_SPACE_SRGB};
    return devices.d2d->CreatePrintControl(devices.wic.Get(),
                                           static_cast<IPrintDocumentPackageTarget*>(on ? on : target.Get()),
                                           &properties, &control);
  }

  HRESULT RecordPage(const PageDrawing& page, ComPtr<ID2D1CommandList>& list) {
    return RecordPrintPage(devices, page, list);
  }

  // Whether a page showing the whole image prints (on the given target, the fixture's
  // by default): the first failure of recording the page, AddPage and Close.
  HRESULT PrintImage(const std::u16string& image, JobTarget* on = nullptr) {
    ComPtr<ID2D1PrintControl> control;
    HRESULT hr = Create(control, on);
    ComPtr<ID2D1CommandList> list;
    if (SUCCEEDED(hr)) hr = RecordPage({image, {0, 0, 400, 550}, {0, 0, 400, 550}}, list);
    if (SUCCEEDED(hr)) hr = control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) hr = control->Close();
    return hr;
  }

  TempFolder folder;
  Devices devices;
  ComPtr<JobTarget> target;
};

// The whole of a preview page and a two-page print job, drawn with the calls, the
// arguments and in the order the document source uses.
TEST_F(PrintControl, PreviewAndPrintPagesLandWhereTheLayoutPutsThem) {
  WriteBytes(folder.Path() / "page-120.png", EncodePng(Quarters(400, 550)));
  WriteBytes(folder.Path() / "page-300.png", EncodePng(Quarters(1000, 1375)));  // 240 × 330 points at 300 dpi

  // Preview: fitted into the printable area (20, 25) 360 × 500, with the border, at 2
  // pixels a DIP.
  const PageDrawing fitted{folder.Windows("page-120.png"), {20, 25, 380, 525}, {20, 27.5f, 380, 522.5f}, true};
  PreviewPixels px;
  ASSERT_EQ(DrawPreviewPage(devices, {400, 550}, 2.0f, fitted, px), S_OK);
  EXPECT_EQ(px.At(380, 530), 0xFFFF0000u);
  EXPECT_EQ(px.At(420, 570), 0xFFFFFF00u);
  EXPECT_EQ(px.At(40, 600), 0xFF000000u);
  EXPECT_EQ(px.At(39, 600), 0xFFFFFFFFu);

  // Print: page 1 as the preview at 300 dpi; page 2 on landscape paper at actual size,
  // centred on the paper: (115, -20) to (435, 420), cut at the top and bottom by the
  // printable area (25, 20) 500 × 360.
  ComPtr<ID2D1PrintControl> control;
  ASSERT_EQ(Create(control), S_OK);
  devices.context->SetDpi(96, 96);
  const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
  devices.context->SetTransform(&identity);
  const PageDrawing printPages[] = {
      {folder.Windows("page-300.png"), {20, 25, 380, 525}, {20, 27.5f, 380, 522.5f}, true},
      {folder.Windows("page-300.png"), {25, 20, 525, 380}, {115, -20, 435, 420}, false},
  };
  const D2D_SIZE_F sizes[] = {{400, 550}, {550, 400}};
  for (int i = 0; i < 2; ++i) {
    ComPtr<ID2D1CommandList> list;
    ASSERT_EQ(RecordPage(printPages[i], list), S_OK);
    ASSERT_EQ(control->AddPage(list.Get(), sizes[i], nullptr, nullptr, nullptr), S_OK);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "job.pdf"));  // not before Close
  ASSERT_EQ(control->Close(), S_OK);
  EXPECT_EQ(target->pages, (std::vector<std::pair<double, double>>{{400, 550}, {550, 400}}));
  const std::filesystem::path pdf = folder.Path() / "job.pdf";
  ASSERT_TRUE(std::filesystem::exists(pdf));

  // Page count and sizes in points (DIPs × 72 / 96).
  const std::string info = RunCommand("pdfinfo -f 1 -l 2 '" + pdf.string() + "'");
  std::vector<std::string> pageSizes;
  std::string pages;
  for (const auto& t : Lines(info)) {
    if (t.size() >= 2 && t[0] == "Pages:") pages = t[1];
    if (t.size() >= 7 && t[0] == "Page" && t[2] == "size:") pageSizes.push_back(t[1] + ": " + t[3] + " x " + t[5] + " " + t[6]);
  }
  EXPECT_EQ(pages, "2") << info;
  EXPECT_EQ(pageSizes, (std::vector<std::string>{"1: 300 x 412.5 pts", "2: 412.5 x 300 pts"})) << info;

  // The images are embedded as far as they show: page 1's whole, 1000 × 1375; of page
  // 2's, at 300 ppi where drawn actual size, only the rows inside the printable area
  // (y 20 to 380 of -20 to 420: rows 125 to 1250) and two more at each cut for the
  // interpolation there.
  // Columns: page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
  const std::string images = RunCommand("pdfimages -list '" + pdf.string() + "'");
  int found = 0;
  for (const auto& t : Lines(images)) {
    if (t.size() < 14 || t[2] != "image") continue;
    ++found;
    EXPECT_EQ(t[3], "1000") << images;
    EXPECT_EQ(t[4], t[0] == "1" ? "1375" : "1129") << images;
    if (t[0] == "2") {
      EXPECT_EQ(t[12], "300") << images;
    }
  }
  EXPECT_EQ(found, 2) << images;

  // Page 1 rasterised back: the quarters meet at (200, 275), the border is a line.
  const Raster one = Rasterise(pdf, 1, folder.Path());
  ASSERT_EQ(one.width, 400);
  ASSERT_EQ(one.height, 550);
  EXPECT_TRUE(Near(one.At(190, 265), kRed));
  EXPECT_TRUE(Near(one.At(210, 265), kGreen));
  EXPECT_TRUE(Near(one.At(190, 285), kBlue));
  EXPECT_TRUE(Near(one.At(210, 285), kYellow));
  EXPECT_TRUE(Near(one.At(20, 300), 0x000000, 40));
  EXPECT_TRUE(Near(one.At(17, 300), kWhite));
  EXPECT_TRUE(Near(one.At(200, 20), kWhite));

  // Page 2: centred on the paper, cut where the printable area ends.
  const Raster two = Rasterise(pdf, 2, folder.Path());
  ASSERT_EQ(two.width, 550);
  ASSERT_EQ(two.height, 400);
  EXPECT_TRUE(Near(two.At(200, 22), kRed));
  EXPECT_TRUE(Near(two.At(200, 17), kWhite));  // the image goes on up to -20; the clip stops it
  EXPECT_TRUE(Near(two.At(300, 250), kYellow));
  EXPECT_TRUE(Near(two.At(300, 383), kWhite));
  // The image's left edge at 115; y = 200 is where its top and bottom halves meet.
  EXPECT_TRUE(Near(two.At(110, 210), kWhite));
  EXPECT_TRUE(Near(two.At(120, 210), kBlue));
}

// An image at a scale far beyond its sheet: the job holds only the pixels the printable
// area shows (and two more at each edge), placed where they show, so that a reader never
// has to place an image many times its sheet's size.
TEST_F(PrintControl, AnImageFarLargerThanItsSheetIsWrittenAsTheShowingPartOnly) {
  WriteBytes(folder.Path() / "page-300.png", EncodePng(Quarters(1000, 1375)));  // 320 × 440 DIPs at 300 dpi
  ComPtr<ID2D1PrintControl> control;
  ASSERT_EQ(Create(control), S_OK);
  devices.context->SetDpi(96, 96);
  const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
  devices.context->SetTransform(&identity);
  // At 2000 %, centred on the paper: 6400 × 8800 DIPs from (-3000, -4125); the printable
  // area (20, 25) to (380, 525) shows source pixels 471.9 to 528.1 across and 648.4 to
  // 726.6 down.
  const PageDrawing page{folder.Windows("page-300.png"), {20, 25, 380, 525}, {-3000, -4125, 3400, 4675}, false};
  ComPtr<ID2D1CommandList> list;
  ASSERT_EQ(RecordPage(page, list), S_OK);
  ASSERT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(control->Close(), S_OK);
  const std::filesystem::path pdf = folder.Path() / "job.pdf";
  const std::string images = RunCommand("pdfimages -list '" + pdf.string() + "'");
  std::vector<std::string> sizes;
  for (const auto& t : Lines(images))
    if (t.size() >= 14 && t[2] == "image") sizes.push_back(t[3] + " x " + t[4]);
  EXPECT_EQ(sizes, std::vector<std::string>{"62 x 83"}) << images;

  // Rasterised back: the quarters meet at the page's centre, the clip holds.
  const Raster one = Rasterise(pdf, 1, folder.Path());
  ASSERT_EQ(one.width, 400);
  EXPECT_TRUE(Near(one.At(190, 265), kRed));
  EXPECT_TRUE(Near(one.At(210, 265), kGreen));
  EXPECT_TRUE(Near(one.At(190, 285), kBlue));
  EXPECT_TRUE(Near(one.At(210, 285), kYellow));
  EXPECT_TRUE(Near(one.At(22, 28), kRed));
  EXPECT_TRUE(Near(one.At(377, 522), kYellow));
  EXPECT_TRUE(Near(one.At(17, 300), kWhite));
  EXPECT_TRUE(Near(one.At(200, 528), kWhite));
}

// Pages reach the file while the job goes on, not when it closes: at most
// kPagesInFlight wait to be written, so a long job never holds all its pages in memory.
// Noise does not compress, so each page's image adds about 1.4 MB to the file.
TEST_F(PrintControl, PagesAreWrittenWhileTheJobGoesOn) {
  uint32_t seed = 12345;
  WriteBytes(folder.Path() / "noise.png", EncodePng(RgbImage(600, 800, [&](uint32_t, uint32_t) {
               seed = seed * 1664525u + 1013904223u;
               return seed >> 8;
             })));
  const PageDrawing page{folder.Windows("noise.png"), {0, 0, 400, 550}, {0, 0, 400, 550}};
  ComPtr<ID2D1PrintControl> control;
  ASSERT_EQ(Create(control), S_OK);
  const std::filesystem::path partial = folder.Path() / "job.partial";
  constexpr uintmax_t kPage = 1000000, kWaiting = qp::graphics::PdfPrintControl::kPagesInFlight, kPages = kWaiting + 4;
  for (uintmax_t added = 1; added <= kPages; ++added) {
    ComPtr<ID2D1CommandList> list;
    ASSERT_EQ(RecordPage(page, list), S_OK);
    ASSERT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
    if (added > kWaiting) {
      EXPECT_GT(std::filesystem::file_size(partial), (added - kWaiting) * kPage) << added;
    }
  }
  ASSERT_EQ(control->Close(), S_OK);
  EXPECT_EQ(target->pages.size(), kPages);
  EXPECT_GT(std::filesystem::file_size(folder.Path() / "job.pdf"), kPages * kPage);
}

// The image data of an encoded PNG: its IDAT chunks' data, in order.
std::string StoredImageData(const std::vector<uint8_t>& png) {
  std::string data;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT")) data.append(png.begin() + at + 8, png.begin() + at + 8 + length);
    at += 12 + size_t(length);
  }
  return data;
}

// A PNG file decoded to straight RGBA, 8 bits per channel.
std::vector<uint8_t> DecodeRgba(const std::filesystem::path& path, uint32_t& width, uint32_t& height) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, bytes.data(), bytes.size());
  spng_ihdr ihdr{};
  std::vector<uint8_t> rgba;
  size_t size = 0;
  if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    rgba.resize(size);
    if (spng_decode_image(ctx, rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) rgba.clear();
  }
  spng_ctx_free(ctx);
  width = ihdr.width;
  height = ihdr.height;
  return rgba;
}

// A page image whose rows PDF can take as stored goes into the job as the file's own
// compressed data; any other is decoded, its colour written and, where it is not
// opaque, its alpha as a soft mask. pdfimages gives back each image's pixels.
TEST_F(PrintControl, PngRowsGoIntoTheJobAsStoredWhereTheyCanAndDecodedOtherwise) {
  constexpr uint32_t w = 61, h = 40;  // an odd width: rows are not a multiple of 4 bytes
  uint32_t seed = 7;
  auto noise = [&] { return uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
  auto image = [&](uint8_t colorType, uint8_t depth, size_t channels) {
    PngImage png = Png(w, h, colorType, depth, {});
    for (size_t i = 0; i < size_t(w) * h * channels * (depth / 8); ++i) png.pixels.push_back(noise());
    return png;
  };
  PngImage rgb = image(SPNG_COLOR_TYPE_TRUECOLOR, 8, 3), gray = image(SPNG_COLOR_TYPE_GRAYSCALE, 8, 1);
  PngImage palette = image(SPNG_COLOR_TYPE_INDEXED, 8, 1);
  for (uint8_t& p : palette.pixels) p %= 5;
  palette.palette = {{255, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 255, 255}, {17, 34, 51, 255}, {250, 250, 250, 255}};
  PngImage keyedPalette = palette;
  keyedPalette.paletteAlpha = {255, 0, 128};
  // Alpha: opaque in the left half, half covered in the right; the bottom half one colour.
  PngImage rgba = image(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgba.pixels[(size_t(y) * w + x) * 4];
      if (y >= h / 2) p[0] = 0, p[1] = 0, p[2] = 255;
      p[3] = x < w / 2 ? 255 : 128;
    }
  PngImage grayAlpha = rgba;  // gray pixels in an RGBA image: written as gray
  for (size_t i = 0; i < grayAlpha.pixels.size(); i += 4) grayAlpha.pixels[i + 1] = grayAlpha.pixels[i + 2] = grayAlpha.pixels[i];
  PngImage opaqueRgba = rgba;  // every alpha 255: no mask at all
  for (size_t i = 3; i < opaqueRgba.pixels.size(); i += 4) opaqueRgba.pixels[i] = 255;
  PngImage lateAlpha = opaqueRgba;  // opaque rows before the first transparent one
  for (uint32_t x = 0; x < w; ++x) lateAlpha.pixels[(size_t(h - 3) * w + x) * 4 + 3] = uint8_t(x * 4);
  PngImage twoChannels = image(SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, 2);
  PngImage interlaced = rgb;
  interlaced.interlaced = true;
  PngImage deep = image(SPNG_COLOR_TYPE_GRAYSCALE, 16, 1);

  struct Case {
    const char* what;
    const PngImage& png;
    bool stored;
    bool softMask;
    const char* color;  // as pdfimages names the colour space
  } cases[] = {
      {"8-bit RGB", rgb, true, false, "rgb"},
      {"8-bit gray", gray, true, false, "gray"},
      {"8-bit palette", palette, true, false, "index"},
      {"RGBA with transparency", rgba, false, true, "rgb"},
      {"gray RGBA with transparency", grayAlpha, false, true, "gray"},
      {"palette with transparent entries", keyedPalette, false, true, "rgb"},
      {"opaque RGBA", opaqueRgba, false, false, "rgb"},
      {"RGBA transparent near the bottom", lateAlpha, false, true, "rgb"},
      {"gray and alpha", twoChannels, false, true, "gray"},
      {"interlaced", interlaced, false, false, "rgb"},
      {"16-bit gray", deep, false, false, "gray"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "case" + std::to_string(++n);
    const std::vector<uint8_t> encoded = EncodePng(c.png);
    WriteBytes(folder.Path() / (name + ".png"), encoded);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> expected = DecodeRgba(folder.Path() / (name + ".png"), width, height);
    ASSERT_EQ(expected.size(), size_t(w) * h * 4);

    target->cancelled = false;
    ComPtr<ID2D1PrintControl> control;
    ASSERT_EQ(Create(control), S_OK);
    ComPtr<ID2D1CommandList> list;
    ASSERT_EQ(RecordPage({folder.Windows(name + ".png"), {0, 0, 400, 550}, {0, 0, 400, 550}}, list), S_OK);
    ASSERT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(control->Close(), S_OK);
    const std::filesystem::path pdf = folder.Path() / (name + ".pdf");
    std::filesystem::rename(folder.Path() / "job.pdf", pdf);

    // poppler reads a damaged file without a word; qpdf checks the cross-references and
    // every stream's length and filter.
    const std::string check = RunCommand("qpdf --check '" + pdf.string() + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    std::ifstream in(pdf, std::ios::binary);
    const std::string job{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(job.find(StoredImageData(encoded)) != std::string::npos, c.stored);

    const std::string listed = RunCommand("pdfimages -list '" + pdf.string() + "'");
    std::vector<std::string> types;
    for (const auto& t : Lines(listed)) {
      if (t.size() >= 6 && (t[2] == "image" || t[2] == "smask")) types.push_back(t[2]);
      if (t.size() >= 6 && t[2] == "image") {
        EXPECT_EQ(t[5], c.color) << listed;
      }
    }
    const std::vector<std::string> expectedTypes =
        c.softMask ? std::vector<std::string>{"image", "smask"} : std::vector<std::string>{"image"};
    EXPECT_EQ(types, expectedTypes) << listed;

    RunCommand("pdfimages -png '" + pdf.string() + "' '" + (folder.Path() / name).string() + "'");
    const std::vector<uint8_t> colour = DecodeRgba(folder.Path() / (name + "-000.png"), width, height);
    ASSERT_EQ(width, w);
    ASSERT_EQ(height, h);
    std::vector<uint8_t> mask;
    if (c.softMask) mask = DecodeRgba(folder.Path() / (name + "-001.png"), width, height);
    size_t wrong = 0;
    for (size_t i = 0; i < size_t(w) * h; ++i) {
      const uint8_t alpha = expected[i * 4 + 3];
      if (c.softMask && mask.size() == colour.size() && mask[i * 4] != alpha) ++wrong;
      if (alpha != 0 && !std::equal(&colour[i * 4], &colour[i * 4 + 3], &expected[i * 4])) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
  }

  // Printed, the half-covered part is the colour over the paper.
  const Raster page = Rasterise(folder.Path() / "case4.pdf", 1, folder.Path());
  ASSERT_EQ(page.width, 400);
  EXPECT_TRUE(Near(page.At(100, 500), 0x0000FF));
  EXPECT_TRUE(Near(page.At(300, 500), 0x7F7FFF));
}

// Images whose rows go into a job as stored (8-bit, opaque, not interlaced), 61 × 40
// pixels of noise, rows led by every filter type in turn (palette rows unfiltered, so
// that their indices stay within the palette's five entries).
struct StoredLayout {
  uint8_t colorType;
  std::vector<uint8_t> rows;  // each led by its filter type
  std::vector<uint8_t> palette;
  static constexpr uint32_t kWidth = 61, kHeight = 40;

  explicit StoredLayout(uint8_t type) : colorType(type) {
    uint32_t seed = 11 + type;
    const size_t rowBytes = size_t(kWidth) * (type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 1);
    for (uint32_t y = 0; y < kHeight; ++y) {
      rows.push_back(type == SPNG_COLOR_TYPE_INDEXED ? 0 : uint8_t(y % 5));
      for (size_t i = 0; i < rowBytes; ++i) {
        const uint8_t v = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
        rows.push_back(type == SPNG_COLOR_TYPE_INDEXED ? v % 5 : v);
      }
    }
    if (type == SPNG_COLOR_TYPE_INDEXED) palette = {255, 0, 0, 0, 128, 0, 0, 0, 255, 17, 34, 51, 250, 250, 250};
  }
  size_t RowSize() const { return rows.size() / kHeight; }

  // The file with these IDAT chunks' data, other chunks after the first IDAT and after
  // the last, and the palette given (its own by default).
  std::vector<uint8_t> File(const std::vector<std::vector<uint8_t>>& data, const PngChunks& between = {},
                            const PngChunks& after = {}, const std::vector<uint8_t>* plte = nullptr) const {
    PngChunks chunks{{"IHDR", Header(kWidth, kHeight, colorType)}};
    if (plte || !palette.empty()) chunks.push_back({"PLTE", plte ? *plte : palette});
    for (size_t i = 0; i < data.size(); ++i) {
      chunks.push_back({"IDAT", data[i]});
      if (i == 0) chunks.insert(chunks.end(), between.begin(), between.end());
    }
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back({"IEND", {}});
    return WriteChunks(chunks);
  }
  std::vector<uint8_t> File() const { return File({Deflated(rows)}); }
};

// The data in pieces of these sizes, and what is left as the last.
std::vector<std::vector<uint8_t>> SplitAt(const std::vector<uint8_t>& data, std::vector<size_t> sizes) {
  std::vector<std::vector<uint8_t>> parts;
  size_t at = 0;
  for (size_t size : sizes) {
    parts.emplace_back(data.begin() + at, data.begin() + at + size);
    at += size;
  }
  parts.emplace_back(data.begin() + at, data.end());
  return parts;
}

// Image data that does not inflate to exactly the image's rows, or chunks a decoder must
// refuse: the preview and the print both fail with the decoder's error, and no job is
// left. Every checksum of the files is right. The files as written are taken by both.
TEST_F(PrintControl, AStoredImageThatDoesNotDecodeFailsPreviewAndPrintAlike) {
  const StoredLayout rgb(SPNG_COLOR_TYPE_TRUECOLOR), gray(SPNG_COLOR_TYPE_GRAYSCALE),
      palette(SPNG_COLOR_TYPE_INDEXED);
  const std::vector<uint8_t> rgbData = Deflated(rgb.rows), grayData = Deflated(gray.rows);
  std::vector<uint8_t> overwritten = rgbData, badAdler = rgbData, filter5 = gray.rows, pastPalette = palette.rows;
  for (size_t i = 0; i < 64; ++i) overwritten[100 + i] = uint8_t(0x5A + i);
  badAdler.back() ^= 1;
  filter5[20 * gray.RowSize()] = 5;
  pastPalette[7 * palette.RowSize() + 30] = 5;  // the palette has entries 0 to 4
  std::vector<uint8_t> moreRows = rgb.rows, noAdler = rgbData, trailing = rgbData;
  moreRows.insert(moreRows.end(), rgb.rows.begin(), rgb.rows.begin() + long(rgb.RowSize()));
  noAdler.resize(noAdler.size() - 4);
  trailing.insert(trailing.end(), {0, 0});
  std::vector<uint8_t> beforeAdler = rgbData;  // the sum still right, two bytes before it
  beforeAdler.insert(beforeAdler.end() - 4, {0, 0});
  const std::vector<uint8_t> halfRows(palette.rows.begin(), palette.rows.begin() + long(palette.rows.size() / 2));
  const std::vector<uint8_t> fiveBytes(palette.palette.begin(), palette.palette.begin() + 5);
  std::vector<uint8_t> wideWindow = rgbData;  // a 64 KB window, more than zlib's 32 KB
  wideWindow[0] = 0x88;
  wideWindow[1] = uint8_t(31 - (0x8800 % 31));

  const struct {
    const char* what;
    std::vector<uint8_t> file;
    HRESULT expected;
  } cases[] = {
      {"RGB as written", rgb.File(), S_OK},
      {"gray as written", gray.File(), S_OK},
      {"palette as written", palette.File(), S_OK},
      {"RGB with 64 bytes of its data overwritten", rgb.File({overwritten}), WINCODEC_ERR_BADSTREAMDATA},
      {"gray with its stream cut short",
       gray.File({std::vector<uint8_t>(grayData.begin(), grayData.begin() + long(grayData.size() / 2))}),
       WINCODEC_ERR_BADSTREAMDATA},
      {"palette with a whole stream of half the rows", palette.File({Deflated(halfRows)}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with a wrong Adler-32", rgb.File({badAdler}), WINCODEC_ERR_BADSTREAMDATA},
      {"gray with a row of filter type 5", gray.File({Deflated(filter5)}), WINCODEC_ERR_BADSTREAMDATA},
      {"palette with an index past the palette", palette.File({Deflated(pastPalette)}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with a row more than the image", rgb.File({Deflated(moreRows)}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB whose stream lacks its Adler-32", rgb.File({noAdler}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with bytes after its stream", rgb.File({trailing}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with bytes between its deflate data and its Adler-32", rgb.File({beforeAdler}), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with those bytes and the Adler-32 in chunks of their own",
       rgb.File(SplitAt(beforeAdler, {beforeAdler.size() - 6, 2})), WINCODEC_ERR_BADSTREAMDATA},
      {"RGB whose data is split by another chunk", rgb.File(SplitAt(rgbData, {100}), {{"tEXt", {'a', 0, 'b'}}}),
       WINCODEC_ERR_BADSTREAMDATA},
      {"RGB with an unknown critical chunk after its data", rgb.File({rgbData}, {}, {{"QPXX", {1}}}),
       WINCODEC_ERR_BADSTREAMDATA},
      {"RGB whose zlib header asks for a 64 KB window", rgb.File({wideWindow}), WINCODEC_ERR_BADSTREAMDATA},
      {"palette of five bytes", palette.File({Deflated(palette.rows)}, {}, {}, &fiveBytes), WINCODEC_ERR_BADSTREAMDATA},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "stored" + std::to_string(++n) + ".png";
    WriteBytes(folder.Path() / name, c.file);
    PreviewPixels px;
    EXPECT_EQ(DrawPreviewPage(devices, {400, 550}, 1.0f, {folder.Windows(name), {0, 0, 400, 550}, {0, 0, 400, 550}}, px),
              c.expected);
    EXPECT_EQ(PrintImage(folder.Windows(name)), c.expected);
    EXPECT_EQ(std::filesystem::exists(folder.Path() / "job.pdf"), c.expected == S_OK);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "job.partial"));
    std::filesystem::remove(folder.Path() / "job.pdf");
    // The whole-image reader (the decoder's for a whole image) answers as the streaming
    // one, with the same rows, and gives none of a stream it refuses.
    std::shared_ptr<const qp::graphics::PngFile> png;
    if (FAILED(qp::graphics::OpenPngFile(folder.Windows(name).c_str(), png))) continue;
    std::vector<uint8_t> streamedRows, wholeRows;
    auto into = [&](std::vector<uint8_t>& rows) {
      return [&rows, &png](uint32_t, const uint8_t* row) {
        rows.insert(rows.end(), row, row + size_t(png->width) * png->RowBytesPerPixel());
        return true;
      };
    };
    const HRESULT streamed = qp::graphics::ReadStoredRows(*png, true, into(streamedRows));
    EXPECT_EQ(qp::graphics::ReadAllStoredRows(*png, into(wholeRows)), streamed);
    if (streamed == S_OK)
      EXPECT_EQ(wholeRows, streamedRows);
    else
      EXPECT_TRUE(wholeRows.empty());
  }
}

// The image data may be split anywhere, into chunks of one byte or none: the zlib header
// too. Preview and print take every split, the print with the data as stored.
TEST_F(PrintControl, ImageDataIsTakenHoweverItIsSplit) {
  const StoredLayout rgb(SPNG_COLOR_TYPE_TRUECOLOR);
  const std::vector<uint8_t> data = Deflated(rgb.rows);
  WriteBytes(folder.Path() / "whole.png", rgb.File());
  PreviewPixels expected;
  ASSERT_EQ(DrawPreviewPage(devices, {400, 550}, 1.0f, {folder.Windows("whole.png"), {0, 0, 400, 550}, {0, 0, 400, 550}},
                            expected),
            S_OK);
  const struct {
    const char* what;
    std::vector<size_t> sizes;  // of the chunks before the last
  } cases[] = {
      {"an empty first chunk", {0}},
      {"a first chunk of one byte", {1}},
      {"chunks of none, one and one byte first", {0, 1, 0, 1}},
      {"an empty chunk in the middle", {200, 0}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "split" + std::to_string(++n) + ".png";
    WriteBytes(folder.Path() / name, rgb.File(SplitAt(data, c.sizes)));
    PreviewPixels px;
    ASSERT_EQ(DrawPreviewPage(devices, {400, 550}, 1.0f, {folder.Windows(name), {0, 0, 400, 550}, {0, 0, 400, 550}}, px),
              S_OK);
    EXPECT_EQ(px.bgra, expected.bgra);
    ASSERT_EQ(PrintImage(folder.Windows(name)), S_OK);
    std::ifstream in(folder.Path() / "job.pdf", std::ios::binary);
    const std::string job{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(job.find(std::string(data.begin(), data.end())), std::string::npos);
    in.close();
    std::filesystem::remove(folder.Path() / "job.pdf");
  }
}

// A drawing from or into an empty or unbounded box puts no image into the job; the
// page is still there and the file sound.
TEST_F(PrintControl, DrawingsWithAnEmptyOrUnboundedBoxLeaveNoImage) {
  WriteBytes(folder.Path() / "quarters.png", EncodePng(Quarters(400, 550)));
  const float inf = std::numeric_limits<float>::infinity();
  const D2D1_RECT_F page{0, 0, 400, 550};
  struct Case {
    const char* what;
    D2D1_RECT_F destination;
    std::optional<D2D1_RECT_F> source;
  } cases[] = {
      {"zero-width destination", {100, 100, 100, 300}, std::nullopt},
      {"zero-height source", page, D2D1_RECT_F{0, 10, 50, 10}},
      {"source outside the image", page, D2D1_RECT_F{500, 0, 600, 100}},
      {"unbounded destination", {0, 0, inf, 550}, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target->cancelled = false;
    ComPtr<ID2D1PrintControl> control;
    ASSERT_EQ(Create(control), S_OK);
    ComPtr<ID2D1CommandList> list;
    ASSERT_EQ(RecordPage({folder.Windows("quarters.png"), page, c.destination, false, c.source}, list), S_OK);
    ASSERT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(control->Close(), S_OK);
    const std::filesystem::path pdf = folder.Path() / ("case" + std::to_string(++n) + ".pdf");
    std::filesystem::rename(folder.Path() / "job.pdf", pdf);
    const std::string check = RunCommand("qpdf --check '" + pdf.string() + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    std::string pages;
    for (const auto& t : Lines(RunCommand("pdfinfo '" + pdf.string() + "'")))
      if (t.size() >= 2 && t[0] == "Pages:") pages = t[1];
    EXPECT_EQ(pages, "1");
    int images = 0;
    const std::string listed = RunCommand("pdfimages -list '" + pdf.string() + "'");
    for (const auto& t : Lines(listed)) images += t.size() >= 3 && t[2] == "image";
    EXPECT_EQ(images, 0) << listed;
  }
}

// A texture drawn into a command list is printed as it was at the call, whatever is
// drawn on it afterwards.
TEST_F(PrintControl, ATextureIsPrintedAsItWasWhenItWasDrawn) {
  WriteBytes(folder.Path() / "quarters.png", EncodePng(Quarters(100, 100)));
  ComPtr<IDXGISurface> surface;
  ASSERT_EQ(DrawPreviewSurface(devices, {100, 100}, 1.0f, {folder.Windows("quarters.png"), {0, 0, 100, 100}, {0, 0, 100, 100}},
                               surface),
            S_OK);
  const D2D1_BITMAP_PROPERTIES1 drawable{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                         D2D1_BITMAP_OPTIONS_NONE, nullptr};
  const D2D1_BITMAP_PROPERTIES1 targetable{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                           D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
  ComPtr<ID2D1Bitmap1> texture, target;
  ASSERT_EQ(devices.context->CreateBitmapFromDxgiSurface(surface.Get(), &drawable, &texture), S_OK);
  ASSERT_EQ(devices.context->CreateBitmapFromDxgiSurface(surface.Get(), &targetable, &target), S_OK);
  ID2D1DeviceContext* c = devices.context.Get();
  ComPtr<ID2D1CommandList> list;
  ASSERT_EQ(c->CreateCommandList(&list), S_OK);
  c->SetTarget(list.Get());
  c->SetDpi(96, 96);
  c->BeginDraw();
  const D2D1_RECT_F page{0, 0, 400, 550};
  c->DrawBitmap(texture.Get(), &page, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
  ASSERT_EQ(c->EndDraw(nullptr, nullptr), S_OK);
  ASSERT_EQ(list->Close(), S_OK);
  // The texture turns black before the page is added.
  c->SetTarget(target.Get());
  c->BeginDraw();
  const D2D1_COLOR_F black{0, 0, 0, 1};
  c->Clear(&black);
  ASSERT_EQ(c->EndDraw(nullptr, nullptr), S_OK);
  c->SetTarget(nullptr);

  ComPtr<ID2D1PrintControl> control;
  ASSERT_EQ(Create(control), S_OK);
  ASSERT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(control->Close(), S_OK);
  const Raster printed = Rasterise(folder.Path() / "job.pdf", 1, folder.Path());
  ASSERT_EQ(printed.width, 400);
  EXPECT_TRUE(Near(printed.At(100, 130), kRed));
  EXPECT_TRUE(Near(printed.At(300, 400), kYellow));
}

TEST_F(PrintControl, AnAbandonedJobLeavesNothingThatLooksFinished) {
  WriteBytes(folder.Path() / "page.png", EncodePng(Quarters(100, 100)));
  const PageDrawing page{folder.Windows("page.png"), {0, 0, 400, 550}, {0, 0, 400, 550}};
  // Cancelled before Close; released without Close; cancelled before a page. A cancel
  // is reported as the spooler does: HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED).
  ASSERT_EQ(kPrintJobCancelled, static_cast<HRESULT>(0x8007003F));
  for (int way = 0; way < 3; ++way) {
    target->cancelled = false;
    ComPtr<ID2D1PrintControl> control;
    ASSERT_EQ(Create(control), S_OK);
    ComPtr<ID2D1CommandList> list;
    ASSERT_EQ(RecordPage(page, list), S_OK);
    if (way == 2) target->cancelled = true;
    EXPECT_EQ(control->AddPage(list.Get(), {400, 550}, nullptr, nullptr, nullptr), way == 2 ? kPrintJobCancelled : S_OK);
    if (way == 0) {
      target->cancelled = true;
      EXPECT_EQ(control->Close(), kPrintJobCancelled);
    }
    control.Reset();
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "job.partial")) << way;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "job.pdf")) << way;
  }
}

TEST_F(PrintControl, MisuseAndFaultsAreRefused) {
  ComPtr<ID2D1PrintControl> control;
  ComPtr<OtherTarget> other = qp::Make<OtherTarget>();
  const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300.0f, D2D1_COLOR_SPACE_SRGB};
  EXPECT_EQ(devices.d2d->CreatePrintControl(devices.wic.Get(), other.Get(), &properties, &control),
            D2DERR_PRINT_FORMAT_NOT_SUPPORTED);
  qp::fault::Inject("ID2D1Device::CreatePrintControl", E_OUTOFMEMORY);
  EXPECT_EQ(Create(control), E_OUTOFMEMORY);

  ASSERT_EQ(Create(control), S_OK);
  ComPtr<ID2D1CommandList> open;
  ASSERT_EQ(devices.context->CreateCommandList(&open), S_OK);
  EXPECT_EQ(control->AddPage(open.Get(), {400, 550}, nullptr, nullptr, nullptr), D2DERR_WRONG_STATE);
  ASSERT_EQ(open->Close(), S_OK);
  EXPECT_EQ(open->Close(), D2DERR_WRONG_STATE);
  EXPECT_EQ(control->AddPage(open.Get(), {0, 550}, nullptr, nullptr, nullptr), E_INVALIDARG);
  qp::fault::Inject("ID2D1PrintControl::AddPage", E_FAIL);
  EXPECT_EQ(control->AddPage(open.Get(), {400, 550}, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(control->AddPage(open.Get(), {400, 550}, nullptr, nullptr, nullptr), S_OK);
  // A closed command list is no target any more.
  devices.context->SetTarget(open.Get());
  devices.context->BeginDraw();
  EXPECT_EQ(devices.context->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE);
  ASSERT_EQ(control->Close(), S_OK);
  EXPECT_EQ(control->AddPage(open.Get(), {400, 550}, nullptr, nullptr, nullptr), D2DERR_PRINT_JOB_CLOSED);
  EXPECT_EQ(control->Close(), D2DERR_PRINT_JOB_CLOSED);
  EXPECT_EQ(target->pages.size(), 1u);
}

// The job's file that cannot be opened fails the start with the reason: here the
// process is out of file descriptors.
TEST_F(PrintControl, AJobFileThatCannotBeOpenedFailsTheStartWithItsReason) {
#if QP_UNDER_ASAN
  GTEST_SKIP() << "the address and undefined-behaviour sanitizers need descriptors of their own";
#endif
  ComPtr<ID2D1PrintControl> control;
  HRESULT hr = S_OK;
  qp_test::WithNoFreeDescriptor([&] { hr = Create(control); });
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(4u)) << std::hex << hr;  // ERROR_TOO_MANY_OPEN_FILES
  EXPECT_EQ(control, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "job.partial"));
}

// A file system of a test's own on a fresh folder, unmounted and removed with it, even
// when the test fails; tests running side by side each have their own. Only root can
// mount: elsewhere Error() says why it could not.
class TestMount {
 public:
  TestMount() : path_(qp_test::MakeUniqueFolder("qp-mount")) {}
  ~TestMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  TestMount(const TestMount&) = delete;
  TestMount& operator=(const TestMount&) = delete;

  bool Tmpfs(const char* options) { return Done(::mount("qp-test", path_.c_str(), "tmpfs", 0, options) == 0); }
  // The folder, seen here read-only.
  bool ReadOnly(const std::filesystem::path& folder) {
    if (!Done(::mount(folder.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0)) return false;
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string Error() const { return "cannot mount a file system for the test (" + error_ + "); run as root"; }

 private:
  bool Done(bool ok) {
    mounted_ = ok;
    if (!ok) error_ = std::strerror(errno);
    return ok;
  }
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string error_;
};

// A job whose file system fills up fails with "disk full", whether a page's write or
// only the flush at the close finds it, and leaves nothing; a read-only one refuses
// the job's file as access denied.
TEST_F(PrintControl, AFullOrReadOnlyFileSystemFailsTheJobWithItsReason) {
  TestMount full;
  if (!full.Tmpfs("size=256k")) GTEST_SKIP() << full.Error();
  // 400 × 300 pixels of noise: no compression gets them under the disk's 256 KB.
  WriteBytes(folder.Path() / "noise.png", EncodePng(RgbImage(400, 300, [seed = 5u](uint32_t, uint32_t) mutable {
                                                       return (seed = seed * 1664525u + 1013904223u) >> 8;
                                                     })));
  WriteBytes(folder.Path() / "small.png", EncodePng(Quarters(8, 8)));
  auto onFull = qp::Make<JobTarget>(full.Path());
  EXPECT_EQ(PrintImage(folder.Windows("noise.png"), onFull.Get()), HRESULT_FROM_WIN32(112u));  // ERROR_DISK_FULL
  EXPECT_TRUE(std::filesystem::is_empty(full.Path()));
  {
    // Full before the job starts: a small job's bytes wait in the file's buffer until
    // the close flushes them.
    std::ofstream filler(full.Path() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block;
  }
  EXPECT_EQ(PrintImage(folder.Windows("small.png"), onFull.Get()), HRESULT_FROM_WIN32(112u));
  EXPECT_FALSE(std::filesystem::exists(full.Path() / "job.partial"));
  EXPECT_FALSE(std::filesystem::exists(full.Path() / "job.pdf"));

  TestMount readOnly;
  const std::filesystem::path shown = folder.Path() / "shown";
  std::filesystem::create_directory(shown);
  ASSERT_TRUE(readOnly.ReadOnly(shown)) << readOnly.Error();
  auto onReadOnly = qp::Make<JobTarget>(readOnly.Path());
  ComPtr<ID2D1PrintControl> control;
  EXPECT_EQ(Create(control, onReadOnly.Get()), E_ACCESSDENIED);
  EXPECT_EQ(control, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(shown));
}

// ---- through the print system: the dialog's preview target and its print job

// A document of two page images, each stretched over the printable area, drawn as the
// product draws: preview pages onto textures handed to the preview target, the print
// job through a print control on the dialog's document target.
class ImageDocument final
    : public qp::RuntimeClass<IPrintDocumentSource, IPrintDocumentPageSource, IPrintPreviewPageCollection> {
 public:
  ImageDocument(Devices& devices, std::vector<std::u16string> images)
      : devices_(devices), images_(std::move(images)) {}

  HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* target,
                                                     IPrintPreviewPageCollection** collection) override {
    HRESULT hr = target->GetPackageTarget(ID_PREVIEWPACKAGETARGET_DXGI, __uuidof(IPrintPreviewDxgiPackageTarget),
                                          reinterpret_cast<void**>(preview_.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) return hr;
    return QueryInterface(IID_PPV_ARGS(collection));
  }
  HRESULT STDMETHODCALLTYPE Paginate(UINT32, IInspectable* options) override {
    ComPtr<IPrintTaskOptionsCore> core;
    HRESULT hr = options->QueryInterface(IID_PPV_ARGS(&core));
    if (SUCCEEDED(hr)) hr = core->GetPageDescription(1, &description_);
    if (SUCCEEDED(hr)) hr = preview_->SetJobPageCount(FinalPageCount, UINT32(images_.size()));
    return hr;
  }
  HRESULT STDMETHODCALLTYPE MakePage(UINT32 page, FLOAT width, FLOAT height) override {
    if (page == JOB_PAGE_APPLICATION_DEFINED) page = 1;  // as the product chooses
    if (page < 1 || page > images_.size()) return E_INVALIDARG;
    const float s = width > 0 ? width / description_.PageSize.Width : 0.5f;
    ComPtr<IDXGISurface> surface;
    HRESULT hr = DrawPreviewSurface(devices_, {description_.PageSize.Width, description_.PageSize.Height}, s,
                                    Drawing(page, description_), surface);
    if (SUCCEEDED(hr)) hr = preview_->DrawPage(page, surface.Get(), s * 96, s * 96);
    return hr;
  }
  // As the product: a failure cancels the target and releases the control unclosed.
  HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* options, IPrintDocumentPackageTarget* target) override {
    const HRESULT hr = Print(options, target);
    if (FAILED(hr)) target->Cancel();
    return hr;
  }

 private:
  HRESULT Print(IInspectable* options, IPrintDocumentPackageTarget* target) {
    ComPtr<IPrintTaskOptionsCore> core;
    HRESULT hr = options->QueryInterface(IID_PPV_ARGS(&core));
    if (FAILED(hr)) return hr;
    ComPtr<ID2D1PrintControl> control;
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300.0f, D2D1_COLOR_SPACE_SRGB};
    if (FAILED(hr = devices_.d2d->CreatePrintControl(devices_.wic.Get(), target, &properties, &control))) return hr;
    for (UINT32 page = 1; page <= images_.size(); ++page) {
      PrintPageDescription d{};
      if (FAILED(hr = core->GetPageDescription(page, &d))) return hr;
      ComPtr<ID2D1CommandList> list;
      if (FAILED(hr = RecordPrintPage(devices_, Drawing(page, d), list))) return hr;
      if (FAILED(hr = control->AddPage(list.Get(), {d.PageSize.Width, d.PageSize.Height}, nullptr, nullptr, nullptr)))
        return hr;
    }
    return control->Close();
  }

  PageDrawing Drawing(UINT32 page, const PrintPageDescription& d) const {
    const Rect& r = d.ImageableRect;
    const D2D1_RECT_F area{r.X, r.Y, r.X + r.Width, r.Y + r.Height};
    return {images_[page - 1], area, area, false};
  }

  Devices& devices_;
  const std::vector<std::u16string> images_;
  ComPtr<IPrintPreviewDxgiPackageTarget> preview_;  // set before the dialog's first Paginate
  PrintPageDescription description_{};

 public:
  IPrintPreviewDxgiPackageTarget* Preview() const { return preview_.Get(); }
};

// A surface that is no texture of the graphics part: its pixels cannot be read.
class ForeignSurface final : public qp::RuntimeClass<IDXGISurface> {
 public:
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(REFIID, void** device) override {
    if (device) *device = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return E_POINTER;
    *desc = DXGI_SURFACE_DESC{10, 10, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}};
    return S_OK;
  }
};

class PrintSystem : public printing_test::PrintingTest {
 protected:
  void SetUp() override {
    PrintingTest::SetUp();
    ASSERT_EQ(devices.Create(), S_OK);
  }

  // What a printing application does, reduced: the task request creates a task whose
  // source is the document.
  void Show(IPrintDocumentSource* document) {
    using namespace printing_test;
    window = qp::sim::CreateWindow();
    auto interop = Factory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
    ASSERT_EQ(interop->GetForWindow(window, IID_PPV_ARGS(&manager)), S_OK);
    ComPtr<IPrintDocumentSource> source(document);
    auto requested = qp::Make<TaskRequestedDelegate>([source](IPrintManager*, IPrintTaskRequestedEventArgs* args) {
      ComPtr<IPrintTaskRequest> request;
      HRESULT hr = args->get_Request(&request);
      if (FAILED(hr)) return hr;
      auto sourceRequested = qp::Make<SourceRequestedDelegate>(
          [source](IPrintTaskSourceRequestedArgs* sourceArgs) { return sourceArgs->SetSource(source.Get()); });
      ComPtr<IPrintTask> task;
      return request->CreatePrintTask(Text(u"Two pictures"), sourceRequested.Get(), &task);
    });
    ASSERT_EQ(manager->add_PrintTaskRequested(requested.Get(), &token), S_OK);
    ASSERT_EQ(interop->ShowPrintUIForWindowAsync(window, __uuidof(IAsyncOperation<bool>),
                                                 reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf())),
              S_OK);
  }
  void TearDown() override {
    if (manager) manager->remove_PrintTaskRequested(token);
    if (window) qp::sim::DestroyWindow(window);
    operation.Reset();
    manager.Reset();
    PrintingTest::TearDown();
  }

  TempFolder folder;
  Devices devices;
  HWND window = nullptr;
  ComPtr<IPrintManager> manager;
  ComPtr<IAsyncOperation<bool>> operation;
  EventRegistrationToken token{};
};

PngImage Halves(uint32_t width, uint32_t height, uint32_t top, uint32_t bottom) {
  return RgbImage(width, height, [=](uint32_t, uint32_t y) { return y < height / 2 ? top : bottom; });
}

// The preview target keeps the pixels the document drew, and the print control's file
// is the job the dialog publishes.
TEST_F(PrintSystem, PreviewPixelsAndThePrintedFileReachTheDialog) {
  WriteBytes(folder.Path() / "one.png", EncodePng(Quarters(600, 850)));
  WriteBytes(folder.Path() / "two.png", EncodePng(Halves(600, 850, kBlue, kRed)));
  auto document = qp::Make<ImageDocument>(devices, std::vector{folder.Windows("one.png"), folder.Windows("two.png")});
  Show(document.Get());
  ASSERT_TRUE(qp::sim::WaitIdle());
  const std::optional<PrintPageDescription> page = qp::sim::PageDescription();
  ASSERT_TRUE(page);
  // A4 portrait with a quarter-inch margin: 793.7 × 1122.5 DIPs, printable from 24 to
  // 769.7 across and 1098.5 down.
  ASSERT_NEAR(page->PageSize.Width, 793.7, 0.1);
  ASSERT_NEAR(page->ImageableRect.X, 24, 0.1);

  // Page 2 at half size: the texture is 397 × 562 pixels at 48 dpi.
  qp::sim::ShowPage(2, page->PageSize.Width / 2, page->PageSize.Height / 2);
  ASSERT_TRUE(qp::sim::WaitIdle());
  const std::optional<qp::sim::PreviewPage> two = qp::sim::PreviewPageOf(2);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->pixelWidth, 397u);
  EXPECT_EQ(two->pixelHeight, 562u);
  EXPECT_EQ(two->dpiX, 48.0f);
  ASSERT_EQ(two->bgra.size(), size_t(397) * 562 * 4);
  PreviewPixels px{two->pixelWidth, two->pixelHeight, two->bgra};
  EXPECT_EQ(px.At(200, 100), 0xFF0000FFu);  // the blue top half
  EXPECT_EQ(px.At(200, 450), 0xFFFF0000u);  // the red bottom half
  EXPECT_EQ(px.At(5, 300), 0xFFFFFFFFu);    // the margin: the page was cleared to white
  EXPECT_EQ(px.At(200, 557), 0xFFFFFFFFu);

  qp::sim::Print();
  ASSERT_TRUE(qp::sim::WaitIdle());
  for (const auto& call : qp::sim::CallsOf("MakeDocument")) EXPECT_EQ(call.hr, S_OK);
  const std::optional<qp::sim::PrintJob> job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->closed);
  ASSERT_EQ(job->pageSizesDips.size(), 2u);
  EXPECT_NEAR(job->pageSizesDips[1].first, page->PageSize.Width, 0.01);
  ASSERT_TRUE(std::filesystem::exists(job->outputPath));
  EXPECT_FALSE(std::filesystem::exists(job->outputPath + ".partial"));

  const std::string info = RunCommand("pdfinfo -f 1 -l 2 '" + job->outputPath + "'");
  int pages = 0;
  for (const auto& t : Lines(info)) {
    if (t.size() >= 2 && t[0] == "Pages:") {
      EXPECT_EQ(t[1], "2") << info;
    }
    if (t.size() >= 6 && t[0] == "Page" && t[2] == "size:") {
      ++pages;
      EXPECT_NEAR(std::stod(t[3]), page->PageSize.Width * 0.75, 0.01) << info;
      EXPECT_NEAR(std::stod(t[5]), page->PageSize.Height * 0.75, 0.01) << info;
    }
  }
  EXPECT_EQ(pages, 2) << info;
  // Each page carries its own image: quarters on the first, halves on the second.
  const Raster one = Rasterise(job->outputPath, 1, folder.Path());
  const Raster second = Rasterise(job->outputPath, 2, folder.Path());
  ASSERT_EQ(one.width, 794);
  ASSERT_EQ(second.width, 794);
  EXPECT_TRUE(Near(one.At(200, 300), kRed));
  EXPECT_TRUE(Near(one.At(600, 300), kGreen));
  EXPECT_TRUE(Near(one.At(200, 800), kBlue));
  EXPECT_TRUE(Near(one.At(600, 800), kYellow));
  EXPECT_TRUE(Near(one.At(10, 500), kWhite));
  EXPECT_TRUE(Near(second.At(400, 300), kBlue));
  EXPECT_TRUE(Near(second.At(400, 800), kRed));
  EXPECT_TRUE(Near(second.At(400, 1110), kWhite));
}

// Every drawing of a page replaces the pixels the preview keeps, whether at the same
// size, a smaller or a larger one; a surface whose pixels cannot be read is refused and
// leaves the page as it was.
TEST_F(PrintSystem, EachDrawingOfAPageReplacesItsPreviewPixels) {
  WriteBytes(folder.Path() / "one.png", EncodePng(Quarters(300, 425)));
  WriteBytes(folder.Path() / "two.png", EncodePng(Halves(300, 425, kBlue, kRed)));
  auto document = qp::Make<ImageDocument>(devices, std::vector{folder.Windows("one.png"), folder.Windows("two.png")});
  Show(document.Get());
  ASSERT_TRUE(qp::sim::WaitIdle());
  const std::optional<PrintPageDescription> page = qp::sim::PageDescription();
  ASSERT_TRUE(page);
  struct Step {
    UINT32 page;
    float scale;  // of the page's size in DIPs
    uint32_t width, height;
    uint32_t top, bottom;  // the colours at a quarter and three quarters down, a third across
  };
  const Step steps[] = {
      {2, 0.5f, 397, 562, 0xFF0000FFu, 0xFFFF0000u},  // blue over red
      {2, 0.5f, 397, 562, 0xFF0000FFu, 0xFFFF0000u},  // again at the same size
      {1, 0.5f, 397, 562, 0xFFFF0000u, 0xFF0000FFu},  // red over blue on the left
      {2, 0.25f, 199, 281, 0xFF0000FFu, 0xFFFF0000u},
      {2, 1.0f, 794, 1123, 0xFF0000FFu, 0xFFFF0000u},
      {2, 0.5f, 397, 562, 0xFF0000FFu, 0xFFFF0000u},
  };
  std::map<UINT32, int> draws{{1, 1}};  // the dialog drew page 1 when it opened
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "page " << step.page << " at " << step.scale);
    qp::sim::ShowPage(step.page, page->PageSize.Width * step.scale, page->PageSize.Height * step.scale);
    ASSERT_TRUE(qp::sim::WaitIdle());
    const std::optional<qp::sim::PreviewPage> drawn = qp::sim::PreviewPageOf(step.page);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->drawCount, ++draws[step.page]);
    ASSERT_EQ(drawn->pixelWidth, step.width);
    ASSERT_EQ(drawn->pixelHeight, step.height);
    ASSERT_EQ(drawn->bgra.size(), size_t(step.width) * step.height * 4);
    PreviewPixels px{drawn->pixelWidth, drawn->pixelHeight, drawn->bgra};
    EXPECT_EQ(px.At(step.width / 3, step.height / 4), step.top);
    EXPECT_EQ(px.At(step.width / 3, step.height * 3 / 4), step.bottom);
    EXPECT_EQ(px.At(1, step.height / 2), 0xFFFFFFFFu);  // the margin
  }

  const std::optional<qp::sim::PreviewPage> before = qp::sim::PreviewPageOf(2);
  ASSERT_TRUE(before);
  EXPECT_EQ(document->Preview()->DrawPage(2, qp::Make<ForeignSurface>().Get(), 96, 96), E_INVALIDARG);
  EXPECT_EQ(document->Preview()->DrawPage(3, qp::Make<ForeignSurface>().Get(), 96, 96), E_INVALIDARG);
  const std::optional<qp::sim::PreviewPage> after = qp::sim::PreviewPageOf(2);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->drawCount, before->drawCount);
  EXPECT_EQ(after->pixelWidth, before->pixelWidth);
  EXPECT_EQ(after->dpiX, before->dpiX);
  EXPECT_TRUE(after->bgra == before->bgra);
  EXPECT_EQ(qp::sim::PreviewPages().size(), 2u);  // a refused first drawing leaves no page behind
}

// A job that fails on its second page is cancelled: the dialog publishes nothing and
// no partial file stays behind.
TEST_F(PrintSystem, AFailedPrintLeavesNoFile) {
  WriteBytes(folder.Path() / "one.png", EncodePng(Quarters(60, 85)));
  auto document = qp::Make<ImageDocument>(devices, std::vector{folder.Windows("one.png"), folder.Windows("one.png")});
  Show(document.Get());
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::Inject("ID2D1PrintControl::AddPage", E_OUTOFMEMORY, 2);
  qp::sim::Print();
  ASSERT_TRUE(qp::sim::WaitIdle());
  const auto calls = qp::sim::CallsOf("MakeDocument");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].hr, E_OUTOFMEMORY);
  const std::optional<qp::sim::PrintJob> job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(job->closed);
  EXPECT_TRUE(job->outputPath.empty());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(qp::sim::JobFolder()))
    if (entry.is_regular_file()) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

// A stored page image that does not decode fails the print where the workers find it:
// the document's AddPage or Close fails with the decoder's error, the target is
// cancelled and no job is published.
TEST_F(PrintSystem, AStoredPageThatDoesNotDecodeFailsThePrint) {
  const StoredLayout rgb(SPNG_COLOR_TYPE_TRUECOLOR);
  std::vector<uint8_t> data = Deflated(rgb.rows);
  data.resize(data.size() - 4);  // no Adler-32
  WriteBytes(folder.Path() / "good.png", rgb.File());
  WriteBytes(folder.Path() / "bad.png", rgb.File({data}));
  auto document = qp::Make<ImageDocument>(devices, std::vector{folder.Windows("good.png"), folder.Windows("bad.png")});
  Show(document.Get());
  ASSERT_TRUE(qp::sim::WaitIdle());
  qp::sim::Print();
  ASSERT_TRUE(qp::sim::WaitIdle());
  const auto calls = qp::sim::CallsOf("MakeDocument");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].hr, WINCODEC_ERR_BADSTREAMDATA);
  const std::optional<qp::sim::PrintJob> job = qp::sim::Job();
  ASSERT_TRUE(job);
  EXPECT_TRUE(job->cancelled);
  EXPECT_FALSE(job->closed);
  EXPECT_TRUE(job->outputPath.empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(qp::sim::JobFolder()))
    ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
