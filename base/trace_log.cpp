#include "base/trace_log.h"

#include <atomic>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "base/app_folder.h"
#include "base/wide_text.h"
#include "platform/win32/win32.h"

namespace {

constexpr DWORD kPathBuffer = 260;
constexpr LONG kMaxLines = 512;
constexpr size_t kLineBuffer = 512;
constexpr int kRestartAttempts = 20;
constexpr char16_t kHeader[] = u"tick\tevent\tmode\tpercent\thresult\r\n";
static_assert(sizeof(kHeader) - sizeof(char16_t) == 66, "the header is 33 UTF-16 characters");

// A published trace path. Writers read the path before taking any lock, so a published text is
// never changed or freed: each restart either reuses the node holding the same path
// (the usual case, the same LOCALAPPDATA every time) or adds a node. The nodes stay
// reachable from gTraceNodes for the life of the process.
struct TraceNode {
  TraceNode* next;
  char16_t path[kPathBuffer];
};

std::atomic<const char16_t*> gTracePath{nullptr};  // null: tracing is off
std::atomic<LONG> gLineCount{0};                 // lines attempted since the last restart
// Lines are written under a shared hold, a whole restart under an exclusive one: a line
// of an earlier start's thread then lands either in the old file or after the new
// header, never in between and never under the header. The exclusive hold also orders
// restarts among themselves.
std::shared_mutex gFileLock;
TraceNode* gTraceNodes = nullptr;  // guarded by gFileLock, held exclusively

bool SameText(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The published copy of path; null when no copy can be made.
const char16_t* PublishedCopy(const char16_t* path, size_t length) {
  for (TraceNode* node = gTraceNodes; node; node = node->next)
    if (SameText(node->path, path)) return node->path;
  TraceNode* node = new (std::nothrow) TraceNode;
  if (!node) return nullptr;
  std::char_traits<char16_t>::copy(node->path, path, length + 1);
  node->next = gTraceNodes;
  gTraceNodes = node;
  return node->path;
}

// text as a field: a tab, CR or LF in it would add a field or split the line, so each
// becomes a space. Null when the text is longer than any line can hold.
const char16_t* FieldText(const char16_t* text, char16_t (&field)[kLineBuffer]) {
  if (!text) return u"";
  size_t i = 0;
  for (; text[i]; ++i) {
    if (i == kLineBuffer - 1) return nullptr;
    const char16_t c = text[i];
    field[i] = c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c;
  }
  field[i] = 0;
  return field;
}

}  // namespace

void RestartTraceLog() {
  std::lock_guard<std::shared_mutex> exclusive(gFileLock);
  const AppFolder appFolder = FindAppFolder();
  // No usable folder: keep whatever an earlier restart set up, file and count included.
  if (appFolder.length == 0) return;

  char16_t path[kPathBuffer];
  const int pathLength =
      swprintf_s(AsWcstr(path), kPathBuffer, AsWcstr(u"%ls\\logs\\scaling-trace.txt"), AsWcstr(appFolder.path));
  if (pathLength < 0) {
    gTracePath.store(nullptr);
    return;
  }
  gTracePath.store(PublishedCopy(path, static_cast<size_t>(pathLength)));

  // The folders fit: the path of the file in them did.
  CreateDirectoryW(AsWcstr(appFolder.path), nullptr);
  char16_t logs[kPathBuffer];
  if (swprintf_s(AsWcstr(logs), kPathBuffer, AsWcstr(u"%ls\\logs"), AsWcstr(appFolder.path)) >= 0)
    CreateDirectoryW(AsWcstr(logs), nullptr);

  gLineCount.exchange(0);

  // Another process (a second viewer) may be appending to the same file. The restart
  // shares no write access while it truncates and writes the header: Windows refuses it
  // while another handle may write, and refuses every writer while it runs, so a line
  // lands whole before the truncation or after the header, or is dropped as a line that
  // cannot be opened. This process's own lines wait for the exclusive hold above. A
  // line keeps its handle for a few microseconds, so a refused restart tries again a
  // few times before it gives up and leaves the file as it is.
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
    if (attempt > 0) Sleep(1);
    file = CreateFileW(AsWcstr(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
  }
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, kHeader, sizeof(kHeader) - sizeof(char16_t), &written, nullptr);
  CloseHandle(file);
}

void TraceEvent(const char16_t* event, const char16_t* mode, const char16_t* percent, HRESULT hr) {
  const char16_t* path = gTracePath.load();
  if (!path) return;
  // Once the cap is reached the count is left alone, so that it cannot wrap round and
  // let lines through again however many events follow; it also keeps a capped call
  // down to two loads.
  if (gLineCount.load() >= kMaxLines) return;
  if (gLineCount.fetch_add(1) + 1 > kMaxLines) return;

  const ULONGLONG tick = GetTickCount64();
  char16_t eventField[kLineBuffer], modeField[kLineBuffer], percentField[kLineBuffer];
  const char16_t* eventText = FieldText(event, eventField);
  const char16_t* modeText = FieldText(mode, modeField);
  const char16_t* percentText = FieldText(percent, percentField);
  if (!eventText || !modeText || !percentText) return;  // the line could not fit
  char16_t line[kLineBuffer];
  const int length = swprintf_s(AsWcstr(line), kLineBuffer, AsWcstr(u"%I64u\t%ls\t%ls\t%ls\t0x%08X\r\n"), tick,
                                AsWcstr(eventText), AsWcstr(modeText), AsWcstr(percentText),
                                static_cast<unsigned>(hr));
  if (length <= 0) return;

  // One handle per line, opened for appending only: concurrent lines land whole, one
  // after the other, and a deleted file is not brought back until the next restart.
  std::shared_lock<std::shared_mutex> shared(gFileLock);
  HANDLE file = CreateFileW(AsWcstr(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(length) * sizeof(char16_t), &written, nullptr);
  CloseHandle(file);
}

LONG TraceLineCount() { return gLineCount.load(); }
