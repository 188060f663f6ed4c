// D2D1CreateFactory, the factory and the Direct2D device over a Direct3D device.
#include <mutex>

#include "platform/com/fault.h"
#include "platform/graphics/d2d_device_context.h"
#include "platform/graphics/pdf_print_control.h"
#include "platform/graphics/print_control_properties.h"
#include "platform/printing/print_document_source.h"

namespace qp::graphics {
namespace {

class Device final : public RuntimeClass<ID2D1Device>, private FactoryResource {
 public:
  Device(ID2D1Factory* factory, ComPtr<ID3D11Device> d3d, FactoryLock lock)
      : FactoryResource(factory), d3d_(std::move(d3d)), lock_(std::move(lock)) {}

  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { GiveFactory(factory); }

  HRESULT STDMETHODCALLTYPE CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS options,
                                                ID2D1DeviceContext** deviceContext) override {
    std::lock_guard guard(*lock_);
    if (HRESULT hr = fault::Check("ID2D1Device::CreateDeviceContext"); FAILED(hr)) return hr;
    if (!deviceContext) return E_INVALIDARG;
    *deviceContext = nullptr;
    ComPtr<DeviceContext> context = Make<DeviceContext>(factory_.Get(), static_cast<ID2D1Device*>(this), lock_);
    if (!context) return E_OUTOFMEMORY;
    *deviceContext = context.Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreatePrintControl(IWICImagingFactory* wicFactory,
                                               IPrintDocumentPackageTarget* documentTarget,
                                               const D2D1_PRINT_CONTROL_PROPERTIES* printControlProperties,
                                               ID2D1PrintControl** printControl) override {
    std::lock_guard guard(*lock_);
    if (HRESULT hr = fault::Check("ID2D1Device::CreatePrintControl"); FAILED(hr)) return hr;
    if (!wicFactory || !documentTarget || !printControl) return E_INVALIDARG;
    *printControl = nullptr;
    D2D1_PRINT_CONTROL_PROPERTIES properties;
    if (!ReadPrintControlProperties(printControlProperties, properties)) return E_INVALIDARG;
    // The print system's target answers the job interface when it takes PDF jobs.
    ComPtr<IQpPrintJobTarget> job;
    if (FAILED(documentTarget->QueryInterface(IID_PPV_ARGS(&job))) || !job)
      return D2DERR_PRINT_FORMAT_NOT_SUPPORTED;
    ComPtr<PdfPrintControl> control = Make<PdfPrintControl>(lock_, std::move(job));
    if (!control) return E_OUTOFMEMORY;
    if (HRESULT hr = control->Start(); FAILED(hr)) return hr;
    *printControl = control.Detach();
    return S_OK;
  }

 private:
  ComPtr<ID3D11Device> d3d_;
  FactoryLock lock_;
};

class Factory final : public RuntimeClass<ID2D1Factory1> {
 public:
  explicit Factory(D2D1_FACTORY_TYPE type) : lock_(std::make_shared<std::recursive_mutex>()), type_(type) {}

  HRESULT STDMETHODCALLTYPE CreateDevice(IDXGIDevice* dxgiDevice, ID2D1Device** d2dDevice) override {
    if (HRESULT hr = fault::Check("ID2D1Factory1::CreateDevice"); FAILED(hr)) return hr;
    if (!dxgiDevice || !d2dDevice) return E_INVALIDARG;
    *d2dDevice = nullptr;
    ComPtr<ID3D11Device> d3d;
    if (FAILED(dxgiDevice->QueryInterface(IID_PPV_ARGS(&d3d))) || !d3d)
      return E_INVALIDARG;
    ComPtr<Device> device = Make<Device>(static_cast<ID2D1Factory*>(this), std::move(d3d), lock_);
    if (!device) return E_OUTOFMEMORY;
    *d2dDevice = device.Detach();
    return S_OK;
  }

 private:
  FactoryLock lock_;
  D2D1_FACTORY_TYPE type_;
};

}  // namespace
}  // namespace qp::graphics

extern "C" HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE factoryType, REFIID riid,
                                            const D2D1_FACTORY_OPTIONS* factoryOptions, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (HRESULT hr = qp::fault::Check("D2D1CreateFactory"); FAILED(hr)) return hr;
  if (factoryType != D2D1_FACTORY_TYPE_SINGLE_THREADED && factoryType != D2D1_FACTORY_TYPE_MULTI_THREADED)
    return E_INVALIDARG;
  if (factoryOptions && factoryOptions->debugLevel > D2D1_DEBUG_LEVEL_INFORMATION) return E_INVALIDARG;
  // Both types lock: a single-threaded factory only promises less.
  qp::ComPtr<qp::graphics::Factory> made = qp::Make<qp::graphics::Factory>(factoryType);
  if (!made) return E_OUTOFMEMORY;
  return made->QueryInterface(riid, factory);
}
