// Windows build, test equipment: makes Direct2D printing work in a process under Wine.
// Wine's d2d1 cannot print: ID2D1Device::CreatePrintControl answers E_NOTIMPL, and so
// does EndDraw on a device context whose target is a command list, although the
// commands are recorded. InstallReplayPrintControl replaces those slots of Wine's
// shared d2d1 vtables (d2d1_slots.h): CreatePrintControl then makes the replay
// print control (replay_print_control.h), and EndDraw reports success for a
// command-list target where Wine answered E_NOTIMPL, keeping Wine's answer everywhere
// else. A third slot, ID2D1DeviceContext::DrawBitmap, records a bitmap into a command
// list in a form Wine's Stream gives back intact (Wine 8 replays the rectangles of a
// recorded DrawBitmap from memory it has freed once later commands grew the list).
#pragma once

#include <windows.h>

namespace qp::graphics {

// Installs the replacement once per process; thread-safe, and every later call answers
// as the first did. S_OK when installed (or already installed), and on Windows itself,
// whose real print control is used and never replaced. Otherwise a failure, with a
// message on stderr saying why: a Wine whose d2d1 is not laid out or does not answer
// as expected, or a replacement that did not take effect. It never leaves a process
// that would silently print nothing.
HRESULT InstallReplayPrintControl();

}  // namespace qp::graphics
