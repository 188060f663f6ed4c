// Stand-in internal: how the print control of the graphics part delivers a print job
// to the document package target of the print system. The product never sees it.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/com/uuid.h"

// What the print control and the target return once the job was cancelled while it
// spooled, as the Windows spooler reports it.
inline const HRESULT kPrintJobCancelled = HRESULT_FROM_WIN32(ERROR_PRINT_CANCELLED);

// Answered by the document package target that the dialog hands to MakeDocument.
struct IQpPrintJobTarget : IUnknown {
  // Where the print control writes the job while it is being produced (UTF-8 path).
  // Nothing at that path looks like a finished job until JobClosed.
  virtual std::string PartialOutputPath() = 0;
  // One page went into the job, with its size in DIPs.
  virtual void PageAdded(double widthDips, double heightDips) = 0;
  // The file at PartialOutputPath is complete; the target publishes it as the job.
  // Fails (and publishes nothing) when the target was cancelled.
  virtual HRESULT JobClosed() = 0;
  virtual bool IsCancelled() = 0;

 protected:
  ~IQpPrintJobTarget() = default;
};
QP_DEFINE_UUID(IQpPrintJobTarget, 0xa6cfaf6b, 0x57fa, 0x4b2a, 0xb1, 0x3a, 0xda, 0xaa, 0x29, 0x88, 0x72, 0x86)
