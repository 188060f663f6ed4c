#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/fault.h"
#include "platform/com/roapi.h"
#include "platform/graphics/file_error.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/png_decoder.h"
#include "platform/graphics/wincodec.h"
#include "platform/win32/win32.h"
#include "tests/platform/graphics_png.h"
#include "tests/support/no_free_descriptor.h"
#include "tests/support/temp_folder.h"

namespace {

using qp::ComPtr;

bool IsWincodecError(HRESULT hr) { return FAILED(hr) && ((uint32_t(hr) >> 16) & 0x1FFF) == 0x898; }

class PngDecoding : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::fault::Reset();
    ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)), S_OK);
  }
  void TearDown() override { qp::fault::Reset(); }

  std::u16string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(folder.Path() / name, bytes);
    return folder.Windows(name);
  }

  // The product's sequence: decoder, frame 0, converter to 32bppPBGRA, bitmap cached on
  // load. Returns the first failure; pixels and size on success.
  HRESULT Decode(const std::u16string& path, std::vector<uint8_t>& pbgra, UINT& width, UINT& height) {
    ComPtr<IWICBitmapDecoder> decoder;
    if (HRESULT hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                        WICDecodeMetadataCacheOnLoad, &decoder);
        FAILED(hr))
      return hr;
    ComPtr<IWICBitmapFrameDecode> frame;
    if (HRESULT hr = decoder->GetFrame(0, &frame); FAILED(hr)) return hr;
    ComPtr<IWICFormatConverter> converter;
    if (HRESULT hr = factory->CreateFormatConverter(&converter); FAILED(hr)) return hr;
    if (HRESULT hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                           nullptr, 0.0, WICBitmapPaletteTypeCustom);
        FAILED(hr))
      return hr;
    ComPtr<IWICBitmap> bitmap;
    if (HRESULT hr = factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap); FAILED(hr))
      return hr;
    WICPixelFormatGUID format{};
    EXPECT_EQ(bitmap->GetPixelFormat(&format), S_OK);
    EXPECT_TRUE(format == GUID_WICPixelFormat32bppPBGRA);
    EXPECT_EQ(bitmap->GetSize(&width, &height), S_OK);
    pbgra.assign(size_t(width) * height * 4, 0xCD);
    return bitmap->CopyPixels(nullptr, width * 4, UINT(pbgra.size()), pbgra.data());
  }

  TempFolder folder;
  ComPtr<IWICImagingFactory> factory;
};

TEST_F(PngDecoding, EveryColourTypeBecomesPremultipliedBgra) {
  struct Case {
    const char* what;
    PngImage pngImage;
    std::vector<uint8_t> expected;  // B, G, R, A per pixel
  };
  PngImage gray = Png(2, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 200});
  PngImage grayAlpha = Png(1, 1, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, {200, 128});
  PngImage palette = Png(2, 1, SPNG_COLOR_TYPE_INDEXED, 8, {0, 1});
  palette.palette = {{10, 20, 30, 0}, {200, 100, 50, 0}};
  palette.paletteAlpha = {255, 0};
  PngImage deep = Png(1, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, {0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF});
  // The half-transparent pixel: straight (200, 100, 50) at alpha 128 is stored
  // premultiplied, rounded: 200 * 128 / 255 = 100.4 -> 100, 50.2 -> 50, 25.1 -> 25.
  PngImage half = Png(2, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {200, 100, 50, 128, 255, 255, 255, 0});
  PngImage interlaced = RgbImage(9, 9, [](uint32_t x, uint32_t y) { return (x * 20) << 16 | (y * 20); });
  interlaced.interlaced = true;
  std::vector<uint8_t> interlacedExpected;
  for (uint32_t y = 0; y < 9; ++y)
    for (uint32_t x = 0; x < 9; ++x) interlacedExpected.insert(interlacedExpected.end(), {uint8_t(y * 20), 0, uint8_t(x * 20), 255});
  // A row longer than the runs opaque pixels are converted in, one of them half transparent.
  std::vector<uint8_t> longRow, longRowExpected;
  for (int x = 0; x < 19; ++x) {
    const bool opaque = x != 10;
    longRow.insert(longRow.end(), {200, 100, 50, uint8_t(opaque ? 255 : 128)});
    longRowExpected.insert(longRowExpected.end(), opaque ? std::initializer_list<uint8_t>{50, 100, 200, 255}
                                                         : std::initializer_list<uint8_t>{25, 50, 100, 128});
  }
  PngImage mostlyOpaque = Png(19, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, longRow);
  const Case cases[] = {
      {"gray", gray, {0, 0, 0, 255, 200, 200, 200, 255}},
      {"mostly opaque", mostlyOpaque, longRowExpected},
      {"gray with alpha", grayAlpha, {100, 100, 100, 128}},
      {"palette with transparency", palette, {30, 20, 10, 255, 0, 0, 0, 0}},
      {"16 bits a channel", deep, {0, 128, 255, 255}},
      {"half transparent", half, {25, 50, 100, 128, 0, 0, 0, 0}},
      {"interlaced", interlaced, interlacedExpected},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels;
    UINT w = 0, h = 0;
    ASSERT_EQ(Decode(Write("image.png", EncodePng(c.pngImage)), pixels, w, h), S_OK) << c.what;
    EXPECT_EQ(w, c.pngImage.width) << c.what;
    EXPECT_EQ(h, c.pngImage.height) << c.what;
    EXPECT_EQ(pixels, c.expected) << c.what;
  }
}

// The files whose rows a print takes as stored, and 8-bit rows with alpha, are decoded
// by the stand-in's own row reader: its pixels must be libspng's for every filter type,
// whole and in part.
TEST_F(PngDecoding, RowsAsStoredDecodeAsLibspngDecodesThem) {
  uint32_t seed = 3;
  auto noise = [&] { return uint8_t((seed = seed * 1664525u + 1013904223u) >> 24); };
  std::vector<uint8_t> fullPalette, shortPalette;
  for (int i = 0; i < 256 * 3; ++i) fullPalette.push_back(noise());
  shortPalette.assign(fullPalette.begin(), fullPalette.begin() + 7 * 3);
  const struct {
    const char* what;
    uint8_t colorType;
    size_t bpp;
    const std::vector<uint8_t>* palette;
  } cases[] = {
      {"gray", SPNG_COLOR_TYPE_GRAYSCALE, 1, nullptr},
      {"RGB", SPNG_COLOR_TYPE_TRUECOLOR, 3, nullptr},
      {"palette of 256 entries", SPNG_COLOR_TYPE_INDEXED, 1, &fullPalette},
      {"palette of 7 entries", SPNG_COLOR_TYPE_INDEXED, 1, &shortPalette},
      {"gray and alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 2, nullptr},
      {"RGBA", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4, nullptr},
  };
  // A small image, and one whose rows reach across the decoder's blocks of rows and the
  // inflater's pieces of output (several rows a block, a block not a whole number of
  // the inflater's outputs).
  const struct {
    uint32_t w, h;
  } sizes[] = {{33, 17}, {2500, 40}};
  for (const auto& [w, h] : sizes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(w) + " x " + std::to_string(h));
      const bool anyIndex = !c.palette || c.palette->size() == 256 * 3;
      std::vector<uint8_t> rows;
      for (uint32_t y = 0; y < h; ++y) {
        rows.push_back(anyIndex ? uint8_t(y % 5) : 0);  // every filter where every byte is a pixel
        for (size_t i = 0; i < w * c.bpp; ++i) rows.push_back(anyIndex ? noise() : uint8_t(noise() % 7));
      }
      PngChunks chunks{{"IHDR", Header(w, h, c.colorType)}};
      if (c.palette) chunks.push_back({"PLTE", *c.palette});
      chunks.push_back({"IDAT", Deflated(rows)});
      chunks.push_back({"IEND", {}});
      const std::vector<uint8_t> file = WriteChunks(chunks);

      std::vector<uint8_t> expected(size_t(w) * h * 4);
      spng_ctx* ctx = spng_ctx_new(0);
      spng_set_png_buffer(ctx, file.data(), file.size());
      ASSERT_EQ(spng_decode_image(ctx, expected.data(), expected.size(), SPNG_FMT_RGBA8, 0), 0);
      spng_ctx_free(ctx);
      for (size_t i = 0; i < expected.size(); i += 4) std::swap(expected[i], expected[i + 2]);  // to BGRA

      std::vector<uint8_t> pixels, premultiplied = expected;  // what the converter to PBGRA gives
      for (size_t i = 0; i < premultiplied.size(); i += 4)
        for (size_t k = 0; k < 3; ++k) premultiplied[i + k] = qp::graphics::MulDiv255(premultiplied[i + k], premultiplied[i + 3]);
      UINT width = 0, height = 0;
      ASSERT_EQ(Decode(Write("stored.png", file), pixels, width, height), S_OK);
      EXPECT_EQ(pixels, premultiplied);

      ComPtr<IWICBitmapDecoder> decoder;
      ASSERT_EQ(factory->CreateDecoderFromFilename(folder.Windows("stored.png").c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnLoad, &decoder),
                S_OK);
      ComPtr<IWICBitmapFrameDecode> frame;
      ASSERT_EQ(decoder->GetFrame(0, &frame), S_OK);
      const WICRect part{5, 3, 20, 7};
      std::vector<uint8_t> partPixels(size_t(part.Width) * part.Height * 4);
      ASSERT_EQ(frame->CopyPixels(&part, part.Width * 4, UINT(partPixels.size()), partPixels.data()), S_OK);
      size_t wrong = 0;
      for (INT y = 0; y < part.Height; ++y)
        for (INT x = 0; x < part.Width * 4; ++x)
          wrong += partPixels[size_t(y * part.Width * 4 + x)] != expected[(size_t(part.Y + y) * w + size_t(part.X)) * 4 + size_t(x)];
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// Rewrites the IHDR size of an encoded PNG, with its checksum.
void SetHeaderSize(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  FixChunkCrc(png, 8);
}

TEST_F(PngDecoding, BadFilesFailWithTheirOwnErrors) {
  std::vector<uint8_t> noise(64 * 64 * 3);
  uint32_t seed = 1;
  for (auto& b : noise) b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  const std::vector<uint8_t> good = EncodePng(Png(64, 64, SPNG_COLOR_TYPE_TRUECOLOR, 8, noise));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> damaged = good;
  damaged[good.size() / 2] ^= 0x5A;
  std::vector<uint8_t> notZlib = good;  // checksums right, but the data is no zlib stream
  const size_t idat = size_t(std::search(good.begin(), good.end(), "IDAT", "IDAT" + 4) - good.begin()) - 4;
  notZlib[idat + 8] ^= 0x0F;
  FixChunkCrc(notZlib, idat);
  std::vector<uint8_t> huge = EncodePng(Png(1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0}));
  SetHeaderSize(huge, 100000, 100000);
  std::vector<uint8_t> tooManyPixels = huge;
  SetHeaderSize(tooManyPixels, 30000, 30000);  // each side allowed, the area not
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
  const std::string text = "just some text, not an image\n";
  // A valid image followed by a hole no image within the limits needs: refused unread.
  const std::u16string oversized = Write("oversized.png", good);
  std::filesystem::resize_file(folder.Path() / "oversized.png", qp::graphics::kMaxPngFileSize + 1);

  struct Case {
    const char* what;
    std::u16string path;
    HRESULT expected;  // 0: any WINCODEC error
  } cases[] = {
      {"missing", folder.Windows("absent.png"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"foreign", Write("text.png", std::vector<uint8_t>(text.begin(), text.end())), WINCODEC_ERR_COMPONENTNOTFOUND},
      {"empty", Write("empty.png", {}), WINCODEC_ERR_COMPONENTNOTFOUND},
      {"header cut short", Write("short.png", headerOnly), WINCODEC_ERR_BADHEADER},
      {"huge sides", Write("huge.png", huge), WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
      {"huge area", Write("area.png", tooManyPixels), WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
      {"file larger than any image allowed", oversized, WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
      {"truncated data", Write("truncated.png", truncated), 0},
      {"damaged data", Write("damaged.png", damaged), 0},
      {"no zlib stream", Write("not-zlib.png", notZlib), 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels;
    UINT w = 0, h = 0;
    HRESULT hr = Decode(c.path, pixels, w, h);
    if (c.expected)
      EXPECT_EQ(hr, c.expected) << c.what;
    else
      EXPECT_TRUE(IsWincodecError(hr)) << c.what << " " << std::hex << hr;
  }
  std::vector<uint8_t> pixels;
  UINT w = 0, h = 0;
  EXPECT_EQ(Decode(Write("good.png", good), pixels, w, h), S_OK);
  EXPECT_EQ(pixels[0], noise[2]);  // blue comes first
  EXPECT_EQ(pixels[2], noise[0]);
}

// A page path that names no file to read (a FIFO nobody writes, a socket, a device) is
// refused at once with its own code; opening a FIFO must not wait for a writer.
TEST_F(PngDecoding, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const auto fifo = folder.Path() / "page.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto socketPath = folder.Path() / "socket.png";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const std::u16string& path : {folder.Windows("page.png"), folder.Windows("socket.png"), std::u16string(u"/dev/null")}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    auto decoding = std::async(std::launch::async, [&] {
      std::vector<uint8_t> pixels;
      UINT w = 0, h = 0;
      return Decode(path, pixels, w, h);
    });
    if (decoding.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Free the waiting open, so that the test fails rather than hangs.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << "the decoder waits in open()";
      decoding.wait();
      if (writer >= 0) ::close(writer);
      continue;
    }
    EXPECT_EQ(decoding.get(), HRESULT_FROM_WIN32(qp::graphics::kErrorCantAccessFile));
  }
  ::close(listener);
}

// A process out of descriptors cannot open the image: too many open files, as the print
// job's file says, not a read error of the image.
TEST_F(PngDecoding, NoDescriptorLeftIsTooManyOpenFiles) {
#if QP_UNDER_ASAN
  GTEST_SKIP() << "the address and undefined-behaviour sanitizers need descriptors of their own";
#endif
  const std::u16string path = Write("page.png", EncodePng(Png(2, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 1, 2, 3})));
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT hr = S_OK;
  qp_test::WithNoFreeDescriptor([&] {
    hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder);
  });
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(4u)) << std::hex << hr;  // ERROR_TOO_MANY_OPEN_FILES
}

// As on Windows, a file path of MAX_PATH characters or more fails by its length, not as a
// read of the image, unless it carries the "\\?\" prefix.
TEST_F(PngDecoding, APathTooLongForWindowsIsRefusedByItsLength) {
  const std::string name = folder.NameOfLength(300);
  WriteBytes(folder.Path() / name, EncodePng(Png(2, 2, SPNG_COLOR_TYPE_GRAYSCALE, 8, {0, 1, 2, 3})));
  std::vector<uint8_t> pixels;
  UINT w = 0, h = 0;
  EXPECT_EQ(Decode(folder.Windows(name), pixels, w, h), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), HRESULT(0x800700CE));
  EXPECT_EQ(Decode(u"\\\\?\\" + folder.Windows(name), pixels, w, h), S_OK);
  EXPECT_EQ(w, 2u);
}

// Making the bitmap checks the file's chunks but decodes nothing: image data that is
// broken under right checksums fails only when pixels are asked for.
TEST_F(PngDecoding, RowsAreDecodedOnlyWhenPixelsAreAskedFor) {
  const std::vector<uint8_t> png = WithBrokenStream(EncodePng(Png(8, 8, SPNG_COLOR_TYPE_GRAYSCALE, 8, std::vector<uint8_t>(64, 9))));
  const std::u16string path = Write("broken-stream.png", png);
  ComPtr<IWICBitmapDecoder> decoder;
  ASSERT_EQ(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                               &decoder),
            S_OK);
  ComPtr<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, &frame), S_OK);
  ComPtr<IWICFormatConverter> converter;
  ASSERT_EQ(factory->CreateFormatConverter(&converter), S_OK);
  ASSERT_EQ(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeCustom),
            S_OK);
  ComPtr<IWICBitmap> bitmap;
  ASSERT_EQ(factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap), S_OK);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  EXPECT_TRUE(IsWincodecError(bitmap->CopyPixels(nullptr, 32, UINT(pixels.size()), pixels.data())));
  EXPECT_TRUE(IsWincodecError(converter->CopyPixels(nullptr, 32, UINT(pixels.size()), pixels.data())));
}

TEST_F(PngDecoding, CreationStepsCanBeMadeToFail) {
  const std::u16string path = Write("one.png", EncodePng(Png(1, 1, SPNG_COLOR_TYPE_GRAYSCALE, 8, {7})));
  for (const char* op : {"IWICImagingFactory::CreateDecoderFromFilename", "IWICBitmapDecoder::GetFrame",
                         "IWICImagingFactory::CreateFormatConverter", "IWICFormatConverter::Initialize",
                         "IWICImagingFactory::CreateBitmapFromSource"}) {
    qp::fault::Reset();
    qp::fault::Inject(op, E_OUTOFMEMORY);
    std::vector<uint8_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_EQ(Decode(path, pixels, w, h), E_OUTOFMEMORY) << op;
  }
}

}  // namespace
