#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/comptr.h"
#include "platform/com/fault.h"
#include "platform/graphics/d3d11.h"
#include "platform/graphics/surface_access.h"
#include "platform/graphics/texture2d.h"
#include "platform/graphics/texture_memory.h"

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
  return CD3D11_TEXTURE2D_DESC(DXGI_FORMAT_B8G8R8A8_UNORM, width, height, 1, 1,
                               D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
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

unsigned char* PixelsOf(ID3D11Texture2D* texture) {
  ComPtr<IDXGISurface> surface;
  if (texture->QueryInterface(IID_PPV_ARGS(&surface)) != S_OK) return nullptr;
  return cairo_image_surface_get_data(qp::graphics::Texture2D::FromSurface(surface.Get())->Pixels());
}

std::vector<uint8_t> ReadBack(ID3D11Texture2D* texture) {
  ComPtr<IDXGISurface> surface;
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  if (texture->QueryInterface(IID_PPV_ARGS(&surface)) == S_OK)
    qp::graphics::ReadSurfacePixels(surface.Get(), w, h, pixels);
  return pixels;
}

// The memory of a released texture serves the next texture of its size, cleared as a
// new one is; memory that anything still draws from or reads is never handed out.
TEST_F(GraphicsDevice, AReleasedTexturesMemoryIsReusedClearOnlyOnceNothingHoldsIt) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(37, 23);  // a size no other test uses
  std::vector<uint8_t> initial(37 * 23 * 4, 0xAB);
  D3D11_SUBRESOURCE_DATA data{initial.data(), 37 * 4, 0};

  ComPtr<ID3D11Texture2D> first;
  ASSERT_EQ(device->CreateTexture2D(&desc, &data, &first), S_OK);
  unsigned char* memory = PixelsOf(first.Get());
  ASSERT_TRUE(memory);
  first.Reset();
  ComPtr<ID3D11Texture2D> second;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &second), S_OK);
  EXPECT_EQ(PixelsOf(second.Get()), memory);
  EXPECT_EQ(ReadBack(second.Get()), std::vector<uint8_t>(initial.size(), 0));

  // A holder of the pixels (as a Direct2D bitmap of the surface is) keeps them its own
  // after the texture is released.
  ASSERT_EQ(device->CreateTexture2D(&desc, &data, &second), S_OK);
  memory = PixelsOf(second.Get());
  ComPtr<IDXGISurface> surface;
  ASSERT_EQ(second.As(&surface), S_OK);
  cairo_surface_t* held = cairo_surface_reference(qp::graphics::Texture2D::FromSurface(surface.Get())->Pixels());
  surface.Reset();
  second.Reset();
  ComPtr<ID3D11Texture2D> third;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &third), S_OK);
  EXPECT_NE(PixelsOf(third.Get()), memory);
  EXPECT_EQ(ReadBack(third.Get()), std::vector<uint8_t>(initial.size(), 0));
  EXPECT_EQ(cairo_image_surface_get_data(held)[0], 0xAB);
  cairo_surface_destroy(held);
  ComPtr<ID3D11Texture2D> fourth;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &fourth), S_OK);
  EXPECT_EQ(PixelsOf(fourth.Get()), memory);
  EXPECT_EQ(ReadBack(fourth.Get()), std::vector<uint8_t>(initial.size(), 0));
}

// A capture shares the texture's memory: it keeps what it saw when the texture is used
// again, and a texture made after the captured one is released gets other memory while
// the capture lives, that memory once the capture is gone.
TEST_F(GraphicsDevice, ACaptureKeepsThePixelsItSawWhateverHappensToTheTexture) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(29, 17);  // a size no other test uses
  const size_t bytes = 29 * 17 * 4;
  std::vector<uint8_t> initial(bytes, 0xAB);
  D3D11_SUBRESOURCE_DATA data{initial.data(), 29 * 4, 0};
  auto pixelsOf = [](const std::shared_ptr<const qp::graphics::TextureCapture>& capture) {
    std::vector<uint8_t> bgra;
    capture->CopyTo(bgra);
    return bgra;
  };

  ComPtr<ID3D11Texture2D> texture;
  ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
  ComPtr<IDXGISurface> surface;
  ASSERT_EQ(texture.As(&surface), S_OK);
  auto first = qp::graphics::CaptureSurfacePixels(surface.Get());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Width(), 29u);
  EXPECT_EQ(first->Height(), 17u);
  unsigned char* memory = PixelsOf(texture.Get());  // a use: the capture takes a copy
  std::fill(memory, memory + bytes, 0x11);
  auto second = qp::graphics::CaptureSurfacePixels(surface.Get());
  ASSERT_TRUE(second);
  surface.Reset();
  texture.Reset();  // its memory stays with the second capture

  ComPtr<ID3D11Texture2D> next;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &next), S_OK);
  EXPECT_NE(PixelsOf(next.Get()), memory);
  EXPECT_EQ(ReadBack(next.Get()), std::vector<uint8_t>(bytes, 0));
  std::fill(PixelsOf(next.Get()), PixelsOf(next.Get()) + bytes, 0x22);
  EXPECT_EQ(pixelsOf(first), initial);
  EXPECT_EQ(pixelsOf(second), std::vector<uint8_t>(bytes, 0x11));
  EXPECT_EQ(ReadBack(next.Get()), std::vector<uint8_t>(bytes, 0x22));

  second.reset();
  ComPtr<ID3D11Texture2D> last;
  ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &last), S_OK);
  EXPECT_EQ(PixelsOf(last.Get()), memory);
  EXPECT_EQ(ReadBack(last.Get()), std::vector<uint8_t>(bytes, 0));
}

TEST_F(GraphicsDevice, ThePoolOfReleasedTextureMemoryIsBounded) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(64, 48);
  std::vector<ComPtr<ID3D11Texture2D>> textures(qp::graphics::kTexturePoolBlocks + 3);
  for (auto& texture : textures) ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
  textures.clear();
  EXPECT_EQ(qp::graphics::PooledTextureBlocks(), qp::graphics::kTexturePoolBlocks);
}

// Threads making and releasing textures of two sizes, each keeping a few alive, get
// memory of their own: what one writes, no other texture sees, and every new texture
// starts clear.
TEST_F(GraphicsDevice, TexturesMadeAndReleasedOnManyThreadsNeverShareMemory) {
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(CreateDevice(D3D_DRIVER_TYPE_HARDWARE, device), S_OK);
  std::atomic<int> faults{0};
  std::atomic<int> ready{0};
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      struct Live {
        ComPtr<ID3D11Texture2D> texture;
        unsigned char* memory;
        size_t bytes;
        uint8_t stamp;
      };
      std::vector<Live> live;
      auto intact = [](const Live& l) {
        return std::all_of(l.memory, l.memory + l.bytes, [&](uint8_t b) { return b == l.stamp; });
      };
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < 200; ++i) {
        D3D11_TEXTURE2D_DESC desc = RenderTargetDesc(i % 2 ? 40 : 24, 30);
        Live made{};
        if (device->CreateTexture2D(&desc, nullptr, &made.texture) != S_OK) {
          ++faults;
          continue;
        }
        std::vector<uint8_t> pixels = ReadBack(made.texture.Get());
        if (pixels.empty() || std::any_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b != 0; })) ++faults;
        made.memory = PixelsOf(made.texture.Get());
        made.bytes = pixels.size();
        made.stamp = uint8_t(1 + t * 50 + i % 50);
        std::fill(made.memory, made.memory + made.bytes, made.stamp);
        live.push_back(std::move(made));
        if (live.size() > 3) {
          if (!intact(live.front())) ++faults;
          live.erase(live.begin());
        }
      }
      for (const Live& l : live)
        if (!intact(l)) ++faults;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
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
