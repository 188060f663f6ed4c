// qp-demo run as a person would run it: a subprocess with arguments, judged by its exit
// status, its messages and the files it leaves.
#include <gtest/gtest.h>

#ifndef QP_DEMO_PATH
TEST(QpDemo, NotBuilt) { GTEST_SKIP() << "qp-demo is not part of this build"; }
#else

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct DemoRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class QpDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qp-demo-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs qp-demo with its folders inside this test's own folder.
  DemoRun Run(std::vector<std::string> args, const std::string& out = "out") {
    std::vector<std::string> all = {QP_DEMO_PATH,
                                    "--out",
                                    (root_ / out).string(),
                                    "--state",
                                    (root_ / "state").string(),
                                    "--cache",
                                    (root_ / "cache").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunRaw(all);
  }

  DemoRun RunRaw(const std::vector<std::string>& all) {
    std::vector<char*> argv;
    for (const std::string& arg : all) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    fs::path outFile = root_ / "stdout.txt", errFile = root_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Under the sanitizer presets, what the libraries qp-demo uses do inside themselves
    // (tools/*-suppressions.txt) is not the demo's fault.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    AddSanitizerOption(environment, "LSAN_OPTIONS", std::string("suppressions=") + QP_DEMO_LSAN_SUPPRESSIONS);
    AddSanitizerOption(environment, "TSAN_OPTIONS", std::string("suppressions=") + QP_DEMO_TSAN_SUPPRESSIONS);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    DemoRun run;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadText(outFile);
    run.err = ReadText(errFile);
    return run;
  }

  // Appends option to the variable's ':'-separated list, making the variable if needed.
  static void AddSanitizerOption(std::vector<std::string>& environment, const std::string& name,
                                 const std::string& option) {
    for (std::string& variable : environment)
      if (variable.rfind(name + "=", 0) == 0) {
        variable += (variable.size() > name.size() + 1 ? ":" : "") + option;
        return;
      }
    environment.push_back(name + "=" + option);
  }

  json Summary(const std::string& out = "out") { return json::parse(ReadText(root_ / out / "summary.json")); }

  // A PDF of count pages of width x height points, each with a black square of side
  // points at its centre.
  fs::path MakePdf(const std::string& name, int count, double width, double height, double side) {
    fs::path path = root_ / name;
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < count; ++i) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_rectangle(cr, (width - side) / 2, (height - side) / 2, side, side);
      cairo_fill(cr);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    EXPECT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    return path;
  }

  fs::path root_;
};

struct ImageSize {
  int width = 0, height = 0;
};

ImageSize PngSize(const fs::path& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  ImageSize size;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
  cairo_surface_destroy(image);
  return size;
}

std::string OptionValue(const json& summary, const std::string& id) {
  for (const json& option : summary["displayedOptions"])
    if (option["id"] == id) return option["value"];
  return "(not displayed)";
}

// The job's pages as poppler reads them, in points.
std::vector<std::pair<double, double>> PdfPages(const fs::path& path) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
  std::vector<std::pair<double, double>> pages;
  if (!document) return pages;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    poppler::rectf box = page->page_rect(poppler::media_box);
    pages.push_back({box.width(), box.height()});
  }
  return pages;
}

// The side in points of the dark square on a PDF page, from its area drawn at 72 dpi
// (one pixel a point), wherever the square lies on the paper.
double DarkSquareSide(const fs::path& path, int pageIndex) {
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
  if (!document) return -1;
  std::unique_ptr<poppler::page> page(document->create_page(pageIndex));
  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  poppler::image image = renderer.render_page(page.get(), 72, 72);
  size_t dark = 0;
  for (int y = 0; y < image.height(); ++y) {
    const unsigned char* row = reinterpret_cast<const unsigned char*>(image.const_data()) + size_t(y) * image.bytes_per_row();
    for (int x = 0; x < image.width(); ++x) dark += row[x] < 128 ? 1 : 0;
  }
  return std::sqrt(double(dark));
}

constexpr double kLetterWidth = 612, kLetterHeight = 792;
constexpr double kA5Width = 419.53, kA5Height = 595.28;

TEST_F(QpDemoTest, SampleRunPreviewsEveryPageAndPrintsTheRangeAskedFor) {
  DemoRun run = Run({"--do", "show 1; show 2; show 3; ranges 1-2; print"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Not a terminal: plain progress lines, no carriage returns.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_NE(run.out.find("previewing"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("printing page 2 of 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("contact-sheet.png"), std::string::npos) << run.out;

  fs::path out = root_ / "out";
  ImageSize letter = PngSize(out / "preview/page-1.png");
  ImageSize a4Landscape = PngSize(out / "preview/page-2.png");
  ImageSize card = PngSize(out / "preview/page-3.png");
  EXPECT_GT(letter.height, letter.width);
  EXPECT_GT(a4Landscape.width, 0);
  EXPECT_GT(card.width, 0);
  ImageSize sheet = PngSize(out / "contact-sheet.png");
  EXPECT_GT(sheet.width, sheet.height) << "three previews side by side";

  json summary = Summary();
  EXPECT_EQ(summary["status"], "submitted");
  EXPECT_EQ(summary["firstFailure"], "0x00000000");
  EXPECT_GE(summary["previewPages"].get<int>(), 3);
  EXPECT_EQ(summary["documentPages"], 2);
  EXPECT_EQ(OptionValue(summary, "qpScaleMode"), "fit");
  EXPECT_FALSE(summary["presets"].empty());
  ASSERT_EQ(summary["job"]["pages"].size(), 2u);

  // The first page is Letter, so the dialog starts on Letter paper.
  auto pages = PdfPages(out / "job.pdf");
  ASSERT_EQ(pages.size(), 2u);
  for (auto [width, height] : pages) {
    EXPECT_NEAR(width, kLetterWidth, 1);
    EXPECT_NEAR(height, kLetterHeight, 1);
  }
  EXPECT_NEAR(summary["job"]["pages"][0]["widthPt"].get<double>(), kLetterWidth, 1);

  std::string trace = ReadText(out / "scaling-trace.txt");
  EXPECT_NE(trace.find('\t'), std::string::npos) << "tab-separated UTF-8, not UTF-16";
  EXPECT_EQ(trace.find('\0'), std::string::npos);
}

TEST_F(QpDemoTest, PdfPagesTwoAndThreeAtFiftyPercent) {
  // A5 pages with a 200-point square in the middle.
  fs::path pdf = MakePdf("four.pdf", 4, kA5Width, kA5Height, 200);
  DemoRun run = Run({"--select", "2,3", "--do", "set qpScaleMode custom; set qpScalePercent 50; show 2; print",
                     pdf.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  json summary = Summary();
  EXPECT_EQ(summary["status"], "submitted");
  EXPECT_EQ(OptionValue(summary, "qpScaleMode"), "custom");
  EXPECT_EQ(OptionValue(summary, "qpScalePercent"), "50");
  EXPECT_EQ(summary["document"]["pages"].size(), 4u);

  fs::path job = root_ / "out/job.pdf";
  auto pages = PdfPages(job);
  ASSERT_EQ(pages.size(), 2u);
  for (auto [width, height] : pages) {
    EXPECT_NEAR(width, kA5Width, 1);
    EXPECT_NEAR(height, kA5Height, 1);
  }
  // At half size the square is 100 points across on the paper.
  EXPECT_NEAR(DarkSquareSide(job, 0), 100, 3);
  EXPECT_NEAR(DarkSquareSide(job, 1), 100, 3);
}

TEST_F(QpDemoTest, SecondRunFindsEveryImageInTheCache) {
  // The default script: show 1, custom 50 %, show 1 again, print.
  DemoRun first = Run({}, "first");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  json before = Summary("first");
  EXPECT_GT(before["renderer"]["requests"].get<int>(), 0);
  EXPECT_EQ(before["renderer"]["failures"], 0);
  EXPECT_EQ(OptionValue(before, "qpScalePercent"), "50");
  EXPECT_EQ(before["script"].size(), 5u);

  DemoRun second = Run({}, "second");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  json after = Summary("second");
  EXPECT_EQ(after["renderer"]["requests"], 0) << "every image was already cached";
  EXPECT_EQ(after["documentPages"], before["documentPages"]);
  EXPECT_TRUE(fs::exists(root_ / "second/preview/page-1.png"));
  EXPECT_EQ(PdfPages(root_ / "second/job.pdf").size(), 3u);
}

TEST_F(QpDemoTest, CancelledRunExitsOneAndLeavesNoJobFromBefore) {
  // What an earlier run left must not pass for this run's results.
  fs::create_directories(root_ / "out/preview");
  std::ofstream(root_ / "out/job.pdf") << "old job";
  std::ofstream(root_ / "out/preview/page-3.png") << "old preview";
  std::ofstream(root_ / "out/notes.txt") << "the user's own file";

  DemoRun run = Run({"--do", "show 1; cancel"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("print cancelled: first failure 0x"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" at phase "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(root_ / "out/job.pdf"));
  EXPECT_FALSE(fs::exists(root_ / "out/preview/page-3.png"));
  EXPECT_TRUE(fs::exists(root_ / "out/preview/page-1.png"));
  EXPECT_TRUE(fs::exists(root_ / "out/notes.txt"));
  EXPECT_EQ(Summary()["status"], "cancelled");
}

TEST_F(QpDemoTest, ScriptLineTheDialogCannotDoCancelsTheRunAndExitsTwo) {
  // Lines that parse but that the dialog would silently do nothing for: printing after
  // them would print something other than what the script asked for.
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {"show 1; set qpNoSuchOption 5; print", "--do line 2: the dialog has no option \"qpNoSuchOption\""},
      {"set qpScaleMode huge; print", "--do line 1: qpScaleMode takes fit, actual, custom, not \"huge\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    DemoRun run = Run({"--do", c.script});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(root_ / "out/job.pdf"));
    json summary = Summary();
    EXPECT_EQ(summary["status"], "cancelled");
    ASSERT_FALSE(summary["problems"].empty());
    EXPECT_NE(summary["problems"][0].get<std::string>().find(c.message), std::string::npos);
  }
}

TEST_F(QpDemoTest, BadInputExitsTwoAndSaysWhy) {
  std::ofstream(root_ / "notes.txt") << "plain text\n";
  std::ofstream(root_ / "broken.pdf") << "%PDF-1.7\nthis is no PDF body\n";
  std::ofstream(root_ / "script.txt") << "# preview first\nshow 1\nshow two\nprint\n";
  fs::create_directories(root_ / "folder.pdf");
  const std::string here = root_.string() + "/";

  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{here + "missing.pdf"}, "missing.pdf: does not exist"},
      {{here + "folder.pdf"}, "folder.pdf: is a folder"},
      {{here + "notes.txt"}, "notes.txt: not a PDF file"},
      {{here + "broken.pdf"}, "broken.pdf: not a readable PDF"},
      {{"--do", "show 1; jump 3; print"}, "--do line 2: unknown action \"jump\""},
      {{"--script", here + "script.txt"}, "script.txt line 3: \"two\" is not a page number"},
      {{"--script", here + "none.txt"}, "none.txt does not exist"},
      {{"--do", "show 4; print"}, "--do line 1: page 4 is beyond the document's 3 pages"},
      {{"--do", "ranges 2-1; print"}, "--do line 1: the run 2-1 goes backwards"},
      {{"--do", "paper B5; print"}, "--do line 1: paper takes A4, A3, A5, Letter or Legal"},
      {{"--do", "show 1 100; print"}, "--do line 1: show takes a page number"},
      {{"--do", "show 1"}, "--do line 1: the script must end with print or cancel"},
      {{"--do", "print; show 1"}, "--do line 2: nothing may follow print"},
      {{"--copies", "0"}, "--copies takes a number from 1 to 999"},
      {{"--orientation", "sideways"}, "--orientation takes portrait, landscape or default"},
      {{"--select", "5"}, "--select: page 5 is beyond the document's 3 pages"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--do", "print", "--script", here + "script.txt"}, "--do and --script cannot be used together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    DemoRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(root_ / "out/summary.json")) << "nothing is written for bad input";
  }
}

}  // namespace

#endif
