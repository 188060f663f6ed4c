// The stand-in print system's own objects for the unit tests of dialog/ and session/:
// task options, option details, the displayed list and page ranges, made directly
// instead of through a print dialog, read back through the stand-in's readers, and
// failed through qp::fault under the names the stand-in checks
// ("IPrintTaskOptionDetails::CreateTextOption", "IVector<HSTRING>::InsertAt", ...).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/fault.h"
#include "platform/printing/package_targets.h"
#include "platform/printing/printer_model.h"
#include "platform/printing/property_values.h"
#include "platform/printing/task_options.h"
#include "tests/support/winrt_namespaces.h"

namespace qp_test {

using qp::printing::OptionDetails;
using qp::printing::PrintOption;
using qp::printing::StringVector;
using qp::printing::TaskOptions;

// A fault that fails every matching call from now on, as a broken print system would.
inline void FailEveryCall(const std::string& operation, HRESULT hr, const std::u16string& argument = {}) {
  qp::fault::Inject(operation, hr, 1, argument, 1 << 20);
}

// Every fault disarmed and every call count forgotten, when made and when gone.
class FaultScope {
 public:
  FaultScope() { qp::fault::Reset(); }
  ~FaultScope() { qp::fault::Reset(); }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;
};

// Calls of operation (aimed at argument when given) since the last reset.
inline int Calls(const std::string& operation, const std::u16string& argument = {}) {
  return qp::fault::CallCount(operation, argument);
}

// Task options of the stand-in's printer model (five papers, page ranges offered).
inline qp::ComPtr<TaskOptions> NewTaskOptions(const qp::printing::PrinterModel& model = {}) {
  return qp::Make<TaskOptions>(model);
}

// Option details on their own: the standard options and none of the application's,
// with the displayed list given.
inline qp::ComPtr<OptionDetails> NewOptionDetails(std::vector<std::u16string> displayed = {}) {
  return qp::Make<OptionDetails>(std::make_shared<qp::printing::TaskSettings>(),
                                 qp::Make<StringVector>(std::move(displayed)),
                                 qp::Make<qp::printing::PageRangeVector>(), qp::printing::PrinterModel{});
}

// The displayed list of option details.
inline qp::ComPtr<StringVector> DisplayedOf(OptionDetails* details) {
  qp::ComPtr<IVector<HSTRING>> list;
  EXPECT_EQ(details->get_DisplayedOptions(&list), S_OK);
  return qp::ComPtr<StringVector>(static_cast<StringVector*>(list.Get()));
}

// Replaces the list's items, as the dialog does when it shows other options.
inline void SetItems(StringVector* list, const std::vector<std::u16string>& items) {
  ASSERT_EQ(list->Clear(), S_OK);
  for (const std::u16string& item : items) {
    HSTRING text = nullptr;
    ASSERT_EQ(WindowsCreateString(reinterpret_cast<const WCHAR*>(item.c_str()), static_cast<UINT32>(item.size()),
                                  &text),
              S_OK);
    EXPECT_EQ(list->Append(text), S_OK);
    WindowsDeleteString(text);
  }
}

// The task's custom page ranges as "first-last" texts, in list order.
inline std::vector<std::string> RangeTexts(TaskOptions* options) {
  std::vector<std::string> out;
  for (auto [first, last] : options->Ranges()->Ranges()) out.push_back(std::to_string(first) + "-" + std::to_string(last));
  return out;
}

// One of the application's options, as the details hold it.
inline qp::printing::OptionInfo InfoOf(OptionDetails* details, const std::u16string& id) {
  qp::ComPtr<PrintOption> option = details->Find(id);
  if (!option) {
    ADD_FAILURE() << "no option " << std::string(id.begin(), id.end());
    return {};
  }
  return option->Info();
}

// A text option of the application's with a value, as the set-up and the user leave it.
// A text option takes any value, which lets a test hand the product texts that no
// item of the real option has.
inline qp::ComPtr<PrintOption> AddTextOption(OptionDetails* details, const std::u16string& id,
                                             const std::u16string& value) {
  HSTRING text = nullptr;
  WindowsCreateString(reinterpret_cast<const WCHAR*>(id.c_str()), static_cast<UINT32>(id.size()), &text);
  qp::ComPtr<IPrintOptionDetails> created;
  EXPECT_EQ(details->CreateTextOption(text, nullptr, &created), S_OK);
  WindowsDeleteString(text);
  qp::ComPtr<PrintOption> option = details->Find(id);
  if (option) {
    EXPECT_TRUE(option->UserSet(value));
  }
  return option;
}

// The text of a string property value; "<not a string>" for anything else.
inline std::u16string ValueText(IInspectable* value) {
  return qp::printing::UnboxString(value).value_or(u"<not a string>");
}

}  // namespace qp_test
