#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/fault.h"
#include "platform/com/runtime_class.h"
#include "tests/platform/graphics_page.h"
#include "tests/platform/graphics_png.h"
#include "tests/support/temp_folder.h"

namespace {

using qp::ComPtr;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// Red, green, blue and yellow quarters (top left, top right, bottom left, bottom right).
PngImage Quarters(uint32_t width, uint32_t height) {
  return RgbImage(width, height, [=](uint32_t x, uint32_t y) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return (bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed)) & 0xFFFFFF;
  });
}

// A page of 400 × 550 DIPs with the printable area (20, 25) 360 × 500.
constexpr D2D1_SIZE_F kPage{400, 550};
constexpr D2D1_RECT_F kImageable{20, 25, 380, 525};

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::fault::Reset();
    ASSERT_EQ(devices.Create(), S_OK);
  }
  void TearDown() override { qp::fault::Reset(); }

  std::u16string Image(const std::string& name, const PngImage& pngImage) {
    WriteBytes(folder.Path() / name, EncodePng(pngImage));
    return folder.Windows(name);
  }

  // The image at path decoded through WIC and converted to premultiplied BGRA.
  HRESULT Pbgra(const std::u16string& path, ComPtr<IWICFormatConverter>& converter) {
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    HRESULT hr =
        devices.wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr)) hr = devices.wic->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr))
      hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                 WICBitmapPaletteTypeCustom);
    return hr;
  }

  // A new texture of desc and a Direct2D target bitmap on its surface.
  HRESULT TextureTarget(const D3D11_TEXTURE2D_DESC& desc, ComPtr<IDXGISurface>& surface,
                        ComPtr<ID2D1Bitmap1>& target) {
    ComPtr<ID3D11Texture2D> texture;
    HRESULT hr = devices.d3d->CreateTexture2D(&desc, nullptr, &texture);
    if (SUCCEEDED(hr)) hr = texture.As(&surface);
    if (SUCCEEDED(hr)) hr = devices.context->CreateBitmapFromDxgiSurface(surface.Get(), nullptr, &target);
    return hr;
  }

  TempFolder folder;
  Devices devices;
};

TEST_F(Drawing, ImageLandsInItsRectangleAtTheScaleOfTheDpi) {
  // A 240 × 330-point page fitted into the printable area: (20, 27.5) to (380, 522.5).
  const PageDrawing page{Image("page.png", Quarters(240, 330)), kImageable, {20, 27.5f, 380, 522.5f}};
  for (float s : {1.0f, 2.0f, 0.5f}) {
    PreviewPixels px;
    ASSERT_EQ(DrawPreviewPage(devices, kPage, s, page, px), S_OK) << s;
    ASSERT_EQ(px.width, uint32_t(400 * s)) << s;
    ASSERT_EQ(px.height, uint32_t(std::ceil(550 * s))) << s;
    auto at = [&](float x, float y) { return px.At(uint32_t(x * s), uint32_t(y * s)); };
    // The quarters meet at the rectangle's centre (200, 275).
    EXPECT_EQ(at(190, 265), kRed) << s;
    EXPECT_EQ(at(210, 265), kGreen) << s;
    EXPECT_EQ(at(190, 285), kBlue) << s;
    EXPECT_EQ(at(210, 285), kYellow) << s;
    // Just inside the corners, and just outside the rectangle.
    EXPECT_EQ(at(22, 30), kRed) << s;
    EXPECT_EQ(at(377, 520), kYellow) << s;
    EXPECT_EQ(at(200, 24), kWhite) << s;
    EXPECT_EQ(at(10, 300), kWhite) << s;
    EXPECT_EQ(at(390, 300), kWhite) << s;
    EXPECT_EQ(at(200, 540), kWhite) << s;
  }
}

TEST_F(Drawing, TheAliasedClipCutsTheImageAtThePrintableArea) {
  // 150 % of a 240 × 330-point page, centred on the paper: (-40, -55) to (440, 605),
  // far beyond the printable area on every side.
  const PageDrawing page{Image("page.png", Quarters(240, 330)), kImageable, {-40, -55, 440, 605}};
  for (float s : {1.0f, 1.5f}) {
    PreviewPixels px;
    ASSERT_EQ(DrawPreviewPage(devices, kPage, s, page, px), S_OK);
    auto at = [&](float x, float y) { return px.At(uint32_t(x * s), uint32_t(y * s)); };
    EXPECT_EQ(at(100, 24), kWhite) << s;
    EXPECT_EQ(at(100, 25.5f), kRed) << s;
    EXPECT_EQ(at(19, 100), kWhite) << s;
    EXPECT_EQ(at(20.5f, 100), kRed) << s;
    EXPECT_EQ(at(379.5f, 100), kGreen) << s;
    EXPECT_EQ(at(381, 100), kWhite) << s;
    EXPECT_EQ(at(379.5f, 524.5f), kYellow) << s;
    EXPECT_EQ(at(300, 526), kWhite) << s;
  }
  // Aliased edges: at 1.5 pixels a DIP the clip's right edge 380 falls on pixel 570
  // exactly; a pixel is in when its centre is.
  PreviewPixels px;
  ASSERT_EQ(DrawPreviewPage(devices, kPage, 1.5f, page, px), S_OK);
  EXPECT_EQ(px.At(569, 100), kGreen);
  EXPECT_EQ(px.At(570, 100), kWhite);
  EXPECT_EQ(px.At(30, 37), kWhite);  // 25 DIPs = 37.5 pixels: pixel 37's centre lies outside
  EXPECT_EQ(px.At(30, 38), kRed);
}

TEST_F(Drawing, TheBorderIsABlackStrokeJustInsideTheImageEdge) {
  PageDrawing page{Image("page.png", Quarters(240, 330)), kImageable, {20, 27.5f, 380, 522.5f}, true};
  for (int s : {1, 2}) {
    PreviewPixels px;
    ASSERT_EQ(DrawPreviewPage(devices, kPage, float(s), page, px), S_OK);
    // The left edge at 20 DIPs: the 1-DIP line covers exactly s pixels from there.
    const uint32_t left = 20 * s, y = 100 * s;
    EXPECT_EQ(px.At(left - 1, y), kWhite) << s;
    for (int i = 0; i < s; ++i) EXPECT_EQ(px.At(left + i, y), kBlack) << s;
    EXPECT_EQ(px.At(left + s, y), kRed) << s;
    const uint32_t right = 380 * s;
    EXPECT_EQ(px.At(right - s - 1, y), kGreen) << s;
    for (int i = 1; i <= s; ++i) EXPECT_EQ(px.At(right - i, y), kBlack) << s;
    EXPECT_EQ(px.At(right, y), kWhite) << s;
    EXPECT_EQ(px.At(250 * s, 300 * s), kYellow) << s;  // the inside stays image
  }
}

TEST_F(Drawing, AHalfTransparentImageIsPremultipliedOverTheWhitePage) {
  // Straight (200, 100, 50) at alpha 128 over white: premultiplied (100, 50, 25) plus
  // white × 127 / 255 = 127, so (227, 177, 152).
  PngImage pngImage = Png(1, 1, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, {200, 100, 50, 128});
  const PageDrawing page{Image("half.png", pngImage), kImageable, {100, 100, 200, 200}};
  PreviewPixels px;
  ASSERT_EQ(DrawPreviewPage(devices, kPage, 1.0f, page, px), S_OK);
  EXPECT_EQ(px.At(150, 150), 0xFFE3B198u);
  EXPECT_EQ(px.At(99, 150), kWhite);
  EXPECT_EQ(px.At(0, 0), kWhite);  // cleared, not left transparent
}

TEST_F(Drawing, StrongReductionAveragesInsteadOfAliasing) {
  // One-pixel black and white stripes shrunk 12 times: every pixel is mid grey, where
  // plain bilinear sampling would pick stripes and show black, white or moiré.
  PngImage stripes = RgbImage(1200, 1320, [](uint32_t x, uint32_t) { return (x & 1) ? 0xFFFFFFu : 0u; });
  const PageDrawing page{Image("stripes.png", stripes), {0, 0, 400, 550}, {0, 0, 100, 110}};
  PreviewPixels px;
  ASSERT_EQ(DrawPreviewPage(devices, kPage, 1.0f, page, px), S_OK);
  for (uint32_t y = 0; y < 110; y += 7)
    for (uint32_t x = 0; x < 100; ++x) {
      const int gray = int(px.At(x, y) & 0xFF);
      ASSERT_NEAR(gray, 128, 3) << x << "," << y;
    }
}

// A source rectangle picks a part of the bitmap (in its DIPs) and stretches it over the
// destination, in the cubic path and in cairo's.
TEST_F(Drawing, ASourceRectanglePicksThePartThatIsDrawn) {
  ComPtr<IWICFormatConverter> converter;
  ComPtr<IWICBitmap> cached;
  const std::u16string path = Image("page.png", Quarters(80, 80));
  ASSERT_EQ(Pbgra(path, converter), S_OK);
  ASSERT_EQ(devices.wic->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &cached), S_OK);
  ComPtr<ID2D1Bitmap1> bitmap;
  ASSERT_EQ(devices.context->CreateBitmapFromWicBitmap(cached.Get(), nullptr, &bitmap), S_OK);

  D3D11_TEXTURE2D_DESC desc{200, 200, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  ComPtr<IDXGISurface> surface;
  ComPtr<ID2D1Bitmap1> target;
  ASSERT_EQ(TextureTarget(desc, surface, target), S_OK);

  const D2D1_RECT_F green{40, 0, 80, 40}, blueAndYellow{0, 40, 80, 80};
  for (D2D1_INTERPOLATION_MODE mode : {D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, D2D1_INTERPOLATION_MODE_LINEAR}) {
    ID2D1DeviceContext* c = devices.context.Get();
    c->SetTarget(target.Get());
    c->BeginDraw();
    const D2D1_COLOR_F white{1, 1, 1, 1};
    c->Clear(&white);
    const D2D1_RECT_F top{20, 20, 180, 100}, bottom{20, 120, 180, 160};
    c->DrawBitmap(bitmap.Get(), &top, 1.0f, mode, &green, nullptr);  // 40 × 40 stretched to 160 × 80
    c->DrawBitmap(bitmap.Get(), &bottom, 1.0f, mode, &blueAndYellow, nullptr);
    ASSERT_EQ(c->EndDraw(nullptr, nullptr), S_OK) << mode;
    c->SetTarget(nullptr);
    PreviewPixels px;
    ASSERT_TRUE(qp::graphics::ReadSurfacePixels(surface.Get(), px.width, px.height, px.bgra));
    for (auto [x, y] : {std::pair{26u, 26u}, {100u, 60u}, {173u, 93u}}) EXPECT_EQ(px.At(x, y), kGreen) << mode << " " << x;
    EXPECT_EQ(px.At(60, 140), kBlue) << mode;
    EXPECT_EQ(px.At(140, 140), kYellow) << mode;
    EXPECT_EQ(px.At(100, 110), kWhite) << mode;
    EXPECT_EQ(px.At(10, 60), kWhite) << mode;
  }
}

TEST_F(Drawing, AnOpaqueImageCoversAtFullOpacityAndBlendsBelowIt) {
  // An RGB image (no alpha) over a red target: at opacity 1 it replaces the red; at 0.5
  // green × 128 / 255 plus red × 127 / 255.
  ComPtr<IWICFormatConverter> converter;
  const std::u16string path = Image("page.png", Quarters(80, 80));
  ASSERT_EQ(Pbgra(path, converter), S_OK);
  ComPtr<ID2D1Bitmap1> bitmap;
  ASSERT_EQ(devices.context->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap), S_OK);
  D3D11_TEXTURE2D_DESC desc{100, 100, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  ComPtr<IDXGISurface> surface;
  ComPtr<ID2D1Bitmap1> target;
  ASSERT_EQ(TextureTarget(desc, surface, target), S_OK);
  for (auto [opacity, green] : {std::pair{1.0f, kGreen}, {0.5f, 0xFF7F8000u}}) {
    ID2D1DeviceContext* c = devices.context.Get();
    c->SetTarget(target.Get());
    c->BeginDraw();
    const D2D1_COLOR_F red{1, 0, 0, 1};
    c->Clear(&red);
    const D2D1_RECT_F whole{10, 10, 90, 90};
    c->DrawBitmap(bitmap.Get(), &whole, opacity, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
    ASSERT_EQ(c->EndDraw(nullptr, nullptr), S_OK) << opacity;
    c->SetTarget(nullptr);
    PreviewPixels px;
    ASSERT_TRUE(qp::graphics::ReadSurfacePixels(surface.Get(), px.width, px.height, px.bgra));
    EXPECT_EQ(px.At(70, 30), green) << opacity;
    EXPECT_EQ(px.At(5, 50), kRed) << opacity;
  }
}

TEST_F(Drawing, ADestinationBeyondWhatInt32HoldsDrawsItsVisiblePart) {
  // An image enlarged so far that the target shows the inside of one of its pixels,
  // even when its edges lie billions of pixels away (an image at a scale far beyond its
  // sheet): the target is that pixel's colour.
  ComPtr<IWICFormatConverter> converter;
  ASSERT_EQ(Pbgra(Image("page.png", Quarters(80, 80)), converter), S_OK);
  ComPtr<ID2D1Bitmap1> bitmap;
  ASSERT_EQ(devices.context->CreateBitmapFromWicBitmap(converter.Get(), nullptr, &bitmap), S_OK);
  D3D11_TEXTURE2D_DESC desc{200, 200, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  ComPtr<IDXGISurface> surface;
  ComPtr<ID2D1Bitmap1> target;
  ASSERT_EQ(TextureTarget(desc, surface, target), S_OK);
  for (double side : {2e4, 6e9, 2e12}) {
    // The target's centre (100, 100) falls on source pixel (20, 20), red, or (60, 60), yellow.
    for (auto [at, colour] : {std::pair{20.0, kRed}, {60.0, kYellow}}) {
      const double origin = 100 - side * at / 80;
      ID2D1DeviceContext* c = devices.context.Get();
      c->SetTarget(target.Get());
      c->BeginDraw();
      const D2D1_COLOR_F white{1, 1, 1, 1};
      c->Clear(&white);
      const D2D1_RECT_F huge{float(origin), float(origin), float(origin + side), float(origin + side)};
      c->DrawBitmap(bitmap.Get(), &huge, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
      ASSERT_EQ(c->EndDraw(nullptr, nullptr), S_OK) << side;
      c->SetTarget(nullptr);
      PreviewPixels px;
      ASSERT_TRUE(qp::graphics::ReadSurfacePixels(surface.Get(), px.width, px.height, px.bgra));
      for (auto [x, y] : {std::pair{0u, 0u}, {199u, 0u}, {100u, 100u}, {0u, 199u}, {199u, 199u}})
        EXPECT_EQ(px.At(x, y), colour) << side << " at " << x << "," << y;
    }
  }
}

// A texture given the memory of a released one reads as new (transparent black) wherever
// its first drawing does not paint, and as painted where it does.
TEST_F(Drawing, ATextureOnRecycledMemoryStartsClearWhateverItsFirstDrawing) {
  constexpr uint32_t kSide = 41;  // a size no other test uses
  const D3D11_TEXTURE2D_DESC desc{kSide, kSide, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  const std::vector<uint8_t> stale(size_t(kSide) * kSide * 4, 0xAB);
  const D3D11_SUBRESOURCE_DATA data{stale.data(), kSide * 4, 0};
  const D2D1_COLOR_F red{1, 0, 0, 1}, black{0, 0, 0, 1}, clear{0, 0, 0, 0};
  const D2D1_RECT_F left{0, 0, 20, float(kSide)};
  struct Case {
    const char* name;
    const D2D1_COLOR_F* clearColor;  // null: no Clear
    const D2D1_RECT_F* clip;         // null: none
    bool stroke;                     // a red rectangle stroked round (10, 10) - (30, 30)
    uint32_t inside, outside;        // at (5, 20) and at (35, 20)
  };
  const Case cases[] = {
      {"nothing drawn", nullptr, nullptr, false, 0, 0},
      {"opaque Clear", &red, nullptr, false, kRed, kRed},
      {"transparent Clear", &clear, nullptr, false, 0, 0},
      {"opaque Clear in a clip", &red, &left, false, kRed, 0},
      {"a stroke", nullptr, nullptr, true, 0, 0},
      {"opaque Clear, then a stroke", &black, nullptr, true, kBlack, kBlack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ComPtr<ID3D11Texture2D> released;  // leaves its stale memory to the next texture of its size
      ASSERT_EQ(devices.d3d->CreateTexture2D(&desc, &data, &released), S_OK);
    }
    ComPtr<IDXGISurface> surface;
    ComPtr<ID2D1Bitmap1> target;
    ASSERT_EQ(TextureTarget(desc, surface, target), S_OK);
    ID2D1DeviceContext* context = devices.context.Get();
    context->SetTarget(target.Get());
    context->BeginDraw();
    if (c.clip) context->PushAxisAlignedClip(c.clip, D2D1_ANTIALIAS_MODE_ALIASED);
    if (c.clearColor) context->Clear(c.clearColor);
    if (c.stroke) {
      ComPtr<ID2D1SolidColorBrush> brush;
      ASSERT_EQ(context->CreateSolidColorBrush(&red, nullptr, &brush), S_OK);
      const D2D1_RECT_F square{10, 10, 30, 30};
      context->DrawRectangle(&square, brush.Get(), 2.0f, nullptr);
    }
    if (c.clip) context->PopAxisAlignedClip();
    ASSERT_EQ(context->EndDraw(nullptr, nullptr), S_OK);
    context->SetTarget(nullptr);
    PreviewPixels px;
    ASSERT_TRUE(qp::graphics::ReadSurfacePixels(surface.Get(), px.width, px.height, px.bgra));
    EXPECT_EQ(px.At(5, 20), c.inside);
    EXPECT_EQ(px.At(35, 20), c.outside);
    EXPECT_EQ(px.At(15, 20), c.inside);  // inside the stroked square and the clip
    if (c.stroke) {
      EXPECT_EQ(px.At(10, 20), kRed);
    }
  }
}

TEST_F(Drawing, EndDrawReportsWhatWentWrong) {
  const std::u16string image = Image("page.png", Quarters(8, 8));
  D3D11_TEXTURE2D_DESC desc{16, 16, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                            D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
  ComPtr<IDXGISurface> surface;
  ComPtr<ID2D1Bitmap1> target;
  ASSERT_EQ(TextureTarget(desc, surface, target), S_OK);
  ID2D1DeviceContext* c = devices.context.Get();
  const D2D1_RECT_F r{0, 0, 8, 8};

  struct Case {
    const char* what;
    HRESULT expected;
    void (*draw)(ID2D1DeviceContext*, ID2D1Bitmap1*, const D2D1_RECT_F&);
  } cases[] = {
      {"no target", D2DERR_WRONG_STATE, [](ID2D1DeviceContext* c, ID2D1Bitmap1*, const D2D1_RECT_F&) { c->BeginDraw(); }},
      {"clip left pushed", D2DERR_PUSH_POP_UNBALANCED,
       [](ID2D1DeviceContext* c, ID2D1Bitmap1* t, const D2D1_RECT_F& r) {
         c->SetTarget(t);
         c->BeginDraw();
         c->PushAxisAlignedClip(&r, D2D1_ANTIALIAS_MODE_ALIASED);
       }},
      {"pop without push", D2DERR_POP_CALL_DID_NOT_MATCH_PUSH,
       [](ID2D1DeviceContext* c, ID2D1Bitmap1* t, const D2D1_RECT_F&) {
         c->SetTarget(t);
         c->BeginDraw();
         c->PopAxisAlignedClip();
       }},
      {"drawing the target", D2DERR_BITMAP_CANNOT_DRAW,
       [](ID2D1DeviceContext* c, ID2D1Bitmap1* t, const D2D1_RECT_F& r) {
         c->SetTarget(t);
         c->BeginDraw();
         c->DrawBitmap(t, &r, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr, nullptr);
       }},
      {"drawn before BeginDraw", D2DERR_WRONG_STATE,
       [](ID2D1DeviceContext* c, ID2D1Bitmap1* t, const D2D1_RECT_F&) {
         c->SetTarget(t);
         const D2D1_COLOR_F white{1, 1, 1, 1};
         c->Clear(&white);
         c->BeginDraw();
       }},
  };
  for (const Case& k : cases) {
    k.draw(c, target.Get(), r);
    EXPECT_EQ(c->EndDraw(nullptr, nullptr), k.expected) << k.what;
    c->SetTarget(nullptr);
  }
  EXPECT_EQ(c->EndDraw(nullptr, nullptr), D2DERR_WRONG_STATE) << "EndDraw without BeginDraw";
  // After all that the context draws normally again.
  PreviewPixels px;
  ASSERT_EQ(DrawPreviewPage(devices, kPage, 1.0f, PageDrawing{image, kImageable, {100, 100, 108, 108}}, px), S_OK);
  EXPECT_EQ(px.At(101, 101), kRed);
}

// A page image is decoded only when it is drawn into pixels; image data broken under
// right checksums then fails the drawing (EndDraw), never draws an empty page.
TEST_F(Drawing, ImageDataThatDoesNotDecodeFailsThePreviewPage) {
  WriteBytes(folder.Path() / "broken.png", WithBrokenStream(EncodePng(Quarters(8, 8))));
  PreviewPixels px;
  const PageDrawing page{folder.Windows("broken.png"), kImageable, {100, 100, 108, 108}};
  EXPECT_EQ(DrawPreviewPage(devices, kPage, 1.0f, page, px), WINCODEC_ERR_BADSTREAMDATA);
}

// A 32bppPBGRA source of any size that only counts the pixel copies asked of it.
class CountingSource final : public qp::RuntimeClass<IWICBitmapSource> {
 public:
  CountingSource(UINT width, UINT height) : width_(width), height_(height) {}
  HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override {
    *width = width_;
    *height = height_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override {
    *format = GUID_WICPixelFormat32bppPBGRA;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetResolution(double* dpiX, double* dpiY) override {
    *dpiX = *dpiY = 96;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect*, UINT, UINT size, BYTE* buffer) override {
    ++copies;
    std::memset(buffer, 0xFF, size);
    return S_OK;
  }
  int copies = 0;

 private:
  UINT width_, height_;
};

// A bitmap with a side beyond the device's limit is refused before a pixel is read, also
// when the source is the stand-in's own bitmap.
TEST_F(Drawing, ABitmapLargerThanTheDeviceTakesIsRefusedUnread) {
  struct Case {
    UINT width, height;
    HRESULT expected;
  } cases[] = {{16384, 1, S_OK}, {1, 16384, S_OK}, {16385, 1, D2DERR_MAX_TEXTURE_SIZE_EXCEEDED},
               {1, 16385, D2DERR_MAX_TEXTURE_SIZE_EXCEEDED}, {100000, 100000, D2DERR_MAX_TEXTURE_SIZE_EXCEEDED}};
  for (const Case& k : cases) {
    auto source = qp::Make<CountingSource>(k.width, k.height);
    ComPtr<ID2D1Bitmap1> bitmap;
    EXPECT_EQ(devices.context->CreateBitmapFromWicBitmap(source.Get(), nullptr, &bitmap), k.expected)
        << k.width << " x " << k.height;
    EXPECT_EQ(source->copies, k.expected == S_OK ? 1 : 0) << k.width << " x " << k.height;
    EXPECT_EQ(bitmap != nullptr, k.expected == S_OK) << k.width << " x " << k.height;
    if (uint64_t(k.width) * k.height > 1u << 20) continue;  // too large to cache in a test
    ComPtr<IWICBitmap> cached;
    ASSERT_EQ(devices.wic->CreateBitmapFromSource(source.Get(), WICBitmapCacheOnLoad, &cached), S_OK);
    bitmap.Reset();
    EXPECT_EQ(devices.context->CreateBitmapFromWicBitmap(cached.Get(), nullptr, &bitmap), k.expected)
        << "cached " << k.width << " x " << k.height;
  }
}

TEST_F(Drawing, CreationCallsCanBeMadeToFail) {
  const PageDrawing page{Image("page.png", Quarters(8, 8)), kImageable, {100, 100, 108, 108}, true};
  for (const char* op : {"ID3D11Device::CreateTexture2D", "ID2D1DeviceContext::CreateBitmapFromDxgiSurface",
                         "ID2D1DeviceContext::CreateBitmapFromWicBitmap",
                         "ID2D1DeviceContext::CreateSolidColorBrush", "ID2D1DeviceContext::EndDraw"}) {
    qp::fault::Reset();
    qp::fault::Inject(op, E_OUTOFMEMORY);
    PreviewPixels px;
    EXPECT_EQ(DrawPreviewPage(devices, kPage, 1.0f, page, px), E_OUTOFMEMORY) << op;
  }
  // The print page's own calls.
  for (const char* op : {"ID2D1DeviceContext::CreateCommandList", "ID2D1CommandList::Close"}) {
    qp::fault::Reset();
    qp::fault::Inject(op, E_OUTOFMEMORY);
    ComPtr<ID2D1CommandList> list;
    EXPECT_EQ(RecordPrintPage(devices, page, list), E_OUTOFMEMORY) << op;
  }
  // The devices made at start-up.
  for (const char* op : {"D3D11CreateDevice", "ID2D1Factory1::CreateDevice", "ID2D1Device::CreateDeviceContext"}) {
    qp::fault::Reset();
    qp::fault::Inject(op, E_OUTOFMEMORY);
    Devices other;
    EXPECT_EQ(other.Create(), E_OUTOFMEMORY) << op;
  }
  qp::fault::Reset();
  ComPtr<ID2D1Factory1> factory;
  qp::fault::Inject("D2D1CreateFactory", E_OUTOFMEMORY);
  EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                              reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
            E_OUTOFMEMORY);
  EXPECT_FALSE(factory);
}

}  // namespace
