// The preview refresh that QP_PollPrint runs on the host's thread after the scaling or
// the orientation changed.
#include <algorithm>
#include <new>
#include <vector>

#include "base/section_lock.h"
#include "base/state.h"
#include "document/document_source.h"
#include "settings/trace_log.h"

namespace {

// A preview page drawn with other scaling values than those in force.
struct StalePage {
  uint32_t page;  // one-based job page number
  float width;    // the preview size recorded with its last drawing
  float height;
};

}  // namespace

HRESULT DocumentSource::RefreshPreview() {
  try {
    if (!state || GetCurrentThreadId() != state->ownerThreadId) return RPC_E_WRONG_THREAD;

    qp::ComPtr<IPrintPreviewDxgiPackageTarget> target;
    uint32_t shownPage = 0;
    float shownWidth = 0;
    float shownHeight = 0;
    std::vector<StalePage> stale;
    // Most polls find nothing to do. Say so without the lock: a MakePage that waits for
    // the renderer holds it for as long as the renderer takes, and the host's thread
    // must not wait with it. A request set just after this read is seen by the next poll.
    if (!refreshRequested.load()) return S_OK;
    {
      SectionLock guard(lock);
      if (!refreshRequested.exchange(false)) return S_OK;
      target = previewTarget;
      shownPage = currentPage;
      shownWidth = currentWidth;
      shownHeight = currentHeight;
      for (size_t i = 0; i < pageRecords.size(); ++i) {
        const PageRenderRecord& record = pageRecords[i];
        if (record.drawn && !SameScaling(record.scaling, scaling))
          stale.push_back(StalePage{static_cast<uint32_t>(i + 1), record.width, record.height});
      }
    }

    // The request is used up even when there is no preview to refresh.
    if (!target) return S_OK;

    if (stale.empty()) {
      // Nothing drawn with other values (an orientation change, say): redraw the page
      // on display, or let the preview ask again when none was shown yet.
      char16_t pageText[16];
      swprintf_s(AsWcstr(pageText), 16, AsWcstr(u"%u"), shownPage);
      HRESULT hr;
      if (shownPage != 0) {
        hr = MakePage(shownPage, shownWidth, shownHeight);
        TraceEvent(u"ui-thread-redraw-current-page", pageText, u"", hr);
      } else {
        hr = target->InvalidatePreview();
        TraceEvent(u"ui-thread-invalidate", pageText, u"", hr);
      }
      return hr;
    }

    // The page on display last, so that it is the freshest; the others in page order.
    std::stable_sort(stale.begin(), stale.end(), [shownPage](const StalePage& a, const StalePage& b) {
      return (a.page == shownPage) < (b.page == shownPage);
    });
    {
      SectionLock guard(lock);
      refreshingStale = true;
    }
    HRESULT result = S_OK;
    for (const StalePage& entry : stale) {
      HRESULT hr = MakePage(entry.page, entry.width, entry.height);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    {
      SectionLock guard(lock);
      refreshingStale = false;
      currentPage = shownPage;
      currentWidth = shownWidth;
      currentHeight = shownHeight;
    }
    TraceEvent(u"ui-thread-refresh-stale-pages", u"", u"", result);
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
