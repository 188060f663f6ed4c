// Stand-in internal: the print dialog's own threads. The user lane carries what the
// dialog's user does and the events that follows from it (task request, source
// request, option changes, printing); the preview lane asks the document for preview
// pages. Each lane runs its work in order; the two lanes run at the same time.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace qp::printing {

enum class Lane { User, Preview };

void Post(Lane lane, std::function<void()> work);
// True once both lanes have nothing queued and nothing running; false (with what is
// still running in *busy) when the timeout passes first. meanwhile, if given, runs
// before every look, and so again whenever something changed or WakeIdleWaiters was
// called (the waiting thread's messages are dispatched there).
bool WaitIdle(std::chrono::milliseconds timeout, std::string* busy, const std::function<void()>& meanwhile = nullptr);
// As WaitIdle, but a lane that waits for the application (see WaitingForApplication)
// counts as settled too: it stays so, whatever is queued behind it, until the
// application answers or the dialog ends.
bool WaitSettled(std::chrono::milliseconds timeout, std::string* busy,
                 const std::function<void()>& meanwhile = nullptr);
// While one lives, the calling lane waits for the application: for a deferral it
// took and has not completed.
class WaitingForApplication {
 public:
  WaitingForApplication();
  ~WaitingForApplication();
  WaitingForApplication(const WaitingForApplication&) = delete;
  WaitingForApplication& operator=(const WaitingForApplication&) = delete;
};
// Something for WaitIdle's meanwhile to do arrived.
void WakeIdleWaiters();
// Whether the calling thread is one of the dialog's.
bool OnDialogThread();
// The process is exiting: work that waits for the application gives up.
bool ShuttingDown();
// What the calling lane is doing now, for WaitIdle's report.
void NoteActivity(const std::string& what);

}  // namespace qp::printing
