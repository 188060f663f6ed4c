// Stand-in internal: failures injected into an application's query for one of the
// print system's interfaces. The operation is "QueryInterface" and its argument the
// name of the interface asked for ("IPrintTaskOptionsCoreUIConfiguration"), so that a
// test can make exactly the query it aims at fail. Only the interfaces of the table in
// query_faults.cpp count; queries for IUnknown, IInspectable and the stand-in's own
// interfaces are never failed. The print system's own queries of its objects go
// through each class's QueryOwn and are neither counted nor failed.
#pragma once

#include "platform/com/base.h"

namespace qp::printing {

// The name of a print-system interface whose query can be failed; null for any other.
const char16_t* QueryableInterfaceName(REFIID riid);
// S_OK, or the HRESULT of an armed "QueryInterface" fault that matches riid.
HRESULT QueryFault(REFIID riid);

}  // namespace qp::printing

// Starts a QueryInterface that can be failed: an armed fault is returned at once.
#define QP_QUERY_FAULT_POINT(riid, ppv)                                                 \
  do {                                                                                  \
    if (HRESULT qpQueryHr = ::qp::printing::QueryFault(riid); FAILED(qpQueryHr)) {     \
      if (ppv) *(ppv) = nullptr;                                                        \
      return qpQueryHr;                                                                 \
    }                                                                                   \
  } while (0)
