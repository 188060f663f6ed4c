// Bad input from the host's side, through the exports: page images that are broken, a
// renderer that misbehaves, unusual prefixes, and a settings folder that is not usable.
// Each case must fail cleanly where a failure is due (recorded with its phase, the host
// still polls and closes) and change nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/quorbel_print.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"
#include "tests/faults/posix_renderer.h"

namespace {

using faults::PosixRenderer;

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string ReadFixture() {
  std::ifstream in(QP_TEST_DATA_DIR "/scenario-page.png", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

uint32_t Crc32(const std::string& bytes, size_t from, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < from + count; ++i) {
    crc ^= static_cast<uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The fixture with a header that claims width x height pixels (and a valid CRC, so the
// decoder believes it).
std::string WithClaimedSize(std::string png, uint32_t width, uint32_t height) {
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  };
  put(16, width);
  put(20, height);
  put(29, Crc32(png, 12, 17));  // over the chunk type and its 13 data bytes
  return png;
}

struct Result {
  HRESULT start = E_FAIL;
  int32_t status = -1, firstFailure = -1, previewPages = -1, phase = -1;
};

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    qp::sim::Reset();
    window = qp::sim::CreateWindow();
    for (int i = 0; i < 13; ++i) labelTexts.push_back(u"Label " + Ascii(std::to_string(i)));
  }
  void TearDown() override {
    qp::sim::Reset();
    qp::sim::DestroyWindow(window);
  }

  // Opens the dialog on one page, lets it draw the first preview page, and reports.
  // prefix: the page's prefix (without a renderer: the image's path).
  Result Open(const std::u16string& prefix, PosixRenderer* renderer) {
    Result r;
    const WCHAR* prefixes[] = {prefix.c_str()};
    const double widths[] = {612}, heights[] = {792};
    std::vector<const WCHAR*> labels;
    for (const auto& l : labelTexts) labels.push_back(l.c_str());
    PrintSession* session = nullptr;
    r.start = QP_StartPrintV3(window, u"Bad input", prefixes, widths, heights, 1, nullptr, 0, 1, -1, 1, 210, 297,
                              labels.data(), renderer ? renderer->ReadPipe() : nullptr,
                              renderer ? renderer->WritePipe() : nullptr, &session);
    if (r.start != S_OK) return r;
    EXPECT_TRUE(qp::sim::WaitIdle());
    int32_t documentPages = 0;
    EXPECT_EQ(QP_PollPrint(session, &r.status, &r.firstFailure, &r.previewPages, &documentPages), S_OK);
    r.phase = QP_GetPrintPhase(session);
    QP_ClosePrint(session);
    EXPECT_TRUE(qp::sim::WaitIdle());
    EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
    return r;
  }

  qp_test::LocalAppData appData;
  HWND window = nullptr;
  std::vector<std::u16string> labelTexts;
};

TEST_F(BadInput, BrokenPageImagesFailTheirPreviewPageAtTheDecodingPhases) {
  const std::string png = ReadFixture();
  ASSERT_GT(png.size(), 64u);
  struct Case {
    const char* name;
    std::string bytes;  // empty with directory: a folder of that name
    bool directory = false;
  } cases[] = {
      {"zero bytes", ""},
      {"truncated after the header", png.substr(0, 40)},
      {"truncated in the image data", png.substr(0, png.size() / 2)},
      {"not an image", "%PDF-1.4 this is not a PNG file at all"},
      {"100000 x 100000 pixels claimed", WithClaimedSize(png, 100000, 100000)},
      {"a directory", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = appData.Dir() + "/page image.png";
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    if (c.directory)
      std::filesystem::create_directory(path);
    else
      WriteBytes(path, c.bytes);
    const Result r = Open(Ascii(path), nullptr);
    ASSERT_EQ(r.start, S_OK);
    EXPECT_LT(r.firstFailure, 0);
    EXPECT_GE(r.phase, 92);
    EXPECT_LE(r.phase, 95);
    EXPECT_EQ(r.previewPages, 0);
    qp::sim::Reset();
  }
  // A missing image fails as the file system says.
  const Result missing = Open(Ascii(appData.Dir() + "/no such page.png"), nullptr);
  EXPECT_EQ(missing.firstFailure, static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(missing.phase, 92);
}

TEST_F(BadInput, AMisbehavingRendererFailsThePreviewPageWhileWaitingForIt) {
  struct Case {
    const char* name;
    PosixRenderer::Behaviour behaviour;
    HRESULT failure;
  } cases[] = {
      {"answers garbage", PosixRenderer::Behaviour::Garbage, E_FAIL},
      {"answers twice at once", PosixRenderer::Behaviour::AnswerTwice, E_FAIL},
      {"closes its pipe", PosixRenderer::Behaviour::HangUp, static_cast<HRESULT>(0x8007006D)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string prefix = appData.Dir() + "/renderer" + std::to_string(++n);
    PosixRenderer renderer({prefix}, c.behaviour);
    const Result r = Open(Ascii(prefix), &renderer);
    ASSERT_EQ(r.start, S_OK);
    EXPECT_EQ(r.firstFailure, c.failure);
    EXPECT_EQ(r.phase, 91);
    EXPECT_EQ(r.previewPages, 0);
    qp::sim::Reset();
  }
}

TEST_F(BadInput, PrefixesWithSpacesAndNonAsciiCharactersAreUsedAsGiven) {
  // "Seite ä ☃ 𝄞 1": a Latin letter, a BMP symbol and a character outside the BMP.
  const std::u16string wide = Ascii(appData.Dir()) + u"/Seite \u00e4 \u2603 \U0001D11E 1";
  const std::string utf8 = appData.Dir() + "/Seite \xc3\xa4 \xe2\x98\x83 \xf0\x9d\x84\x9e 1";
  PosixRenderer renderer({utf8});
  const Result r = Open(wide, &renderer);
  ASSERT_EQ(r.start, S_OK);
  EXPECT_EQ(r.firstFailure, 0);
  EXPECT_EQ(r.previewPages, 1);
  EXPECT_TRUE(std::filesystem::exists(utf8 + "-120.png"));
  EXPECT_EQ(renderer.Requests(), std::vector<std::string>{"0 120"});
}

TEST_F(BadInput, AnUnusableSettingsFolderChangesNothingButTheFiles) {
  // Without a renderer the prefix is the image's path.
  const std::string page = appData.Dir() + "/page.png";
  std::filesystem::copy_file(QP_TEST_DATA_DIR "/scenario-page.png", page);
  struct Case {
    const char* name;
    std::u16string localAppData;  // empty: the test's folder with a settings file that is not text
    bool traced;
  };
  const std::string file = appData.Dir() + "/a file";
  WriteBytes(file, "not a folder");
  const std::u16string base = Ascii(appData.Dir()) + u"/";
  const Case cases[] = {
      {"settings file of binary bytes", u"", true},
      {"a file instead of a folder", Ascii(file), false},
      {"259 characters", base + std::u16string(259 - base.size(), u'a'), false},
      {"260 characters", base + std::u16string(260 - base.size(), u'b'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.localAppData.empty()) {
      std::filesystem::create_directories(appData.Dir() + "/quorbelPDF");
      std::string binary;
      for (int i = 0; i < 512; ++i) binary.push_back(static_cast<char>((i * 151 + 7) & 0xFF));
      WriteBytes(appData.SettingsPath(), binary);
    } else {
      SetEnvironmentVariableW(u"LOCALAPPDATA", c.localAppData.c_str());
    }
    const Result r = Open(Ascii(page), nullptr);
    ASSERT_EQ(r.start, S_OK);
    EXPECT_EQ(r.firstFailure, 0);
    EXPECT_EQ(r.previewPages, 1);
    // The log is written only where the folder is usable.
    EXPECT_EQ(!appData.Trace().empty(), c.traced);
    std::error_code ignored;
    std::filesystem::remove(appData.TracePath(), ignored);
    qp::sim::Reset();
  }
}

}  // namespace
