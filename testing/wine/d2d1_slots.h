// The slots of Wine's shared d2d1 vtables that the replay print control takes over,
// counted in pointers from the start of the vtable as the SDK's C declarations in
// d2d1_1.h lay them out; d2d1_slots.c checks every number against them.
#pragma once

// ID2D1DeviceVtbl: IUnknown (3), ID2D1Resource::GetFactory, CreateDeviceContext, then
// CreatePrintControl.
#define QP_D2D1_DEVICE_CREATE_PRINT_CONTROL_SLOT 5
// ID2D1DeviceContextVtbl: ID2D1RenderTarget::EndDraw, inherited (ID2D1RenderTargetVtbl).
#define QP_D2D1_DEVICE_CONTEXT_END_DRAW_SLOT 49
// ID2D1DeviceContextVtbl: ID2D1DeviceContext::DrawBitmap, the Direct2D 1.1 one with
// D2D1_INTERPOLATION_MODE and a perspective transform.
#define QP_D2D1_DEVICE_CONTEXT_DRAW_BITMAP_SLOT 85
