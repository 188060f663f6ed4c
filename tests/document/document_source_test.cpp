// DocumentSource: identity, initialisation from the host's page list, the preview
// collection, pagination, scaling changes, automatic orientation and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/fault.h"
#include "settings/scaling_settings.h"
#include "tests/document/document_fixture.h"

using namespace doctest;
using qp::ComPtr;

namespace {

class DocumentSourceTest : public DocumentTest {};

// An interface the source does not answer.
struct INotOurs : IUnknown {
  QP_IID(0x4e41b6fb, 0x1e00, 0x447c, 0xb4, 0x94, 0xa1, 0x3a, 0x1d, 0x4e, 0x14, 0xbc)
};

TEST_F(DocumentSourceTest, AnswersItsInterfacesWithOneIdentity) {
  ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  ComPtr<IUnknown> identity;
  ASSERT_EQ(source->QueryInterface(__uuidof(IUnknown), &identity), S_OK);

  const IID answered[] = {__uuidof(IInspectable),       __uuidof(IPrintDocumentSource),
                          __uuidof(IWeakReferenceSource), __uuidof(IMarshal),
                          __uuidof(IAgileObject),        __uuidof(IPrintDocumentPageSource),
                          __uuidof(IPrintPreviewPageCollection)};
  for (const IID& iid : answered) {
    ComPtr<IUnknown> asked;
    ASSERT_EQ(source->QueryInterface(iid, &asked), S_OK) << std::hex << iid.Data1;
    ComPtr<IUnknown> back;
    ASSERT_EQ(asked->QueryInterface(__uuidof(IUnknown), &back), S_OK);
    EXPECT_EQ(back.Get(), identity.Get()) << std::hex << iid.Data1;
  }
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(source->QueryInterface(__uuidof(INotOurs), &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(source->QueryInterface(__uuidof(IPrintTaskOptionsCore), &none), E_NOINTERFACE);

  ULONG count = 0;
  IID* iids = nullptr;
  ASSERT_EQ(source->GetIids(&count, &iids), S_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_TRUE(iids[0] == __uuidof(IPrintDocumentSource));
  EXPECT_TRUE(iids[1] == __uuidof(IWeakReferenceSource));
  EXPECT_TRUE(iids[2] == __uuidof(IPrintDocumentPageSource));
  EXPECT_TRUE(iids[3] == __uuidof(IPrintPreviewPageCollection));
  CoTaskMemFree(iids);

  HSTRING name = nullptr;
  ASSERT_EQ(source->GetRuntimeClassName(&name), S_OK);
  UINT32 length = 0;
  const WCHAR* raw = WindowsGetStringRawBuffer(name, &length);
  EXPECT_EQ(std::u16string(raw, length), u"quorbelPDF.PrintDocumentSource");
  WindowsDeleteString(name);

  TrustLevel trust = FullTrust;
  ASSERT_EQ(source->GetTrustLevel(&trust), S_OK);
  EXPECT_EQ(trust, BaseTrust);
}

TEST_F(DocumentSourceTest, WeakReferenceResolvesWhileAliveAndNotAfter) {
  ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  ComPtr<IWeakReference> weak;
  ASSERT_EQ(source->GetWeakReference(&weak), S_OK);
  ComPtr<IInspectable> strong;
  ASSERT_EQ(weak->Resolve(__uuidof(IPrintDocumentSource), &strong), S_OK);
  EXPECT_TRUE(strong);
  strong.Reset();
  source.Reset();
  ASSERT_EQ(weak->Resolve(__uuidof(IPrintDocumentSource), &strong), S_OK);
  EXPECT_FALSE(strong);
}

TEST_F(DocumentSourceTest, MarshalsThroughTheFreeThreadedMarshalerOrReportsOutOfMemory) {
  ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  ComPtr<IMarshal> marshal;
  ASSERT_EQ(source->QueryInterface(__uuidof(IMarshal), &marshal), S_OK);
  CLSID unmarshaler{};
  EXPECT_EQ(marshal->GetUnmarshalClass(__uuidof(IUnknown), nullptr, 0, nullptr, 0, &unmarshaler), S_OK);
  marshal.Reset();
  ULONG before = source->RefCountForTesting();
  DWORD size = 0;
  source->GetMarshalSizeMax(__uuidof(IUnknown), nullptr, 0, nullptr, 0, &size);
  EXPECT_EQ(source->RefCountForTesting(), before) << "forwarding must not keep references";

  qp::fault::Inject("CoCreateFreeThreadedMarshaler", E_OUTOFMEMORY);
  ComPtr<DocumentSource> bare = qp::Make<DocumentSource>();
  qp::fault::Reset();
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->QueryInterface(__uuidof(IMarshal), &marshal), S_OK);
  EXPECT_EQ(marshal->GetUnmarshalClass(__uuidof(IUnknown), nullptr, 0, nullptr, 0, &unmarshaler), E_OUTOFMEMORY);
  EXPECT_EQ(marshal->GetMarshalSizeMax(__uuidof(IUnknown), nullptr, 0, nullptr, 0, &size), E_OUTOFMEMORY);
  EXPECT_EQ(marshal->MarshalInterface(nullptr, __uuidof(IUnknown), nullptr, 0, nullptr, 0), E_OUTOFMEMORY);
  EXPECT_EQ(marshal->UnmarshalInterface(nullptr, __uuidof(IUnknown), nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(marshal->ReleaseMarshalData(nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(marshal->DisconnectObject(0), E_OUTOFMEMORY);
}

// ---- Initialize ----

struct PageListCase {
  const char* name;
  double width;
  double height;
  bool nullPrefix;
  HRESULT expected;
};

TEST_F(DocumentSourceTest, InitializeRefusesPageSizesTheLayoutCannotUse) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PageListCase cases[] = {
      {"letter", 612, 792, false, S_OK},
      {"tiny but usable", 0.01, 0.01, false, S_OK},
      {"zero width", 0, 792, false, E_INVALIDARG},
      {"negative height", 612, -1, false, E_INVALIDARG},
      {"nan width", nan, 792, false, E_INVALIDARG},
      {"infinite height", 612, inf, false, E_INVALIDARG},
      {"beyond a float", 1e39, 792, false, E_INVALIDARG},
      {"huge", 1e300, 1e300, false, E_INVALIDARG},
      // smaller than a float holds: it would become 0 and divide the layout by zero
      {"below a float", 1e-50, 792, false, E_INVALIDARG},
      {"null prefix", 612, 792, true, E_INVALIDARG},
  };
  for (const PageListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The bad page is the second of two, so that refusing it is not just a check of
    // the first entry.
    const WCHAR* prefixes[] = {u"a", c.nullPrefix ? nullptr : u""};
    double widths[] = {612, c.width};
    double heights[] = {792, c.height};
    ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
    EXPECT_EQ(source->Initialize(prefixes, widths, heights, 2, true, state), c.expected);
    if (c.expected == S_OK) {
      ASSERT_EQ(source->PreviewForTesting().Count(), 2u);
      EXPECT_EQ(source->PreviewForTesting().Page(2).prefix, u"");
      EXPECT_FLOAT_EQ(source->PreviewForTesting().Page(2).width, static_cast<float>(c.width));
      EXPECT_EQ(source->PreviewForTesting().Records().size(), 2u);
      EXPECT_TRUE(source->DevicesForTesting().d2dContext);
      EXPECT_TRUE(source->DevicesForTesting().wicFactory);
    } else {
      EXPECT_TRUE(source->PreviewForTesting().Pages().empty());
    }
  }
  const WCHAR* prefixes[] = {u"a"};
  double sizes[] = {612};
  ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  EXPECT_EQ(source->Initialize(prefixes, sizes, sizes, 0, true, state), E_INVALIDARG);
  EXPECT_EQ(source->Initialize(nullptr, sizes, sizes, 1, true, state), E_INVALIDARG);
  EXPECT_EQ(source->Initialize(prefixes, nullptr, sizes, 1, true, state), E_INVALIDARG);
  EXPECT_EQ(source->Initialize(prefixes, sizes, nullptr, 1, true, state), E_INVALIDARG);
  // Refusals of the page list are not failures of the session.
  EXPECT_EQ(state->firstFailure.load(), 0);
}

struct SavedCase {
  const char16_t* mode;
  const char16_t* percent;
  bool fitByDefault;
  int32_t expectedMode;
  double expectedPercent;
};

TEST_F(DocumentSourceTest, InitializeStartsFromTheSavedScaling) {
  const SavedCase cases[] = {
      {u"custom", u"50", true, Custom, 50.0},
      {u"fit", u"250", false, Fit, 250.0},
      {u"actual", u"abc", true, Actual, 100.0},
      // An empty or inexact mode text is no mode: the host's default stands, and the
      // percentage is judged by itself.
      {u"", u"", true, Fit, 100.0},
      {u"", u"", false, Actual, 100.0},
      {u"FIT", u"75", true, Fit, 75.0},
      {u"FIT", u"75", false, Actual, 75.0},
      {nullptr, nullptr, true, Fit, 100.0},  // nothing saved: the host's default
      {nullptr, nullptr, false, Actual, 100.0},
  };
  for (const SavedCase& c : cases) {
    SCOPED_TRACE(c.mode ? Utf8(c.mode) : "(none)");
    WideString path = SettingsFilePath();
    ASSERT_FALSE(path.empty());
    WritePrivateProfileStringW(u"Scaling", nullptr, nullptr, path.c_str());
    if (c.mode) {
      WritePrivateProfileStringW(u"Scaling", u"Mode", c.mode, path.c_str());
      WritePrivateProfileStringW(u"Scaling", u"Percent", c.percent, path.c_str());
    }
    WritePrivateProfileStringW(u"Scaling", u"PageBorder", u"1", path.c_str());
    const WCHAR* prefixes[] = {u"a"};
    double widths[] = {612};
    double heights[] = {792};
    ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
    ASSERT_EQ(source->Initialize(prefixes, widths, heights, 1, c.fitByDefault, state), S_OK);
    EXPECT_EQ(source->ScalingForTesting().mode, c.expectedMode);
    EXPECT_EQ(source->ScalingForTesting().percent, c.expectedPercent);
    EXPECT_TRUE(source->ScalingForTesting().percentValid);
    // The border comes from the dialog, never from the saved settings.
    EXPECT_FALSE(source->ScalingForTesting().pageBorder);
  }
}

TEST_F(DocumentSourceTest, DeviceCreationFallsBackToWarpAndReportsTheSecondFailure) {
  const WCHAR* prefixes[] = {u"a"};
  double sizes[] = {612};

  qp::fault::Inject("D3D11CreateDevice", E_FAIL, 1, u"HARDWARE");
  ComPtr<DocumentSource> warp = qp::Make<DocumentSource>();
  EXPECT_EQ(warp->Initialize(prefixes, sizes, sizes, 1, true, state), S_OK);
  EXPECT_TRUE(warp->DevicesForTesting().d3dDevice);
  EXPECT_EQ(qp::fault::CallCount("D3D11CreateDevice", u"WARP"), 1);
  qp::fault::Reset();

  const HRESULT kNoDevice = QP_HR(0x887A0004);
  qp::fault::Inject("D3D11CreateDevice", E_FAIL, 1, u"HARDWARE");
  qp::fault::Inject("D3D11CreateDevice", kNoDevice, 1, u"WARP");
  state->SetPhase(Phase::DocumentReady);
  ComPtr<DocumentSource> none = qp::Make<DocumentSource>();
  EXPECT_EQ(none->Initialize(prefixes, sizes, sizes, 1, true, state), kNoDevice);
  qp::fault::Reset();
  EXPECT_EQ(state->firstFailure.load(), kNoDevice);
  EXPECT_EQ(state->failurePhase.load(), 10);
}

// ---- preview collection and pagination ----

TEST_F(DocumentSourceTest, PreviewCollectionAndPagination) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("p", {kRed, kGreen, kBlue}));
  ComPtr<IPrintPreviewPageCollection> collection;
  EXPECT_EQ(source->GetPreviewPageCollection(nullptr, &collection), E_POINTER);
  EXPECT_EQ(source->GetPreviewPageCollection(preview.Get(), nullptr), E_POINTER);
  EXPECT_EQ(state->phase.load(), 0);

  ASSERT_EQ(source->GetPreviewPageCollection(preview.Get(), &collection), S_OK);
  EXPECT_EQ(state->phase.load(), 70);
  ComPtr<IUnknown> a, b;
  collection->QueryInterface(__uuidof(IUnknown), &a);
  source->QueryInterface(__uuidof(IUnknown), &b);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_TRUE(source->PreviewTargetForTesting());

  // The user chose pages 2-3; the preview still counts every page.
  options->AddRange(2, 3);
  EXPECT_EQ(collection->Paginate(0, nullptr), E_POINTER);
  ASSERT_EQ(collection->Paginate(0, static_cast<IPrintTaskOptionsCore*>(options.Get())), S_OK);
  EXPECT_EQ(state->phase.load(), 80);
  EXPECT_EQ(preview->jobPageCount, 3u);
  EXPECT_EQ(preview->countType, FinalPageCount);
  EXPECT_EQ(source->TaskOptionsForTesting(), static_cast<IPrintTaskOptionsCore*>(options.Get()));
  EXPECT_EQ(state->firstFailure.load(), 0);
}

TEST_F(DocumentSourceTest, FailingPackageTargetLeavesNoPreviewTarget) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("p", {kRed}));
  OpenPreview(source.Get());
  const HRESULT kBroken = QP_HR(0x80070015);
  qp_test::FailEveryCall("IPrintDocumentPackageTarget::GetPackageTarget", kBroken);
  ComPtr<IPrintPreviewPageCollection> collection;
  EXPECT_EQ(source->GetPreviewPageCollection(preview.Get(), &collection), kBroken);
  EXPECT_FALSE(collection);
  EXPECT_FALSE(source->PreviewTargetForTesting());
  EXPECT_EQ(state->firstFailure.load(), kBroken);
  EXPECT_EQ(state->failurePhase.load(), 70);
  // Without a preview target a page cannot be drawn.
  EXPECT_EQ(source->MakePage(1, 400, 550), E_ABORT);
}

TEST_F(DocumentSourceTest, ClosedSourceRefusesEverythingAndLetsGoOfThePrintSystem) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("p", {kRed}));
  qp::ComPtr<qp_test::OptionDetails> details = qp_test::NewOptionDetails();
  source->SetOptionDetails(details.Get());
  OpenPreview(source.Get());
  ULONG optionsRefs = options->RefCountForTesting();
  ULONG previewRefs = preview->RefCountForTesting();

  source->Close();
  EXPECT_FALSE(source->PreviewTargetForTesting());
  EXPECT_FALSE(source->TaskOptionsForTesting());
  EXPECT_FALSE(source->OptionDetailsForTesting());
  EXPECT_LT(options->RefCountForTesting(), optionsRefs);
  EXPECT_LT(preview->RefCountForTesting(), previewRefs);

  ComPtr<IPrintPreviewPageCollection> collection;
  EXPECT_EQ(source->GetPreviewPageCollection(nullptr, &collection), E_POINTER);
  EXPECT_EQ(source->GetPreviewPageCollection(preview.Get(), &collection), E_ABORT);
  EXPECT_EQ(source->Paginate(0, static_cast<IPrintTaskOptionsCore*>(options.Get())), E_ABORT);
  EXPECT_EQ(source->MakePage(1, 400, 550), E_ABORT);
  ComPtr<FakeJobTarget> job = qp::Make<FakeJobTarget>(dir + "/job.pdf");
  EXPECT_EQ(source->MakeDocument(static_cast<IPrintTaskOptionsCore*>(options.Get()), job.Get()), E_ABORT);
  EXPECT_EQ(job->cancels, 0);
  EXPECT_EQ(source->SetScaling(RenderScaling{}), E_ABORT);
  EXPECT_EQ(source->ApplyAutoOrientation(), E_ABORT);
  // Late handlers cannot hand objects back to a closed source.
  source->StoreTaskOptions(options.Get());
  source->SetOptionDetails(details.Get());
  EXPECT_FALSE(source->TaskOptionsForTesting());
  EXPECT_FALSE(source->OptionDetailsForTesting());
  EXPECT_EQ(state->firstFailure.load(), 0);
}

TEST_F(DocumentSourceTest, PageDescriptionIsCheckedBeforeUse) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("p", {kRed}));
  EXPECT_THROW(
      {
        try {
          source->GetPageDescription(1);
        } catch (const Failure& f) {
          EXPECT_EQ(f.hr, E_ABORT);
          throw;
        }
      },
      Failure);
  source->StoreTaskOptions(options.Get());
  EXPECT_EQ(source->GetPageDescription(1).PageSize.Width, 400.0f);

  struct Bad {
    const char* name;
    PrintPageDescription description;
  };
  PrintPageDescription zeroWidth = Paper();
  zeroWidth.PageSize.Width = 0;
  PrintPageDescription noArea = Paper();
  noArea.ImageableRect.Height = -5;
  PrintPageDescription nanHeight = Paper();
  nanHeight.PageSize.Height = NAN;
  for (const Bad& bad : {Bad{"zero width", zeroWidth}, Bad{"no printable area", noArea}, Bad{"nan", nanHeight}}) {
    SCOPED_TRACE(bad.name);
    options->description = bad.description;
    try {
      source->GetPageDescription(1);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.hr, E_INVALIDARG);
    }
  }
  qp_test::FailEveryCall("IPrintTaskOptionsCore::GetPageDescription", QP_HR(0x80070015));
  try {
    source->GetPageDescription(1);
    ADD_FAILURE() << "accepted";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, QP_HR(0x80070015));
  }
}

// ---- SetScaling ----

RenderScaling Scale(int32_t mode, double percent, bool valid = true, bool border = false) {
  return RenderScaling{mode, percent, valid, border};
}

TEST_F(DocumentSourceTest, SetScalingChecksItsValuesAndAsksForARefreshOnlyForValidChanges) {
  ComPtr<DocumentSource> source = MakeSource(WritePages("p", {kRed}));
  // Before a preview exists nothing is asked for.
  EXPECT_EQ(source->SetScaling(Scale(Custom, 50)), S_OK);
  EXPECT_FALSE(source->RefreshRequestedForTesting());
  OpenPreview(source.Get());

  struct Step {
    const char* name;
    RenderScaling scaling;
    HRESULT result;
    LONG refresh;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Step steps[] = {
      {"same values", Scale(Custom, 50), S_OK, 0},
      {"new percentage", Scale(Custom, 75), S_OK, 1},
      {"border only", Scale(Custom, 75, true, true), S_OK, 1},
      {"invalid percentage", Scale(Custom, 100, false, true), S_OK, 0},
      {"back to valid", Scale(Fit, 100, true, true), S_OK, 1},
      {"lowest", Scale(Custom, 1.0), S_OK, 1},
      {"highest", Scale(Custom, 1000.0), S_OK, 1},
      {"mode 3", Scale(3, 100), E_INVALIDARG, 0},
      {"negative mode", Scale(-1, 100), E_INVALIDARG, 0},
      {"below 1", Scale(Custom, 0.99), E_INVALIDARG, 0},
      {"above 1000", Scale(Custom, 1000.01), E_INVALIDARG, 0},
      {"nan", Scale(Custom, nan), E_INVALIDARG, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    source->SetRefreshRequestedForTesting(false);
    RenderScaling before = source->ScalingForTesting();
    EXPECT_EQ(source->SetScaling(s.scaling), s.result);
    EXPECT_EQ(source->RefreshRequestedForTesting(), s.refresh != 0);
    EXPECT_EQ(source->ScalingForTesting(), s.result == S_OK ? s.scaling : before);
  }

  // Every accepted call is traced, changed or not; refusals are not.
  std::vector<TraceLine> trace = Trace();
  size_t queued = 0;
  for (const TraceLine& line : trace) queued += line.event == "set-scaling-queued";
  EXPECT_EQ(queued, 8u);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front().mode, "custom");
  EXPECT_EQ(trace.front().percent, "50.00");
  EXPECT_EQ(trace.front().hresult, "0x00000000");
}

// ---- ApplyAutoOrientation ----

struct OrientationCase {
  const char* name;
  double pageWidth, pageHeight;  // points
  float paperWidth, paperHeight;  // DIPs
  PrintOrientation before;
  PrintOrientation expected;
  bool written;
};

TEST_F(DocumentSourceTest, AutoOrientationChoosesThePaperThePagesCoverMost) {
  const float a4w = 793.7f, a4h = 1122.5f;
  const OrientationCase cases[] = {
      {"letter pages on A4", 612, 792, a4w, a4h, PrintOrientation_Landscape, PrintOrientation_Portrait, true},
      {"landscape pages", 792, 612, a4w, a4h, PrintOrientation_Portrait, PrintOrientation_Landscape, true},
      // paper described in landscape gives the same choice
      {"landscape paper", 612, 792, a4h, a4w, PrintOrientation_Landscape, PrintOrientation_Portrait, true},
      {"square tie", 500, 500, 800, 800, PrintOrientation_Portrait, PrintOrientation_Landscape, true},
      {"already right", 612, 792, a4w, a4h, PrintOrientation_Portrait, PrintOrientation_Portrait, false},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<DocumentSource> source = MakeSource({"a", "b"}, c.pageWidth, c.pageHeight);
    options = qp::Make<FakeTaskOptions>();
    options->description = Paper();
    options->description.PageSize = Size{c.paperWidth, c.paperHeight};
    options->orientation = c.before;
    OpenPreview(source.Get());
    source->SetRefreshRequestedForTesting(false);
    EXPECT_EQ(source->ApplyAutoOrientation(), S_OK);
    EXPECT_EQ(options->orientation, c.expected);
    EXPECT_EQ(options->orientationWrites, c.written ? 1 : 0);
    EXPECT_EQ(source->RefreshRequestedForTesting(), c.written);
  }
}

TEST_F(DocumentSourceTest, AutoOrientationWithoutTaskOptionsOrWithFailingOptions) {
  ComPtr<DocumentSource> source = MakeSource({"a"}, 792, 612);
  EXPECT_EQ(source->ApplyAutoOrientation(), S_OK);

  source->StoreTaskOptions(options.Get());
  qp_test::FailEveryCall("IPrintTaskOptionsCoreProperties::get_Orientation", QP_HR(0x80070015));
  try {
    source->ApplyAutoOrientation();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, QP_HR(0x80070015));
  }
  // The lock was released on the way out: another thread can take it.
  std::thread other([&] { EXPECT_EQ(source->SetScaling(RenderScaling{}), S_OK); });
  other.join();
  qp::fault::Reset();

  options->description.ImageableRect.Width = 0;
  try {
    source->ApplyAutoOrientation();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.hr, E_INVALIDARG);
  }
  EXPECT_EQ(options->orientationWrites, 0);
}

}  // namespace
