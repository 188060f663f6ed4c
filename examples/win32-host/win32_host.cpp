// An example host of quorbel_print.dll: prints a folder of page images through the
// system print dialog with a live preview.
//
//   win32_host FOLDER
//
// Every image in FOLDER (.png .jpg .jpeg .bmp .gif .tif .tiff, in name order) is one page,
// as large as its pixels at the resolution it records. Exit status: 0 when the print was
// submitted, 1 when it was cancelled or failed (the reason on stderr), 2 for bad usage or
// input (no folder, no images, an image that cannot be read).
//
// The shape every host follows (doc/host-guide.md in the package): one thread with a
// top-level window and a message loop starts, polls and closes the print; a renderer
// thread of its own answers the library's page requests over a pair of pipes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "page_renderer.h"
#include "quorbel_print.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMilliseconds = 50;

// What the window shows and the message loop ends on.
struct Progress {
  PrintSession* session = nullptr;
  int32_t status = 0, firstFailure = 0, previewPages = 0, documentPages = 0, phase = 0;
  bool windowClosed = false;
  std::wstring line = L"Opening the print dialog...";
};
Progress g_progress;

// What a failure code means for this host (the guide lists every code).
const wchar_t* Explain(HRESULT hr) {
  switch (static_cast<uint32_t>(hr)) {
    case 0x80040154: return L"this Windows has no print manager for desktop windows (Windows 10 or later is needed)";
    case 0x80070057: return L"an argument was refused (window, title, labels or page list)";
    case 0x8007000E: return L"out of memory";
    case 0x800705B4: return L"the renderer did not answer within three minutes";
    case 0x8007006D: return L"the renderer's pipe broke";
    case 0x80070002: return L"the renderer answered OK but no image file was there";
    case 0x80004005: return L"the renderer refused the page, or something else failed";
    case 0x80004004: return L"the print was closed while it waited";
    default: return L"see the trace log under %LOCALAPPDATA%\\quorbelPDF\\logs";
  }
}

// The progress line: in the window, and on stdout whenever it changes.
void ShowProgress(HWND window, const std::wstring& line) {
  if (line == g_progress.line) return;
  g_progress.line = line;
  std::fwprintf(stdout, L"%ls\n", line.c_str());
  std::fflush(stdout);
  InvalidateRect(window, nullptr, TRUE);
}

// One poll, on the thread that started the print: the library runs its deferred work
// here (it must, on this thread) and reports how the print is going.
void Poll(HWND window) {
  Progress& p = g_progress;
  QP_PollPrint(p.session, &p.status, &p.firstFailure, &p.previewPages, &p.documentPages);
  p.phase = QP_GetPrintPhase(p.session);
  wchar_t line[160];
  std::swprintf(line, 160, L"Waiting for the print dialog: %d preview pages drawn, %d pages printed (phase %d)",
                p.previewPages, p.documentPages, p.phase);
  ShowProgress(window, line);
  if (p.status != 0) {  // 1 submitted, 2 cancelled, 3 failed: the print is over
    // The four values are read one by one, so the failure code may follow the final
    // status by a moment: one more poll reads them together.
    QP_PollPrint(p.session, &p.status, &p.firstFailure, &p.previewPages, &p.documentPages);
    p.phase = QP_GetPrintPhase(p.session);
    KillTimer(window, kPollTimer);
    PostQuitMessage(0);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kPollTimer) Poll(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      InflateRect(&area, -12, -12);
      DrawTextW(dc, g_progress.line.c_str(), -1, &area, DT_LEFT | DT_WORDBREAK);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:  // the user gave up waiting: treated as a cancelled print
      g_progress.windowClosed = true;
      KillTimer(window, kPollTimer);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool IsPageImage(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(), ::towlower);
  for (const wchar_t* known : {L".png", L".jpg", L".jpeg", L".bmp", L".gif", L".tif", L".tiff"})
    if (extension == known) return true;
  return false;
}

// The folder's images in name order, each with its page size. False for bad input.
bool ListPages(const std::wstring& folder, const std::wstring& cache, std::vector<Page>& pages) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    std::fwprintf(stderr, L"%ls is not a folder\n", folder.c_str());
    return false;
  }
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPageImage(found.cFileName))
        names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (names.empty()) {
    std::fwprintf(stderr, L"%ls holds no page images\n", folder.c_str());
    return false;
  }
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size(); ++i) {
    Page page;
    page.image = folder + L"\\" + names[i];
    // A prefix per page in a folder of this run only: the library reuses any image file
    // that exists under a prefix, so a prefix must never outlive its page's content.
    page.prefix = cache + L"\\page-" + std::to_wstring(i + 1);
    const HRESULT hr = ReadPageSize(page.image, page.widthPt, page.heightPt);
    if (FAILED(hr)) {
      std::fwprintf(stderr, L"%ls cannot be read as an image: 0x%08X\n", page.image.c_str(), unsigned(hr));
      return false;
    }
    pages.push_back(page);
  }
  return true;
}

void RemoveCache(const std::wstring& cache) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((cache + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((cache + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(cache.c_str());
}

// The version of the quorbel_print.dll this process loaded, from its version resource,
// as QP_VERSION counts (major * 10000 + minor * 100 + patch); 0 if it cannot be read.
long LoadedLibraryVersion() {
  wchar_t path[MAX_PATH];
  HMODULE library = GetModuleHandleW(L"quorbel_print.dll");
  const DWORD length = library ? GetModuleFileNameW(library, path, MAX_PATH) : 0;
  if (length == 0 || length == MAX_PATH) return 0;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return 0;
  std::vector<BYTE> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!GetFileVersionInfoW(path, 0, size, info.data()) ||
      !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
    return 0;
  return HIWORD(fixed->dwFileVersionMS) * 10000L + LOWORD(fixed->dwFileVersionMS) * 100L +
         HIWORD(fixed->dwFileVersionLS);
}

// The renderer thread's arguments: RunRenderer's.
struct RendererArguments {
  const std::vector<Page>* pages;
  HANDLE requests, replies, stop;
};

DWORD WINAPI RendererThread(void* argument) {
  const RendererArguments& a = *static_cast<const RendererArguments*>(argument);
  RunRenderer(*a.pages, a.requests, a.replies, a.stop);
  return 0;
}

// Prints the pages for a window of its own; returns the exit status.
int PrintPages(const std::wstring& title, const std::vector<Page>& pages) {
  // The host's top-level window: the print dialog belongs to it.
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"QuorbelWin32Host";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"quorbel_print example host", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 560, 140, nullptr, nullptr, windowClass.hInstance,
                                nullptr);
  if (!window) {
    std::fwprintf(stderr, L"cannot create a window: %lu\n", GetLastError());
    return 1;
  }
  ShowWindow(window, SW_SHOW);

  // The pipe pair: the library writes requests into one pipe and reads replies from the
  // other. It duplicates both handles it is given, so the host keeps and closes its own.
  HANDLE requestRead = nullptr, requestWrite = nullptr, replyRead = nullptr, replyWrite = nullptr;
  CreatePipe(&requestRead, &requestWrite, nullptr, 0);
  CreatePipe(&replyRead, &replyWrite, nullptr, 0);
  HANDLE stopRenderer = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  RendererArguments rendererArguments{&pages, requestRead, replyWrite, stopRenderer};
  HANDLE renderer = CreateThread(nullptr, 0, RendererThread, &rendererArguments, 0, nullptr);
  if (!renderer) {
    std::fwprintf(stderr, L"cannot start the renderer thread: %lu\n", GetLastError());
    for (HANDLE h : {requestRead, requestWrite, replyRead, replyWrite, stopRenderer}) CloseHandle(h);
    DestroyWindow(window);
    return 1;
  }

  std::vector<const wchar_t*> prefixes;
  std::vector<double> widths, heights;
  for (const Page& page : pages) {
    prefixes.push_back(page.prefix.c_str());
    widths.push_back(page.widthPt);
    heights.push_back(page.heightPt);
  }
  // The display texts of the library's own options, entry by entry (entry 9 is unused).
  const wchar_t* labels[13] = {L"Scaling", L"Fit to page", L"Actual size", L"Custom", L"Percent",
                               L"Enter a percentage from 1 to 1000", L"Orientation", L"Automatic", L"Manual",
                               L"", L"Page border", L"Off", L"On"};
  const double mmPerPoint = 25.4 / 72.0;
  HRESULT hr = QP_StartPrintV3(window, title.c_str(), prefixes.data(), widths.data(), heights.data(),
                               static_cast<uint32_t>(pages.size()), nullptr, 0, /*fitByDefault*/ 1,
                               /*orientation: the printer's*/ -1, /*copies*/ 1, widths[0] * mmPerPoint,
                               heights[0] * mmPerPoint, labels, replyRead, requestWrite, &g_progress.session);

  int exitStatus = 1;
  if (FAILED(hr)) {
    std::fwprintf(stderr, L"cannot start printing: 0x%08X: %ls\n", unsigned(hr), Explain(hr));
  } else {
    SetTimer(window, kPollTimer, kPollMilliseconds, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Close on this thread, once, whatever the outcome.
    QP_ClosePrint(g_progress.session);
    g_progress.session = nullptr;
    const Progress& p = g_progress;
    if (p.status == 1) {
      std::fwprintf(stdout, L"submitted: %d pages printed\n", p.documentPages);
      exitStatus = 0;
    } else if (p.status == 2 || p.windowClosed) {
      std::fwprintf(stderr, L"cancelled\n");
    } else {
      std::fwprintf(stderr, L"failed: 0x%08X at phase %d: %ls\n", unsigned(p.firstFailure), p.phase,
                    p.firstFailure ? Explain(p.firstFailure) : L"the print system failed the job");
    }
  }

  // The library keeps its own copies of the pipe handles for a while: stop the renderer
  // by its event rather than by closing pipes.
  SetEvent(stopRenderer);
  WaitForSingleObject(renderer, INFINITE);
  for (HANDLE h : {renderer, requestRead, requestWrite, replyRead, replyWrite, stopRenderer}) CloseHandle(h);
  DestroyWindow(window);
  return exitStatus;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: win32_host FOLDER\n  prints the folder's page images\n");
    return 2;
  }
  // The DLL beside the program must be at least the version this host was built for,
  // and of the same major version (whose four functions keep their signatures).
  const long loaded = LoadedLibraryVersion();
  if (loaded == 0) {
    std::fwprintf(stderr, L"cannot read the version of quorbel_print.dll: %lu\n", GetLastError());
    return 1;
  }
  if (loaded / 10000 != QP_VERSION_MAJOR || loaded < QP_VERSION) {
    std::fwprintf(stderr, L"quorbel_print.dll is version %ld.%ld.%ld; this host needs %d.%d.%d or a later %d.x\n",
                  loaded / 10000, loaded / 100 % 100, loaded % 100, QP_VERSION_MAJOR, QP_VERSION_MINOR,
                  QP_VERSION_PATCH, QP_VERSION_MAJOR);
    return 1;
  }
  std::wstring folder = argv[1];
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();

  // The library initialises the Windows Runtime on this thread as a single-threaded
  // apartment; COM in the same mode here agrees with it.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring cache = std::wstring(temp) + L"quorbel-win32-host-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(cache.c_str(), nullptr);

  std::vector<Page> pages;
  const int exitStatus =
      ListPages(folder, cache, pages) ? PrintPages(folder.substr(folder.find_last_of(L"\\/") + 1), pages) : 2;
  RemoveCache(cache);
  if (com) CoUninitialize();
  return exitStatus;
}
