// RasterPipe: the channel to the host's page renderer. Requests are "INDEX DPI\n";
// the renderer writes PREFIX-DPI.png and replies "OK\n" (or "OK\r\n").
#pragma once

#include <atomic>
#include <cstdint>

#include "base/wide_text.h"
#include "platform/win32/win32.h"

class RasterPipe {
 public:
  RasterPipe() = default;
  RasterPipe(const RasterPipe&) = delete;
  RasterPipe& operator=(const RasterPipe&) = delete;
  // Sets cancelled and closes the duplicated handles.
  ~RasterPipe();

  // Duplicates the host's two handles (read first). Raises Failure.
  void Open(HANDLE rendererReadPipe, HANDLE rendererWritePipe);
  // The image file's path once it exists. Raises Failure.
  WideString RequestImage(uint32_t pageIndex, uint32_t dpi, const WideString& prefix);
  // Makes a waiting or later request give up with E_ABORT.
  void Cancel();

  HANDLE readHandle = nullptr;
  HANDLE writeHandle = nullptr;
  std::atomic<bool> cancelled{false};  // set once, never cleared

  // How long a request waits for its reply (180 s); tests shorten it.
  void SetReplyTimeoutForTesting(ULONGLONG ms) { replyTimeoutMs_ = ms; }

 private:
  ULONGLONG replyTimeoutMs_ = 180000;
  WideString Request(uint32_t pageIndex, uint32_t dpi, const WideString& prefix);
};
