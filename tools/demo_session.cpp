#include "tools/demo_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>

#include "include/quorbel_print.h"
#include "tools/text_encoding.h"

const char16_t* const kOptionLabels[13] = {
    u"Scaling",      u"Fit to paper", u"Actual size", u"Custom",
    u"Scale (%)",    u"Enter a percentage from 1 to 1000",
    u"Page turning", u"Automatic",    u"As chosen",   u"",
    u"Page border",  u"Off",          u"On",
};

std::vector<OptionValue> RefusedOptions(const std::vector<OptionValue>& displayed) {
  std::vector<OptionValue> refused;
  for (const OptionValue& option : displayed)
    if (!option.errorText.empty()) refused.push_back(option);
  return refused;
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the host polls, as a viewer's UI timer would.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
// How long the dialog may show no sign of progress before the run gives up. Longer
// than the library's own wait for one page image (three minutes).
constexpr auto kStallLimit = std::chrono::seconds(200);
// The longest a run waits for the dialog at all; a long print keeps making progress
// well within it.
constexpr auto kIdleLimit = std::chrono::minutes(60);

class Poller {
 public:
  Poller(PrintSession* session, DialogUser& user, PageRenderer& renderer, ProgressLine& progress, size_t jobPages)
      : session_(session), user_(user), renderer_(renderer), progress_(progress) {
    facts_.jobPages = jobPages;
  }

  void Poll(SessionOutcome& outcome) {
    QP_PollPrint(session_, &outcome.status, &outcome.firstFailure, &outcome.previewPages, &outcome.documentPages);
    outcome.phase = QP_GetPrintPhase(session_);
    facts_.phase = outcome.phase;
    facts_.documentPages = outcome.documentPages;
    facts_.printing = facts_.printing || outcome.phase >= 100 || outcome.documentPages > 0;
    auto signature = std::make_tuple(outcome.phase, outcome.previewPages, outcome.documentPages, renderer_.Requests());
    if (signature != lastSignature_) {
      lastSignature_ = signature;
      lastChange_ = Clock::now();
      // The library counts every drawing; the line counts the pages drawn.
      facts_.pagesShown = user_.Previews().size();
    }
    if (outcome.status != facts_.status) {
      facts_.status = outcome.status;
      // A refusal without a failure code: the options the dialog shows as wrong say why.
      if (outcome.status == 3 && outcome.firstFailure == 0)
        for (const OptionValue& option : RefusedOptions(user_.DisplayedOptions()))
          facts_.refusal += (facts_.refusal.empty() ? "" : "; ") + option.id + " \"" + option.value + "\": " +
                            option.errorText;
    }
    progress_.Update(DescribeProgress(facts_) + (action_.empty() ? "" : "  [" + action_ + "]"));
  }

  // Polls until the dialog is idle and a poll sets it working no more; when untilFinal,
  // the print must also have an outcome by then. False with why when the dialog stalls.
  bool Settle(SessionOutcome& outcome, bool untilFinal, std::string& why) {
    while (true) {
      if (!WaitIdlePolling(outcome, why)) return false;
      size_t calls = user_.CallCount();
      // Carries out what the dialog asked of the host while it was busy.
      Poll(outcome);
      if (!WaitIdlePolling(outcome, why)) return false;
      if (user_.CallCount() != calls) continue;
      if (!untilFinal || outcome.status != 0) return true;
      why = "the dialog went idle without an outcome" + After();
      return false;
    }
  }

  void SetAction(std::string text) { action_ = std::move(text); }
  void SetPrintPressed() { facts_.printPressed = true; }

 private:
  std::string After() const { return action_.empty() ? "" : " after \"" + action_ + "\""; }

  // Polls every kPollInterval while another thread waits for the dialog to be idle, as
  // a viewer's UI timer keeps running while the dialog works. When nothing moves for
  // kStallLimit the run gives up: it cancels the print, and still waits for the dialog
  // to finish before it returns false.
  bool WaitIdlePolling(SessionOutcome& outcome, std::string& why) {
    std::atomic<int> idle{-1};
    std::thread waiter([&] { idle.store(user_.WaitIdle(kIdleLimit) ? 1 : 0); });
    lastChange_ = Clock::now();
    bool stalled = false;
    while (idle.load() < 0) {
      Poll(outcome);
      if (!stalled && Clock::now() - lastChange_ > kStallLimit) {
        stalled = true;
        user_.GiveUp();
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    waiter.join();
    if (stalled) {
      why = "the dialog made no progress for " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStallLimit).count()) + " s" + After();
      return false;
    }
    if (idle.load() == 0) {
      why = "the dialog was still busy after " +
            std::to_string(std::chrono::duration_cast<std::chrono::minutes>(kIdleLimit).count()) + " minutes" +
            After();
      return false;
    }
    return true;
  }

  PrintSession* session_;
  DialogUser& user_;
  PageRenderer& renderer_;
  ProgressLine& progress_;
  ProgressFacts facts_;
  std::string action_;
  std::tuple<int32_t, int32_t, int32_t, unsigned> lastSignature_{-1, -1, -1, 0};
  Clock::time_point lastChange_ = Clock::now();
};

}  // namespace

SessionOutcome RunSession(const DemoDocument& document, const DemoOptions& options,
                          const std::vector<qp::sim::ScriptAction>& script, PageRenderer& renderer, DialogUser& user,
                          ProgressLine& progress, const std::function<void(const PreviewImage&)>& previewArrived) {
  SessionOutcome outcome;
  // The previews drawn since the last look go on, each copied out of the dialog once;
  // the outcome keeps what they were, without their pixels.
  auto takePreviews = [&] {
    for (const PreviewImage& record : user.Previews()) {
      auto known = std::find_if(outcome.previews.begin(), outcome.previews.end(),
                                [&](const PreviewImage& p) { return p.page == record.page; });
      if (known != outcome.previews.end() && known->drawCount == record.drawCount) continue;
      std::optional<PreviewImage> image = user.Preview(record.page);
      if (!image) continue;
      previewArrived(*image);
      PreviewImage shown{image->page, image->width, image->height, {}, image->drawCount};
      if (known != outcome.previews.end())
        *known = shown;
      else
        outcome.previews.insert(std::upper_bound(outcome.previews.begin(), outcome.previews.end(), shown,
                                                 [](const PreviewImage& a, const PreviewImage& b) { return a.page < b.page; }),
                                shown);
    }
  };
  const std::vector<PageSize>& pages = document.Pages();

  std::vector<std::u16string> prefixes;
  std::vector<const WCHAR*> prefixPointers;
  std::vector<double> widths, heights;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::optional<std::u16string> prefix = Utf8ToUtf16(renderer.Prefix(i));
    if (!prefix) {
      outcome.problem = "the cache folder's name is not UTF-8";
      return outcome;
    }
    prefixes.push_back(std::move(*prefix));
    widths.push_back(pages[i].widthPt);
    heights.push_back(pages[i].heightPt);
  }
  for (const std::u16string& prefix : prefixes) prefixPointers.push_back(prefix.c_str());
  std::u16string title = Utf8ToUtf16(document.Title()).value_or(u"Document");

  // The paper the document was made for, so the dialog can preselect it.
  const double paperWidthMm = pages[0].widthPt * 25.4 / 72.0;
  const double paperHeightMm = pages[0].heightPt * 25.4 / 72.0;

  PrintSession* session = nullptr;
  outcome.startCalled = true;
  outcome.startResult = QP_StartPrintV3(
      user.Window(), title.c_str(), prefixPointers.data(), widths.data(), heights.data(),
      static_cast<uint32_t>(pages.size()), options.selected.empty() ? nullptr : options.selected.data(),
      static_cast<uint32_t>(options.selected.size()), options.actualSize ? 0 : 1, options.orientation, options.copies,
      paperWidthMm, paperHeightMm, kOptionLabels, renderer.ReplyReadEnd(), renderer.RequestWriteEnd(), &session);
  if (FAILED(outcome.startResult) || !session) return outcome;
  outcome.started = true;
  // The library holds its own duplicates now.
  renderer.ReleaseReplyReadEnd();

  // How many pages the job will have, for "printing page N of M".
  size_t jobPages = options.selected.empty() ? pages.size() : options.selected.size();
  for (const qp::sim::ScriptAction& action : script)
    if (action.kind == qp::sim::ScriptAction::Kind::Ranges) {
      jobPages = 0;
      for (const qp::sim::PageRun& run : action.ranges) jobPages += run.last - run.first + 1;
    }
  Poller poller(session, user, renderer, progress, jobPages);
  std::string why;
  // Does one action and waits for the dialog; false with rejected when the dialog could
  // not do it or turned it down.
  bool ok = true;
  auto play = [&](const qp::sim::ScriptAction& action, std::string& rejected) {
    poller.SetAction(action.text);
    const size_t callsBefore = user.CallCount();
    if (!user.Act(action, rejected)) return false;
    if (action.kind == qp::sim::ScriptAction::Kind::Print) poller.SetPrintPressed();
    bool final =
        action.kind == qp::sim::ScriptAction::Kind::Print || action.kind == qp::sim::ScriptAction::Kind::Cancel;
    ok = poller.Settle(outcome, final, why);
    takePreviews();
    // The dialog does nothing for an action it turns down; the script meant something else.
    // (What it turned down after the run gave up on a stalled dialog was the giving up.)
    if (ok)
      for (const std::string& refusal : user.RefusalsSince(callsBefore))
        rejected += (rejected.empty() ? "the dialog turned down " : ", ") + refusal;
    return rejected.empty();
  };
  // A user who picks an orientation means to keep it: with page turning on Automatic
  // the library would turn the pages back to the paper's best fit, so the user first
  // sets it to As chosen (which the library remembers, as it does the scaling).
  auto playKept = [&](const qp::sim::ScriptAction& action, std::string& rejected) {
    if (action.kind != qp::sim::ScriptAction::Kind::Orientation) return play(action, rejected);
    for (const OptionValue& option : user.DisplayedOptions())
      if (option.id == "qpOrientation" && option.value == "auto") {
        qp::sim::ScriptAction manual{};
        manual.kind = qp::sim::ScriptAction::Kind::Set;
        manual.line = action.line;
        manual.text = "set qpOrientation manual";
        manual.id = "qpOrientation";
        manual.value = "manual";
        if (!play(manual, rejected)) return false;
        outcome.notes.push_back("page turning was Automatic, so the user set it to As chosen (qpOrientation manual) "
                                "before \"" + action.text + "\"; the library remembers that choice");
        // A dialog that stalled or ended ends the script on its own.
        if (!ok || outcome.status != 0) return true;
      }
    return play(action, rejected);
  };
  // Stops the print when the dialog could not do what was asked: the rest of the script
  // would print something other than what was asked for.
  auto stop = [&](std::string& problem, const std::string& text) {
    problem = text;
    if (ok && outcome.status == 0) {
      poller.SetAction("cancel");
      user.GiveUp();
      ok = poller.Settle(outcome, true, why);
    }
  };

  // The dialog opens and shows its first preview before the user does anything.
  ok = poller.Settle(outcome, false, why);
  takePreviews();
  if (ok && outcome.status == 0 && options.orientation >= 0) {
    // The orientation the start asked for, kept as if the user had picked it.
    qp::sim::ScriptAction orientation{};
    orientation.kind = qp::sim::ScriptAction::Kind::Orientation;
    orientation.value = options.orientation == 0 ? "portrait" : "landscape";
    orientation.text = "orientation " + orientation.value;
    std::string rejected;
    if (!playKept(orientation, rejected)) stop(outcome.startProblem, "--" + orientation.text + ": " + rejected);
  }
  for (const qp::sim::ScriptAction& action : script) {
    if (!ok || outcome.status != 0 || !outcome.startProblem.empty()) break;
    std::string rejected;
    if (playKept(action, rejected)) continue;
    stop(outcome.scriptProblem, "line " + std::to_string(action.line) + ": " + rejected);
    break;
  }
  if (!ok) outcome.problem = why;
  poller.SetAction("");
  poller.Poll(outcome);
  progress.Finish();

  takePreviews();
  outcome.displayedOptions = user.DisplayedOptions();
  outcome.presets = user.Presets();
  outcome.job = user.Job();
  QP_ClosePrint(session);
  return outcome;
}
