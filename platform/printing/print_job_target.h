// Stand-in internal: how the print control of the graphics part delivers a print job
// to the document package target of the print system. The product never sees it.
#pragma once

#include <string>

#include "platform/com/unknown.h"

// Answered by the document package target that the dialog hands to MakeDocument.
struct IQpPrintJobTarget : IUnknown {
  QP_IID(0x51500F01, 0x7A11, 0x4C0B, 0x9E, 0x01, 0x51, 0x50, 0x4A, 0x4F, 0x42, 0x01)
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
