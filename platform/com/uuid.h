// QP_DEFINE_UUID(Interface, d1, d2, d3, b0, ..., b7): the interface identifier of an
// interface declared for both builds, given at global scope after the type (qualified
// name; a typedef for a template instance whose arguments hold a comma). On Windows it
// is mingw-w64's __CRT_UUID_DECL, which __uuidof reads; on the stand-in a
// specialisation of qp::Uuid, which its __uuidof reads.
#pragma once

#ifdef _WIN32
#include <_mingw.h>
#define QP_DEFINE_UUID(type, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  __CRT_UUID_DECL(type, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)
#else
#include "platform/com/base.h"
#define QP_DEFINE_UUID(type, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)       \
  template <>                                                                  \
  struct qp::Uuid<type> {                                                      \
    static constexpr GUID value{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}; \
  };
#endif
