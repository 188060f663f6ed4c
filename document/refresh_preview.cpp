// The preview refresh that QP_PollPrint runs on the host's thread after the scaling or
// the orientation changed.
#include <new>
#include <vector>

#include "base/section_lock.h"
#include "base/state.h"
#include "base/trace_log.h"
#include "document/document_source.h"

// What a refresh request found to do, taken under the lock.
struct DocumentSource::RefreshWork {
  qp::ComPtr<IPrintPreviewDxgiPackageTarget> target;
  PreviewPage shown;
  std::vector<PreviewPage> stale;  // in the order they are redrawn
};

HRESULT DocumentSource::RefreshPreview() {
  try {
    if (!state || GetCurrentThreadId() != state->ownerThreadId) return RPC_E_WRONG_THREAD;
    // Most polls find nothing to do. Say so without the lock: a MakePage that waits for
    // the renderer holds it for as long as the renderer takes, and the host's thread
    // must not wait with it. A request set just after this read is seen by the next poll.
    if (!refreshRequested.load()) return S_OK;
    RefreshWork work;
    if (!TakeRefreshRequest(work)) return S_OK;
    // The request is used up even when there is no preview to refresh.
    if (!work.target) return S_OK;
    return work.stale.empty() ? RedrawShownPage(work) : RedrawStalePages(work);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

bool DocumentSource::TakeRefreshRequest(RefreshWork& work) {
  SectionLock guard(lock);
  if (!refreshRequested.exchange(false)) return false;
  work.target = previewTarget;
  work.shown = preview.Shown();
  work.stale = preview.StalePages(scaling);
  return true;
}

// Nothing drawn with other values (an orientation change, say): redraws the page on
// display, or lets the preview ask again when none was shown yet.
HRESULT DocumentSource::RedrawShownPage(const RefreshWork& work) {
  char16_t pageText[16];
  swprintf_s(AsWcstr(pageText), 16, AsWcstr(u"%u"), work.shown.page);
  if (work.shown.page == 0) {
    const HRESULT hr = work.target->InvalidatePreview();
    TraceEvent(u"ui-thread-invalidate", pageText, u"", hr);
    return hr;
  }
  const HRESULT hr = RedrawPreviewPage(work.shown);
  TraceEvent(u"ui-thread-redraw-current-page", pageText, u"", hr);
  return hr;
}

// In the bookkeeping's order, so that the page on display is the freshest; one failing
// page does not stop the others.
HRESULT DocumentSource::RedrawStalePages(const RefreshWork& work) {
  HRESULT result = S_OK;
  for (const PreviewPage& entry : work.stale) {
    const HRESULT hr = RedrawPreviewPage(entry);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  {
    SectionLock guard(lock);
    preview.EndStaleRedraw(work.shown);
  }
  TraceEvent(u"ui-thread-refresh-stale-pages", u"", u"", result);
  return result;
}
