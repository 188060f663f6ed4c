#include <gtest/gtest.h>

#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/fault.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/surface_access.h"

namespace {

using qp::ComPtr;

class GraphicsDevice : public ::testing::Test {
 protected:
  void SetUp() override { qp::fault::Reset(); }
  void TearDown() override { qp::fault::Reset(); }
};

HRESULT CreateDevice(D3D_DRIVER_TYPE type, ComPtr<ID3D11Device>& device) {
  return D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                           &device, nullptr, nullptr);
}

D3D11_TEXTURE2D_DESC RenderTargetDesc(UINT width, UINT height) {
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  return desc;
}

TEST_F(GraphicsDevice, HardwareCanBeMadeToFailSoThatWarpIsTheFallback) {
  qp::fault::Inject("D3D11CreateDevice", DXGI_ERROR_UNSUPPORTED, 1, u"HARDWARE");
  ComPtr<ID3D11Device> device;
  EXPECT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), DXGI_ERROR_UNSUPPORTED);
  EXPECT_FALSE(device);
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_WARP, device), S_OK);
  ComPtr<IDXGIDevice> dxgi;
  EXPECT_EQ(device.As(&dxgi), S_OK);
  EXPECT_EQ(qp::fault::CallCount("D3D11CreateDevice", u"WARP"), 1);
  EXPECT_EQ(CreateDevice(D3D_DRIVER_TYPE_REFERENCE, device), DXGI_ERROR_UNSUPPORTED);
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, 6, &device, nullptr, nullptr),
            E_INVALIDARG);
}

TEST_F(GraphicsDevice, TextureIsClearBgraWhoseSurfaceReadsBack) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  // Initial data shows that rows keep their order and bytes their B, G, R, A order.
  std::vector<uint8_t> initial(3 * 2 * 4);
  for (size_t i = 0; i < initial.size(); ++i) initial[i] = uint8_t(i * 7);
  D3D11_SUBRESOURCE_DATA data{initial.data(), 3 * 4, 0};
  ComPtr<ID3D11Texture2D> texture;
  D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(3, 2);
  ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
  ComPtr<IDXGISurface> surface;
  ASSERT_EQ(texture.As(&surface), S_OK);
  DXGI_SURFACE_DESC surfaceDesc{};
  ASSERT_EQ(surface->GetDesc(&surfaceDesc), S_OK);
  EXPECT_EQ(surfaceDesc.Width, 3u);
  EXPECT_EQ(surfaceDesc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);

  uint32_t w = 0, h = 0;
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(qp::graphics::ReadSurfacePixels(surface.Get(), w, h, pixels));
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(pixels, initial);

  ComPtr<ID3D11Texture2D> blank;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &blank), S_OK);
  ComPtr<IDXGISurface> blankSurface;
  ASSERT_EQ(blank.As(&blankSurface), S_OK);
  ASSERT_TRUE(qp::graphics::ReadSurfacePixels(blankSurface.Get(), w, h, pixels));
  EXPECT_EQ(pixels, std::vector<uint8_t>(3 * 2 * 4, 0));
}

TEST_F(GraphicsDevice, TextureDescriptionsOutsideWhatDrawingNeedsAreRefused) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  struct Case {
    const char* what;
    void (*change)(D3D11_TEXTURE2D_DESC&);
  } cases[] = {
      {"zero width", [](D3D11_TEXTURE2D_DESC& d) { d.Width = 0; }},
      {"beyond 16384", [](D3D11_TEXTURE2D_DESC& d) { d.Height = 16385; }},
      {"other format", [](D3D11_TEXTURE2D_DESC& d) { d.Format = DXGI_FORMAT_R8G8B8A8_UNORM; }},
      {"multisampled", [](D3D11_TEXTURE2D_DESC& d) { d.SampleDesc.Count = 4; }},
      {"array", [](D3D11_TEXTURE2D_DESC& d) { d.ArraySize = 2; }},
  };
  for (const Case& c : cases) {
    D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(8, 8);
    c.change(desc);
    ComPtr<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), E_INVALIDARG) << c.what;
    EXPECT_FALSE(texture) << c.what;
  }
  qp::fault::Inject("ID3D11Device::CreateTexture2D", E_OUTOFMEMORY);
  D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(8, 8);
  ComPtr<ID3D11Texture2D> texture;
  EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), E_OUTOFMEMORY);
}

}  // namespace
