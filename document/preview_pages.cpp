#include "document/preview_pages.h"

#include <algorithm>
#include <utility>

PreviewPages::PreviewPages(std::vector<PageEntry> pages) : pages_(std::move(pages)), records_(pages_.size()) {}

void PreviewPages::Show(uint32_t jobPage, PreviewSize size) { shown_ = PreviewPage{jobPage, size.width, size.height}; }

void PreviewPages::RecordDrawing(uint32_t jobPage, const RenderScaling& scaling, PreviewSize size) {
  records_[jobPage - 1] = PageRenderRecord{true, scaling, size.width, size.height};
}

std::vector<PreviewPage> PreviewPages::StalePages(const RenderScaling& scaling) const {
  std::vector<PreviewPage> stale;
  for (uint32_t i = 0; i < records_.size(); ++i) {
    const PageRenderRecord& record = records_[i];
    if (record.drawn && record.scaling != scaling)
      stale.push_back(PreviewPage{i + 1, record.width, record.height});
  }
  const uint32_t shownPage = shown_.page;
  std::stable_sort(stale.begin(), stale.end(), [shownPage](const PreviewPage& a, const PreviewPage& b) {
    return (a.page == shownPage) < (b.page == shownPage);
  });
  return stale;
}
