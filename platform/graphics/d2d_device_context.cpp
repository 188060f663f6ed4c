#include "platform/graphics/d2d_device_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/com/fault.h"
#include "platform/graphics/pixel_rows.h"
#include "platform/graphics/texture_memory.h"
#include "platform/graphics/wic_bitmap.h"

namespace qp::graphics {
namespace {

// The largest bitmap side of a feature level 11 device; the stand-in's textures have that
// limit at every level.
constexpr UINT kMaxBitmapSide = 16384;

// Composites one premultiplied row over the target's (source-over), or over background
// (one premultiplied pixel) where the target's pixels are not written yet.
void CompositeRow(uint8_t* dst, const uint8_t* src, int32_t width, uint32_t opacity255, const uint32_t* background) {
  uint8_t behind[4] = {};
  if (background) std::memcpy(behind, background, 4);
  auto under = [&](int32_t x) { return background ? behind : dst + x * 4; };
  if (opacity255 == 255) {
    int32_t x = 0;
    while (x < width) {
      // Runs of opaque pixels are copied as they are; a page image is mostly such runs,
      // so they are tested and copied a group at a time.
      int32_t run = CopyOpaqueQuads(dst, src, x, width);
      for (; run < width && src[run * 4 + 3] == 255; ++run) std::memcpy(dst + run * 4, src + run * 4, 4);
      if (run > x) {
        x = run;
        continue;
      }
      const uint32_t inverse = 255 - src[x * 4 + 3];
      const uint8_t* d = under(x);
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = uint8_t(src[x * 4 + c] + MulDiv255(d[c], inverse));
      ++x;
    }
    return;
  }
  for (int32_t x = 0; x < width; ++x) {
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = MulDiv255(src[x * 4 + c], opacity255);
    const uint32_t inverse = 255 - s[3];
    const uint8_t* d = under(x);
    for (int c = 0; c < 4; ++c) dst[x * 4 + c] = uint8_t(s[c] + MulDiv255(d[c], inverse));
  }
}

D2D1_BITMAP_OPTIONS Options(const D2D1_BITMAP_PROPERTIES1* properties, D2D1_BITMAP_OPTIONS fallback) {
  return properties ? properties->bitmapOptions : fallback;
}

// Reads the dpi of bitmap properties: both 0 means 96; otherwise both must be positive.
bool PropertyDpi(const D2D1_BITMAP_PROPERTIES1* properties, float& dpiX, float& dpiY) {
  dpiX = dpiY = 96.0f;
  if (!properties || (properties->dpiX == 0 && properties->dpiY == 0)) return true;
  if (!(properties->dpiX > 0) || !(properties->dpiY > 0)) return false;
  dpiX = properties->dpiX;
  dpiY = properties->dpiY;
  return true;
}

bool SupportedFormat(const D2D1_BITMAP_PROPERTIES1* properties) {
  if (!properties) return true;
  const D2D1_PIXEL_FORMAT& f = properties->pixelFormat;
  return (f.format == DXGI_FORMAT_B8G8R8A8_UNORM || f.format == DXGI_FORMAT_UNKNOWN) &&
         (f.alphaMode == D2D1_ALPHA_MODE_PREMULTIPLIED || f.alphaMode == D2D1_ALPHA_MODE_IGNORE ||
          f.alphaMode == D2D1_ALPHA_MODE_UNKNOWN);
}

}  // namespace

DeviceContext::DeviceContext(ID2D1Factory* factory, ID2D1Device* device, FactoryLock lock)
    : FactoryResource(factory), lock_(std::move(lock)), device_(device) {}

DeviceContext::~DeviceContext() {
  if (drawing_) CloseTarget();
}

void DeviceContext::Fail(HRESULT hr) {
  HRESULT& slot = drawing_ ? error_ : pendingError_;
  if (SUCCEEDED(slot)) slot = hr;
}

// Drawing calls do something only between BeginDraw and EndDraw and with a target.
bool DeviceContext::Drawable() {
  if (!drawing_) {
    Fail(D2DERR_WRONG_STATE);
    return false;
  }
  return (cr_ != nullptr || targetList_ != nullptr) && SUCCEEDED(error_);
}

// A texture target's pixels are readied before each drawing; a Clear of the whole
// target needs no clear of recycled memory before it.
void DeviceContext::ReadyTarget(bool overwritten) {
  cairo_surface_t* surface = cairo_get_target(cr_);
  if (overwritten && cairo_status(cr_) == CAIRO_STATUS_SUCCESS)
    DiscardTexturePixels(surface);
  else
    ReadyTexturePixels(surface);
}

// DIPs through the transform, then to pixels by the dpi. A command list records in
// DIPs: it has no pixels of its own.
cairo_matrix_t DeviceContext::UserToDevice() const {
  const double sx = targetList_ ? 1.0 : dpiX_ / 96.0;
  const double sy = targetList_ ? 1.0 : dpiY_ / 96.0;
  cairo_matrix_t m;
  cairo_matrix_init(&m, transform_._11 * sx, transform_._12 * sy, transform_._21 * sx, transform_._22 * sy,
                    transform_._31 * sx, transform_._32 * sy);
  return m;
}

DeviceContext::Box DeviceContext::ToDevice(const D2D1_RECT_F& rect) const {
  const cairo_matrix_t m = UserToDevice();
  double xs[4] = {rect.left, rect.right, rect.left, rect.right};
  double ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 4; ++i) {
    cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
    box.left = std::min(box.left, xs[i]);
    box.top = std::min(box.top, ys[i]);
    box.right = std::max(box.right, xs[i]);
    box.bottom = std::max(box.bottom, ys[i]);
  }
  return box;
}

void DeviceContext::OpenTarget() {
  if (targetBitmap_) {
    HRESULT hr = S_OK;
    cairo_surface_t* surface = targetBitmap_->SurfaceAsIs(hr);
    if (!surface) return Fail(hr);
    cr_ = cairo_create(surface);
  }
  if (targetList_) targetList_->SetDrawing(true);
  if (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
    Fail(E_OUTOFMEMORY);
    cairo_destroy(cr_);
    cr_ = nullptr;
  }
}

void DeviceContext::CloseTarget() {
  if (cr_) {
    while (!clips_.empty()) {
      cairo_restore(cr_);
      clips_.pop_back();
    }
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) Fail(cairo_status(cr_) == CAIRO_STATUS_NO_MEMORY ? E_OUTOFMEMORY : D2DERR_INTERNAL_ERROR);
    cairo_surface_flush(cairo_get_target(cr_));
    cairo_destroy(cr_);
    cr_ = nullptr;
  }
  if (targetList_)
    for (size_t i = 0; i < clips_.size(); ++i) Record(RecordedDrawing(RecordedDrawing::Kind::PopClip));
  clips_.clear();
  if (targetList_) targetList_->SetDrawing(false);
}

HRESULT DeviceContext::CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* brushProperties,
                                             ID2D1SolidColorBrush** solidColorBrush) {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1DeviceContext::CreateSolidColorBrush"); FAILED(hr)) return hr;
  if (!color || !solidColorBrush) return E_INVALIDARG;
  *solidColorBrush = nullptr;
  ComPtr<SolidColorBrush> brush =
      Make<SolidColorBrush>(factory_.Get(), *color, brushProperties ? brushProperties->opacity : 1.0f);
  if (!brush) return E_OUTOFMEMORY;
  *solidColorBrush = brush.Detach();
  return S_OK;
}

void DeviceContext::DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                                  ID2D1StrokeStyle* strokeStyle) {
  std::lock_guard guard(*lock_);
  if (!Drawable()) return;
  auto* solid = dynamic_cast<SolidColorBrush*>(brush);
  if (!rect || !solid) return Fail(E_INVALIDARG);
  const D2D1_COLOR_F color = solid->GetColor();
  if (targetList_) {
    RecordedDrawing stroke(RecordedDrawing::Kind::Stroke, UserToDevice());
    stroke.color = color;
    stroke.color.a *= solid->GetOpacity();
    stroke.rect = *rect;
    stroke.strokeWidth = strokeWidth;
    return Record(std::move(stroke));
  }
  ReadyTarget(false);
  cairo_save(cr_);
  const cairo_matrix_t m = UserToDevice();
  cairo_set_matrix(cr_, &m);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, rect->left, rect->top, double(rect->right) - rect->left, double(rect->bottom) - rect->top);
  cairo_set_line_width(cr_, strokeWidth);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, 10.0);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr_, color.r, color.g, color.b, double(color.a) * solid->GetOpacity());
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void DeviceContext::SetTransform(const D2D1_MATRIX_3X2_F* transform) {
  std::lock_guard guard(*lock_);
  if (transform) transform_ = *transform;
}

void DeviceContext::GetTransform(D2D1_MATRIX_3X2_F* transform) const {
  std::lock_guard guard(*lock_);
  if (transform) *transform = transform_;
}

void DeviceContext::PushAxisAlignedClip(const D2D1_RECT_F* clipRect, D2D1_ANTIALIAS_MODE antialiasMode) {
  std::lock_guard guard(*lock_);
  if (!drawing_) return Fail(D2DERR_WRONG_STATE);
  if (!clipRect) return Fail(E_INVALIDARG);
  Box box = ToDevice(*clipRect);
  if (antialiasMode == D2D1_ANTIALIAS_MODE_ALIASED && targetBitmap_) {
    // Aliased: a pixel is inside when its centre is.
    box = {std::floor(box.left + 0.5), std::floor(box.top + 0.5), std::floor(box.right + 0.5),
           std::floor(box.bottom + 0.5)};
  }
  if (!clips_.empty()) {
    const Box& below = clips_.back();
    box = {std::max(box.left, below.left), std::max(box.top, below.top), std::min(box.right, below.right),
           std::min(box.bottom, below.bottom)};
  }
  box.right = std::max(box.right, box.left);
  box.bottom = std::max(box.bottom, box.top);
  clips_.push_back(box);
  if (targetList_) {
    RecordedDrawing clip(RecordedDrawing::Kind::PushClip);
    clip.box[0] = box.left, clip.box[1] = box.top, clip.box[2] = box.right, clip.box[3] = box.bottom;
    return Record(std::move(clip));
  }
  if (!cr_) return;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_set_antialias(cr_, antialiasMode == D2D1_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_clip(cr_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
}

void DeviceContext::PopAxisAlignedClip() {
  std::lock_guard guard(*lock_);
  if (!drawing_) return Fail(D2DERR_WRONG_STATE);
  if (clips_.empty()) return Fail(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
  clips_.pop_back();
  if (targetList_) Record(RecordedDrawing(RecordedDrawing::Kind::PopClip));
  if (cr_) cairo_restore(cr_);
}

void DeviceContext::Clear(const D2D1_COLOR_F* clearColor) {
  std::lock_guard guard(*lock_);
  if (!Drawable()) return;
  const D2D1_COLOR_F color = clearColor ? *clearColor : D2D1_COLOR_F{0, 0, 0, 0};
  if (targetList_) {
    RecordedDrawing clear(RecordedDrawing::Kind::Clear);
    clear.color = color;
    return Record(std::move(clear));
  }
  // A Clear of the whole target to black, white or transparent is left to the drawing
  // that follows, which writes it only where it draws nothing (cairo's value of such a
  // colour is exact).
  auto unit = [](float v) { return v == 0.0f || v == 1.0f; };
  if (clips_.empty() && cairo_status(cr_) == CAIRO_STATUS_SUCCESS && unit(color.r) && unit(color.g) &&
      unit(color.b) && unit(color.a)) {
    const uint32_t word = color.a == 0.0f ? 0u
                                          : 0xFF000000u | (color.r == 1.0f ? 0xFF0000u : 0u) |
                                                (color.g == 1.0f ? 0xFF00u : 0u) | (color.b == 1.0f ? 0xFFu : 0u);
    if (DeferTextureFill(cairo_get_target(cr_), word)) return;
  }
  ReadyTarget(clips_.empty());
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  // Opaque colours paint over (the same result, and vector output keeps it a plain fill).
  cairo_set_operator(cr_, color.a >= 1.0f ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr_, color.r, color.g, color.b, color.a);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void DeviceContext::BeginDraw() {
  std::lock_guard guard(*lock_);
  if (drawing_) return Fail(D2DERR_WRONG_STATE);
  drawing_ = true;
  error_ = pendingError_;
  pendingError_ = S_OK;
  clips_.clear();
  if (!target_) return Fail(D2DERR_WRONG_STATE);
  OpenTarget();
}

HRESULT DeviceContext::EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) {
  std::lock_guard guard(*lock_);
  if (tag1) *tag1 = 0;
  if (tag2) *tag2 = 0;
  if (!drawing_) return D2DERR_WRONG_STATE;
  if (!clips_.empty()) Fail(D2DERR_PUSH_POP_UNBALANCED);
  CloseTarget();
  drawing_ = false;
  HRESULT hr = error_;
  error_ = S_OK;
  if (HRESULT injected = fault::Check("ID2D1DeviceContext::EndDraw"); FAILED(injected) && SUCCEEDED(hr)) hr = injected;
  return hr;
}

void DeviceContext::SetDpi(FLOAT dpiX, FLOAT dpiY) {
  std::lock_guard guard(*lock_);
  if (dpiX == 0 && dpiY == 0) {
    dpiX_ = dpiY_ = 96.0f;
  } else if (dpiX > 0 && dpiY > 0 && std::isfinite(dpiX) && std::isfinite(dpiY)) {
    dpiX_ = dpiX;
    dpiY_ = dpiY;
  }
}

void DeviceContext::GetDpi(FLOAT* dpiX, FLOAT* dpiY) const {
  std::lock_guard guard(*lock_);
  if (dpiX) *dpiX = dpiX_;
  if (dpiY) *dpiY = dpiY_;
}

HRESULT DeviceContext::CreateBitmapFromDxgiSurface(IDXGISurface* surface,
                                                   const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                   ID2D1Bitmap1** bitmap) {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1DeviceContext::CreateBitmapFromDxgiSurface"); FAILED(hr)) return hr;
  if (!bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  Texture2D* texture = Texture2D::FromSurface(surface);
  if (!texture) return E_INVALIDARG;
  if (!SupportedFormat(bitmapProperties)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  float dpiX = 96, dpiY = 96;
  if (!PropertyDpi(bitmapProperties, dpiX, dpiY)) return E_INVALIDARG;
  const D2D1_BITMAP_OPTIONS options =
      Options(bitmapProperties, D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  if ((options & D2D1_BITMAP_OPTIONS_TARGET) && !(desc.BindFlags & D3D11_BIND_RENDER_TARGET)) return E_INVALIDARG;
  if (options & (D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE)) return E_INVALIDARG;
  ComPtr<Bitmap> made = Make<Bitmap>(factory_.Get(), ComPtr<Texture2D>(texture), options, dpiX, dpiY);
  if (!made || !made->Valid()) return E_OUTOFMEMORY;
  *bitmap = made.Detach();
  return S_OK;
}

HRESULT DeviceContext::CreateBitmapFromWicBitmap(IWICBitmapSource* wicBitmapSource,
                                                 const D2D1_BITMAP_PROPERTIES1* bitmapProperties,
                                                 ID2D1Bitmap1** bitmap) {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1DeviceContext::CreateBitmapFromWicBitmap"); FAILED(hr)) return hr;
  if (!wicBitmapSource || !bitmap) return E_INVALIDARG;
  *bitmap = nullptr;
  if (!SupportedFormat(bitmapProperties)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  float dpiX = 96, dpiY = 96;
  if (!PropertyDpi(bitmapProperties, dpiX, dpiY)) return E_INVALIDARG;
  const D2D1_BITMAP_OPTIONS options = Options(bitmapProperties, D2D1_BITMAP_OPTIONS_NONE);
  if (options != D2D1_BITMAP_OPTIONS_NONE) return E_INVALIDARG;  // such bitmaps are only drawn
  WICPixelFormatGUID format{};
  if (HRESULT hr = wicBitmapSource->GetPixelFormat(&format); FAILED(hr)) return hr;
  // Direct2D draws premultiplied pixels; straight alpha needs a converter first.
  if (format != GUID_WICPixelFormat32bppPBGRA) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;

  // Direct2D refuses a bitmap the device cannot hold as a texture before it reads a pixel.
  UINT width = 0, height = 0;
  if (HRESULT hr = wicBitmapSource->GetSize(&width, &height); FAILED(hr)) return hr;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide) return D2DERR_MAX_TEXTURE_SIZE_EXCEEDED;
  // Shared with an imaging bitmap, or a PNG's data: nothing is decoded until drawn into pixels.
  std::shared_ptr<ImagePixels> pixels;
  if (HRESULT hr = TakePixels(wicBitmapSource, format, pixels); FAILED(hr)) return hr;
  ComPtr<Bitmap> made = Make<Bitmap>(factory_.Get(), std::move(pixels), options, dpiX, dpiY);
  if (!made || !made->Valid()) return E_OUTOFMEMORY;
  *bitmap = made.Detach();
  return S_OK;
}

HRESULT DeviceContext::CreateCommandList(ID2D1CommandList** commandList) {
  std::lock_guard guard(*lock_);
  if (HRESULT hr = fault::Check("ID2D1DeviceContext::CreateCommandList"); FAILED(hr)) return hr;
  if (!commandList) return E_INVALIDARG;
  *commandList = nullptr;
  ComPtr<CommandList> made = Make<CommandList>(factory_.Get(), lock_);
  if (!made) return E_OUTOFMEMORY;
  *commandList = made.Detach();
  return S_OK;
}

void DeviceContext::SetTarget(ID2D1Image* image) {
  std::lock_guard guard(*lock_);
  Bitmap* bitmap = dynamic_cast<Bitmap*>(image);
  CommandList* list = dynamic_cast<CommandList*>(image);
  if (image && !bitmap && !list) return Fail(E_INVALIDARG);
  if (bitmap && !(bitmap->GetOptions() & D2D1_BITMAP_OPTIONS_TARGET)) return Fail(D2DERR_INVALID_TARGET);
  if (list && list->Closed()) return Fail(D2DERR_WRONG_STATE);
  if (drawing_) {
    if (!clips_.empty()) Fail(D2DERR_PUSH_POP_UNBALANCED);
    CloseTarget();
  }
  target_ = image;
  targetBitmap_ = bitmap;
  targetList_ = list;
  if (drawing_) OpenTarget();
}

void DeviceContext::GetTarget(ID2D1Image** image) const {
  std::lock_guard guard(*lock_);
  if (!image) return;
  *image = target_.Get();
  if (*image) (*image)->AddRef();
}

void DeviceContext::DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destinationRectangle, FLOAT opacity,
                               D2D1_INTERPOLATION_MODE interpolationMode, const D2D1_RECT_F* sourceRectangle,
                               const D2D1_MATRIX_4X4_F* perspectiveTransform) {
  std::lock_guard guard(*lock_);
  if (!Drawable()) return;
  auto* ours = dynamic_cast<Bitmap*>(bitmap);
  if (!ours) return Fail(bitmap ? D2DERR_WRONG_RESOURCE_DOMAIN : E_INVALIDARG);
  if (perspectiveTransform) return Fail(D2DERR_UNSUPPORTED_OPERATION);
  if (ours->GetOptions() & D2D1_BITMAP_OPTIONS_CANNOT_DRAW) return Fail(D2DERR_BITMAP_CANNOT_DRAW);
  if (targetBitmap_ && ours->Texture() && ours->Texture() == targetBitmap_->Texture())
    return Fail(D2DERR_BITMAP_BOUND_AS_TARGET);

  const D2D1_SIZE_U pixels = ours->GetPixelSize();
  const D2D1_SIZE_F size = ours->GetSize();
  const D2D1_RECT_F whole{0, 0, size.width, size.height};
  const D2D1_RECT_F src = sourceRectangle ? *sourceRectangle : whole;
  const D2D1_RECT_F dst = destinationRectangle ? *destinationRectangle : whole;
  // The source in bitmap pixels, inside the bitmap.
  const double kx = ours->DpiX() / 96.0, ky = ours->DpiY() / 96.0;
  const Box source{std::max(0.0, src.left * kx), std::max(0.0, src.top * ky), std::min<double>(pixels.width, src.right * kx),
                   std::min<double>(pixels.height, src.bottom * ky)};
  opacity = std::clamp(opacity, 0.0f, 1.0f);
  if (!(source.right > source.left) || !(source.bottom > source.top) || !(dst.right > dst.left) ||
      !(dst.bottom > dst.top) || opacity == 0.0f)
    return;

  if (targetList_) return RecordBitmap(ours, source, dst, opacity, interpolationMode);
  const bool cubic = interpolationMode != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR &&
                     interpolationMode != D2D1_INTERPOLATION_MODE_LINEAR;
  const bool axisAligned = transform_._12 == 0 && transform_._21 == 0 && transform_._11 > 0 && transform_._22 > 0;
  if (targetBitmap_ && cubic && axisAligned) return DrawBitmapPixels(ours, source, ToDevice(dst), opacity);
  ReadyTarget(false);
  DrawBitmapCairo(ours, source, dst, opacity, interpolationMode);
}

void DeviceContext::DrawBitmapPixels(Bitmap* bitmap, const Box& source, const Box& destination, float opacity) {
  HRESULT hr = S_OK;
  cairo_surface_t* target = targetBitmap_->SurfaceAsIs(hr);
  cairo_surface_t* image = bitmap->Surface(hr);
  if (!image) return Fail(hr);
  const int32_t width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  // Pixels whose centres lie in the destination, inside the clip and the target. The
  // edges are clamped before they become integers: a destination may lie far beyond
  // what int32 holds (an image at a scale beyond its sheet), or be no number at all.
  double left = std::ceil(destination.left - 0.5), top = std::ceil(destination.top - 0.5);
  double right = std::ceil(destination.right - 0.5), bottom = std::ceil(destination.bottom - 0.5);
  if (!clips_.empty()) {
    const Box& clip = clips_.back();
    left = std::max(left, std::ceil(clip.left - 0.5));
    top = std::max(top, std::ceil(clip.top - 0.5));
    right = std::min(right, std::ceil(clip.right - 0.5));
    bottom = std::min(bottom, std::ceil(clip.bottom - 0.5));
  }
  auto edge = [](double v, int32_t most) { return v >= 0 ? int32_t(std::min<double>(v, most)) : 0; };  // NaN: 0
  PixelRect region{edge(left, width), edge(top, height), edge(right, width), edge(bottom, height)};
  if (region.right <= region.left || region.bottom <= region.top) return ReadyTarget(false);

  cairo_surface_flush(image);
  const ImageView view{cairo_image_surface_get_data(image), uint32_t(cairo_image_surface_get_width(image)),
                       uint32_t(cairo_image_surface_get_height(image)), size_t(cairo_image_surface_get_stride(image))};
  const ResampleMapping mapping{source.left,      source.top,      source.right,      source.bottom,
                                destination.left, destination.top, destination.right, destination.bottom};
  cairo_surface_flush(target);
  uint8_t* pixels = cairo_image_surface_get_data(target);
  const size_t stride = size_t(cairo_image_surface_get_stride(target));
  const uint32_t opacity255 = uint32_t(std::lround(opacity * 255.0f));
  const int32_t rowWidth = region.right - region.left;
  // A fill still to be written (the page's Clear) goes only where the image is not, and
  // is what the image's rows are composited over.
  uint32_t fill = 0;
  const bool filling = TakeTextureFill(target, fill);
  std::vector<bool> drawn(filling ? size_t(region.bottom - region.top) : 0);
  auto fillRows = [&](int32_t from, int32_t to, int32_t left, int32_t right) {
    for (int32_t y = from; y < to; ++y)
      FillWords(pixels + size_t(y) * stride + size_t(left) * 4, size_t(right - left), fill);
  };
  if (filling) {
    fillRows(0, region.top, 0, width);
    fillRows(region.bottom, height, 0, width);
    fillRows(region.top, region.bottom, 0, region.left);
    fillRows(region.top, region.bottom, region.right, width);
  }
  // The resampler keeps a flat alpha of 255 exactly (each pixel's weights sum to one), so
  // an opaque image drawn fully opaque covers its rows: they are copied.
  const bool covers = opacity255 == 255 && bitmap->Pixels() && bitmap->Pixels()->Opaque();
  const bool ok = ResampleCubic(view, mapping, region, [&](int32_t y, const uint8_t* row) {
    uint8_t* to = pixels + size_t(y) * stride + size_t(region.left) * 4;
    if (covers)
      std::memcpy(to, row, size_t(rowWidth) * 4);
    else
      CompositeRow(to, row, rowWidth, opacity255, filling ? &fill : nullptr);
    if (filling) drawn[size_t(y - region.top)] = true;
  });
  // Rows the resampler did not deliver (it ran out of memory) keep the fill.
  if (filling)
    for (int32_t y = region.top; y < region.bottom; ++y)
      if (!drawn[size_t(y - region.top)]) fillRows(y, y + 1, region.left, region.right);
  cairo_surface_mark_dirty(target);
  if (!ok) Fail(E_OUTOFMEMORY);
}

void DeviceContext::DrawBitmapCairo(Bitmap* bitmap, const Box& source, const D2D1_RECT_F& destination, float opacity,
                                    D2D1_INTERPOLATION_MODE mode) {
  HRESULT hr = S_OK;
  cairo_surface_t* image = bitmap->Surface(hr);
  if (!image) return Fail(hr);
  cairo_save(cr_);
  const cairo_matrix_t m = UserToDevice();
  cairo_set_matrix(cr_, &m);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  // User space (DIPs) to the bitmap's pixels: the source rectangle stretched over the
  // destination. A recording keeps the image as it is, at its own resolution.
  const double sx = (source.right - source.left) / (double(destination.right) - destination.left);
  const double sy = (source.bottom - source.top) / (double(destination.bottom) - destination.top);
  cairo_matrix_t toImage;
  cairo_matrix_init(&toImage, sx, 0, 0, sy, source.left - destination.left * sx, source.top - destination.top * sy);
  cairo_pattern_set_matrix(pattern, &toImage);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(pattern, mode == D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR ? CAIRO_FILTER_NEAREST
                                    : mode == D2D1_INTERPOLATION_MODE_LINEAR        ? CAIRO_FILTER_BILINEAR
                                                                                    : CAIRO_FILTER_GOOD);
  cairo_set_source(cr_, pattern);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, destination.left, destination.top, double(destination.right) - destination.left,
                  double(destination.bottom) - destination.top);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, opacity);
  cairo_pattern_destroy(pattern);
  cairo_restore(cr_);
}

void DeviceContext::Record(RecordedDrawing drawing) {
  if (!targetList_->Record(std::move(drawing))) Fail(E_OUTOFMEMORY);
}

// A command list keeps the bitmap's image itself. A texture's pixels can change after
// the call, so they are copied now, as they are when the call is made.
void DeviceContext::RecordBitmap(Bitmap* bitmap, const Box& source, const D2D1_RECT_F& destination, float opacity,
                                 D2D1_INTERPOLATION_MODE mode) {
  RecordedDrawing drawing(RecordedDrawing::Kind::Image, UserToDevice());
  drawing.rect = destination;
  drawing.box[0] = source.left, drawing.box[1] = source.top;
  drawing.box[2] = source.right, drawing.box[3] = source.bottom;
  drawing.opacity = opacity;
  drawing.smooth = mode != D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR;
  drawing.image = bitmap->Pixels();
  if (!drawing.image) {
    HRESULT hr = S_OK;
    cairo_surface_t* surface = bitmap->Surface(hr);
    if (!surface) return Fail(hr);
    cairo_surface_flush(surface);
    const auto width = uint32_t(cairo_image_surface_get_width(surface));
    const auto height = uint32_t(cairo_image_surface_get_height(surface));
    std::shared_ptr<PixelBuffer> copy = PixelBuffer::Allocate(width, height);
    if (!copy) return Fail(E_OUTOFMEMORY);
    const uint8_t* from = cairo_image_surface_get_data(surface);
    const auto stride = size_t(cairo_image_surface_get_stride(surface));
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(copy->data.get() + size_t(y) * copy->stride, from + y * stride, copy->stride);
    try {
      drawing.image = std::make_shared<ImagePixels>(std::move(copy));
    } catch (const std::bad_alloc&) {
      return Fail(E_OUTOFMEMORY);
    }
  }
  Record(std::move(drawing));
}

}  // namespace qp::graphics
