// Windows build, test equipment for Wine: the Direct2D print control that Wine's d2d1
// lacks. Each page's command list is replayed with ID2D1CommandList::Stream into a
// bitmap at the control's raster resolution on the device that made the control, read
// back, and written as one RGB image filling the page into the PDF job of the print
// system's document target (IQpPrintJobTarget), as the stand-in's print control writes
// a decoded image. Installed into Wine's d2d1 by InstallReplayPrintControl.
#pragma once

#include <d2d1_1.h>
#include <documenttarget.h>

namespace qp::graphics {

// ID2D1Device::CreatePrintControl for `device`: E_INVALIDARG for a missing argument or
// properties Direct2D refuses, D2DERR_PRINT_FORMAT_NOT_SUPPORTED for a target that does
// not take our PDF jobs, the file's error when the job's file cannot be made.
HRESULT CreateReplayPrintControl(ID2D1Device* device, IWICImagingFactory* wicFactory,
                                 IPrintDocumentPackageTarget* documentTarget,
                                 const D2D1_PRINT_CONTROL_PROPERTIES* printControlProperties,
                                 ID2D1PrintControl** printControl);

}  // namespace qp::graphics
