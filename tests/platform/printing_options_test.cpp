// The print system's objects as an application uses them: event registration by token,
// the displayed options, page ranges, custom and standard options, the printer model's
// page descriptions, and failures injected by name, call and argument.
#include "tests/platform/printing_test_host.h"

namespace printing_test {
namespace {

namespace sim = qp::sim;

using OptionsMap = IMapView<HSTRING, IPrintOptionDetails*>;

// A dialog on show whose task holds the print system's own options only.
class PrintOptions : public PrintingTest {
 protected:
  void Open(TestHost& host) {
    host.customise = false;
    ASSERT_EQ(host.Show(), S_OK);
    ASSERT_TRUE(sim::WaitIdle());
    ComPtr<IPrintTask> task = host.Task();
    ASSERT_TRUE(task);
    ASSERT_EQ(task->get_Options(&options), S_OK);
    auto statics = Factory<IPrintTaskOptionDetailsStatic>(
        RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails);
    ASSERT_EQ(statics->GetFromPrintTaskOptions(options.Get(), &details), S_OK);
    ASSERT_EQ(details->get_Options(&map), S_OK);
  }

  ComPtr<IPrintOptionDetails> Lookup(const std::u16string& id, HRESULT expected = S_OK) {
    ComPtr<IPrintOptionDetails> option;
    EXPECT_EQ(map->Lookup(Text(id), &option), expected) << std::string(id.begin(), id.end());
    return option;
  }

  ComPtr<IPrintTaskOptionsCore> options;
  ComPtr<IPrintTaskOptionDetails> details;
  ComPtr<OptionsMap> map;
};

std::vector<std::u16string> Items(IVector<HSTRING>* vector) {
  std::vector<std::u16string> items;
  UINT32 size = 0;
  EXPECT_EQ(vector->get_Size(&size), S_OK);
  for (UINT32 i = 0; i < size; ++i) {
    HSTRING item = nullptr;
    EXPECT_EQ(vector->GetAt(i, &item), S_OK);
    items.push_back(Read(item));
  }
  return items;
}

std::u16string ValueOf(IPrintOptionDetails* option) {
  ComPtr<IInspectable> value;
  EXPECT_EQ(option->get_Value(&value), S_OK);
  return Unbox(value.Get());
}

bool TrySet(IPrintOptionDetails* option, IInspectable* value) {
  boolean taken = 2;
  EXPECT_EQ(option->TrySetValue(value, &taken), S_OK);
  EXPECT_TRUE(taken == 0 || taken == 1);
  return taken == 1;
}

struct StandardIds {
  std::u16string mediaSize, orientation, duplex, copies;
};

StandardIds ReadStandardIds() {
  auto standard = Factory<IStandardPrintTaskOptionsStatic>(RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions);
  StandardIds ids;
  HSTRING text = nullptr;
  EXPECT_EQ(standard->get_MediaSize(&text), S_OK);
  ids.mediaSize = Read(text);
  EXPECT_EQ(standard->get_Orientation(&text), S_OK);
  ids.orientation = Read(text);
  EXPECT_EQ(standard->get_Duplex(&text), S_OK);
  ids.duplex = Read(text);
  EXPECT_EQ(standard->get_Copies(&text), S_OK);
  ids.copies = Read(text);
  return ids;
}

// ---- events

TEST_F(PrintOptions, EventHandlersAreHeldWhileRegisteredAndReleasedWhenRemovedByToken) {
  TestHost host(/*register_=*/false);
  std::atomic<int> aCalls{0}, bCalls{0};
  auto a = qp::Make<TaskRequestedDelegate>([&](IPrintManager*, IPrintTaskRequestedEventArgs*) {
    ++aCalls;
    return S_OK;
  });
  auto b = qp::Make<TaskRequestedDelegate>([&](IPrintManager*, IPrintTaskRequestedEventArgs*) {
    ++bCalls;
    return S_OK;
  });
  EventRegistrationToken ta{}, tb{};
  ASSERT_EQ(host.manager->add_PrintTaskRequested(a.Get(), &ta), S_OK);
  ASSERT_EQ(host.manager->add_PrintTaskRequested(b.Get(), &tb), S_OK);
  EXPECT_NE(ta.value, tb.value);
  EXPECT_EQ(a->RefCountForTesting(), 2u);
  EXPECT_EQ(sim::TaskRequestedHandlerCount(host.window), 2u);

  EXPECT_EQ(host.manager->remove_PrintTaskRequested(ta), S_OK);
  EXPECT_EQ(a->RefCountForTesting(), 1u);
  // Removing again, or with a token that was never given, changes nothing.
  EXPECT_EQ(host.manager->remove_PrintTaskRequested(ta), S_OK);
  EXPECT_EQ(host.manager->remove_PrintTaskRequested(EventRegistrationToken{12345}), S_OK);
  EXPECT_EQ(sim::TaskRequestedHandlerCount(host.window), 1u);
  EXPECT_EQ(b->RefCountForTesting(), 2u);

  ASSERT_EQ(host.Show(), S_OK);
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(aCalls.load(), 0);
  EXPECT_EQ(bCalls.load(), 1);
  sim::CloseDialog();
  ASSERT_TRUE(sim::WaitIdle());
  // The manager outlives the dialog: a handler stays until it is removed.
  EXPECT_EQ(b->RefCountForTesting(), 2u);

  // A window that goes away lets go of its handlers.
  HWND other = sim::CreateWindow();
  auto interop = Factory<IPrintManagerInterop>(RuntimeClass_Windows_Graphics_Printing_PrintManager);
  ComPtr<IPrintManager> otherManager;
  ASSERT_EQ(interop->GetForWindow(other, IID_PPV_ARGS(&otherManager)), S_OK);
  EventRegistrationToken to{};
  ASSERT_EQ(otherManager->add_PrintTaskRequested(a.Get(), &to), S_OK);
  EXPECT_EQ(a->RefCountForTesting(), 2u);
  sim::DestroyWindow(other);
  EXPECT_EQ(a->RefCountForTesting(), 1u);
  ComPtr<IPrintManager> gone;
  EXPECT_EQ(interop->GetForWindow(other, IID_PPV_ARGS(&gone)), E_INVALIDARG);

  EXPECT_EQ(host.manager->remove_PrintTaskRequested(tb), S_OK);
  EXPECT_EQ(b->RefCountForTesting(), 1u);
}

TEST_F(PrintOptions, TaskAndOptionEventsFollowTheirTokens) {
  TestHost host;
  Open(host);
  ComPtr<IPrintTask> task = host.Task();
  std::atomic<int> changes{0}, validations{0}, completions{0};
  auto changed = qp::Make<OptionChangedDelegate>([&](IPrintTaskOptionDetails*, IPrintTaskOptionChangedEventArgs*) {
    ++changes;
    return S_OK;
  });
  auto validation = qp::Make<ValidationDelegate>([&](IPrintTaskOptionDetails*, IInspectable*) {
    ++validations;
    return S_OK;
  });
  auto completed = qp::Make<CompletedDelegate>([&](IPrintTask*, IPrintTaskCompletedEventArgs*) {
    ++completions;
    return S_OK;
  });
  EventRegistrationToken tc{}, tv{}, tk{}, kept{};
  ASSERT_EQ(details->add_OptionChanged(changed.Get(), &tc), S_OK);
  ASSERT_EQ(details->add_BeginValidation(validation.Get(), &tv), S_OK);
  ASSERT_EQ(task->add_Completed(completed.Get(), &tk), S_OK);
  EXPECT_EQ(sim::OptionChangedHandlerCount(), 1u);
  EXPECT_EQ(sim::BeginValidationHandlerCount(), 1u);
  EXPECT_EQ(sim::CompletedHandlerCount(), 2u);  // the host's own and this one
  EXPECT_EQ(changed->RefCountForTesting(), 2u);

  sim::RaiseOptionChange(u"PageOrientation");
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(changes.load(), 1);

  // A token of one event does not remove a handler of another.
  EXPECT_EQ(details->remove_BeginValidation(tc), S_OK);
  EXPECT_EQ(sim::OptionChangedHandlerCount(), 1u);
  EXPECT_EQ(details->remove_OptionChanged(tc), S_OK);
  EXPECT_EQ(changed->RefCountForTesting(), 1u);
  EXPECT_EQ(task->remove_Completed(tk), S_OK);
  EXPECT_EQ(completed->RefCountForTesting(), 1u);
  sim::RaiseOptionChange(u"PageOrientation");
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(changes.load(), 1);

  // One handler is left registered: the print system lets go of it when the dialog ends.
  ASSERT_EQ(details->add_OptionChanged(changed.Get(), &kept), S_OK);
  sim::Print();
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(validations.load(), 1);
  EXPECT_EQ(completions.load(), 0);
  EXPECT_EQ(changed->RefCountForTesting(), 1u);
  EXPECT_EQ(validation->RefCountForTesting(), 1u);
  host.Close();
}

// ---- the displayed options

TEST_F(PrintOptions, DisplayedOptionsStartWithStandardOnesAndAreOneLiveList) {
  TestHost host;
  Open(host);
  ComPtr<IPrintTaskOptionsCoreUIConfiguration> fromOptions, fromDetails;
  ASSERT_EQ(options.As(&fromOptions), S_OK);
  ASSERT_EQ(details.As(&fromDetails), S_OK);
  ComPtr<IVector<HSTRING>> list, same;
  ASSERT_EQ(fromDetails->get_DisplayedOptions(&list), S_OK);
  ASSERT_EQ(fromOptions->get_DisplayedOptions(&same), S_OK);

  // The print system's own choice: standard options, each of them in the map.
  const StandardIds ids = ReadStandardIds();
  std::vector<std::u16string> initial = Items(list.Get());
  ASSERT_FALSE(initial.empty());
  for (const auto& id : initial) {
    boolean found = 0;
    EXPECT_EQ(map->HasKey(Text(id), &found), S_OK);
    EXPECT_EQ(found, 1) << std::string(id.begin(), id.end());
  }
  for (const auto& id : {ids.copies, ids.orientation, ids.mediaSize})
    EXPECT_NE(std::find(initial.begin(), initial.end(), id), initial.end()) << std::string(id.begin(), id.end());
  EXPECT_EQ(sim::DisplayedOptions(), initial);

  UINT32 index = 99;
  boolean found = 1;
  EXPECT_EQ(list->IndexOf(Text(u"qpMissing"), &index, &found), S_OK);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(list->IndexOf(Text(ids.orientation), &index, &found), S_OK);
  EXPECT_EQ(found, 1);
  const UINT32 orientationAt = index;
  ASSERT_GT(orientationAt, 0u);  // the edits below keep it

  const UINT32 size = static_cast<UINT32>(initial.size());
  EXPECT_EQ(list->InsertAt(size + 1, Text(u"qpLate")), E_BOUNDS);
  EXPECT_EQ(list->RemoveAt(size), E_BOUNDS);
  HSTRING none = nullptr;
  EXPECT_EQ(list->GetAt(size, &none), E_BOUNDS);
  EXPECT_EQ(list->InsertAt(orientationAt + 1, Text(u"qpAfterOrientation")), S_OK);
  EXPECT_EQ(same->InsertAt(size + 1, Text(u"qpAtTheEnd")), S_OK);  // at the size: appended
  EXPECT_EQ(list->RemoveAt(0), S_OK);

  std::vector<std::u16string> expected(initial.begin() + 1, initial.end());
  expected.insert(expected.begin() + orientationAt, u"qpAfterOrientation");
  expected.push_back(u"qpAtTheEnd");
  EXPECT_EQ(Items(same.Get()), expected);
  EXPECT_EQ(sim::DisplayedOptions(), expected);

  EXPECT_EQ(list->Clear(), S_OK);
  EXPECT_EQ(list->Append(Text(ids.copies)), S_OK);
  EXPECT_EQ(list->SetAt(0, Text(ids.mediaSize)), S_OK);
  EXPECT_EQ(sim::DisplayedOptions(), std::vector<std::u16string>{ids.mediaSize});
  EXPECT_EQ(list->RemoveAtEnd(), S_OK);
  EXPECT_EQ(list->RemoveAtEnd(), E_BOUNDS);
  EXPECT_TRUE(sim::DisplayedOptions().empty());
  host.Close();
}

// ---- page ranges

TEST_F(PrintOptions, CustomPageRangesAndChoicesReachTheTask) {
  TestHost host;
  Open(host);
  auto factory = Factory<IPrintPageRangeFactory>(RuntimeClass_Windows_Graphics_Printing_PrintPageRange);
  for (auto bad : {std::pair<INT32, INT32>{0, 1}, {3, 2}, {-1, 4}}) {
    ComPtr<IPrintPageRange> range;
    EXPECT_EQ(factory->Create(bad.first, bad.second, &range), E_INVALIDARG) << bad.first << "-" << bad.second;
    EXPECT_FALSE(range);
  }

  ComPtr<IPrintTaskOptions2> options2;
  ASSERT_EQ(options.As(&options2), S_OK);
  ComPtr<IVector<PrintPageRange*>> ranges;
  ASSERT_EQ(options2->get_CustomPageRanges(&ranges), S_OK);
  for (auto r : {std::pair<INT32, INT32>{2, 3}, {5, 5}, {7, 9}}) {
    ComPtr<IPrintPageRange> range;
    ASSERT_EQ(factory->Create(r.first, r.second, &range), S_OK);
    ASSERT_EQ(ranges->Append(range.Get()), S_OK);
  }
  EXPECT_EQ(ranges->RemoveAt(2), S_OK);
  UINT32 size = 0;
  EXPECT_EQ(ranges->get_Size(&size), S_OK);
  EXPECT_EQ(size, 2u);
  ComPtr<IPrintPageRange> second;
  ASSERT_EQ(ranges->GetAt(1, &second), S_OK);
  INT32 first = 0, last = 0;
  EXPECT_EQ(second->get_FirstPageNumber(&first), S_OK);
  EXPECT_EQ(second->get_LastPageNumber(&last), S_OK);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 5);
  ComPtr<IPrintPageRange> none;
  EXPECT_EQ(ranges->GetAt(2, &none), E_BOUNDS);

  ComPtr<IPrintPageRangeOptions> choices;
  ASSERT_EQ(options2->get_PageRangeOptions(&choices), S_OK);
  EXPECT_EQ(choices->put_AllowAllPages(0), S_OK);
  EXPECT_EQ(choices->put_AllowCurrentPage(0), S_OK);
  boolean allowed = 0;
  EXPECT_EQ(choices->get_AllowCustomSetOfPages(&allowed), S_OK);
  EXPECT_EQ(allowed, 1);

  auto now = sim::CurrentTaskOptions();
  ASSERT_TRUE(now);
  EXPECT_FALSE(now->allowAllPages);
  EXPECT_FALSE(now->allowCurrentPage);
  EXPECT_TRUE(now->allowCustomSetOfPages);
  EXPECT_EQ(now->customPageRanges, (std::vector<std::pair<INT32, INT32>>{{2, 3}, {5, 5}}));
  EXPECT_EQ(sim::Option(u"CustomPageRanges")->value, u"2-3,5");

  // The user's ranges replace the application's in the same live list.
  sim::SetCustomPageRanges({{1, 4}});
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(ranges->get_Size(&size), S_OK);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(ranges->Clear(), S_OK);
  EXPECT_TRUE(sim::CurrentTaskOptions()->customPageRanges.empty());
  host.Close();
}

TEST_F(PrintOptions, PrinterModelCanLeaveOutPageRangeInterfaces) {
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "with the interfaces" : "without them");
    auto model = sim::GetPrinterModel();
    model.hasTaskOptions2 = present;
    model.hasStandardOptionsStatic3 = present;
    sim::SetPrinterModel(model);
    {
      TestHost host;
      Open(host);
      ComPtr<IPrintTaskOptions2> options2;
      EXPECT_EQ(options.As(&options2), present ? S_OK : E_NOINTERFACE);
      auto standard =
          Factory<IStandardPrintTaskOptionsStatic>(RuntimeClass_Windows_Graphics_Printing_StandardPrintTaskOptions);
      ComPtr<IStandardPrintTaskOptionsStatic3> standard3;
      EXPECT_EQ(standard.As(&standard3), present ? S_OK : E_NOINTERFACE);
      if (present) {
        HSTRING id = nullptr;
        ASSERT_EQ(standard3->get_CustomPageRanges(&id), S_OK);
        EXPECT_EQ(Read(id), u"CustomPageRanges");
      }
      boolean found = 2;
      EXPECT_EQ(map->HasKey(Text(u"CustomPageRanges"), &found), S_OK);
      EXPECT_EQ(found, present ? 1 : 0);
      host.Close();
    }
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

// ---- custom and standard options

TEST_F(PrintOptions, ItemListOptionTakesOnlyItsItems) {
  TestHost host;
  Open(host);
  // The new option is its class's default interface; the item list is reached by query.
  ComPtr<IPrintOptionDetails> created;
  ASSERT_EQ(details->CreateItemListOption(Text(u"qpScaleMode"), Text(u"Scaling"), &created), S_OK);
  ComPtr<IPrintCustomItemListOptionDetails> list;
  ASSERT_EQ(created.As(&list), S_OK);
  ASSERT_EQ(list->AddItem(Text(u"fit"), Text(u"Fit to page")), S_OK);
  ASSERT_EQ(list->AddItem(Text(u"actual"), Text(u"Actual size")), S_OK);
  ComPtr<IPrintOptionDetails> twice;
  EXPECT_EQ(details->CreateItemListOption(Text(u"qpScaleMode"), Text(u"Again"), &twice), E_INVALIDARG);
  ComPtr<IPrintCustomTextOptionDetails> notText;
  EXPECT_EQ(list.As(&notText), E_NOINTERFACE);

  ComPtr<IPrintOptionDetails> option = Lookup(u"qpScaleMode");  // the map view is live
  ASSERT_TRUE(option);
  EXPECT_EQ(option.Get(), created.Get());  // the option's default interface
  PrintOptionType type{};
  EXPECT_EQ(option->get_OptionType(&type), S_OK);
  EXPECT_EQ(type, PrintOptionType_ItemList);
  EXPECT_EQ(ValueOf(option.Get()), u"fit");  // the first item until another is chosen

  EXPECT_TRUE(TrySet(option.Get(), Box(u"actual").Get()));
  EXPECT_EQ(ValueOf(option.Get()), u"actual");
  for (const char16_t* notAnItem : {u"custom", u"", u"Actual size", u"ACTUAL"}) {
    EXPECT_FALSE(TrySet(option.Get(), Box(notAnItem).Get()));
    EXPECT_EQ(ValueOf(option.Get()), u"actual");
  }
  EXPECT_FALSE(TrySet(option.Get(), nullptr));
  EXPECT_FALSE(TrySet(option.Get(), list.Get()));  // not a property value at all

  ComPtr<IPrintCustomOptionDetails> custom;
  ASSERT_EQ(list.As(&custom), S_OK);
  EXPECT_EQ(custom->put_DisplayName(Text(u"Page scaling")), S_OK);
  EXPECT_EQ(option->put_ErrorText(Text(u"Pick one")), S_OK);
  EXPECT_EQ(option->put_State(PrintOptionStates_Constrained), S_OK);
  auto info = sim::Option(u"qpScaleMode");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->custom);
  EXPECT_EQ(info->displayName, u"Page scaling");
  EXPECT_EQ(info->errorText, u"Pick one");
  EXPECT_EQ(info->state, PrintOptionStates_Constrained);
  EXPECT_EQ(info->items, (std::vector<std::pair<std::u16string, std::u16string>>{{u"fit", u"Fit to page"},
                                                                                  {u"actual", u"Actual size"}}));
  EXPECT_EQ(option->put_ErrorText(Text(u"")), S_OK);
  EXPECT_TRUE(sim::Option(u"qpScaleMode")->errorText.empty());

  // The user is held to the items as well.
  sim::SetOptionValue(u"qpScaleMode", u"custom");
  sim::SetOptionValue(u"qpScaleMode", u"fit");
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(ValueOf(option.Get()), u"fit");
  EXPECT_EQ(sim::CallsOf("Refused:SetOption").size(), 1u);
  host.Close();
}

TEST_F(PrintOptions, TextOptionRoundTripAndMaxCharacters) {
  TestHost host;
  Open(host);
  ComPtr<IPrintOptionDetails> created;
  ASSERT_EQ(details->CreateTextOption(Text(u"qpScalePercent"), Text(u"Percent"), &created), S_OK);
  ComPtr<IPrintCustomTextOptionDetails> text;
  ASSERT_EQ(created.As(&text), S_OK);
  ComPtr<IPrintOptionDetails> empty;
  EXPECT_EQ(details->CreateTextOption(Text(u""), Text(u"No id"), &empty), E_INVALIDARG);
  ASSERT_EQ(text->put_MaxCharacters(8), S_OK);
  UINT32 max = 0;
  EXPECT_EQ(text->get_MaxCharacters(&max), S_OK);
  EXPECT_EQ(max, 8u);

  ComPtr<IPrintOptionDetails> option;
  ASSERT_EQ(text.As(&option), S_OK);
  EXPECT_EQ(option.Get(), created.Get());
  PrintOptionType type{};
  EXPECT_EQ(option->get_OptionType(&type), S_OK);
  EXPECT_EQ(type, PrintOptionType_Text);
  EXPECT_EQ(ValueOf(option.Get()), u"");
  EXPECT_TRUE(TrySet(option.Get(), Box(u"87.5").Get()));
  EXPECT_EQ(ValueOf(option.Get()), u"87.5");
  EXPECT_EQ(ValueOf(Lookup(u"qpScalePercent").Get()), u"87.5");

  // What the user types is cut to MaxCharacters.
  struct Case {
    const char16_t* typed;
    const char16_t* kept;
  } cases[] = {{u"12345678", u"12345678"}, {u"123456789012", u"12345678"}, {u"50", u"50"}, {u"", u""}};
  for (const Case& c : cases) {
    sim::SetOptionValue(u"qpScalePercent", c.typed);
    ASSERT_TRUE(sim::WaitIdle());
    EXPECT_EQ(ValueOf(option.Get()), c.kept);
    EXPECT_EQ(sim::Option(u"qpScalePercent")->value, c.kept);
  }
  EXPECT_EQ(sim::Option(u"qpScalePercent")->maxCharacters, 8u);
  host.Close();
}

TEST_F(PrintOptions, StandardOptionsAreBoundToTheTasksSettings) {
  TestHost host;
  Open(host);
  const StandardIds ids = ReadStandardIds();
  ComPtr<IPrintTaskOptionsCoreProperties> properties;
  ASSERT_EQ(options.As(&properties), S_OK);

  ComPtr<IPrintOptionDetails> orientation = Lookup(ids.orientation);
  ASSERT_TRUE(orientation);
  EXPECT_TRUE(TrySet(orientation.Get(), Box(u"Landscape").Get()));
  PrintOrientation value{};
  EXPECT_EQ(properties->get_Orientation(&value), S_OK);
  EXPECT_EQ(value, PrintOrientation_Landscape);
  EXPECT_FALSE(TrySet(orientation.Get(), Box(u"Sideways").Get()));
  EXPECT_EQ(properties->put_Orientation(PrintOrientation_Portrait), S_OK);
  EXPECT_EQ(ValueOf(orientation.Get()), u"Portrait");

  ComPtr<IPrintOptionDetails> media = Lookup(ids.mediaSize);
  ASSERT_TRUE(media);
  EXPECT_TRUE(TrySet(media.Get(), Box(u"NorthAmericaLegal").Get()));
  PrintMediaSize size{};
  EXPECT_EQ(properties->get_MediaSize(&size), S_OK);
  EXPECT_EQ(size, PrintMediaSize_NorthAmericaLegal);

  ComPtr<IPrintOptionDetails> copies = Lookup(ids.copies);
  ASSERT_TRUE(copies);
  EXPECT_TRUE(TrySet(copies.Get(), Box(u"3").Get()));
  EXPECT_FALSE(TrySet(copies.Get(), Box(u"0").Get()));
  EXPECT_FALSE(TrySet(copies.Get(), Box(u"two").Get()));
  UINT32 n = 0;
  EXPECT_EQ(properties->get_NumberOfCopies(&n), S_OK);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(properties->put_NumberOfCopies(0), E_INVALIDARG);

  Lookup(u"qpNoSuchOption", E_BOUNDS);
  boolean found = 1;
  EXPECT_EQ(map->HasKey(Text(u"qpNoSuchOption"), &found), S_OK);
  EXPECT_EQ(found, 0);

  // The user turns the paper through the standard option.
  sim::SetOptionValue(ids.orientation, u"Landscape");
  ASSERT_TRUE(sim::WaitIdle());
  EXPECT_EQ(properties->get_Orientation(&value), S_OK);
  EXPECT_EQ(value, PrintOrientation_Landscape);
  EXPECT_EQ(sim::CurrentTaskOptions()->orientation, PrintOrientation_Landscape);
  host.Close();
}

// ---- the printer model's page descriptions

TEST_F(PrintOptions, PageDescriptionsComeFromThePrinterModel) {
  constexpr double kDipsPerMm = 96 / 25.4;
  struct Case {
    PrintMediaSize media;
    double widthMm, heightMm;
  } cases[] = {
      {PrintMediaSize_IsoA4, 210, 297},
      {PrintMediaSize_IsoA3, 297, 420},
      {PrintMediaSize_IsoA5, 148, 210},
      {PrintMediaSize_NorthAmericaLetter, 215.9, 279.4},
      {PrintMediaSize_NorthAmericaLegal, 215.9, 355.6},
      {PrintMediaSize_Default, 210, 297},           // the printer's default: A4
      {static_cast<PrintMediaSize>(9999), 210, 297},  // a paper the printer does not have
  };
  struct Model {
    double inset;
    PrintMediaSize defaultPaper;
  } models[] = {{0.25, PrintMediaSize_IsoA4}, {0.5, PrintMediaSize_NorthAmericaLetter}, {0, PrintMediaSize_IsoA4}};
  for (const Model& m : models) {
    auto model = sim::GetPrinterModel();
    model.imageableInsetInches = m.inset;
    model.defaultMediaSize = m.defaultPaper;
    sim::SetPrinterModel(model);
    TestHost host;
    Open(host);
    ComPtr<IPrintTaskOptionsCoreProperties> properties;
    ASSERT_EQ(options.As(&properties), S_OK);
    for (const Case& c : cases) {
      for (PrintOrientation orientation : {PrintOrientation_Portrait, PrintOrientation_Landscape}) {
        SCOPED_TRACE(testing::Message() << "inset " << m.inset << ", media " << c.media << ", orientation "
                                        << orientation);
        double width = c.widthMm, height = c.heightMm;
        const bool fallsBack = c.media == PrintMediaSize_Default || c.media == 9999;
        if (fallsBack && m.defaultPaper == PrintMediaSize_NorthAmericaLetter) width = 215.9, height = 279.4;
        width *= kDipsPerMm;
        height *= kDipsPerMm;
        if (orientation == PrintOrientation_Landscape) std::swap(width, height);
        const double inset = m.inset * 96;

        ASSERT_EQ(properties->put_MediaSize(c.media), S_OK);
        ASSERT_EQ(properties->put_Orientation(orientation), S_OK);
        for (UINT32 page : {1u, 2u}) {
          PrintPageDescription d{};
          ASSERT_EQ(options->GetPageDescription(page, &d), S_OK);
          EXPECT_NEAR(d.PageSize.Width, width, 0.01);
          EXPECT_NEAR(d.PageSize.Height, height, 0.01);
          EXPECT_NEAR(d.ImageableRect.X, inset, 0.001);
          EXPECT_NEAR(d.ImageableRect.Y, inset, 0.001);
          EXPECT_NEAR(d.ImageableRect.Width, width - 2 * inset, 0.01);
          EXPECT_NEAR(d.ImageableRect.Height, height - 2 * inset, 0.01);
          EXPECT_GT(d.DpiX, 0u);
          EXPECT_EQ(d.DpiX, d.DpiY);
        }
        auto read = sim::PageDescription();
        ASSERT_TRUE(read);
        EXPECT_NEAR(read->PageSize.Width, width, 0.01);
      }
    }
    host.Close();
    sim::Reset();
    sim::SetJobFolder(folder_.string());
  }
}

TEST_F(PrintOptions, PapersWithMarginsOfTheirOwnAndPapersWithoutAWinRtSize) {
  // A printer as IPP describes one: A4 with a different margin on each edge, a card the
  // WinRT print system has no size for (its default), one side only, at most 5 copies.
  constexpr double kDipsPerMm = 96 / 25.4;
  auto model = sim::GetPrinterModel();
  model.papers = {{PrintMediaSize_IsoA4, 210, 297, qp::printing::PaperMargins{5, 20, 25, 10}, "iso_a4_210x297mm"},
                  {PrintMediaSize_PrinterCustom, 100, 150, qp::printing::PaperMargins{1, 2, 3, 4}, "om_card_100x150mm"},
                  {PrintMediaSize_PrinterCustom, 89, 127, std::nullopt, "oe_photo-l_3.5x5in"}};
  model.defaultMediaSize = PrintMediaSize_PrinterCustom;
  model.defaultCustomPaper = "om_card_100x150mm";
  model.imageableInsetInches = 0.5;
  model.duplexes = {PrintDuplex_OneSided};
  model.maxCopies = 5;
  sim::SetPrinterModel(model);
  TestHost host;
  Open(host);
  const StandardIds ids = ReadStandardIds();
  ComPtr<IPrintTaskOptionsCoreProperties> properties;
  ASSERT_EQ(options.As(&properties), S_OK);

  auto media = sim::Option(ids.mediaSize);
  ASSERT_TRUE(media);
  EXPECT_EQ(media->items, (std::vector<std::pair<std::u16string, std::u16string>>{
                              {u"IsoA4", u"IsoA4"},
                              {u"om_card_100x150mm", u"om_card_100x150mm (100 x 150 mm)"},
                              {u"oe_photo-l_3.5x5in", u"oe_photo-l_3.5x5in (89 x 127 mm)"}}));
  EXPECT_EQ(media->value, u"om_card_100x150mm");  // the printer's default
  auto duplex = sim::Option(ids.duplex);
  ASSERT_TRUE(duplex);
  EXPECT_EQ(duplex->items, (std::vector<std::pair<std::u16string, std::u16string>>{{u"OneSided", u"OneSided"}}));
  ComPtr<IPrintOptionDetails> copies = Lookup(ids.copies);
  ASSERT_TRUE(copies);
  EXPECT_TRUE(TrySet(copies.Get(), Box(u"5").Get()));
  EXPECT_FALSE(TrySet(copies.Get(), Box(u"6").Get()));

  struct Case {
    const char16_t* choose;  // the paper picked in the dialog; null: put_MediaSize(size)
    PrintMediaSize size;
    PrintOrientation orientation;
    double width, height, left, top, right, bottom;  // millimetres
  } cases[] = {
      {nullptr, PrintMediaSize_Default, PrintOrientation_Portrait, 100, 150, 1, 2, 3, 4},
      {nullptr, PrintMediaSize_IsoA4, PrintOrientation_Portrait, 210, 297, 5, 20, 25, 10},
      // Landscape: the sheet turned a quarter counter-clockwise, its left edge on top.
      {nullptr, PrintMediaSize_IsoA4, PrintOrientation_Landscape, 297, 210, 10, 5, 20, 25},
      {u"oe_photo-l_3.5x5in", PrintMediaSize_PrinterCustom, PrintOrientation_Portrait, 89, 127, 12.7, 12.7, 12.7,
       12.7},
      {u"om_card_100x150mm", PrintMediaSize_PrinterCustom, PrintOrientation_Landscape, 150, 100, 4, 1, 2, 3},
      // A size set by number names no custom paper: the printer's default.
      {nullptr, PrintMediaSize_PrinterCustom, PrintOrientation_Portrait, 100, 150, 1, 2, 3, 4},
      {nullptr, PrintMediaSize_IsoA3, PrintOrientation_Portrait, 100, 150, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << (c.choose ? " chosen" : "") << ", orientation "
                                    << c.orientation);
    if (c.choose) {
      EXPECT_TRUE(TrySet(Lookup(ids.mediaSize).Get(), Box(c.choose).Get()));
    } else {
      ASSERT_EQ(properties->put_MediaSize(c.size), S_OK);
    }
    ASSERT_EQ(properties->put_Orientation(c.orientation), S_OK);
    PrintMediaSize size{};
    EXPECT_EQ(properties->get_MediaSize(&size), S_OK);
    EXPECT_EQ(size, c.size);
    PrintPageDescription d{};
    ASSERT_EQ(options->GetPageDescription(1, &d), S_OK);
    EXPECT_NEAR(d.PageSize.Width, c.width * kDipsPerMm, 0.01);
    EXPECT_NEAR(d.PageSize.Height, c.height * kDipsPerMm, 0.01);
    EXPECT_NEAR(d.ImageableRect.X, c.left * kDipsPerMm, 0.01);
    EXPECT_NEAR(d.ImageableRect.Y, c.top * kDipsPerMm, 0.01);
    EXPECT_NEAR(d.ImageableRect.Width, (c.width - c.left - c.right) * kDipsPerMm, 0.01);
    EXPECT_NEAR(d.ImageableRect.Height, (c.height - c.top - c.bottom) * kDipsPerMm, 0.01);
  }
  host.Close();
}

// ---- injected failures

TEST_F(PrintOptions, FaultsAimAtAnOperationItsNthCallAndOneArgument) {
  TestHost host;
  Open(host);
  ComPtr<IPrintOptionDetails> list;
  ASSERT_EQ(details->CreateItemListOption(Text(u"qpScaleMode"), Text(u"Scaling"), &list), S_OK);

  // Only the lookups of one id count, and only its second one fails.
  sim::Inject("IMapView::Lookup", E_OUTOFMEMORY, 2, u"qpScaleMode");
  const int before = sim::CallCount("IMapView::Lookup");
  Lookup(u"qpScaleMode");
  Lookup(u"PageOrientation");
  Lookup(u"PageOrientation");
  Lookup(u"qpScaleMode", E_OUTOFMEMORY);
  Lookup(u"qpScaleMode");
  EXPECT_EQ(sim::CallCount("IMapView::Lookup") - before, 5);
  EXPECT_EQ(sim::CallCount("IMapView::Lookup", u"PageOrientation"), 2);

  // A runtime class by its name.
  sim::Inject("RoGetActivationFactory", E_ACCESSDENIED, 1, RuntimeClass_Windows_Graphics_Printing_PrintPageRange);
  ComPtr<IPropertyValueStatics> statics;
  EXPECT_EQ(RoGetActivationFactory(Text(RuntimeClass_Windows_Foundation_PropertyValue), IID_PPV_ARGS(&statics)), S_OK);
  ComPtr<IPrintPageRangeFactory> factory;
  EXPECT_EQ(RoGetActivationFactory(Text(RuntimeClass_Windows_Graphics_Printing_PrintPageRange), IID_PPV_ARGS(&factory)),
            E_ACCESSDENIED);
  EXPECT_FALSE(factory);

  // Failures the dialog meets in the application's objects come back as the dialog saw them.
  sim::Inject("IPrintOptionDetails::TrySetValue", E_UNEXPECTED, 1, u"qpScaleMode", 2);
  ComPtr<IPrintOptionDetails> option = Lookup(u"qpScaleMode");
  boolean taken = 1;
  EXPECT_EQ(option->TrySetValue(Box(u"x").Get(), &taken), E_UNEXPECTED);
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(option->TrySetValue(Box(u"x").Get(), &taken), E_UNEXPECTED);
  EXPECT_EQ(option->TrySetValue(Box(u"x").Get(), &taken), S_OK);
  host.Close();
}

TEST_F(PrintOptions, QueriesForPrintSystemInterfacesCanFailByInterfaceName) {
  TestHost host;
  Open(host);
  const int before = sim::CallCount("QueryInterface", u"IPrintTaskOptionsCoreUIConfiguration");
  sim::Inject("QueryInterface", E_NOINTERFACE, 1, u"IPrintTaskOptionsCoreUIConfiguration");
  ComPtr<IPrintTaskOptionsCoreProperties> properties;
  EXPECT_EQ(options.As(&properties), S_OK);  // another interface: not counted
  ComPtr<IPrintTaskOptionsCoreUIConfiguration> ui;
  EXPECT_EQ(details.As(&ui), E_NOINTERFACE);
  EXPECT_FALSE(ui);
  EXPECT_EQ(details.As(&ui), S_OK);
  EXPECT_EQ(sim::CallCount("QueryInterface", u"IPrintTaskOptionsCoreUIConfiguration") - before, 2);

  // The print system's own queries neither use up nor meet such a failure.
  sim::Inject("QueryInterface", E_NOINTERFACE, 1, u"IPrintTaskOptionDetails");
  sim::Inject("QueryInterface", E_NOINTERFACE, 1, u"IPrintTaskOptionsCore");
  auto statics = Factory<IPrintTaskOptionDetailsStatic>(
      RuntimeClass_Windows_Graphics_Printing_OptionDetails_PrintTaskOptionDetails);
  ComPtr<IPrintTaskOptionDetails> again;
  EXPECT_EQ(statics->GetFromPrintTaskOptions(options.Get(), &again), S_OK);
  ComPtr<IPrintTaskOptionsCore> core;
  EXPECT_EQ(host.Task()->get_Options(&core), S_OK);
  ComPtr<IPrintTaskOptionDetails> queried;
  EXPECT_EQ(again.As(&queried), E_NOINTERFACE);
  EXPECT_EQ(properties.As(&core), E_NOINTERFACE);

  // The boxed values and the UI operation too.
  sim::Inject("QueryInterface", E_NOINTERFACE, 1, u"IPropertyValue");
  sim::Inject("QueryInterface", E_NOINTERFACE, 1, u"IAsyncInfo");
  ComPtr<IPropertyValue> property;
  EXPECT_EQ(Box(u"fit").As(&property), E_NOINTERFACE);
  ComPtr<IAsyncInfo> info;
  EXPECT_EQ(host.operation.As(&info), E_NOINTERFACE);
  EXPECT_EQ(host.operation.As(&info), S_OK);
  host.Close();
}

}  // namespace
}  // namespace printing_test
