// DialogUser on the stand-in's control surface (testing/sim/sim.h).
#include "tools/dialog_user.h"

#include <cstdio>

#include "testing/sim/sim.h"
#include "tools/text_encoding.h"

namespace {

using namespace ABI::Windows::Graphics::Printing;

std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text).value_or(u""); }
std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text).value_or("?"); }

bool EndsWithIgnoringCase(const std::u16string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char16_t a = text[text.size() - end.size() + i], b = static_cast<unsigned char>(end[i]);
    if (a >= u'A' && a <= u'Z') a = a - u'A' + u'a';
    if (b >= u'A' && b <= u'Z') b = b - u'A' + u'a';
    if (a != b) return false;
  }
  return true;
}

const char* OrientationName(PrintOrientation orientation) {
  switch (orientation) {
    case PrintOrientation_Default: return "default";
    case PrintOrientation_Portrait: return "portrait";
    case PrintOrientation_Landscape: return "landscape";
    default: return "other";
  }
}

const char* MediaSizeName(PrintMediaSize size) {
  switch (size) {
    case PrintMediaSize_Default: return "default";
    case PrintMediaSize_IsoA3: return "A3";
    case PrintMediaSize_IsoA4: return "A4";
    case PrintMediaSize_IsoA5: return "A5";
    case PrintMediaSize_NorthAmericaLetter: return "Letter";
    case PrintMediaSize_NorthAmericaLegal: return "Legal";
    default: return "other";
  }
}

class SimDialogUser : public DialogUser {
 public:
  SimDialogUser() : window_(qp::sim::CreateWindow()) {}
  ~SimDialogUser() override { qp::sim::DestroyWindow(window_); }

  HWND Window() const override { return window_; }

  bool UsePrinter(const std::string& name, std::string& why) override {
    why = qp::sim::UsePrinter(name);
    // The job stays in the job folder until the demo has copied it to job.pdf.
    qp::sim::SetKeepSentJobs(true);
    return why.empty();
  }

  bool Act(const qp::sim::ScriptAction& action, std::string& why) override {
    using Kind = qp::sim::ScriptAction::Kind;
    switch (action.kind) {
      case Kind::Show: {
        // Without a size, the size the dialog itself asks for first.
        qp::sim::PrinterModel model = qp::sim::GetPrinterModel();
        float width = action.sized ? static_cast<float>(action.width) : model.initialPreviewWidth;
        float height = action.sized ? static_cast<float>(action.height) : model.initialPreviewHeight;
        qp::sim::ShowPage(action.page, width, height);
        return true;
      }
      case Kind::Set:
        if (!CheckOptionValue(action.id, action.value, why)) return false;
        qp::sim::SetOptionValue(Wide(action.id), Wide(action.value));
        return true;
      case Kind::Orientation:
        return ChooseItem(u"PageOrientation", action.value, why);
      case Kind::Paper:
        return ChooseItem(u"PageMediaSize", action.value, why);
      case Kind::Ranges: {
        std::vector<std::pair<INT32, INT32>> ranges;
        for (const qp::sim::PageRun& run : action.ranges)
          ranges.emplace_back(static_cast<INT32>(run.first), static_cast<INT32>(run.last));
        qp::sim::SetCustomPageRanges(ranges);
        return true;
      }
      case Kind::Print:
        qp::sim::Print();
        return true;
      case Kind::Cancel:
        qp::sim::Cancel();
        return true;
    }
    return false;
  }

  bool WaitIdle(std::chrono::milliseconds timeout) override { return qp::sim::WaitIdle(timeout); }
  void GiveUp() override { qp::sim::Cancel(); }
  size_t CallCount() override { return qp::sim::Calls().size(); }

  std::vector<std::string> RefusalsSince(size_t first) override {
    static const std::string kRefused = "Refused:";
    std::vector<std::string> refusals;
    std::vector<qp::sim::DialogCall> calls = qp::sim::Calls();
    for (size_t i = first; i < calls.size(); ++i)
      if (calls[i].what.rfind(kRefused, 0) == 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(calls[i].hr));
        refusals.push_back(calls[i].what.substr(kRefused.size()) + " (" + code + ")");
      }
    return refusals;
  }

  std::vector<PreviewImage> Previews() override {
    std::vector<PreviewImage> images;
    for (const qp::sim::PreviewPage& page : qp::sim::PreviewPageRecords())
      images.push_back({page.jobPage, page.pixelWidth, page.pixelHeight, {}, page.drawCount});
    return images;
  }

  std::optional<PreviewImage> Preview(uint32_t number) override {
    std::optional<qp::sim::PreviewPage> page = qp::sim::PreviewPageOf(number);
    if (!page || page->bgra.empty()) return std::nullopt;
    return PreviewImage{page->jobPage, page->pixelWidth, page->pixelHeight, std::move(page->bgra), page->drawCount};
  }

  std::vector<OptionValue> DisplayedOptions() override {
    std::vector<OptionValue> values;
    for (const std::u16string& id : qp::sim::DisplayedOptions()) {
      std::optional<qp::sim::OptionInfo> option = qp::sim::Option(id);
      values.push_back({Narrow(id), option ? Narrow(option->value) : "", option ? Narrow(option->errorText) : ""});
    }
    return values;
  }

  nlohmann::ordered_json Presets() override {
    std::optional<qp::sim::TaskPresets> presets = qp::sim::PresetsAtSource();
    if (!presets) return nlohmann::ordered_json::object();
    nlohmann::ordered_json ranges = nlohmann::ordered_json::array();
    for (auto [first, last] : presets->customPageRanges) ranges.push_back({first, last});
    return {{"orientation", OrientationName(presets->orientation)},
            {"copies", presets->copies},
            {"mediaSize", MediaSizeName(presets->mediaSize)},
            {"allowAllPages", presets->allowAllPages},
            {"allowCurrentPage", presets->allowCurrentPage},
            {"allowCustomSetOfPages", presets->allowCustomSetOfPages},
            {"customPageRanges", ranges}};
  }

  PrintedJob Job() override {
    PrintedJob job;
    std::optional<qp::sim::PrintJob> printed = qp::sim::Job();
    if (!printed) return job;
    job.exists = printed->closed && !printed->cancelled && !printed->outputPath.empty();
    job.submitted = printed->closed && !printed->cancelled &&
                    (printed->printer.empty() || printed->printerJobState == "completed");
    job.file = printed->outputPath;
    job.printer = printed->printer;
    job.paper = printed->paper;
    job.printerJobId = printed->printerJobId;
    job.printerJobState = printed->printerJobState;
    job.failure = printed->failure;
    return job;
  }

 private:
  // What the dialog would turn down without a word: an option it does not have, or a
  // list option's value that is none of its items.
  bool CheckOptionValue(const std::string& id, const std::string& value, std::string& why) {
    std::optional<qp::sim::OptionInfo> option = qp::sim::Option(Wide(id));
    if (!option) {
      why = "the dialog has no option \"" + id + "\"";
      return false;
    }
    if (option->items.empty()) return true;
    std::string choices;
    for (const auto& [item, name] : option->items) {
      if (Narrow(item) == value) return true;
      choices += (choices.empty() ? "" : ", ") + Narrow(item);
    }
    why = id + " takes " + choices + ", not \"" + value + "\"";
    return false;
  }

  // Picks the item of a standard list option whose value ends with choice ("A4" is
  // "IsoA4", "Letter" is "NorthAmericaLetter").
  bool ChooseItem(const std::u16string& id, const std::string& choice, std::string& why) {
    std::optional<qp::sim::OptionInfo> option = qp::sim::Option(id);
    if (option)
      for (const auto& [value, name] : option->items)
        if (EndsWithIgnoringCase(value, choice)) {
          qp::sim::SetOptionValue(id, value);
          return true;
        }
    why = "the dialog offers no " + choice + " for " + Narrow(id);
    return false;
  }

  HWND window_;
};

}  // namespace

std::unique_ptr<DialogUser> DialogUser::Create(std::string& why) {
  auto user = std::make_unique<SimDialogUser>();
  if (!user->Window()) {
    why = "cannot make a window for the print dialog";
    return nullptr;
  }
  return user;
}
