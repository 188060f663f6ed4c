#include "settings/trace_log.h"

#include <atomic>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "platform/win32/win32.h"

namespace {

constexpr DWORD kPathBuffer = 260;
constexpr LONG kMaxLines = 512;
constexpr size_t kLineBuffer = 512;
constexpr WCHAR kHeader[] = u"tick\tevent\tmode\tpercent\thresult\r\n";
static_assert(sizeof(kHeader) - sizeof(WCHAR) == 66, "the header is 33 UTF-16 characters");

// A published trace path. Writers read the path before taking any lock, so a published text is
// never changed or freed: each restart either reuses the node holding the same path
// (the usual case, the same LOCALAPPDATA every time) or adds a node. The nodes stay
// reachable from gTraceNodes for the life of the process.
struct TraceNode {
  TraceNode* next;
  WCHAR path[kPathBuffer];
};

std::atomic<const WCHAR*> gTracePath{nullptr};  // null: tracing is off
std::atomic<LONG> gLineCount{0};                 // lines attempted since the last restart
// Lines are written under a shared hold, a whole restart under an exclusive one: a line
// of an earlier start's thread then lands either in the old file or after the new
// header, never in between and never under the header. The exclusive hold also orders
// restarts among themselves.
std::shared_mutex gFileLock;
TraceNode* gTraceNodes = nullptr;  // guarded by gFileLock, held exclusively

bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The published copy of path; null when no copy can be made.
const WCHAR* PublishedCopy(const WCHAR* path, size_t length) {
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
const WCHAR* FieldText(const WCHAR* text, WCHAR (&field)[kLineBuffer]) {
  if (!text) return u"";
  size_t i = 0;
  for (; text[i]; ++i) {
    if (i == kLineBuffer - 1) return nullptr;
    const WCHAR c = text[i];
    field[i] = c == u'\t' || c == u'\r' || c == u'\n' ? u' ' : c;
  }
  field[i] = 0;
  return field;
}

}  // namespace

void RestartTraceLog() {
  std::lock_guard<std::shared_mutex> exclusive(gFileLock);
  WCHAR localAppData[kPathBuffer];
  const DWORD length = GetEnvironmentVariableW(u"LOCALAPPDATA", localAppData, kPathBuffer);
  // No usable folder: keep whatever an earlier restart set up, file and count included.
  if (length == 0 || length > kPathBuffer - 1) return;

  WCHAR path[kPathBuffer];
  const int pathLength = swprintf_s(path, kPathBuffer, u"%ls\\quorbelPDF\\logs\\scaling-trace.txt", localAppData);
  if (pathLength < 0) {
    gTracePath.store(nullptr);
    return;
  }
  gTracePath.store(PublishedCopy(path, static_cast<size_t>(pathLength)));

  WCHAR folder[kPathBuffer];
  if (swprintf_s(folder, kPathBuffer, u"%ls\\quorbelPDF", localAppData) >= 0) CreateDirectoryW(folder, nullptr);
  if (swprintf_s(folder, kPathBuffer, u"%ls\\quorbelPDF\\logs", localAppData) >= 0) CreateDirectoryW(folder, nullptr);

  gLineCount.exchange(0);

  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, kHeader, sizeof(kHeader) - sizeof(WCHAR), &written, nullptr);
  CloseHandle(file);
}

void TraceEvent(const WCHAR* event, const WCHAR* mode, const WCHAR* percent, HRESULT hr) {
  const WCHAR* path = gTracePath.load();
  if (!path) return;
  // Once the cap is reached the count is left alone, so that it cannot wrap round and
  // let lines through again however many events follow; it also keeps a capped call
  // down to two loads.
  if (gLineCount.load() >= kMaxLines) return;
  if (gLineCount.fetch_add(1) + 1 > kMaxLines) return;

  const ULONGLONG tick = GetTickCount64();
  WCHAR eventField[kLineBuffer], modeField[kLineBuffer], percentField[kLineBuffer];
  const WCHAR* eventText = FieldText(event, eventField);
  const WCHAR* modeText = FieldText(mode, modeField);
  const WCHAR* percentText = FieldText(percent, percentField);
  if (!eventText || !modeText || !percentText) return;  // the line could not fit
  WCHAR line[kLineBuffer];
  const int length = swprintf_s(line, kLineBuffer, u"%I64u\t%ls\t%ls\t%ls\t0x%08X\r\n", tick, eventText, modeText,
                                percentText, static_cast<unsigned>(hr));
  if (length <= 0) return;

  // One handle per line, opened for appending only: concurrent lines land whole, one
  // after the other, and a deleted file is not brought back until the next restart.
  std::shared_lock<std::shared_mutex> shared(gFileLock);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(length) * sizeof(WCHAR), &written, nullptr);
  CloseHandle(file);
}

LONG TraceLineCount() { return gLineCount.load(); }
