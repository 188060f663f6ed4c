// DialogUser: the demo's person in front of the print dialog, on the stand-in's control
// surface. It owns the window the dialog belongs to, does what a script line says, and
// reads back what the dialog showed and printed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/com/base.h"
#include "tools/demo_outputs.h"
#include "testing/sim/user_script.h"

struct OptionValue {
  std::string id;
  std::string value;
  std::string errorText;  // what the dialog shows beside the option as wrong; mostly empty
};

// The print job as the printer received it.
struct PrintedJob {
  bool exists = false;     // the dialog produced a job file
  bool submitted = false;  // and it was completed, not cancelled (at the printer too)
  std::string file;        // UTF-8 path of the finished job
  // With a printer named: the printer, its paper, its job number and the job's end.
  std::string printer;
  std::string paper;
  int printerJobId = 0;
  std::string printerJobState;
  std::string failure;
};

class DialogUser {
 public:
  // Makes the host window; null with why on failure.
  static std::unique_ptr<DialogUser> Create(std::string& why);
  virtual ~DialogUser() = default;

  virtual HWND Window() const = 0;
  // Prints to that printer (a URI, a destination's name or "default") instead of the
  // job folder; false with why when it cannot be used.
  virtual bool UsePrinter(const std::string& name, std::string& why) = 0;
  // Starts doing action as the user would; the dialog carries it out on its own threads.
  virtual bool Act(const qp::sim::ScriptAction& action, std::string& why) = 0;
  // Blocks until everything the dialog started has returned; false when it is still
  // busy after timeout. Safe to call on another thread while the host polls.
  virtual bool WaitIdle(std::chrono::milliseconds timeout) = 0;
  // Presses Cancel because the run gives up.
  virtual void GiveUp() = 0;
  // How many calls the dialog has made into the host's objects so far: a change tells
  // that something (a poll's preview refresh, say) set the dialog working again.
  virtual size_t CallCount() = 0;
  // The user actions the dialog turned down (it does nothing for them) among the calls
  // from index first on, e.g. "SetOption (0x80070057)".
  virtual std::vector<std::string> RefusalsSince(size_t first) = 0;

  // Each page drawn, by page number, without pixels: which changed since a last look.
  virtual std::vector<PreviewImage> Previews() = 0;
  // The latest preview of one page with its pixels; nothing when the dialog drew no
  // such page or no longer keeps its pixels.
  virtual std::optional<PreviewImage> Preview(uint32_t page) = 0;
  // The options the dialog displays, in order, with their current values.
  virtual std::vector<OptionValue> DisplayedOptions() = 0;
  // What the host's presets set on the print task.
  virtual nlohmann::ordered_json Presets() = 0;
  virtual PrintedJob Job() = 0;
};
