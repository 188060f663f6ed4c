// qp-demo: prints a PDF (or a built-in sample) through the library and the stand-in
// print dialog, acting as the dialog's user, and leaves what the dialog showed and
// printed in an output folder. See --help.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/win32/win32.h"
#include "tools/demo_document.h"
#include "tools/demo_options.h"
#include "tools/demo_outputs.h"
#include "testing/sim/user_script.h"
#include "tools/demo_session.h"
#include "tools/dialog_user.h"
#include "tools/file_io.h"
#include "tools/page_renderer.h"
#include "tools/progress_line.h"
#include "tools/text_encoding.h"

namespace {

constexpr int kExitPrinted = 0;
constexpr int kExitNotPrinted = 1;
constexpr int kExitBadInput = 2;

std::string Hex(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(code));
  return text;
}

const char* StatusName(int32_t status) {
  switch (status) {
    case 1: return "submitted";
    case 2: return "cancelled";
    case 3: return "failed";
    default: return "pending";
  }
}

// Where the script's lines come from, for messages.
std::string ScriptSource(const DemoOptions& options) {
  if (!options.scriptPath.empty()) return options.scriptPath;
  return options.inlineScript.empty() ? "the built-in script" : "--do";
}

std::vector<qp::sim::ScriptAction> LoadScript(const DemoOptions& options) {
  try {
    if (!options.scriptPath.empty()) {
      std::string text, why;
      if (!ReadWholeFile(options.scriptPath, text, why)) throw UsageError{"the script " + options.scriptPath + " " + why};
      return qp::sim::ParseScript(text);
    }
    if (!options.inlineScript.empty()) return qp::sim::ParseInlineScript(options.inlineScript);
  } catch (const qp::sim::ScriptError& error) {
    throw qp::sim::ScriptError{ScriptSource(options) + " " + error.message};
  }
  return qp::sim::DefaultScript();
}

// The library finds LOCALAPPDATA through the platform, as on Windows.
bool PointLocalAppData(const std::string& folder, std::string& why) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    why = "cannot make the state folder " + folder + ": " + error.message();
    return false;
  }
  std::string absolute = std::filesystem::absolute(folder, error).lexically_normal().string();
  std::optional<std::u16string> wide = Utf8ToUtf16(absolute);
  if (error || !wide || !SetEnvironmentVariableW(u"LOCALAPPDATA", wide->c_str())) {
    why = "cannot set LOCALAPPDATA to " + folder;
    return false;
  }
  return true;
}

nlohmann::ordered_json PagesJson(const std::vector<PageSize>& pages) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const PageSize& page : pages) list.push_back({{"widthPt", page.widthPt}, {"heightPt", page.heightPt}});
  return list;
}

// What a run leaves beside the files, for summary.json.
struct RunRecord {
  RunRecord(const DemoOptions& options, const DemoDocument& document, const std::vector<qp::sim::ScriptAction>& script,
            const PageRenderer& renderer, const SessionOutcome& outcome)
      : options(options), document(document), script(script), renderer(renderer), outcome(outcome) {}
  const DemoOptions& options;
  const DemoDocument& document;
  const std::vector<qp::sim::ScriptAction>& script;
  const PageRenderer& renderer;
  const SessionOutcome& outcome;
  bool jobWritten = false;
  std::vector<PageSize> jobPages;
  std::string printerError;  // why the printer asked for cannot be used
  std::vector<std::string> problems;
};

nlohmann::ordered_json MakeSummary(const RunRecord& run) {
  const SessionOutcome& outcome = run.outcome;
  nlohmann::ordered_json summary;
  summary["status"] = outcome.started ? StatusName(outcome.status) : "not started";
  summary["statusCode"] = outcome.status;
  // Null when the run ended before it could start the print.
  summary["startResult"] = outcome.startCalled ? nlohmann::ordered_json(Hex(outcome.startResult)) : nullptr;
  summary["firstFailure"] = Hex(outcome.firstFailure);
  summary["phase"] = outcome.phase;
  summary["previewPages"] = outcome.previewPages;
  summary["documentPages"] = outcome.documentPages;
  nlohmann::ordered_json displayed = nlohmann::ordered_json::array();
  for (const OptionValue& option : outcome.displayedOptions) {
    displayed.push_back({{"id", option.id}, {"value", option.value}});
    if (!option.errorText.empty()) displayed.back()["errorText"] = option.errorText;
  }
  summary["displayedOptions"] = displayed;
  summary["presets"] = outcome.presets;
  if (!run.options.printer.empty())
    summary["printer"] = {{"asked", run.options.printer},
                          {"usable", run.printerError.empty()},
                          {"error", run.printerError}};
  summary["job"] = {{"file", run.jobWritten ? "job.pdf" : ""},
                    {"submitted", outcome.job.submitted},
                    {"pages", PagesJson(run.jobPages)}};
  if (!outcome.job.printer.empty())
    summary["job"]["printer"] = {{"uri", outcome.job.printer},
                                 {"paper", outcome.job.paper},
                                 {"jobId", outcome.job.printerJobId},
                                 {"state", outcome.job.printerJobState},
                                 {"failure", outcome.job.failure}};
  summary["previews"] = nlohmann::ordered_json::array();
  for (const PreviewImage& preview : outcome.previews)
    summary["previews"].push_back(
        {{"page", preview.page}, {"file", "preview/page-" + std::to_string(preview.page) + ".png"},
         {"width", preview.width}, {"height", preview.height}});
  summary["document"] = {{"title", run.document.Title()},
                         {"file", run.options.documentPath.empty() ? "(built-in sample)" : run.options.documentPath},
                         {"pages", PagesJson(run.document.Pages())}};
  summary["renderer"] = {{"requests", run.renderer.Requests()},
                         {"failures", run.renderer.Failures()},
                         {"firstError", run.renderer.FirstError()}};
  summary["script"] = nlohmann::ordered_json::array();
  for (const qp::sim::ScriptAction& action : run.script) summary["script"].push_back(action.text);
  summary["notes"] = outcome.notes;
  summary["problems"] = run.problems;
  return summary;
}

// Points only at what this run wrote.
void SayWhereToLook(const DemoOutputs& outputs, bool previews, bool job) {
  std::string look;
  if (previews) look += outputs.PathOf("contact-sheet.png") + " (what the preview showed)";
  if (job) look += (look.empty() ? "" : " and ") + outputs.PathOf("job.pdf") + " (what was printed)";
  std::printf("look at %s%s%s tells what happened\n", look.c_str(), look.empty() ? "" : "; ",
              outputs.PathOf("summary.json").c_str());
}

int Run(int argc, char** argv) {
  DemoOptions options = ParseCommandLine(argc, argv);
  if (options.help) {
    std::fputs(kDemoUsage, stdout);
    return kExitPrinted;
  }
  std::vector<qp::sim::ScriptAction> script = LoadScript(options);
  std::unique_ptr<DemoDocument> document =
      options.documentPath.empty() ? MakeSampleDocument() : LoadPdfDocument(options.documentPath);
  CheckSelectedPages(options, document->Pages().size());
  try {
    qp::sim::CheckScriptPages(script, document->Pages().size());
  } catch (const qp::sim::ScriptError& error) {
    throw qp::sim::ScriptError{ScriptSource(options) + " " + error.message};
  }

  // Every folder given is checked before the output folder is touched: unusable ones are
  // bad input, and bad input leaves nothing behind.
  DemoOutputs outputs(options.outFolder);
  PageRenderer renderer(*document, options.cacheFolder);
  std::string why;
  if (!PointLocalAppData(options.stateFolder, why) || !renderer.MakeFolder(why) || !outputs.Prepare(why))
    throw UsageError{why};

  // From here on the folder's old results are gone, so every way out writes a summary.
  SessionOutcome outcome;
  RunRecord record(options, *document, script, renderer, outcome);
  // A run that cannot get as far as the print: the printer, the renderer or the window.
  auto notStarted = [&](const std::string& problem) {
    renderer.Stop();
    // No preview was drawn: preview/ goes unless the user keeps something there.
    std::error_code ignored;
    std::filesystem::remove(outputs.PathOf("preview"), ignored);
    record.problems.push_back(problem);
    std::string failed;
    if (!outputs.WriteSummary(MakeSummary(record).dump(2) + "\n", failed)) record.problems.push_back(failed);
    for (const std::string& text : record.problems) std::fprintf(stderr, "qp-demo: %s\n", text.c_str());
    SayWhereToLook(outputs, false, false);
    return kExitNotPrinted;
  };
  if (!renderer.Start(why)) return notStarted(why);
  std::unique_ptr<DialogUser> user = DialogUser::Create(why);
  if (!user) return notStarted(why);
  if (!options.printer.empty() && !user->UsePrinter(options.printer, why)) {
    record.printerError = why;
    return notStarted("cannot print to " + options.printer + ": " + why);
  }

  ProgressLine progress(stdout);
  // What the run produced, each file whole or not at all; each preview as it arrives.
  std::vector<std::string>& problems = record.problems;
  std::vector<std::string> previewProblems;
  outcome = RunSession(*document, options, script, renderer, *user, progress, [&](const PreviewImage& preview) {
    if (std::string failed; !outputs.WritePreview(preview, failed)) previewProblems.push_back(failed);
  });
  renderer.Stop();

  const std::string scriptProblem =
      outcome.scriptProblem.empty() ? "" : ScriptSource(options) + " " + outcome.scriptProblem;
  if (!outcome.startProblem.empty()) problems.push_back(outcome.startProblem);
  if (!scriptProblem.empty()) problems.push_back(scriptProblem);
  if (!outcome.problem.empty()) problems.push_back(outcome.problem);
  problems.insert(problems.end(), previewProblems.begin(), previewProblems.end());
  if (!outcome.previews.empty() && !outputs.WriteContactSheet(outcome.previews, why)) problems.push_back(why);
  if (outcome.job.exists) {
    record.jobWritten =
        outputs.WriteJob(outcome.job.file, why) && ReadPdfPageSizes(outputs.PathOf("job.pdf"), record.jobPages, why);
    if (!record.jobWritten) problems.push_back(why);
    // A printer has the document: the copy the print system kept goes, job.pdf stays.
    std::error_code ignored;
    if (!outcome.job.printer.empty()) std::filesystem::remove(outcome.job.file, ignored);
  }
  std::string traceFile = options.stateFolder + "/quorbelPDF/logs/scaling-trace.txt";
  bool traceWritten = outcome.started && outputs.WriteTrace(traceFile, why);
  if (outcome.started && !traceWritten) problems.push_back(why);

  // Written last: its presence says the run finished writing everything else.
  if (!outputs.WriteSummary(MakeSummary(record).dump(2) + "\n", why)) problems.push_back(why);

  for (const std::string& note : outcome.notes) std::printf("qp-demo: %s\n", note.c_str());
  for (const std::string& problem : problems) std::fprintf(stderr, "qp-demo: %s\n", problem.c_str());
  if (renderer.Failures() > 0)
    std::fprintf(stderr, "qp-demo: the renderer failed %u of %u requests, the first: %s\n", renderer.Failures(),
                 renderer.Requests(), renderer.FirstError().c_str());
  if (!outcome.started) {
    if (outcome.startCalled)
      std::fprintf(stderr, "qp-demo: the print could not start: %s\n", Hex(outcome.startResult).c_str());
    SayWhereToLook(outputs, false, false);
    return kExitNotPrinted;
  }
  // What the dialog could not do is bad input, whatever the dialog did after it.
  if (!scriptProblem.empty() || !outcome.startProblem.empty()) return kExitBadInput;
  if (!outcome.job.printer.empty()) {
    const PrintedJob& job = outcome.job;
    std::printf("printer %s: paper %s, job %d, %s%s%s\n", job.printer.c_str(),
                job.paper.empty() ? "(its default)" : job.paper.c_str(), job.printerJobId,
                job.printerJobState.empty() ? "not taken" : job.printerJobState.c_str(),
                job.failure.empty() ? "" : ": ", job.failure.c_str());
  }
  SayWhereToLook(outputs, !outcome.previews.empty(), record.jobWritten);
  if (outcome.status == 1) {
    if (problems.empty()) return kExitPrinted;
    std::fprintf(stderr, "qp-demo: printed, but the results above are missing\n");
    return kExitNotPrinted;
  }
  // Without a failure code the dialog itself refused: an option it shows as wrong says why.
  std::string reason;
  if (outcome.firstFailure == 0)
    for (const OptionValue& option : RefusedOptions(outcome.displayedOptions))
      reason += "; " + option.id + " \"" + option.value + "\" is refused: " + option.errorText;
  std::fprintf(stderr, "qp-demo: print %s: first failure %s at phase %d%s\n",
               outcome.status == 0 ? "unfinished" : StatusName(outcome.status), Hex(outcome.firstFailure).c_str(),
               outcome.phase, reason.c_str());
  return kExitNotPrinted;
}

}  // namespace

int main(int argc, char** argv) {
  // A renderer reply to a library that closed its end must fail, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "qp-demo: %s\n", error.message.c_str());
  } catch (const qp::sim::ScriptError& error) {
    std::fprintf(stderr, "qp-demo: %s\n", error.message.c_str());
  } catch (const DocumentError& error) {
    std::fprintf(stderr, "qp-demo: %s\n", error.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qp-demo: %s\n", error.what());
    return kExitNotPrinted;
  }
  return kExitBadInput;
}
