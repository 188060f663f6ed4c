// A minimal host for the print system's own tests: a window, the print manager, the
// handlers a printing application registers, and a small document source that draws
// each preview page in a colour of its own and writes a real job file when printing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/com/runtime_class.h"
#include "platform/graphics/d3d11.h"
#include "platform/printing/print_job_target.h"
#include "testing/sim/sim.h"
#include "platform/printing/print_document_source.h"
#include "tests/support/winrt_namespaces.h"
#include "tests/support/temp_folder.h"

namespace printing_test {

using qp::ComPtr;

// Objects of the test that are still alive; every test ends with none.
inline std::atomic<int> g_alive{0};

struct Counted {
  Counted() { ++g_alive; }
  ~Counted() { --g_alive; }
};

// An HSTRING of the test's own, deleted with the object.
class Text {
 public:
  explicit Text(const std::u16string& text) {
    WindowsCreateString(text.data(), static_cast<UINT32>(text.size()), &value_);
  }
  ~Text() { WindowsDeleteString(value_); }
  operator HSTRING() const { return value_; }

 private:
  HSTRING value_ = nullptr;
};

inline std::u16string Read(HSTRING s) {
  UINT32 length = 0;
  const char16_t* chars = WindowsGetStringRawBuffer(s, &length);
  std::u16string text(chars, length);
  WindowsDeleteString(s);
  return text;
}

template <class I>
ComPtr<I> Factory(const char16_t* className) {
  ComPtr<I> factory;
  Text name(className);
  EXPECT_EQ(RoGetActivationFactory(name, __uuidof(I), reinterpret_cast<void**>(factory.GetAddressOf())), S_OK);
  return factory;
}

inline ComPtr<IInspectable> Box(const std::u16string& text) {
  ComPtr<IInspectable> value;
  auto statics = Factory<IPropertyValueStatics>(RuntimeClass_Windows_Foundation_PropertyValue);
  if (statics) {
    EXPECT_EQ(statics->CreateString(Text(text), &value), S_OK);
  }
  return value;
}

inline std::u16string Unbox(IInspectable* value) {
  ComPtr<IPropertyValue> property;
  if (!value || FAILED(value->QueryInterface(IID_PPV_ARGS(&property)))) return u"<not a property value>";
  HSTRING text = nullptr;
  if (FAILED(property->GetString(&text))) return u"<not a string>";
  return Read(text);
}

// A delegate whose Invoke runs a function.
template <class I, class... Args>
class Delegate final : public qp::RuntimeClass<I>, Counted {
 public:
  explicit Delegate(std::function<HRESULT(Args...)> body) : body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return body_(args...); }

 private:
  std::function<HRESULT(Args...)> body_;
};

using TaskRequestedDelegate = Delegate<ITypedEventHandler<PrintManager*, PrintTaskRequestedEventArgs*>,
                                       IPrintManager*, IPrintTaskRequestedEventArgs*>;
using SourceRequestedDelegate = Delegate<IPrintTaskSourceRequestedHandler, IPrintTaskSourceRequestedArgs*>;
using CompletedDelegate =
    Delegate<ITypedEventHandler<PrintTask*, PrintTaskCompletedEventArgs*>, IPrintTask*, IPrintTaskCompletedEventArgs*>;
using OptionChangedDelegate =
    Delegate<ITypedEventHandler<PrintTaskOptionDetails*, PrintTaskOptionChangedEventArgs*>, IPrintTaskOptionDetails*,
             IPrintTaskOptionChangedEventArgs*>;
using ValidationDelegate =
    Delegate<ITypedEventHandler<PrintTaskOptionDetails*, IInspectable*>, IPrintTaskOptionDetails*, IInspectable*>;

// The status of a UI operation, as its IAsyncInfo says.
inline AsyncStatus Status(IAsyncOperation<bool>* operation) {
  ComPtr<IAsyncInfo> info;
  EXPECT_EQ(operation->QueryInterface(IID_PPV_ARGS(&info)), S_OK);
  AsyncStatus status = Started;
  EXPECT_EQ(info->get_Status(&status), S_OK);
  return status;
}

// The colour (BGRA) the source paints job page n with.
inline std::array<uint8_t, 4> PageColour(UINT32 page) {
  return {static_cast<uint8_t>(40 * page), 0x80, static_cast<uint8_t>(0xFF - 40 * page), 0xFF};
}

// The document: two pages by default. Preview pages are textures of one colour per
// page, 1/4 of the asked size; the print job is a small file with one line per page.
class TestSource final
    : public qp::RuntimeClass<IPrintDocumentSource, IPrintDocumentPageSource, IPrintPreviewPageCollection>,
      Counted {
 public:
  explicit TestSource(UINT32 pageCount = 2) : pageCount_(pageCount) {
    D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                      D3D11_SDK_VERSION, &device_, nullptr, nullptr);
  }

  HRESULT STDMETHODCALLTYPE GetPreviewPageCollection(IPrintDocumentPackageTarget* target,
                                                     IPrintPreviewPageCollection** collection) override {
    if (closed) return E_ABORT;
    ComPtr<IPrintPreviewDxgiPackageTarget> preview;
    HRESULT hr = target->GetPackageTarget(ID_PREVIEWPACKAGETARGET_DXGI, __uuidof(IPrintPreviewDxgiPackageTarget),
                                          reinterpret_cast<void**>(preview.GetAddressOf()));
    if (FAILED(hr)) return hr;
    {
      std::lock_guard guard(lock_);
      preview_ = preview;
    }
    return QueryInterface(IID_PPV_ARGS(collection));
  }
  HRESULT STDMETHODCALLTYPE Paginate(UINT32, IInspectable* options) override {
    if (closed) return E_ABORT;
    if (!options) return E_POINTER;
    ++paginations;
    return Preview()->SetJobPageCount(FinalPageCount, pageCount_);
  }
  HRESULT STDMETHODCALLTYPE MakePage(UINT32 page, FLOAT width, FLOAT height) override {
    if (closed) return E_ABORT;
    callbackThreads.Note();
    if (onMakePage) onMakePage(page);
    if (page == JOB_PAGE_APPLICATION_DEFINED) page = 1;
    if (page < 1 || page > pageCount_) return E_INVALIDARG;
    UINT w = width > 0 ? static_cast<UINT>(width / 4) : 200, h = height > 0 ? static_cast<UINT>(height / 4) : 275;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    auto colour = PageColour(page);
    for (size_t i = 0; i < pixels.size(); i += 4) std::copy(colour.begin(), colour.end(), pixels.begin() + i);
    const CD3D11_TEXTURE2D_DESC desc(DXGI_FORMAT_B8G8R8A8_UNORM, w, h, 1, 1,
                                     D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    D3D11_SUBRESOURCE_DATA data{pixels.data(), w * 4, 0};
    ComPtr<ID3D11Texture2D> texture;
    HRESULT hr = device_ ? device_->CreateTexture2D(&desc, &data, &texture) : E_FAIL;
    ComPtr<IDXGISurface> surface;
    if (SUCCEEDED(hr)) hr = texture.As(&surface);
    if (SUCCEEDED(hr)) hr = Preview()->DrawPage(page, surface.Get(), 24.0f, 24.0f);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE MakeDocument(IInspectable* options, IPrintDocumentPackageTarget* target) override {
    if (closed) return E_ABORT;
    if (failPrint) {
      target->Cancel();
      return E_FAIL;
    }
    ComPtr<IQpPrintJobTarget> job;
    HRESULT hr = target->GetPackageTarget(ID_DOCUMENTPACKAGETARGET_QPPDF, __uuidof(IQpPrintJobTarget),
                                          reinterpret_cast<void**>(job.GetAddressOf()));
    if (FAILED(hr)) return hr;
    ComPtr<IPrintTaskOptionsCore> core;
    if (FAILED(hr = options->QueryInterface(IID_PPV_ARGS(&core)))) return hr;
    std::ofstream out(job->PartialOutputPath(), std::ios::binary);
    for (UINT32 page = 1; page <= pageCount_; ++page) {
      PrintPageDescription d{};
      if (FAILED(hr = core->GetPageDescription(page, &d))) return hr;
      out << "page " << page << " " << d.PageSize.Width << "x" << d.PageSize.Height << "\n";
      job->PageAdded(d.PageSize.Width, d.PageSize.Height);
    }
    out.close();
    if (leaveJobOpen) return S_OK;
    if (closeJobLater) {
      std::lock_guard guard(lock_);
      spooling_ = job;
      return S_OK;
    }
    return job->JobClosed();
  }

  HRESULT Invalidate() {
    ComPtr<IPrintPreviewDxgiPackageTarget> preview = Preview();
    return preview ? preview->InvalidatePreview() : E_POINTER;
  }
  ComPtr<IPrintPreviewDxgiPackageTarget> Preview() {
    std::lock_guard guard(lock_);
    return preview_;
  }
  // Threads the print system called on.
  struct Threads {
    std::mutex lock;
    std::vector<std::thread::id> ids;
    void Note() {
      std::lock_guard guard(lock);
      ids.push_back(std::this_thread::get_id());
    }
    bool Includes(std::thread::id id) {
      std::lock_guard guard(lock);
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
  } callbackThreads;
  std::atomic<bool> closed{false};
  std::atomic<bool> failPrint{false};
  std::atomic<bool> leaveJobOpen{false};
  // MakeDocument returns with the job still open; the test closes it with SpoolingJob.
  std::atomic<bool> closeJobLater{false};
  ComPtr<IQpPrintJobTarget> SpoolingJob() {
    std::lock_guard guard(lock_);
    return spooling_;
  }
  void DropSpoolingJob() {
    std::lock_guard guard(lock_);
    spooling_ = nullptr;
  }
  std::atomic<int> paginations{0};
  // Runs at the start of every MakePage (set it while the dialog is idle).
  std::function<void(UINT32 page)> onMakePage;

 private:
  const UINT32 pageCount_;
  ComPtr<ID3D11Device> device_;
  std::mutex lock_;
  ComPtr<IPrintPreviewDxgiPackageTarget> preview_;
  ComPtr<IQpPrintJobTarget> spooling_;
};

// What a printing application does: registers for the print-task request, creates the
// task, presets it, adds a custom option, and hands over its source.
class TestHost {
 public:
  struct Seen {
    std::mutex lock;
    std::vector<std::u16string> changedIds;
    std::vector<PrintTaskCompletion> completions;
    std::vector<HRESULT> completionReadFailures;
    int validations = 0;
    int sourceRequests = 0;
    std::vector<std::thread::id> threads;
  };

  explicit TestHost(bool register_ = true) : window(qp::sim::CreateWindow()) {
    auto interop = Factory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
    EXPECT_EQ(interop->GetForWindow(window, IID_PPV_ARGS(&manager)), S_OK);
    source = qp::Make<TestSource>();
    if (register_) Register();
  }
  ~TestHost() {
    if (registered) manager->remove_PrintTaskRequested(token);
    qp::sim::DestroyWindow(window);
  }

  void Register() {
    auto handler = qp::Make<TaskRequestedDelegate>([this](IPrintManager*, IPrintTaskRequestedEventArgs* args) {
      return OnTaskRequested(args);
    });
    ASSERT_EQ(manager->add_PrintTaskRequested(handler.Get(), &token), S_OK);
    registered = true;
  }

  HRESULT Show() {
    auto interop = Factory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
    return interop->ShowPrintUIForWindowAsync(window, __uuidof(IAsyncOperation<bool>),
                                              reinterpret_cast<void**>(operation.ReleaseAndGetAddressOf()));
  }

  HRESULT OnTaskRequested(IPrintTaskRequestedEventArgs* args) {
    Note();
    ComPtr<IPrintTaskRequest> request;
    HRESULT hr = args->get_Request(&request);
    if (FAILED(hr)) return hr;
    auto sourceHandler = qp::Make<SourceRequestedDelegate>(
        [this](IPrintTaskSourceRequestedArgs* sourceArgs) { return OnSourceRequested(sourceArgs); });
    ComPtr<IPrintTask> created;
    hr = request->CreatePrintTask(Text(title), sourceHandler.Get(), &created);
    if (FAILED(hr)) return hr;
    auto completed = qp::Make<CompletedDelegate>([this](IPrintTask*, IPrintTaskCompletedEventArgs* completion) {
      PrintTaskCompletion value{};
      HRESULT readHr = completion->get_Completion(&value);
      std::lock_guard guard(seen.lock);
      if (FAILED(readHr))
        seen.completionReadFailures.push_back(readHr);
      else
        seen.completions.push_back(value);
      return S_OK;
    });
    std::lock_guard guard(lock);
    task = created;
    return task->add_Completed(completed.Get(), &completedToken);
  }

  HRESULT OnSourceRequested(IPrintTaskSourceRequestedArgs* args) {
    Note();
    {
      std::lock_guard guard(seen.lock);
      ++seen.sourceRequests;
    }
    ComPtr<IPrintTaskSourceRequestedDeferral> deferral;
    HRESULT hr = args->GetDeferral(&deferral);
    if (FAILED(hr)) return hr;
    hr = Prepare(args);
    if (holdDeferral) {
      std::lock_guard guard(lock);
      heldDeferral = deferral;
      deferralHeld.notify_all();
      return hr;
    }
    HRESULT completeHr = deferral->Complete();
    return FAILED(hr) ? hr : completeHr;
  }

  HRESULT Prepare(IPrintTaskSourceRequestedArgs* args) {
    ComPtr<IPrintTask> current;
    {
      std::lock_guard guard(lock);
      current = task;
    }
    if (!current) return E_ABORT;  // the host closed its session
    ComPtr<IPrintTaskOptionsCore> options;
    HRESULT hr = current->get_Options(&options);
    if (FAILED(hr)) return hr;
    if (!customise) return args->SetSource(source.Get());
    ComPtr<IPrintTaskOptionsCoreProperties> properties;
    options.As(&properties);
    properties->put_Orientation(PrintOrientation_Landscape);
    properties->put_NumberOfCopies(2);
    properties->put_MediaSize(PrintMediaSize_IsoA3);

    auto statics = Factory<IPrintTaskOptionDetailsStatic>(
        RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails);
    if (FAILED(hr = statics->GetFromPrintTaskOptions(options.Get(), &details))) return hr;
    ComPtr<IPrintOptionDetails> modeDetails;
    if (FAILED(hr = details->CreateItemListOption(Text(u"qpScaleMode"), Text(u"Scaling"), &modeDetails))) return hr;
    ComPtr<IPrintCustomItemListOptionDetails> mode;
    if (FAILED(hr = modeDetails.As(&mode))) return hr;
    mode->AddItem(Text(u"fit"), Text(u"Fit"));
    mode->AddItem(Text(u"actual"), Text(u"Actual size"));
    boolean taken = 0;
    modeDetails->TrySetValue(Box(u"fit").Get(), &taken);
    EXPECT_EQ(taken, 1);

    ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
    details.As(&ui);
    ComPtr<IVector<HSTRING>> displayed;
    ui->get_DisplayedOptions(&displayed);
    displayed->InsertAt(0, Text(u"qpScaleMode"));

    auto changed = qp::Make<OptionChangedDelegate>([this](IPrintTaskOptionDetails*,
                                                          IPrintTaskOptionChangedEventArgs* changeArgs) {
      Note();
      if (onOptionChanged) onOptionChanged();
      ComPtr<IInspectable> id;
      HRESULT readHr = changeArgs->get_OptionId(&id);
      std::lock_guard guard(seen.lock);
      seen.changedIds.push_back(id ? Unbox(id.Get()) : u"<null>");
      // A custom option changes the drawing: the preview must be drawn again.
      if (id && Unbox(id.Get()) == u"qpScaleMode" && invalidateOnChange) source->Invalidate();
      return readHr;
    });
    details->add_OptionChanged(changed.Get(), &changedToken);
    auto validation = qp::Make<ValidationDelegate>([this](IPrintTaskOptionDetails*, IInspectable*) {
      std::lock_guard guard(seen.lock);
      ++seen.validations;
      return S_OK;
    });
    details->add_BeginValidation(validation.Get(), &validationToken);
    return args->SetSource(source.Get());
  }

  void Note() {
    std::lock_guard guard(seen.lock);
    seen.threads.push_back(std::this_thread::get_id());
  }

  ComPtr<IPrintTaskSourceRequestedDeferral> WaitForHeldDeferral() {
    std::unique_lock guard(lock);
    deferralHeld.wait(guard, [&] { return heldDeferral != nullptr; });
    return std::exchange(heldDeferral, nullptr);
  }

  // Lets go of everything, as a host closing its session does.
  void Close() {
    if (registered) manager->remove_PrintTaskRequested(token);
    registered = false;
    std::lock_guard guard(lock);
    if (task) task->remove_Completed(completedToken);
    if (details) {
      details->remove_OptionChanged(changedToken);
      details->remove_BeginValidation(validationToken);
    }
    task = nullptr;
    details = nullptr;
    source->closed = true;
  }

  ComPtr<IPrintTask> Task() {
    std::lock_guard guard(lock);
    return task;
  }

  HWND window;
  std::u16string title = u"Quarterly report";
  ComPtr<IPrintManager> manager;
  ComPtr<IAsyncOperation<bool>> operation;
  ComPtr<TestSource> source;
  EventRegistrationToken token{}, completedToken{}, changedToken{}, validationToken{};
  bool registered = false;
  bool holdDeferral = false;
  bool invalidateOnChange = false;
  // False: the task is handed the source as the print system made it, with no presets,
  // custom options or option handlers.
  bool customise = true;
  // Runs at the start of the option-changed handler (set it while the dialog is idle).
  std::function<void()> onOptionChanged;
  Seen seen;

 private:
  std::mutex lock;
  std::condition_variable deferralHeld;
  ComPtr<IPrintTaskSourceRequestedDeferral> heldDeferral;
  ComPtr<IPrintTask> task;
  ComPtr<IPrintTaskOptionDetails> details;
};

// Every test starts and ends with a fresh print system and no living test objects.
class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    qp::sim::SetJobFolder(folder_.string());
  }
  void TearDown() override {
    qp::sim::Reset();
    EXPECT_EQ(g_alive.load(), 0) << "objects of the test were leaked by the print system";
  }
  TempFolder jobs_;
  const std::filesystem::path folder_ = jobs_.Path();
};

}  // namespace printing_test
