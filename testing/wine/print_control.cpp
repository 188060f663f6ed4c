#include "testing/wine/print_control.h"

#include <d2d1_1.h>
#include <d2d1_1helper.h>
#include <d3d11.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/com/runtime_class.h"
#include "testing/wine/d2d1_slots.h"
#include "testing/wine/replay_print_control.h"
#include "platform/printing/print_job_target.h"

namespace qp::graphics {
namespace {

using EndDrawSlot = HRESULT(STDMETHODCALLTYPE*)(ID2D1DeviceContext*, D2D1_TAG*, D2D1_TAG*);
using DrawBitmapSlot = void(STDMETHODCALLTYPE*)(ID2D1DeviceContext*, ID2D1Bitmap*, const D2D1_RECT_F*, FLOAT,
                                                D2D1_INTERPOLATION_MODE, const D2D1_RECT_F*,
                                                const D2D1_MATRIX_4X4_F*);

// Wine's own code, which the replacements call.
std::atomic<EndDrawSlot> wineEndDraw{nullptr};
std::atomic<DrawBitmapSlot> wineDrawBitmap{nullptr};

bool DrawsIntoCommandList(ID2D1DeviceContext* context) {
  ComPtr<ID2D1Image> target;
  context->GetTarget(&target);
  ComPtr<ID2D1CommandList> commands;
  return target && SUCCEEDED(target.As(&commands));
}

HRESULT STDMETHODCALLTYPE ReplayCreatePrintControl(ID2D1Device* device, IWICImagingFactory* wicFactory,
                                                   IPrintDocumentPackageTarget* documentTarget,
                                                   const D2D1_PRINT_CONTROL_PROPERTIES* properties,
                                                   ID2D1PrintControl** printControl) {
  return CreateReplayPrintControl(device, wicFactory, documentTarget, properties, printControl);
}

// Wine records a command list's drawings and then refuses to end them; the list is
// complete, as on Windows.
HRESULT STDMETHODCALLTYPE ReplayEndDraw(ID2D1DeviceContext* context, D2D1_TAG* tag1, D2D1_TAG* tag2) {
  const HRESULT hr = wineEndDraw.load()(context, tag1, tag2);
  if (hr != E_NOTIMPL || !DrawsIntoCommandList(context)) return hr;
  if (tag1) *tag1 = 0;
  if (tag2) *tag2 = 0;
  return S_OK;
}

// Wine's command list keeps a DrawBitmap's rectangles as pointers into its own buffer,
// which later commands move, so Stream hands back freed memory. Into a command list the
// bitmap goes as what Wine draws it with everywhere else: a rectangle filled with a
// clamped bitmap brush that maps the source rectangle onto the destination; the same
// pixels, as the replay test shows. A perspective transform, which a brush cannot
// carry, is left to Wine.
void STDMETHODCALLTYPE ReplayDrawBitmap(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap,
                                        const D2D1_RECT_F* destination, FLOAT opacity, D2D1_INTERPOLATION_MODE mode,
                                        const D2D1_RECT_F* source, const D2D1_MATRIX_4X4_F* perspective) {
  if (!bitmap || perspective || !DrawsIntoCommandList(context))
    return wineDrawBitmap.load()(context, bitmap, destination, opacity, mode, source, perspective);
  const D2D1_SIZE_F size = bitmap->GetSize();
  const D2D1_RECT_F s = source ? *source : D2D1_RECT_F{0, 0, size.width, size.height};
  const D2D1_RECT_F d = destination ? *destination : D2D1_RECT_F{0, 0, s.right - s.left, s.bottom - s.top};
  // An empty source shows nothing, and would make the brush's matrix infinite.
  if (!(s.right != s.left && s.bottom != s.top)) return;
  const float scaleX = std::fabs((d.right - d.left) / (s.right - s.left));
  const float scaleY = std::fabs((d.bottom - d.top) / (s.bottom - s.top));
  const D2D1_BITMAP_BRUSH_PROPERTIES1 brushBitmap{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, mode};
  const D2D1_BRUSH_PROPERTIES brushProperties{
      opacity, D2D1::Matrix3x2F(scaleX, 0, 0, scaleY, std::min(d.left, d.right) - std::min(s.left, s.right) * scaleX,
                                std::min(d.top, d.bottom) - std::min(s.top, s.bottom) * scaleY)};
  ComPtr<ID2D1BitmapBrush1> brush;
  if (FAILED(context->CreateBitmapBrush(bitmap, &brushBitmap, &brushProperties, &brush)))
    return wineDrawBitmap.load()(context, bitmap, destination, opacity, mode, source, perspective);
  context->FillRectangle(&d, brush.Get());
}

HRESULT Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr,
               "replay print control: %s (0x%08lx); Direct2D printing does not work in this process, so no job "
               "will be printed\n",
               what, static_cast<unsigned long>(hr));
  return FAILED(hr) ? hr : E_UNEXPECTED;
}

bool OnWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool InModule(const void* address, HMODULE module) {
  HMODULE found = nullptr;
  return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &found) &&
         found == module;
}

void** Vtable(IUnknown* object) { return *reinterpret_cast<void***>(object); }

// Writes one vtable entry of a read-only section, keeping the page's execute right.
bool WriteSlot(void** slot, void* value) {
  MEMORY_BASIC_INFORMATION page{};
  if (!VirtualQuery(slot, &page, sizeof page)) return false;
  const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof(void*), (page.Protect & executable) ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE,
                      &old))
    return false;
  InterlockedExchangePointer(slot, value);
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof(void*), old, &ignored);
  return true;
}

// A document target for the checks: it takes PDF jobs into a temporary file, and says
// whether a print control asked it for one.
class ProbeTarget final : public RuntimeClass<IPrintDocumentPackageTarget, IQpPrintJobTarget> {
 public:
  explicit ProbeTarget(std::string path) : path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE GetPackageTargetTypes(UINT32* count, GUID** types) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPackageTarget(REFGUID type, REFIID riid, void** target) override {
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  std::string PartialOutputPath() override {
    asked = true;
    return path_;
  }
  void PageAdded(double widthDips, double heightDips) override { ++pages; }
  HRESULT JobClosed() override { return S_OK; }
  bool IsCancelled() override { return false; }

  bool asked = false;
  int pages = 0;

 private:
  const std::string path_;
};

std::wstring ProbeFile() {
  wchar_t folder[MAX_PATH], file[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"qpp", 0, file)) return {};
  return file;
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(std::max(n, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// What the checks draw with: a Direct3D device (hardware, else WARP) and Direct2D on it.
struct Probe {
  ComPtr<IWICImagingFactory> wic;
  ComPtr<ID2D1Factory1> factory;
  ComPtr<IDXGIDevice> dxgi;

  HRESULT Open() {
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    if (FAILED(hr)) return hr;
    ComPtr<ID3D11Device> d3d;
    for (D3D_DRIVER_TYPE type : {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP}) {
      hr = D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                             &d3d, nullptr, nullptr);
      if (SUCCEEDED(hr)) break;
    }
    if (FAILED(hr)) return hr;
    if (FAILED(hr = d3d.As(&dxgi))) return hr;
    return D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                             reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
  }

  HRESULT NewContext(ComPtr<ID2D1Device>& device, ComPtr<ID2D1DeviceContext>& context) {
    HRESULT hr = factory->CreateDevice(dxgi.Get(), &device);
    if (SUCCEEDED(hr)) hr = device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context);
    return hr;
  }

  // Records a filled square into a new command list and ends the drawing: EndDraw's answer.
  HRESULT Record(ID2D1DeviceContext* context, ComPtr<ID2D1CommandList>& commands) {
    HRESULT hr = context->CreateCommandList(&commands);
    if (FAILED(hr)) return hr;
    ComPtr<ID2D1SolidColorBrush> brush;
    const D2D1_COLOR_F blue{0, 0, 1, 1};
    if (FAILED(hr = context->CreateSolidColorBrush(&blue, nullptr, &brush))) return hr;
    context->SetTarget(commands.Get());
    context->BeginDraw();
    const D2D1_RECT_F square{1, 1, 3, 3};
    context->FillRectangle(&square, brush.Get());
    hr = context->EndDraw(nullptr, nullptr);
    context->SetTarget(nullptr);
    return hr;
  }
};

HRESULT Install() {
  // Windows prints with its own print control.
  if (!OnWine()) return S_OK;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  struct ComScope {
    bool owned;
    ~ComScope() {
      if (owned) CoUninitialize();
    }
  } comScope{SUCCEEDED(com)};
  const HMODULE d2d1 = GetModuleHandleW(L"d2d1.dll");
  Probe probe;
  HRESULT hr = probe.Open();
  if (FAILED(hr)) return Fail("no Direct3D device and Direct2D to check Wine's d2d1 with", hr);
  const std::wstring probeFile = ProbeFile();
  if (probeFile.empty()) return Fail("no temporary file for the check", HRESULT_FROM_WIN32(GetLastError()));
  struct FileScope {
    const std::wstring& path;
    ~FileScope() { DeleteFileW(path.c_str()); }
  } fileScope{probeFile};

  // Wine as it is: every slot Wine's own code in d2d1.dll, its printing stubs answering
  // E_NOTIMPL.
  ComPtr<ID2D1Device> device;
  ComPtr<ID2D1DeviceContext> context;
  if (FAILED(hr = probe.NewContext(device, context))) return Fail("no Direct2D device context", hr);
  void** deviceSlots = Vtable(device.Get());
  void** contextSlots = Vtable(context.Get());
  struct Replaced {
    bool onDevice;  // else on the device context
    int index;
    void* replacement;
    void** slot = nullptr;
    void* wine = nullptr;
  } replaced[] = {
      {true, QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT, reinterpret_cast<void*>(&ReplayCreatePrintControl)},
      {false, QP_D2D1_DEVICE_CONTEXT_END_DRAW_SLOT, reinterpret_cast<void*>(&ReplayEndDraw)},
      {false, QP_D2D1_DEVICE_CONTEXT_DRAW_BITMAP_SLOT, reinterpret_cast<void*>(&ReplayDrawBitmap)},
  };
  bool laidOut = d2d1 && InModule(deviceSlots, d2d1) && InModule(contextSlots, d2d1);
  for (Replaced& r : replaced) {
    r.slot = (r.onDevice ? deviceSlots : contextSlots) + r.index;
    r.wine = *r.slot;
    laidOut = laidOut && InModule(r.wine, d2d1);
  }
  if (!laidOut)
    return Fail("Wine's d2d1 is not laid out as this Wine's: its device and context vtables are not in d2d1.dll",
                E_UNEXPECTED);
  ComPtr<ProbeTarget> before = Make<ProbeTarget>(Utf8(probeFile));
  if (!before) return Fail("out of memory", E_OUTOFMEMORY);
  ComPtr<ID2D1PrintControl> control;
  hr = device->CreatePrintControl(probe.wic.Get(), before.Get(), nullptr, &control);
  if (hr != E_NOTIMPL || control)
    return Fail("Wine's ID2D1Device::CreatePrintControl does not answer E_NOTIMPL as the stub replaced here does",
                SUCCEEDED(hr) ? E_UNEXPECTED : hr);
  ComPtr<ID2D1CommandList> commands;
  hr = probe.Record(context.Get(), commands);
  if (hr != E_NOTIMPL)
    return Fail("Wine's EndDraw on a command list does not answer E_NOTIMPL as the code replaced here does",
                SUCCEEDED(hr) ? E_UNEXPECTED : hr);

  wineEndDraw = reinterpret_cast<EndDrawSlot>(replaced[1].wine);
  wineDrawBitmap = reinterpret_cast<DrawBitmapSlot>(replaced[2].wine);
  auto restore = [&] {
    for (const Replaced& r : replaced) WriteSlot(r.slot, r.wine);
  };
  for (const Replaced& r : replaced) {
    if (!WriteSlot(r.slot, r.replacement)) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      restore();
      return Fail("the vtables of Wine's d2d1 cannot be written", hr);
    }
  }

  // The replacement as every later caller meets it: a fresh device ends a command
  // list's drawing and makes our print control, which prints that list.
  auto check = [&]() -> const char* {
    ComPtr<ID2D1Device> freshDevice;
    ComPtr<ID2D1DeviceContext> freshContext;
    if (FAILED(probe.NewContext(freshDevice, freshContext))) return "no fresh Direct2D device context";
    for (const Replaced& r : replaced) {
      IUnknown* owner = r.onDevice ? static_cast<IUnknown*>(freshDevice.Get()) : freshContext.Get();
      if (Vtable(owner)[r.index] != r.replacement) return "a fresh device does not use the replaced slots";
    }
    ComPtr<ID2D1CommandList> page;
    if (FAILED(probe.Record(freshContext.Get(), page)) || FAILED(page->Close()))
      return "EndDraw on a command list still fails";
    ComPtr<ProbeTarget> after = Make<ProbeTarget>(Utf8(probeFile));
    ComPtr<ID2D1PrintControl> replay;
    if (!after || FAILED(freshDevice->CreatePrintControl(probe.wic.Get(), after.Get(), nullptr, &replay)) || !replay ||
        !after->asked)
      return "CreatePrintControl does not make the replay print control";
    const D2D1_SIZE_F size{4, 4};
    if (FAILED(replay->AddPage(page.Get(), size, nullptr, nullptr, nullptr)) || after->pages != 1)
      return "the replay print control cannot print a recorded page";
    return nullptr;  // released unclosed: the job is abandoned and its file removed
  };
  if (const char* failure = check()) {
    restore();
    return Fail(failure, E_FAIL);
  }
  return S_OK;
}

}  // namespace

HRESULT InstallReplayPrintControl() {
  static const HRESULT result = Install();
  return result;
}

}  // namespace qp::graphics
