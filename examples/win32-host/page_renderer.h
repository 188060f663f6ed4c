// The example host's page renderer: answers quorbel_print's page requests on the pipe
// pair from the host's own page images, scaled to the asked resolution with WIC.
// doc/host-guide.md in the package, "The renderer protocol", is what this file implements.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct Page {
  std::wstring image;   // the host's page image, in any format WIC decodes
  std::wstring prefix;  // what the host passed as the page's prefix; images go to prefix-<dpi>.png
  double widthPt = 0;   // page size in points (1/72 inch)
  double heightPt = 0;
};

// The page size of an image: its pixels at the resolution it records (WIC reports 96
// dots per inch for an image that records none).
HRESULT ReadPageSize(const std::wstring& image, double& widthPt, double& heightPt);

// Pixels of a page side at a resolution: points × dpi / 72, rounded, at least 1.
UINT PixelsAt(double points, UINT dpi);

// Writes page.image scaled to dpi as prefix-<dpi>.png. The file appears complete or not
// at all: it is written under a temporary name and then renamed.
HRESULT RenderPage(const Page& page, UINT dpi, std::wstring& written);

// The renderer loop. Reads request lines "<page index> <dpi>\n" from `requests` and
// answers each on `replies` with "OK\n" once the PNG is complete, or with "ERR\n" when
// the request is malformed or the page cannot be drawn (the library fails that page at
// once instead of waiting three minutes). Returns when `stop` is signalled or a pipe
// breaks. Runs on a thread of its own, never on the thread that polls the library.
void RunRenderer(const std::vector<Page>& pages, HANDLE requests, HANDLE replies, HANDLE stop);
