// A page image's bytes through the stand-in's PNG decoder, a preview page and a print
// job of two pages (the image whole, then a part of it), closed or abandoned. The
// decoder's own answer is the model: a preview succeeds exactly when the decoder
// does; a job is published only when it does, and then each page's image, read back
// from the PDF by qpdf (which undoes the compression and the PNG predictors), holds
// exactly the decoder's pixels of the part that page draws (its source rectangle in
// whole pixels: a job holds only what can show). An abandoned or failed job leaves no
// file.
// Input: one byte of choices, then the PNG file, whose chunk checksums are mostly made
// right here.
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/pdf_images.h"
#include "platform/com/runtime_class.h"
#include "platform/printing/print_document_source.h"
#include "platform/printing/print_job_target.h"
#include "tests/platform/graphics_page.h"
#include "tests/support/unique_folder.h"

namespace {

using qp::ComPtr;

// The print system's side of the job: a partial file, published under its final name
// when the job closes.
class JobTarget final : public qp::RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit JobTarget(std::filesystem::path folder) : folder_(std::move(folder)) {}
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32*, GUID**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  std::string PartialOutputPath() override { return (folder_ / "job.partial").string(); }
  void PageAdded(double, double) override {}
  HRESULT JobClosed() override {
    std::filesystem::rename(folder_ / "job.partial", folder_ / "job.pdf");
    return S_OK;
  }
  bool IsCancelled() override { return false; }

 private:
  std::filesystem::path folder_;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "print_page: %s\n", why.c_str());
  std::abort();
}

struct Setup {
  Devices devices;
  std::filesystem::path folder;
  Setup() {
    if (FAILED(devices.Create())) Fail("no devices");
    folder = qp_test::MakeUniqueFolder("qp-fuzz-print");
    if (folder.empty()) Fail("no folder");
  }
  ~Setup() { std::filesystem::remove_all(folder); }
};

// The decoder's answer as the product asks for it: an imaging bitmap of the frame
// (which checks the file's chunks) and its straight BGRA pixels.
HRESULT Decode(Devices& d, const std::u16string& path, UINT& width, UINT& height, std::vector<uint8_t>& bgra) {
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = d.wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                &decoder);
  ComPtr<IWICBitmapFrameDecode> frame;
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  ComPtr<IWICBitmap> bitmap;
  if (SUCCEEDED(hr)) hr = d.wic->CreateBitmapFromSource(frame.Get(), WICBitmapCacheOnLoad, &bitmap);
  if (SUCCEEDED(hr)) hr = bitmap->GetSize(&width, &height);
  if (FAILED(hr)) return hr;
  bgra.assign(size_t(width) * height * 4, 0);
  return bitmap->CopyPixels(nullptr, width * 4, UINT(bgra.size()), bgra.data());
}

// The image of each page of the published job against the decoder's pixels of the
// part that page draws.
void CheckJob(const std::filesystem::path& pdf, const std::vector<WICRect>& parts, UINT width,
              const std::vector<uint8_t>& bgra) {
  std::vector<PdfImage> images;
  if (const std::string error = ReadPdfImages(pdf.string(), images); !error.empty()) Fail(error);
  if (images.size() != parts.size()) Fail("a published job with " + std::to_string(images.size()) + " images, not one a page");
  for (size_t n = 0; n < images.size(); ++n) {
    const PdfImage& image = images[n];
    const WICRect& part = parts[n];
    if (image.width != uint32_t(part.Width) || image.height != uint32_t(part.Height))
      Fail("image " + image.name + " has another size than the part of the decoder's image its page draws");
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t* got = &image.rgba[(size_t(y) * image.width + x) * 4];
        const uint8_t* expected = &bgra[((size_t(part.Y) + y) * width + size_t(part.X) + x) * 4];
        if (got[0] != expected[2] || got[1] != expected[1] || got[2] != expected[0] || got[3] != expected[3])
          Fail("image " + image.name + " differs from the decoder's pixels at " + std::to_string(x) + ", " +
               std::to_string(y) + " of its part");
      }
  }
}

// The part of the image a page draws, in the whole pixels it touches.
WICRect WholePixels(const std::optional<D2D1_RECT_F>& source, UINT width, UINT height) {
  if (!source) return WICRect{0, 0, INT(width), INT(height)};
  const D2D1_RECT_F& r = *source;
  const INT left = INT(std::floor(r.left)), top = INT(std::floor(r.top));
  return WICRect{left, top, INT(std::ceil(r.right)) - left, INT(std::ceil(r.bottom)) - top};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 1 + 24) return 0;
  const uint8_t choices = data[0];
  const uint8_t* png = data + 1;
  const size_t pngSize = size - 1;
  // Small images only: a large one costs time, not paths.
  auto header = [&](size_t at) {
    return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  };
  if (uint64_t(header(16)) * header(20) > 128 * 128) return 0;

  // Mostly with every chunk's checksum made right, so that changed bytes reach the
  // image data instead of failing the checksum.
  std::vector<uint8_t> bytes(png, png + pngSize);
  if (!(choices & 16)) {
    for (size_t at = 8; bytes.size() >= 12 && at <= bytes.size() - 12;) {
      const uint32_t length = header(at);
      if (length > bytes.size() - at - 12) break;
      const uint32_t crc = uint32_t(crc32(0, bytes.data() + at + 4, uInt(length) + 4));
      for (int i = 0; i < 4; ++i) bytes[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
      at += 12 + size_t(length);
    }
  }
  const std::filesystem::path file = setup.folder / "page.png";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    Fail("cannot write the image");
  }
  std::u16string path;  // as a Windows path
  for (char c : file.string()) path += c == '/' ? u'\\' : char16_t(static_cast<unsigned char>(c));

  UINT width = 0, height = 0;
  std::vector<uint8_t> bgra;
  const HRESULT decoded = Decode(setup.devices, path, width, height, bgra);

  PageDrawing whole{path, {0, 0, 96, 96}, {0, 0, 96, 96}};
  PreviewPixels preview;
  const HRESULT previewed = DrawPreviewPage(setup.devices, {96, 96}, 1.0f, whole, preview);
  if (SUCCEEDED(previewed) != SUCCEEDED(decoded))
    Fail("preview " + std::to_string(previewed) + " but decoder " + std::to_string(decoded));

  const bool abandon = choices & 1;
  HRESULT printed = S_OK;
  PageDrawing part = whole;
  {
    auto target = qp::Make<JobTarget>(setup.folder);
    const D2D1_PRINT_CONTROL_PROPERTIES properties{D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT, 300.0f, D2D1_COLOR_SPACE_SRGB};
    ComPtr<ID2D1PrintControl> control;
    printed = setup.devices.d2d->CreatePrintControl(setup.devices.wic.Get(),
                                                    static_cast<IPrintDocumentPackageTarget*>(target.Get()),
                                                    &properties, &control);
    // The second page draws a part of the image: one of its quarters, or a middle band.
    if (SUCCEEDED(decoded)) {
      const float w = float(width), h = float(height), x = (choices & 2) ? w / 2 : 0, y = (choices & 4) ? h / 2 : 0;
      part.source = (choices & 8) ? D2D1_RECT_F{0, h / 4, w, h * 3 / 4} : D2D1_RECT_F{x, y, x + w / 2, y + h / 2};
    }
    for (const PageDrawing* page : {&whole, &part}) {
      ComPtr<ID2D1CommandList> list;
      if (SUCCEEDED(printed)) printed = RecordPrintPage(setup.devices, *page, list);
      if (SUCCEEDED(printed)) printed = control->AddPage(list.Get(), {96, 96}, nullptr, nullptr, nullptr);
    }
    // As the product: a failure releases the control unclosed.
    if (SUCCEEDED(printed) && !abandon) printed = control->Close();
  }
  const bool published = std::filesystem::exists(setup.folder / "job.pdf");
  if (std::filesystem::exists(setup.folder / "job.partial")) Fail("a partial job was left behind");
  if (published != (SUCCEEDED(printed) && !abandon)) Fail("a job published that did not close, or the reverse");
  if (published && FAILED(decoded)) Fail("a job published of an image the decoder refuses: " + std::to_string(decoded));
  if (SUCCEEDED(decoded) && FAILED(printed))
    Fail("the print failed for an image the decoder takes: " + std::to_string(printed));
  if (published) CheckJob(setup.folder / "job.pdf", {WholePixels(whole.source, width, height), WholePixels(part.source, width, height)}, width, bgra);
  std::filesystem::remove(setup.folder / "job.pdf");
  return 0;
}
