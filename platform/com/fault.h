// Stand-in internal: fault injection. Every operation of the stand-in calls Check at
// its start with its own name ("IPrintTaskRequest::CreatePrintTask", "CreateFileW",
// "D3D11CreateDevice", ...) and, where a test may want to aim at one argument, that
// argument (an option id, a class name, a driver type as text). A non-zero result is
// returned by the operation as its failure, with nothing else done. Tests and tools
// arm faults through the control surface in testing/sim.
#pragma once

#include <string>
#include <vector>

#include "platform/com/base.h"

// The print system component (qpprintsystem.dll, the only build that defines
// QP_PRINT_SYSTEM_COMPONENT) exports the control surface (testing/sim) and these; a
// test links the component's import library.
#if defined(QP_PRINT_SYSTEM_COMPONENT)
#define QP_COMPONENT_API __declspec(dllexport)
#else
#define QP_COMPONENT_API
#endif

namespace qp::fault {

// S_OK, or the HRESULT of an armed fault that matches this call.
QP_COMPONENT_API HRESULT Check(const char* operation, const char16_t* argument = nullptr);

// Arms a fault: the nth matching call (1 = the next one) of operation fails with hr,
// and so do the following (times - 1) matching calls. An empty argument matches every
// call; otherwise only calls made with exactly that argument count and match.
QP_COMPONENT_API void Inject(const std::string& operation, HRESULT hr, int nth = 1, const std::u16string& argument = {},
            int times = 1);
// Disarms every fault and forgets the call counts.
QP_COMPONENT_API void Reset();
// Matching calls so far (every call of operation when argument is empty).
QP_COMPONENT_API int CallCount(const std::string& operation, const std::u16string& argument = {});
// Names of every operation called since the last Reset, in first-call order.
QP_COMPONENT_API std::vector<std::string> OperationsSeen();
// The operation of each call that an armed fault failed since the last Reset, in order.
QP_COMPONENT_API std::vector<std::string> FailedCalls();

}  // namespace qp::fault
