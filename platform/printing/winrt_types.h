// Small value types of the Windows Runtime that the printing interfaces pass around.
#pragma once

#include "platform/com/unknown.h"

// The Windows Runtime's boolean: one byte, 0 or 1.
typedef uint8_t boolean;

struct Size {
  FLOAT Width;
  FLOAT Height;
};

struct Rect {
  FLOAT X;
  FLOAT Y;
  FLOAT Width;
  FLOAT Height;
};

// Event delegates: ITypedEventHandler<Sender*, Args*> is specialised beside the
// interfaces it carries. Delegates answer IUnknown and their own interface.
template <class TSender, class TResult>
struct ITypedEventHandler;
