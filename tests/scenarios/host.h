// A host application for scenario tests: it drives the library through its four
// exports only, with a window, a page list under a fresh LOCALAPPDATA, the 13 option
// labels and (optionally) a renderer on the raster pipe. The stand-in dialog is the
// user, through testing/sim/sim.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "include/quorbel_print.h"
#include "platform/com/roapi.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"
#include "tests/support/renderer.h"

namespace scenario {

using qp_test::Renderer;

struct Outcome {
  int32_t status = -1;
  int32_t firstFailure = -1;
  int32_t previewPages = -1;
  int32_t documentPages = -1;
};

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Premultiplied BGRA rows as the preview target captured them.
struct Rgb {
  int r, g, b;
};

inline Rgb PreviewPixel(const qp::sim::PreviewPage& page, uint32_t x, uint32_t y) {
  const uint8_t* p = &page.bgra[(static_cast<size_t>(y) * page.pixelWidth + x) * 4];
  return {p[2], p[1], p[0]};
}

inline bool Near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The fixture image the renderer copies has a blue frame two of its 34 x 44 pixels
// wide around a red and white chequer, so the frame marks the image's edges once it
// is stretched.
inline constexpr Rgb kBlue{0, 0, 160};
inline constexpr Rgb kWhite{255, 255, 255};

// Under Wine the typical print keeps what Wine drew in the build folder for a person to
// look at: preview pages as binary PPM files, the job as it was written.
inline void KeepForLooking(const qp::sim::PreviewPage& page, const std::string& name) {
#ifdef QP_WINE_OUTPUT_DIR
  std::filesystem::create_directories(QP_WINE_OUTPUT_DIR);
  std::ofstream out(std::string(QP_WINE_OUTPUT_DIR) + "/" + name + ".ppm", std::ios::binary | std::ios::trunc);
  out << "P6\n" << page.pixelWidth << " " << page.pixelHeight << "\n255\n";
  for (size_t i = 0; i + 3 < page.bgra.size(); i += 4) out << page.bgra[i + 2] << page.bgra[i + 1] << page.bgra[i];
#endif
}
inline void KeepForLooking(const std::string& file, const std::string& name) {
#ifdef QP_WINE_OUTPUT_DIR
  std::error_code ignored;
  std::filesystem::create_directories(QP_WINE_OUTPUT_DIR, ignored);
  std::filesystem::copy_file(file, std::string(QP_WINE_OUTPUT_DIR) + "/" + name,
                             std::filesystem::copy_options::overwrite_existing, ignored);
#endif
}

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    stallsBefore = qp::sim::DeliveryStalls().size();
    window = qp::sim::CreateWindow();
#ifdef _WIN32
    // Shown, as a host shows its window before it prints. Under Wine that also puts the
    // thread in a single-threaded apartment of Wine's own, which outlives the close.
    ShowWindow(window, SW_SHOW);
#endif
    for (int i = 0; i < 13; ++i) labelTexts.push_back(u"Label " + Wide(std::to_string(i)));
    SetPages({{612, 792}, {612, 792}, {612, 792}});
  }
  void TearDown() override {
    // No delivered call may have waited for the host's thread in vain.
    if (!stallsExpected) {
      auto stalls = qp::sim::DeliveryStalls();
      EXPECT_EQ(stalls.size(), stallsBefore) << stalls.back();
    }
    if (session) QP_ClosePrint(session);
    session = nullptr;
    qp::sim::Reset();
    renderer.reset();
    qp::sim::DestroyWindow(window);
  }

  // Pages with their prefixes in the test's folder.
  void SetPages(const std::vector<std::pair<double, double>>& sizes) {
    prefixTexts.clear();
    widths.clear();
    heights.clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
      prefixTexts.push_back(appData.Dir() + "/page" + std::to_string(i + 1));
      widths.push_back(sizes[i].first);
      heights.push_back(sizes[i].second);
    }
  }
  // A renderer thread on the raster pipe for the current pages.
  void UseRenderer() { renderer = std::make_unique<Renderer>(prefixTexts); }

  HRESULT Start() {
    std::vector<std::u16string> widePrefixes;
    for (const auto& p : prefixTexts) widePrefixes.push_back(Wide(p));
    std::vector<const WCHAR*> prefixes;
    for (const auto& p : widePrefixes) prefixes.push_back(AsWcstr(p));
    std::vector<const WCHAR*> labels;
    for (const auto& l : labelTexts) labels.push_back(AsWcstr(l));
    if (nullLabel >= 0) labels[nullLabel] = nullptr;
    HANDLE read = renderer ? renderer->ReadPipe() : nullptr;
    HANDLE write = renderer ? renderer->WritePipe() : nullptr;
    return QP_StartPrintV3(window, AsWcstr(title), prefixes.data(), widths.data(), heights.data(),
                           static_cast<uint32_t>(widths.size()), selectedPages.empty() ? nullptr : selectedPages.data(),
                           static_cast<uint32_t>(selectedPages.size()), fitByDefault, orientation, copies, paperWidthMm,
                           paperHeightMm, labels.data(), read, write, &session);
  }

  Outcome Poll() {
    Outcome o;
    EXPECT_EQ(QP_PollPrint(session, &o.status, &o.firstFailure, &o.previewPages, &o.documentPages), S_OK);
    return o;
  }
  // Waits for the dialog, then polls: what the host sees once the dialog is quiet.
  Outcome Settle() {
    EXPECT_TRUE(qp::sim::WaitIdle());
    Outcome o = Poll();
    EXPECT_TRUE(qp::sim::WaitIdle());
    return o;
  }
  int32_t Phase() { return QP_GetPrintPhase(session); }
  HRESULT LastCallResult(const std::string& what) {
    auto calls = qp::sim::CallsOf(what);
    return calls.empty() ? S_FALSE : calls.back().hr;
  }

  qp_test::LocalAppData appData;
  HWND window = nullptr;
  const char16_t* title = u"Quarterly report";
  std::vector<std::u16string> labelTexts;
  int nullLabel = -1;
  std::vector<std::string> prefixTexts;
  std::vector<double> widths, heights;
  std::vector<uint32_t> selectedPages;
  int32_t fitByDefault = 1;
  int32_t orientation = -1;
  int32_t copies = 1;
  double paperWidthMm = 210;
  double paperHeightMm = 297;
  std::unique_ptr<Renderer> renderer;
  PrintSession* session = nullptr;
  bool stallsExpected = false;
  size_t stallsBefore = 0;
};

}  // namespace scenario
