// Prints the stand-in's graphics facts for a comparison with the mingw-w64 headers:
//   graphics_sdk_facts asserts   a translation unit of static assertions (constants,
//                                struct sizes and field offsets) for the mingw compiler;
//   graphics_sdk_facts guids     "NAME d1 d2 d3 b0 ... b7" (decimal) for every GUID and
//                                interface identifier, to match with the headers' text.
// A Windows build compiles the SDK's own declarations; these must agree with them.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/graphics/d2d1.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/dxgi.h"
#include "platform/graphics/wincodec.h"
#include "platform/printing/documenttarget.h"

// clang-format off
#define QP_SDK_CONSTANTS(X) \
  X(DXGI_FORMAT_UNKNOWN) X(DXGI_FORMAT_R8G8B8A8_UNORM) X(DXGI_FORMAT_B8G8R8A8_UNORM) \
  X(DXGI_FORMAT_B8G8R8X8_UNORM) X(D3D_DRIVER_TYPE_UNKNOWN) X(D3D_DRIVER_TYPE_HARDWARE) \
  X(D3D_DRIVER_TYPE_REFERENCE) X(D3D_DRIVER_TYPE_NULL) X(D3D_DRIVER_TYPE_SOFTWARE) X(D3D_DRIVER_TYPE_WARP) \
  X(D3D_FEATURE_LEVEL_9_1) X(D3D_FEATURE_LEVEL_9_2) X(D3D_FEATURE_LEVEL_9_3) X(D3D_FEATURE_LEVEL_10_0) \
  X(D3D_FEATURE_LEVEL_10_1) X(D3D_FEATURE_LEVEL_11_0) X(D3D_FEATURE_LEVEL_11_1) \
  X(D3D11_CREATE_DEVICE_SINGLETHREADED) X(D3D11_CREATE_DEVICE_DEBUG) X(D3D11_CREATE_DEVICE_BGRA_SUPPORT) \
  X(D3D11_USAGE_DEFAULT) X(D3D11_USAGE_IMMUTABLE) X(D3D11_USAGE_DYNAMIC) X(D3D11_USAGE_STAGING) \
  X(D3D11_BIND_VERTEX_BUFFER) X(D3D11_BIND_INDEX_BUFFER) X(D3D11_BIND_CONSTANT_BUFFER) \
  X(D3D11_BIND_SHADER_RESOURCE) X(D3D11_BIND_RENDER_TARGET) X(D3D11_CPU_ACCESS_WRITE) X(D3D11_CPU_ACCESS_READ) \
  X(D3D11_SDK_VERSION) X(WICDecodeMetadataCacheOnDemand) X(WICDecodeMetadataCacheOnLoad) \
  X(WICBitmapDitherTypeNone) X(WICBitmapDitherTypeSolid) X(WICBitmapDitherTypeOrdered4x4) \
  X(WICBitmapDitherTypeOrdered8x8) X(WICBitmapDitherTypeOrdered16x16) X(WICBitmapDitherTypeErrorDiffusion) \
  X(WICBitmapPaletteTypeCustom) X(WICBitmapPaletteTypeMedianCut) X(WICBitmapPaletteTypeFixedBW) \
  X(WICBitmapNoCache) X(WICBitmapCacheOnDemand) X(WICBitmapCacheOnLoad) X(D2D1_FACTORY_TYPE_SINGLE_THREADED) \
  X(D2D1_FACTORY_TYPE_MULTI_THREADED) X(D2D1_DEBUG_LEVEL_NONE) X(D2D1_DEBUG_LEVEL_ERROR) \
  X(D2D1_DEBUG_LEVEL_WARNING) X(D2D1_DEBUG_LEVEL_INFORMATION) X(D2D1_DEVICE_CONTEXT_OPTIONS_NONE) \
  X(D2D1_DEVICE_CONTEXT_OPTIONS_ENABLE_MULTITHREADED_OPTIMIZATIONS) X(D2D1_ALPHA_MODE_UNKNOWN) \
  X(D2D1_ALPHA_MODE_PREMULTIPLIED) X(D2D1_ALPHA_MODE_STRAIGHT) X(D2D1_ALPHA_MODE_IGNORE) \
  X(D2D1_BITMAP_OPTIONS_NONE) X(D2D1_BITMAP_OPTIONS_TARGET) X(D2D1_BITMAP_OPTIONS_CANNOT_DRAW) \
  X(D2D1_BITMAP_OPTIONS_CPU_READ) X(D2D1_BITMAP_OPTIONS_GDI_COMPATIBLE) \
  X(D2D1_CAP_STYLE_FLAT) X(D2D1_CAP_STYLE_SQUARE) X(D2D1_CAP_STYLE_ROUND) X(D2D1_CAP_STYLE_TRIANGLE) \
  X(D2D1_LINE_JOIN_MITER) X(D2D1_LINE_JOIN_BEVEL) X(D2D1_LINE_JOIN_ROUND) X(D2D1_LINE_JOIN_MITER_OR_BEVEL) \
  X(D2D1_DASH_STYLE_SOLID) X(D2D1_DASH_STYLE_DASH) X(D2D1_DASH_STYLE_DOT) X(D2D1_DASH_STYLE_DASH_DOT) \
  X(D2D1_DASH_STYLE_DASH_DOT_DOT) X(D2D1_DASH_STYLE_CUSTOM) X(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE) \
  X(D2D1_ANTIALIAS_MODE_ALIASED) X(D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR) X(D2D1_INTERPOLATION_MODE_LINEAR) \
  X(D2D1_INTERPOLATION_MODE_CUBIC) X(D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR) \
  X(D2D1_INTERPOLATION_MODE_ANISOTROPIC) X(D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC) \
  X(D2D1_PRINT_FONT_SUBSET_MODE_DEFAULT) X(D2D1_PRINT_FONT_SUBSET_MODE_EACHPAGE) \
  X(D2D1_PRINT_FONT_SUBSET_MODE_NONE) X(D2D1_COLOR_SPACE_CUSTOM) X(D2D1_COLOR_SPACE_SRGB) \
  X(D2D1_COLOR_SPACE_SCRGB)

#define QP_SDK_HRESULTS(X) \
  X(DXGI_ERROR_INVALID_CALL) X(DXGI_ERROR_UNSUPPORTED) X(DXGI_ERROR_DEVICE_REMOVED) X(WINCODEC_ERR_WRONGSTATE) \
  X(WINCODEC_ERR_VALUEOUTOFRANGE) X(WINCODEC_ERR_NOTINITIALIZED) X(WINCODEC_ERR_PALETTEUNAVAILABLE) \
  X(WINCODEC_ERR_COMPONENTNOTFOUND) X(WINCODEC_ERR_IMAGESIZEOUTOFRANGE) X(WINCODEC_ERR_BADIMAGE) \
  X(WINCODEC_ERR_BADHEADER) X(WINCODEC_ERR_FRAMEMISSING) X(WINCODEC_ERR_BADSTREAMDATA) \
  X(WINCODEC_ERR_STREAMREAD) X(WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT) X(WINCODEC_ERR_UNSUPPORTEDOPERATION) \
  X(WINCODEC_ERR_INSUFFICIENTBUFFER) X(D2DERR_WRONG_STATE) X(D2DERR_NOT_INITIALIZED) \
  X(D2DERR_UNSUPPORTED_OPERATION) X(D2DERR_INTERNAL_ERROR) X(D2DERR_INVALID_CALL) \
  X(D2DERR_MAX_TEXTURE_SIZE_EXCEEDED) X(D2DERR_BAD_NUMBER) X(D2DERR_WRONG_FACTORY) \
  X(D2DERR_POP_CALL_DID_NOT_MATCH_PUSH) X(D2DERR_WRONG_RESOURCE_DOMAIN) X(D2DERR_PUSH_POP_UNBALANCED) \
  X(D2DERR_EXCEEDS_MAX_BITMAP_SIZE) X(D2DERR_BITMAP_CANNOT_DRAW) X(D2DERR_INVALID_TARGET) \
  X(D2DERR_BITMAP_BOUND_AS_TARGET) X(D2DERR_PRINT_JOB_CLOSED) X(D2DERR_PRINT_FORMAT_NOT_SUPPORTED)

#define QP_SDK_STRUCTS(X) \
  X(DXGI_SAMPLE_DESC) X(DXGI_SURFACE_DESC) X(D3D11_TEXTURE2D_DESC) X(CD3D11_TEXTURE2D_DESC) \
  X(D3D11_SUBRESOURCE_DATA) X(WICRect) X(D2D_POINT_2F) X(D2D_SIZE_F) X(D2D_SIZE_U) X(D2D_RECT_F) \
  X(D2D_MATRIX_3X2_F) X(D2D_MATRIX_4X4_F) \
  X(D3DCOLORVALUE) X(D2D1_FACTORY_OPTIONS) X(D2D1_PIXEL_FORMAT) X(D2D1_BITMAP_PROPERTIES1) \
  X(D2D1_BRUSH_PROPERTIES) X(D2D1_PRINT_CONTROL_PROPERTIES)

#define QP_SDK_FIELDS(X) \
  X(DXGI_SAMPLE_DESC, Count) X(DXGI_SAMPLE_DESC, Quality) X(DXGI_SURFACE_DESC, Width) \
  X(DXGI_SURFACE_DESC, Height) X(DXGI_SURFACE_DESC, Format) X(DXGI_SURFACE_DESC, SampleDesc) \
  X(D3D11_TEXTURE2D_DESC, Width) X(D3D11_TEXTURE2D_DESC, Height) X(D3D11_TEXTURE2D_DESC, MipLevels) \
  X(D3D11_TEXTURE2D_DESC, ArraySize) X(D3D11_TEXTURE2D_DESC, Format) X(D3D11_TEXTURE2D_DESC, SampleDesc) \
  X(D3D11_TEXTURE2D_DESC, Usage) X(D3D11_TEXTURE2D_DESC, BindFlags) X(D3D11_TEXTURE2D_DESC, CPUAccessFlags) \
  X(D3D11_TEXTURE2D_DESC, MiscFlags) X(D3D11_SUBRESOURCE_DATA, pSysMem) X(D3D11_SUBRESOURCE_DATA, SysMemPitch) \
  X(D3D11_SUBRESOURCE_DATA, SysMemSlicePitch) X(WICRect, X) X(WICRect, Y) X(WICRect, Width) X(WICRect, Height) \
  X(D2D_POINT_2F, x) X(D2D_POINT_2F, y) X(D2D_SIZE_F, width) X(D2D_SIZE_F, height) X(D2D_SIZE_U, width) \
  X(D2D_SIZE_U, height) X(D2D_RECT_F, left) X(D2D_RECT_F, top) X(D2D_RECT_F, right) X(D2D_RECT_F, bottom) \
  X(D2D_MATRIX_3X2_F, _11) X(D2D_MATRIX_3X2_F, _12) X(D2D_MATRIX_3X2_F, _21) X(D2D_MATRIX_3X2_F, _22) \
  X(D2D_MATRIX_3X2_F, _31) X(D2D_MATRIX_3X2_F, _32) X(D2D_MATRIX_4X4_F, _11) X(D2D_MATRIX_4X4_F, _12) \
  X(D2D_MATRIX_4X4_F, _13) X(D2D_MATRIX_4X4_F, _14) X(D2D_MATRIX_4X4_F, _21) X(D2D_MATRIX_4X4_F, _22) \
  X(D2D_MATRIX_4X4_F, _23) X(D2D_MATRIX_4X4_F, _24) X(D2D_MATRIX_4X4_F, _31) X(D2D_MATRIX_4X4_F, _32) \
  X(D2D_MATRIX_4X4_F, _33) X(D2D_MATRIX_4X4_F, _34) X(D2D_MATRIX_4X4_F, _41) X(D2D_MATRIX_4X4_F, _42) \
  X(D2D_MATRIX_4X4_F, _43) X(D2D_MATRIX_4X4_F, _44) X(D3DCOLORVALUE, r) X(D3DCOLORVALUE, g) X(D3DCOLORVALUE, b) \
  X(D3DCOLORVALUE, a) X(D2D1_FACTORY_OPTIONS, debugLevel) X(D2D1_PIXEL_FORMAT, format) \
  X(D2D1_PIXEL_FORMAT, alphaMode) X(D2D1_BITMAP_PROPERTIES1, pixelFormat) X(D2D1_BITMAP_PROPERTIES1, dpiX) \
  X(D2D1_BITMAP_PROPERTIES1, dpiY) X(D2D1_BITMAP_PROPERTIES1, bitmapOptions) \
  X(D2D1_BITMAP_PROPERTIES1, colorContext) X(D2D1_BRUSH_PROPERTIES, opacity) \
  X(D2D1_BRUSH_PROPERTIES, transform) X(D2D1_PRINT_CONTROL_PROPERTIES, fontSubset) \
  X(D2D1_PRINT_CONTROL_PROPERTIES, rasterDPI) X(D2D1_PRINT_CONTROL_PROPERTIES, colorSpace)

#define QP_SDK_GUIDS(X) \
  X(CLSID_WICImagingFactory2) X(GUID_WICPixelFormatDontCare) X(GUID_WICPixelFormat32bppBGRA) \
  X(GUID_WICPixelFormat32bppPBGRA) X(GUID_ContainerFormatPng)

#define QP_SDK_INTERFACES(X) \
  X(ID2D1Resource) X(ID2D1Image) X(ID2D1Bitmap) X(ID2D1Bitmap1) X(ID2D1CommandList) X(ID2D1Brush) \
  X(ID2D1SolidColorBrush) X(ID2D1StrokeStyle) X(ID2D1RenderTarget) X(ID2D1DeviceContext) X(ID2D1PrintControl) \
  X(ID2D1Device) X(ID2D1Factory) X(ID2D1Factory1) X(ID3D11DeviceChild) X(ID3D11Resource) X(ID3D11Texture2D) \
  X(ID3D11DeviceContext) X(ID3D11Device) X(IDXGIObject) X(IDXGIAdapter) X(IDXGIDevice) X(IDXGIDeviceSubObject) \
  X(IDXGISurface) X(IWICPalette) X(IWICBitmapSource) X(IWICBitmapFrameDecode) X(IWICBitmap) \
  X(IWICFormatConverter) X(IWICBitmapDecoder) X(IWICImagingFactory) X(IPrintDocumentPackageTarget)
// clang-format on

namespace {

void PrintGuid(const char* name, const GUID& g) {
  std::printf("%s %u %u %u", name, unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3));
  for (unsigned char b : g.Data4) std::printf(" %u", unsigned(b));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "asserts") == 0) {
    std::printf("#include <cstddef>\n#include <windows.h>\n#include <d2d1_1.h>\n#include <d3d11.h>\n"
                "#include <dxgi.h>\n#include <wincodec.h>\n#include <documenttarget.h>\n");
#define X(name) std::printf("static_assert(static_cast<long long>(%s) == %lldLL, \"%s\");\n", #name, \
                            static_cast<long long>(name), #name);
    QP_SDK_CONSTANTS(X)
#undef X
    // d2derr.h spells its codes as unsigned literals: compare them as HRESULTs.
#define X(name) std::printf("static_assert(static_cast<HRESULT>(%s) == %lldLL, \"%s\");\n", #name, \
                            static_cast<long long>(name), #name);
    QP_SDK_HRESULTS(X)
#undef X
#define X(type) std::printf("static_assert(sizeof(%s) == %zu, \"size of %s\");\n", #type, sizeof(type), #type);
    QP_SDK_STRUCTS(X)
#undef X
#define X(type, field) std::printf("static_assert(offsetof(%s, %s) == %zu, \"%s::%s\");\n", #type, #field, \
                                   offsetof(type, field), #type, #field);
    QP_SDK_FIELDS(X)
#undef X
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "guids") == 0) {
#define X(name) PrintGuid(#name, name);
    QP_SDK_GUIDS(X)
#undef X
#define X(type) PrintGuid(#type, __uuidof(type));
    QP_SDK_INTERFACES(X)
#undef X
    return 0;
  }
  std::fprintf(stderr, "usage: %s asserts|guids\n", argv[0]);
  return 2;
}
