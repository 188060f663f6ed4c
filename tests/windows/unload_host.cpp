// A host that loads quorbel_print.dll, prints, closes and frees it, round after round,
// and keeps running its message loop in between, as a document viewer that loads the
// library only to print does. The print system component plays the dialog's user
// through its control surface; the library is never linked, only loaded by path.
//
//   unload_host ROUNDS SECONDS PAGE_IMAGE
//
// Stops after ROUNDS rounds or once SECONDS have passed, whichever comes first. Exit
// status 0 when every round it played went as it should, 1 otherwise; a crash ends it
// with status 3 and the round, code and address on stderr.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/quorbel_print.h"
#include "testing/sim/sim.h"

namespace {

using StartFn = decltype(&QP_StartPrintV3);
using PollFn = decltype(&QP_PollPrint);
using CloseFn = decltype(&QP_ClosePrint);

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// What the host's message loop does between two polls.
void PumpFor(DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  } while (GetTickCount64() < end);
}

HRESULT LastResult(const char* what) {
  const auto calls = qp::sim::CallsOf(what);
  return calls.empty() ? S_FALSE : calls.back().hr;
}

// One round: load, start, close, free, and keep the loop running while the dialog goes
// on. In a printed round the user shows page 1 and prints, and the host closes once the
// print was submitted, as the host did; in a closed round the host closes while
// the dialog is open (its user closed the host's window, say), and the dialog's user
// then shows a page and prints: the library's code runs and refuses, as after any close.
// Either way the dialog then ends and lets go of everything, and the last releases run
// the library's destructors, with the library freed. False (the reason on stderr) for a
// round that did not go so.
bool Round(int round, bool printed, HWND window, const std::wstring& image, const std::string& jobs) {
  qp::sim::SetJobFolder(jobs);  // a Reset restores the default
  const HMODULE library = LoadLibraryW((ModuleFolder() + L"quorbel_print.dll").c_str());
  if (!library) {
    std::fprintf(stderr, "round %d: LoadLibraryW failed: %lu\n", round, GetLastError());
    return false;
  }
  auto start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(library, "QP_StartPrintV3")));
  auto poll = reinterpret_cast<PollFn>(reinterpret_cast<void*>(GetProcAddress(library, "QP_PollPrint")));
  auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(library, "QP_ClosePrint")));
  if (!start || !poll || !close) {
    std::fprintf(stderr, "round %d: an export is missing\n", round);
    FreeLibrary(library);
    return false;
  }

  const wchar_t* prefixes[] = {image.c_str()};
  const double widths[] = {612}, heights[] = {792};
  const wchar_t* labels[13] = {L"Scaling", L"Fit", L"Actual", L"Custom", L"Percent", L"Not a percentage",
                               L"Orientation", L"Auto", L"Manual", L"", L"Page border", L"Off", L"On"};
  PrintSession* session = nullptr;
  const HRESULT started = start(window, L"Unload round", prefixes, widths, heights, 1, nullptr, 0, 1, -1, 1, 215.9,
                                279.4, labels, nullptr, nullptr, &session);
  int32_t status = 0, failure = 0, previews = 0, pages = 0;
  if (SUCCEEDED(started)) {
    bool acted = false, done = false;
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!done && GetTickCount64() < deadline) {
      PumpFor(20);
      poll(session, &status, &failure, &previews, &pages);
      if (!acted && qp::sim::HasSource()) {
        qp::sim::ShowPage(1, 0, 0);
        if (printed) qp::sim::Print();
        acted = true;
      }
      done = printed ? status != 0 : previews > 0;
    }
    poll(session, &status, &failure, &previews, &pages);  // the final values together
    close(session);
  }
  FreeLibrary(library);
  // A start that succeeded keeps the library loaded: freed, it is still there.
  const bool stayed = GetModuleHandleW(L"quorbel_print.dll") != nullptr;
  PumpFor(30);
  bool idle = qp::sim::WaitIdle(std::chrono::seconds(30));
  HRESULT lateSource = E_ABORT, lateDocument = E_ABORT;
  if (SUCCEEDED(started) && !printed) {
    qp::sim::RequestSourceAgain();
    qp::sim::ShowPage(1, 400, 500);
    qp::sim::Print();
    idle = qp::sim::WaitIdle(std::chrono::seconds(30)) && idle;
    lateSource = LastResult("SourceRequested");
    lateDocument = LastResult("MakeDocument");
  }
  qp::sim::Reset();
  PumpFor(30);
  const bool outcome = printed ? status == 1 : status == 0 && previews > 0;
  if (FAILED(started) || !outcome || !idle || !stayed || lateSource != E_ABORT || lateDocument != E_ABORT) {
    std::fprintf(stderr,
                 "round %d (%s): start 0x%08lX, status %d, first failure 0x%08X, %d previews, %d pages, late source "
                 "request 0x%08lX, late document 0x%08lX%s%s\n",
                 round, printed ? "printed" : "closed", static_cast<unsigned long>(started), static_cast<int>(status),
                 static_cast<unsigned>(failure), static_cast<int>(previews), static_cast<int>(pages),
                 static_cast<unsigned long>(lateSource), static_cast<unsigned long>(lateDocument),
                 idle ? "" : ", the dialog stayed busy", stayed ? "" : ", the library was unloaded");
    return false;
  }
  return true;
}

// The round being played, for the crash report.
volatile LONG g_round = -1;

// A crash ends the host at once with its code and address, rather than in Wine's
// debugger, which waits for nobody under a virtual display.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception) {
  std::fprintf(stderr, "crash in round %ld: exception 0x%08lX at %p\n", static_cast<long>(g_round),
               static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
               exception->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: unload_host ROUNDS SECONDS PAGE_IMAGE\n");
    return 2;
  }
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  const int rounds = std::atoi(argv[1]);
  const ULONGLONG end = GetTickCount64() + 1000ull * static_cast<ULONGLONG>(std::atoi(argv[2]));
  const std::string narrow = argv[3];
  const std::wstring image(narrow.begin(), narrow.end());  // a path in ASCII

  // A profile folder of this run's own, and jobs beside it.
  wchar_t temp[MAX_PATH], unique[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  GetTempFileNameW(temp, L"qpu", 0, unique);
  DeleteFileW(unique);
  CreateDirectoryW(unique, nullptr);
  SetEnvironmentVariableW(L"LOCALAPPDATA", unique);

  // The host's own single-threaded apartment, for the whole run, as the example host
  // has: calls delivered to this thread after a close still reach what they are for.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuorbelUnloadHost";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"unload host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) {
    std::fprintf(stderr, "cannot create a window: %lu\n", GetLastError());
    return 1;
  }
  const std::wstring profile = unique;
  const std::string jobs = std::string(profile.begin(), profile.end()) + "\\jobs";

  int played = 0, failed = 0;
  while (played < rounds && GetTickCount64() < end) {
    g_round = played;
    if (!Round(played, played % 2 == 0, window, image, jobs)) ++failed;
    ++played;
  }
  DestroyWindow(window);
  if (com) CoUninitialize();
  std::printf("unload: %d rounds of %d played, %d failed\n", played, rounds, failed);
  return failed == 0 && played > 0 ? 0 : 1;
}
