// PreviewPages: the preview's bookkeeping, a plain value with no lock and no COM. It
// holds the host's page list, what each page's last preview drawing used, and the page
// on display (the one the print system last asked for, at the size it asked for), and
// it decides which pages a refresh redraws and in what order. The document source keeps
// one under its lock.
#pragma once

#include <cstdint>
#include <vector>

#include "base/wide_text.h"
#include "document/page_layout.h"
#include "settings/render_scaling.h"

// One page of the host's page list.
struct PageEntry {
  WideString prefix;  // image file prefix; without a raster pipe the image's full path
  float width = 0;    // points
  float height = 0;   // points
};

// What the last preview drawing of a page used; a refresh compares it with the scaling
// in force.
struct PageRenderRecord {
  bool drawn = false;
  RenderScaling scaling;
  float width = 0;  // the preview size the print system asked for
  float height = 0;
};

// A preview page and a preview size: the page on display, or a page to redraw at the
// size of its last drawing. Page numbers are one-based job pages; 0 is no page.
struct PreviewPage {
  uint32_t page = 0;
  float width = 0;
  float height = 0;
};

class PreviewPages {
 public:
  PreviewPages() = default;
  // Nothing drawn and no page on display yet.
  explicit PreviewPages(std::vector<PageEntry> pages);

  uint32_t Count() const { return static_cast<uint32_t>(pages_.size()); }
  // Whether a one-based job page is one of the list's.
  bool Has(uint32_t jobPage) const { return jobPage >= 1 && jobPage <= Count(); }
  const std::vector<PageEntry>& Pages() const { return pages_; }
  // By one-based job page, which must be one of the list's.
  const PageEntry& Page(uint32_t jobPage) const { return pages_[jobPage - 1]; }
  const std::vector<PageRenderRecord>& Records() const { return records_; }
  const PageRenderRecord& Record(uint32_t jobPage) const { return records_[jobPage - 1]; }
  // Page 0 until the print system asks for a page.
  const PreviewPage& Shown() const { return shown_; }

  // The print system asked for jobPage at size: it is the page on display from now on,
  // whether or not its drawing succeeds.
  void Show(uint32_t jobPage, PreviewSize size);
  // A preview drawing of jobPage at size with scaling went to the preview. Only the
  // print system's requests (Show) move the page on display; a refresh's redraws do not.
  void RecordDrawing(uint32_t jobPage, const RenderScaling& scaling, PreviewSize size);

  // The pages a refresh redraws because their last drawing used other values than
  // scaling, each at the size of that drawing: in page order, the page on display last so
  // that it ends the freshest. Empty when every drawn page is up to date.
  std::vector<PreviewPage> StalePages(const RenderScaling& scaling) const;
  // After a refresh redrew stale pages: the page on display is the one it was when the
  // refresh began, also when the print system asked for a page meanwhile.
  void EndStaleRedraw(const PreviewPage& shownAtStart) { shown_ = shownAtStart; }

 private:
  std::vector<PageEntry> pages_;
  std::vector<PageRenderRecord> records_;  // one per page, in page order
  PreviewPage shown_;
};
