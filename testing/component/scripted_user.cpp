#include "testing/component/scripted_user.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "testing/sim/sim.h"
#include "testing/sim/user_script.h"

namespace qp::sim {
namespace {

std::string Variable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring wide(size, L'\0');
  wide.resize(GetEnvironmentVariableW(name, wide.data(), size));
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr, nullptr);
  return text;
}

std::u16string Wide(const std::string& text) {
  int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(wide.data()),
                      units);
  return wide;
}

bool Act(const ScriptAction& action) {
  using Kind = ScriptAction::Kind;
  switch (action.kind) {
    case Kind::Show: {
      PrinterModel model = GetPrinterModel();
      ShowPage(action.page, action.sized ? static_cast<float>(action.width) : model.initialPreviewWidth,
               action.sized ? static_cast<float>(action.height) : model.initialPreviewHeight);
      return true;
    }
    case Kind::Set:
      SetOptionValue(Wide(action.id), Wide(action.value));
      return true;
    case Kind::Orientation:
    case Kind::Paper:
      return false;  // qp-demo's names for items; here "set ID VALUE" with the item's value
    case Kind::Ranges: {
      std::vector<std::pair<INT32, INT32>> ranges;
      for (const PageRun& run : action.ranges)
        ranges.emplace_back(static_cast<INT32>(run.first), static_cast<INT32>(run.last));
      SetCustomPageRanges(ranges);
      return true;
    }
    case Kind::Print:
      Print();
      return true;
    case Kind::Cancel:
      Cancel();
      return true;
  }
  return false;
}

void GiveUp(const char* why, const ScriptAction* action) {
  if (action)
    std::fprintf(stderr, "qpprintsystem: dialog user: line %d '%s': %s\n", action->line, action->text.c_str(), why);
  else
    std::fprintf(stderr, "qpprintsystem: dialog user: %s\n", why);
  std::fflush(stderr);
  Cancel();
}

void Play(const std::vector<ScriptAction>& actions) {
  // The dialog opens after the host's start has activated the print manager; the user
  // acts once the document has handed its source to the task.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  while (!(HasDialog() && (HasSource() || DialogEnded()))) {
    if (GetTickCount64() > deadline) return GiveUp("no print dialog with a source within 60 s", nullptr);
    Sleep(10);
  }
  for (const ScriptAction& action : actions) {
    if (!WaitIdle()) return GiveUp("the dialog stayed busy", &action);
    if (DialogEnded()) return GiveUp("the dialog has ended", &action);
    size_t first = Calls().size();
    if (!Act(action)) return GiveUp("not played here: set the option by its item's value", &action);
    if (!WaitIdle()) return GiveUp("the dialog stayed busy", &action);
    std::vector<DialogCall> calls = Calls();
    for (size_t i = first; i < calls.size(); ++i)
      if (calls[i].what.rfind("Refused:", 0) == 0)
        return GiveUp(("the dialog refused it: " + calls[i].what).c_str(), &action);
  }
}

}  // namespace

HRESULT StartScriptedUserFromEnvironment() {
  if (std::string folder = Variable(L"QP_JOB_FOLDER"); !folder.empty()) SetJobFolder(folder);
  std::string script = Variable(L"QP_DIALOG_USER");
  if (script.empty()) return S_OK;
  std::vector<ScriptAction> actions;
  try {
    actions = ParseInlineScript(script);
  } catch (const ScriptError& error) {
    std::fprintf(stderr, "qpprintsystem: QP_DIALOG_USER: %s\n", error.message.c_str());
    return E_INVALIDARG;
  }
  // Detached: the host's exit ends it wherever it is, as it ends the dialog's threads.
  std::thread(Play, std::move(actions)).detach();
  return S_OK;
}

}  // namespace qp::sim
