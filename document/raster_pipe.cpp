#include "document/raster_pipe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/failure.h"

namespace {

constexpr DWORD kReadPiece = 64;
constexpr size_t kReplyLimit = 256;
constexpr DWORD kPollMs = 5;

// Raises Failure with the thread's last error when it is a failure; a last error of
// 0 lets the caller continue.
void ThrowLastErrorIfFailed() {
  const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
  if (FAILED(hr)) throw Failure{hr};
}

}  // namespace

RasterPipe::~RasterPipe() {
  cancelled.store(true);
  if (readHandle) CloseHandle(readHandle);
  if (writeHandle) CloseHandle(writeHandle);
}

void RasterPipe::Open(HANDLE rendererReadPipe, HANDLE rendererWritePipe) {
  // Own duplicates, so the host may close its handles whenever it likes.
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, rendererReadPipe, process, &readHandle, 0, FALSE, DUPLICATE_SAME_ACCESS))
    ThrowLastErrorIfFailed();
  if (!DuplicateHandle(process, rendererWritePipe, process, &writeHandle, 0, FALSE, DUPLICATE_SAME_ACCESS))
    ThrowLastErrorIfFailed();
}

void RasterPipe::Cancel() { cancelled.store(true); }

WideString RasterPipe::RequestImage(uint32_t pageIndex, uint32_t dpi, const WideString& prefix) {
  try {
    return Request(pageIndex, dpi, prefix);
  } catch (const std::bad_alloc&) {
    throw Failure{E_OUTOFMEMORY};
  }
}

WideString RasterPipe::Request(uint32_t pageIndex, uint32_t dpi, const WideString& prefix) {
  if (cancelled.load()) throw Failure{E_ABORT};

  char16_t suffix[30];
  if (swprintf_s(AsWcstr(suffix), 30, AsWcstr(u"-%u.png"), dpi) < 0) throw Failure{E_FAIL};
  const WideString name = prefix + suffix;

  // The renderer's files are a cache: an image that exists is used without asking.
  if (GetFileAttributesW(AsWcstr(name)) != INVALID_FILE_ATTRIBUTES) return name;

  char request[64];
  const int requestLength = sprintf_s(request, sizeof(request), "%u %u\n", pageIndex, dpi);
  DWORD written = 0;
  if (requestLength <= 0 || !WriteFile(writeHandle, request, static_cast<DWORD>(requestLength), &written, nullptr) ||
      written < static_cast<DWORD>(requestLength))
    throw Failure{HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE)};

  const ULONGLONG deadline = GetTickCount64() + replyTimeoutMs_;
  // Room for the limit plus one piece: the read that crosses the limit fails the
  // request, so a flooding renderer never makes the reply grow further.
  char reply[kReplyLimit + kReadPiece];
  size_t replyLength = 0;
  for (;;) {
    // A complete reply counts even if cancellation or the deadline came meanwhile.
    if (replyLength > 0 && std::memchr(reply, '\n', replyLength)) {
      const bool ok = (replyLength == 3 && std::memcmp(reply, "OK\n", 3) == 0) ||
                      (replyLength == 4 && std::memcmp(reply, "OK\r\n", 4) == 0);
      if (!ok) throw Failure{E_FAIL};
      if (GetFileAttributesW(AsWcstr(name)) == INVALID_FILE_ATTRIBUTES)
        throw Failure{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
      return name;
    }
    if (cancelled.load()) throw Failure{E_ABORT};
    if (GetTickCount64() > deadline) throw Failure{HRESULT_FROM_WIN32(ERROR_TIMEOUT)};

    DWORD available = 0;
    if (!PeekNamedPipe(readHandle, nullptr, 0, nullptr, &available, nullptr)) {
      const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
      // A failed query must never pass for success.
      throw Failure{FAILED(hr) ? hr : E_FAIL};
    }
    if (available == 0) {
      // Poll instead of blocking in ReadFile, so cancellation and the deadline are noticed.
      Sleep(kPollMs);
      continue;
    }
    // Never more than the pipe holds, so the read cannot block.
    const DWORD toRead = std::min(available, kReadPiece);
    DWORD got = 0;
    if (!ReadFile(readHandle, reply + replyLength, toRead, &got, nullptr) || got == 0)
      throw Failure{HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE)};
    replyLength += got;
    if (replyLength > kReplyLimit) throw Failure{E_FAIL};
  }
}
