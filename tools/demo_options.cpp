#include "tools/demo_options.h"

#include <cstdlib>
#include <cstring>

#include "testing/sim/user_script.h"

const char* const kDemoUsage =
    "usage: qp-demo [options] [DOCUMENT.pdf]\n"
    "Prints DOCUMENT (or a built-in three-page sample) through the library and the stand-in\n"
    "print dialog, acting as the dialog's user.\n"
    "\n"
    "  --do \"ACTION; ACTION\"   what the user does (see below)\n"
    "  --script FILE           the same from a file, one action per line or per ';'\n"
    "  --select 1,2,3          pages preselected in the dialog (runs such as 2-5 allowed)\n"
    "  --actual                actual size by default (fit to the paper otherwise)\n"
    "  --copies N              copies asked for (1 to 999)\n"
    "  --orientation portrait|landscape|default\n"
    "                          portrait or landscape is also picked by the user, who first\n"
    "                          sets page turning to As chosen if it is Automatic\n"
    "  --out DIR               where the results go (default qp-out)\n"
    "  --state DIR             LOCALAPPDATA for the library: its settings and trace log\n"
    "                          (default: LOCALAPPDATA, else the XDG data folder); the\n"
    "                          scaling and page turning are remembered there between\n"
    "                          runs, so a new folder starts as a new user\n"
    "  --cache DIR             the renderer's page images (default: the XDG cache folder)\n"
    "  --printer URI|NAME|default\n"
    "                          print to that IPP printer (ipp:// or ipps:// URI) or CUPS\n"
    "                          destination (default: the default one) instead of a file\n"
    "\n"
    "Actions: show N [W H], set ID VALUE, orientation portrait|landscape,\n"
    "paper A4|A3|A5|Letter|Legal, ranges 1-3,7, print, cancel; '#' starts a comment up to\n"
    "the end of the line (in --do, the next ';'). Without a script: show 1;\n"
    "set qpScaleMode custom; set qpScalePercent 50; show 1; print.\n"
    "\n"
    "Exit status: 0 printed, 1 cancelled or failed (or the printer cannot be used),\n"
    "2 bad usage or input.\n";

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG base folders: the variable when it holds an absolute path, else under HOME.
std::string XdgFolder(const char* variable, const char* fallback) {
  std::string value = Environment(variable);
  if (!value.empty() && value[0] == '/') return value;
  std::string home = Environment("HOME");
  if (home.empty()) throw UsageError{std::string("neither ") + variable + " nor HOME is set; pass the folder explicitly"};
  return home + "/" + fallback;
}

}  // namespace

DemoOptions ParseCommandLine(int argc, char** argv) {
  DemoOptions options;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--do") {
      options.inlineScript = value(i);
      if (options.inlineScript.empty()) throw UsageError{"--do needs at least one action"};
    } else if (arg == "--script") {
      options.scriptPath = value(i);
    } else if (arg == "--select") {
      std::string text = value(i);
      std::vector<qp::sim::PageRun> runs;
      std::string why;
      if (!qp::sim::ParsePageRuns(text, runs, why)) throw UsageError{"--select: " + why};
      for (const qp::sim::PageRun& run : runs)
        for (uint64_t page = run.first; page <= run.last; ++page) {
          if (options.selected.size() >= 100000) throw UsageError{"--select: too many pages"};
          options.selected.push_back(static_cast<uint32_t>(page));
        }
    } else if (arg == "--actual") {
      options.actualSize = true;
    } else if (arg == "--copies") {
      std::string text = value(i);
      char* end = nullptr;
      long copies = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || copies < 1 || copies > 999)
        throw UsageError{"--copies takes a number from 1 to 999, not \"" + text + "\""};
      options.copies = static_cast<int32_t>(copies);
    } else if (arg == "--orientation") {
      std::string text = value(i);
      if (text == "portrait")
        options.orientation = 0;
      else if (text == "landscape")
        options.orientation = 1;
      else if (text == "default")
        options.orientation = -1;
      else
        throw UsageError{"--orientation takes portrait, landscape or default, not \"" + text + "\""};
    } else if (arg == "--out") {
      options.outFolder = value(i);
    } else if (arg == "--state") {
      options.stateFolder = value(i);
    } else if (arg == "--cache") {
      options.cacheFolder = value(i);
    } else if (arg == "--printer") {
      options.printer = value(i);
      if (options.printer.empty()) throw UsageError{"--printer needs a URI, a printer name or \"default\""};
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option " + arg + " (see --help)"};
    } else if (options.documentPath.empty()) {
      options.documentPath = arg;
    } else {
      throw UsageError{"only one document can be printed at a time"};
    }
  }
  if (options.help) return options;
  if (!options.inlineScript.empty() && !options.scriptPath.empty())
    throw UsageError{"--do and --script cannot be used together"};
  if (options.outFolder.empty()) throw UsageError{"--out needs a folder"};
  if (options.stateFolder.empty()) {
    // As on Windows, the remembered scaling lives in the user's own data folder.
    options.stateFolder = Environment("LOCALAPPDATA");
    if (options.stateFolder.empty()) options.stateFolder = XdgFolder("XDG_DATA_HOME", ".local/share");
  }
  if (options.cacheFolder.empty()) options.cacheFolder = XdgFolder("XDG_CACHE_HOME", ".cache") + "/qp-demo";
  return options;
}

void CheckSelectedPages(const DemoOptions& options, size_t pageCount) {
  for (uint32_t page : options.selected)
    if (page > pageCount)
      throw UsageError{"--select: page " + std::to_string(page) + " is beyond the document's " +
                       std::to_string(pageCount) + (pageCount == 1 ? " page" : " pages")};
}
