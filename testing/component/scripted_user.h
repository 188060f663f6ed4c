// The print system component's scripted user: test equipment that plays the print
// dialog's user for a host that knows nothing of the control surface (the example host
// under Wine). Read once, at the component's first activation, from the environment:
//   QP_DIALOG_USER  a script of testing/sim/user_script.h, e.g. "show 1; print"
//                   (orientation and paper aside: "set ID VALUE" with the item's value)
//   QP_JOB_FOLDER   the folder print jobs are written to
// Each action waits until the dialog is idle; what goes wrong is written to stderr and
// ends the dialog with Cancel, so that the host's print fails instead of hanging.
#pragma once

#include "platform/com/base.h"

namespace qp::sim {

// Applies QP_JOB_FOLDER and starts QP_DIALOG_USER's script on a thread of its own.
// E_INVALIDARG (with why on stderr) when the script does not parse; S_OK without one.
HRESULT StartScriptedUserFromEnvironment();

}  // namespace qp::sim
