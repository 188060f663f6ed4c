// The preview refresh that QP_PollPrint runs on the host's thread after the scaling or
// the orientation changed.
#include <algorithm>
#include <new>
#include <vector>

#include "base/section_lock.h"
#include "base/state.h"
#include "base/trace_log.h"
#include "document/document_source.h"

// What a refresh request found to do, taken under the lock.
struct DocumentSource::RefreshWork {
  // A preview page drawn with other scaling values than those in force.
  struct StalePage {
    uint32_t page;  // one-based job page number
    float width;    // the preview size recorded with its last drawing
    float height;
  };

  qp::ComPtr<IPrintPreviewDxgiPackageTarget> target;
  uint32_t shownPage = 0;
  float shownWidth = 0;
  float shownHeight = 0;
  std::vector<StalePage> stale;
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
  work.shownPage = currentPage;
  work.shownWidth = currentWidth;
  work.shownHeight = currentHeight;
  for (size_t i = 0; i < pageRecords.size(); ++i) {
    const PageRenderRecord& record = pageRecords[i];
    if (record.drawn && record.scaling != scaling)
      work.stale.push_back(RefreshWork::StalePage{static_cast<uint32_t>(i + 1), record.width, record.height});
  }
  return true;
}

// Nothing drawn with other values (an orientation change, say): redraws the page on
// display, or lets the preview ask again when none was shown yet.
HRESULT DocumentSource::RedrawShownPage(const RefreshWork& work) {
  char16_t pageText[16];
  swprintf_s(AsWcstr(pageText), 16, AsWcstr(u"%u"), work.shownPage);
  if (work.shownPage == 0) {
    const HRESULT hr = work.target->InvalidatePreview();
    TraceEvent(u"ui-thread-invalidate", pageText, u"", hr);
    return hr;
  }
  const HRESULT hr = MakePage(work.shownPage, work.shownWidth, work.shownHeight);
  TraceEvent(u"ui-thread-redraw-current-page", pageText, u"", hr);
  return hr;
}

// The page on display last, so that it is the freshest; the others in page order. The
// page on display stays the one the print system last asked for.
HRESULT DocumentSource::RedrawStalePages(RefreshWork& work) {
  using StalePage = RefreshWork::StalePage;
  const uint32_t shownPage = work.shownPage;
  std::stable_sort(work.stale.begin(), work.stale.end(), [shownPage](const StalePage& a, const StalePage& b) {
    return (a.page == shownPage) < (b.page == shownPage);
  });
  {
    SectionLock guard(lock);
    refreshingStale = true;
  }
  HRESULT result = S_OK;
  for (const StalePage& entry : work.stale) {
    const HRESULT hr = MakePage(entry.page, entry.width, entry.height);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  {
    SectionLock guard(lock);
    refreshingStale = false;
    currentPage = work.shownPage;
    currentWidth = work.shownWidth;
    currentHeight = work.shownHeight;
  }
  TraceEvent(u"ui-thread-refresh-stale-pages", u"", u"", result);
  return result;
}
