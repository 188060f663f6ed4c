/* The slot numbers of d2d1_slots.h against the SDK's C declarations of the
   vtables (D2D_USE_C_DEFINITIONS, which d2d1.h sets for C): a header that moved a
   method fails the build instead of patching the wrong function. */
#include <stddef.h>

#include <d2d1_1.h>

#include "testing/wine/d2d1_slots.h"

_Static_assert(offsetof(ID2D1DeviceVtbl, CreatePrintControl) ==
                   QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT * sizeof(void*),
               "ID2D1Device::CreatePrintControl is not where d2d1_slots.h says");
_Static_assert(offsetof(ID2D1DeviceContextVtbl, Base.EndDraw) == QP_D2D1_DEVICE_CONTEXT_END_DRAW_SLOT * sizeof(void*),
               "ID2D1RenderTarget::EndDraw is not where d2d1_slots.h says");
_Static_assert(offsetof(ID2D1DeviceContextVtbl, DrawBitmap) == QP_D2D1_DEVICE_CONTEXT_DRAW_BITMAP_SLOT * sizeof(void*),
               "ID2D1DeviceContext::DrawBitmap is not where d2d1_slots.h says");
