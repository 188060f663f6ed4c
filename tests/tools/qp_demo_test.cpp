// qp-demo run as a person would run it: a subprocess with arguments, judged by its exit
// status, its messages and the files it leaves.
#include <gtest/gtest.h>

#ifndef QP_DEMO_PATH
TEST(QpDemo, NotBuilt) { GTEST_SKIP() << "qp-demo is not part of this build"; }
#else

#include <cairo-pdf.h>
#include <cairo.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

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
    for (const std::string& variable : environment_) {
      const std::string name = variable.substr(0, variable.find('=') + 1);
      std::erase_if(environment, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
      environment.push_back(variable);
    }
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
    if (timeLimit_.count() == 0) {
      waitpid(pid, &status, 0);
    } else {
      // A run that hangs is killed, so that it fails here rather than at ctest's timeout.
      const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
      while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid, SIGKILL);
          waitpid(pid, &status, 0);
          ADD_FAILURE() << "still running after " << timeLimit_.count() << " s";
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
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

  // The files below the test's folder that no run may leave: anything but the results,
  // the page images of the cache, the library's own files and what the test made itself.
  std::vector<std::string> StrayFiles(std::vector<std::string> allowed) {
    for (const char* name : {"out/summary.json", "out/scaling-trace.txt", "out/job.pdf", "out/contact-sheet.png",
                             "out/preview/page-#.png", "cache/*/page-#-#.png", "state/quorbelPDF/printing.ini",
                             "state/quorbelPDF/logs/scaling-trace.txt", "stdout.txt", "stderr.txt"})
      allowed.push_back(name);
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_directory()) continue;
      const std::string name = fs::relative(entry.path(), root_).string();
      if (std::none_of(allowed.begin(), allowed.end(), [&](const std::string& p) { return Matches(p, name); }))
        stray.push_back(name);
    }
    return stray;
  }
  // '#' stands for one or more digits, '*' for one or more characters other than '/'.
  static bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    const char p = pattern[0];
    if (p != '#' && p != '*') return !name.empty() && name[0] == p && Matches(pattern.substr(1), name.substr(1));
    size_t run = 0;
    while (run < name.size() && (p == '#' ? std::isdigit(static_cast<unsigned char>(name[run])) : name[run] != '/')) {
      ++run;
      if (Matches(pattern.substr(1), name.substr(run))) return true;
    }
    return false;
  }

  TempFolder folder_;
  const fs::path root_ = folder_.Path();
  std::chrono::seconds timeLimit_{0};  // 0: no limit
  std::vector<std::string> environment_;  // "NAME=value" for qp-demo, replacing the test's own
};

// A PDF written by hand, one page object a MediaBox, with a Count of pages that need not
// be true (negative: the number of page objects).
std::string HandMadePdf(const std::vector<std::string>& mediaBoxes, int count = -1) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (size_t i = 0; i < mediaBoxes.size(); ++i) kids += (i ? " " : "") + std::to_string(i + 3) + " 0 R";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                    std::to_string(count < 0 ? int(mediaBoxes.size()) : count) + " >>");
  for (const std::string& box : mediaBoxes)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] >>");
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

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
  // Page 1 is drawn as the dialog opens and again for "show 1": three pages, four drawings.
  EXPECT_NE(run.out.find("print submitted, 2 pages, 3 preview pages drawn\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("4 preview pages"), std::string::npos) << run.out;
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

// A long preview: every page is written as it arrives, and the contact sheet of them
// all shrinks its cells to stay a size cairo can make (one row of 120 pages could not).
TEST_F(QpDemoTest, ALongPreviewWritesEveryPageAndFitsThemOnOneSheet) {
  constexpr int kPages = 120;
  fs::path pdf = MakePdf("long.pdf", kPages, kA5Width, kA5Height, 200);
  std::string actions;
  for (int page = 1; page <= kPages; ++page) actions += "show " + std::to_string(page) + "; ";
  DemoRun run = Run({"--do", actions + "cancel", pdf.string()});
  ASSERT_EQ(run.exitCode, 1) << run.err;  // cancelled
  json summary = Summary();
  ASSERT_EQ(summary["previews"].size(), size_t(kPages));
  for (int page = 1; page <= kPages; ++page)
    EXPECT_GT(PngSize(root_ / "out" / ("preview/page-" + std::to_string(page) + ".png")).height, 0) << page;
  ImageSize sheet = PngSize(root_ / "out/contact-sheet.png");
  EXPECT_GT(sheet.height, sheet.width) << "rows of cells";
  EXPECT_LE(sheet.height, 4096);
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
  // Page 1 drawn again and again is one page.
  EXPECT_NE(first.out.find("print submitted, 3 pages, 1 preview page drawn\n"), std::string::npos) << first.out;
  for (size_t at = first.out.find(" preview pages"); at != std::string::npos; at = first.out.find(" preview pages", at + 1))
    EXPECT_EQ(first.out.substr(at - 2, 2), " 0") << first.out;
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
      // Folders that are files; the later --out, --state or --cache wins.
      {{"--cache", here + "notes.txt"}, "cannot make the cache folder " + here + "notes.txt/sample-1"},
      {{"--state", here + "notes.txt"}, "cannot make the state folder " + here + "notes.txt"},
      {{"--out", here + "notes.txt"}, "cannot make " + here + "notes.txt/preview"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    DemoRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(root_ / "out")) << "nothing is written for bad input";
    EXPECT_EQ(StrayFiles({"notes.txt", "broken.pdf", "script.txt"}), std::vector<std::string>{});
    EXPECT_EQ(ReadText(root_ / "notes.txt"), "plain text\n");
  }
}

// A print the dialog refuses without a failure code says which option it shows as wrong.
TEST_F(QpDemoTest, APrintRefusedWithoutAFailureCodeSaysWhichOptionIsWrong) {
  DemoRun run = Run({"--do", "set qpScaleMode custom; set qpScalePercent abc; print"});
  EXPECT_EQ(run.exitCode, 1);
  // The progress line shows the refusal when it comes, and no page was ever printing.
  const size_t pressed = run.out.find("print pressed, 1 preview page drawn");
  const size_t refused = run.out.find("print refused: qpScalePercent \"abc\": Enter a percentage from 1 to 1000");
  EXPECT_NE(pressed, std::string::npos) << run.out;
  EXPECT_NE(refused, std::string::npos) << run.out;
  EXPECT_LT(pressed, refused) << run.out;
  EXPECT_EQ(run.out.find("printing"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("print failed: first failure 0x00000000 at phase "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("; qpScalePercent \"abc\" is refused: Enter a percentage from 1 to 1000\n"),
            std::string::npos)
      << run.err;
  json summary = Summary();
  EXPECT_EQ(summary["status"], "failed");
  for (const json& option : summary["displayedOptions"])
    EXPECT_EQ(option.contains("errorText"), option["id"] == "qpScalePercent") << option.dump();
  EXPECT_FALSE(fs::exists(root_ / "out/job.pdf"));
}

// A comment may follow an action; in a file it runs to the end of its line, ';' and
// all, and in --do, where each piece is a line, to the next ';'.
TEST_F(QpDemoTest, ACommentMayFollowAnAction) {
  std::ofstream(root_ / "script.txt") << "show 1 # the first; show 3\n"
                                         "  # a note; with a semicolon\n"
                                         "set qpScaleMode custom#no space\n"
                                         "set qpScalePercent 50 # half\n"
                                         "print # done\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> done;  // the script's actions in summary.json
  } cases[] = {
      {{"--do", "show 2 300 400 # small; print # now"}, {"show 2 300 400", "print"}},
      {{"--do", "# only a note; show 1; print"}, {"show 1", "print"}},
      {{"--script", (root_ / "script.txt").string()},
       {"show 1", "set qpScaleMode custom", "set qpScalePercent 50", "print"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    DemoRun run = Run(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json summary = Summary();
    EXPECT_EQ(summary["script"].get<std::vector<std::string>>(), c.done);
    EXPECT_EQ(summary["status"], "submitted");
  }
  // The value ended where the comment began.
  EXPECT_EQ(OptionValue(Summary(), "qpScalePercent"), "50");
  EXPECT_EQ(OptionValue(Summary(), "qpScaleMode"), "custom");
}

// The orientation asked for is the one printed, also for a new user, whose remembered
// page turning (Automatic) would turn the sample's pages back to portrait: the user sets
// it to As chosen first and says so, and the library remembers that.
TEST_F(QpDemoTest, TheOrientationAskedForIsTheOnePrinted) {
  struct Case {
    std::vector<std::string> args;
    bool landscape;
    bool noted;  // the user set page turning to As chosen
  } cases[] = {
      {{"--do", "show 1; print"}, false, false},
      {{"--orientation", "landscape", "--do", "show 1; print"}, true, true},
      {{"--do", "show 1; orientation landscape; show 2; print"}, true, true},
      {{"--orientation", "portrait", "--do", "orientation landscape; print"}, true, true},
      // Chosen already: nothing to set.
      {{"--do", "set qpOrientation manual; orientation landscape; print"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    fs::remove_all(root_ / "state");
    DemoRun run = Run(c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto pages = PdfPages(root_ / "out/job.pdf");
    ASSERT_EQ(pages.size(), 3u);
    for (auto [width, height] : pages) EXPECT_EQ(width > height, c.landscape) << width << " x " << height;
    json summary = Summary();
    EXPECT_EQ(OptionValue(summary, "PageOrientation"), c.landscape ? "Landscape" : "Portrait");
    EXPECT_EQ(OptionValue(summary, "qpOrientation"), c.landscape ? "manual" : "auto");
    EXPECT_EQ(summary["notes"].size(), c.noted ? 1u : 0u) << summary["notes"].dump();
    EXPECT_EQ(run.out.find("qp-demo: page turning was Automatic") != std::string::npos, c.noted) << run.out;
  }
  // The next run starts from the choice the last one left.
  DemoRun next = Run({"--do", "print"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(OptionValue(Summary(), "qpOrientation"), "manual");
}

// A printer that cannot be used is no bad input: the run ends with exit status 1 and a
// summary of what happened, and no result of an earlier run stays.
TEST_F(QpDemoTest, APrinterThatCannotBeUsedLeavesASummarySayingWhy) {
  // A loopback port that is bound but never listens refuses every connection.
  int closed = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(closed, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  // CUPS destinations come from that port too, so that none exists whatever the machine has.
  environment_ = {"CUPS_SERVER=127.0.0.1:" + port, "PRINTER=", "LPDEST="};

  const std::string uri = "ipp://127.0.0.1:" + port + "/ipp/print";
  struct Case {
    std::string printer;
    std::string error;
  } cases[] = {
      {uri, "cannot reach " + uri + ": Connection refused"},
      {"no-such-printer", "there is no printer \"no-such-printer\""},
      {"default", "there is no default printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    fs::create_directories(root_ / "out/preview");
    std::ofstream(root_ / "out/job.pdf") << "old job";
    std::ofstream(root_ / "out/summary.json") << "{}";
    std::ofstream(root_ / "out/preview/page-1.png") << "old preview";
    DemoRun run = Run({"--printer", c.printer});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("qp-demo: cannot print to " + c.printer + ": " + c.error + "\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("summary.json tells what happened"), std::string::npos) << run.out;
    json summary = Summary();
    EXPECT_EQ(summary["status"], "not started");
    EXPECT_TRUE(summary["startResult"].is_null());
    EXPECT_EQ(summary["printer"]["asked"], c.printer);
    EXPECT_EQ(summary["printer"]["usable"], false);
    EXPECT_EQ(summary["printer"]["error"], c.error);
    ASSERT_EQ(summary["problems"].size(), 1u);
    EXPECT_NE(summary["problems"][0].get<std::string>().find(c.error), std::string::npos);
    EXPECT_EQ(summary["renderer"]["requests"], 0);
    EXPECT_FALSE(fs::exists(root_ / "out/job.pdf"));
    EXPECT_FALSE(fs::exists(root_ / "out/preview")) << "no preview was drawn";
  }
  close(closed);
}

// Documents made to break the demo, generated here: each run ends within the time limit
// with a clear message and the documented exit status, and leaves no file it should not.
TEST_F(QpDemoTest, HostileDocumentsEndWithAClearMessageAndTheirExitStatus) {
  timeLimit_ = std::chrono::seconds(120);
  ASSERT_EQ(std::system("command -v qpdf >/dev/null 2>&1"), 0) << "qpdf is missing: scripts/deps.sh installs it";
  const fs::path plain = MakePdf("plain.pdf", 1, kLetterWidth, kLetterHeight, 100);
  auto encrypted = [&](const std::string& userPassword, const std::string& name, const std::string& print = "full") {
    const std::string command = "qpdf --encrypt '" + userPassword + "' owner-secret 256 --print=" + print + " -- '" +
                                plain.string() + "' '" + (root_ / name).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadText(root_ / name);
  };
  std::string noise(4096, '\0');
  uint32_t seed = 7;
  for (char& c : noise) c = char((seed = seed * 1103515245 + 12345) >> 16);
  const std::string letter = "0 0 612 792";
  const std::string onePage = HandMadePdf({letter});

  struct Case {
    std::string name, bytes;
    int exitCode;
    std::string message;  // on stderr; on stdout for a print
    std::string status;   // in summary.json; none is written for bad input
    std::vector<std::pair<double, double>> pages;  // the document's, in summary.json
  } cases[] = {
      {"corrupt.pdf", onePage.substr(0, 60) + noise.substr(0, 600), 2, "corrupt.pdf: not a readable PDF", "", {}},
      {"random.pdf", noise, 2, "random.pdf: not a PDF file", "", {}},
      {"empty.pdf", "", 2, "empty.pdf: the file is empty", "", {}},
      {"no-pages.pdf", HandMadePdf({}), 2, "no-pages.pdf: the PDF has no pages", "", {}},
      {"count-past-the-objects.pdf", HandMadePdf({letter}, 5), 2, "count-past-the-objects.pdf: the PDF has no pages",
       "", {}},
      {"count-past-the-pages.pdf", HandMadePdf({letter}, 2), 2, "count-past-the-pages.pdf: page 2 cannot be read", "",
       {}},
      {"locked.pdf", encrypted("user-secret", "locked.pdf"), 2, "locked.pdf: the PDF is password-protected", "", {}},
      {"owner-password-only.pdf", encrypted("", "owner-password-only.pdf"), 0, "look at ", "submitted",
       {{kLetterWidth, kLetterHeight}}},
      // The owner's permissions: no printing is refused as a viewer refuses it; printing
      // at low resolution only is printing, as in poppler's viewers.
      {"print-forbidden.pdf", encrypted("", "print-forbidden.pdf", "none"), 2,
       "print-forbidden.pdf: the PDF's permissions do not allow printing (its owner password forbids it)", "", {}},
      {"low-resolution-print.pdf", encrypted("", "low-resolution-print.pdf", "low"), 0, "look at ", "submitted",
       {{kLetterWidth, kLetterHeight}}},
      {"huge-page.pdf", HandMadePdf({"0 0 14400 14400"}), 1,
       "the first: page 1 cannot be drawn at 120 dpi: poppler made 1 x 1 pixels of a 24000 x 24000 pixel page",
       "failed", {{14400, 14400}}},
      // Poppler, as viewers do, takes a box without area for Letter and a reversed one the
      // right way round.
      {"zero-box.pdf", HandMadePdf({"0 0 0 0"}), 0, "look at ", "submitted", {{kLetterWidth, kLetterHeight}}},
      {"negative-box.pdf", HandMadePdf({"0 0 -300 -400"}), 0, "look at ", "submitted", {{300, 400}}},
  };
  std::vector<std::string> made = {"plain.pdf"};
  for (const Case& c : cases) {
    std::ofstream(root_ / c.name, std::ios::binary) << c.bytes;
    made.push_back(c.name);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRun run = Run({"--do", "show 1; print", (root_ / c.name).string()});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(c.message), std::string::npos) << run.out << run.err;
    EXPECT_EQ(StrayFiles(made), std::vector<std::string>{});
    if (c.status.empty()) {
      EXPECT_FALSE(fs::exists(root_ / "out")) << "nothing is written for bad input";
    } else {
      json summary = Summary();
      EXPECT_EQ(summary["status"], c.status);
      std::vector<std::pair<double, double>> pages;
      for (const json& page : summary["document"]["pages"]) pages.push_back({page["widthPt"], page["heightPt"]});
      EXPECT_EQ(pages, c.pages);
      EXPECT_EQ(fs::exists(root_ / "out/job.pdf"), c.exitCode == 0);
      EXPECT_EQ(summary["renderer"]["failures"].get<int>() > 0, c.exitCode != 0);
    }
    for (const char* folder : {"out", "cache", "state"}) fs::remove_all(root_ / folder);
  }
}

// The print system's job folder in TMPDIR goes with the run; one left by a run that
// ended without removing it (killed) goes with the next run, and only such a one.
TEST_F(QpDemoTest, NoJobFolderStaysBehindAndOnesOfEndedRunsAreRemoved) {
  const fs::path temp = root_ / "tmp";
  auto jobFolder = [&](const std::string& name, bool owned) {
    fs::create_directories(temp / name);
    std::ofstream(temp / name / "job-1.pdf.partial") << "%PDF-1.7 cut short";
    return owned ? ::open((temp / name / ".owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600) : -1;
  };
  const int ended = jobFolder("qp-print-jobs-4242-1", true);
  ::close(ended);  // its process is gone: nobody holds its lock
  const int running = jobFolder("qp-print-jobs-4243-2", true);
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);  // a process that still runs holds it
  jobFolder("qp-print-jobs-unowned", false);          // not known to be abandoned
  environment_.push_back("TMPDIR=" + temp.string());

  DemoRun run = Run({"--do", "print"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  const std::vector<std::string> expected = {"qp-print-jobs-4243-2", "qp-print-jobs-unowned"};
  EXPECT_EQ(left, expected);
  ::close(running);
}

}  // namespace

#endif
