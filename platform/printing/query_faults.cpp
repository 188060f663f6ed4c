#include "platform/printing/query_faults.h"

#include "platform/com/fault.h"
#include "platform/printing/winrt_types.h"

namespace qp::printing {
namespace {

struct Named {
  GUID iid;
  const char16_t* name;
};

// The interfaces an application reaches by querying an object of the print system.
const Named kQueryable[] = {
    {__uuidof(IPrintTaskOptionsCore), u"IPrintTaskOptionsCore"},
    {__uuidof(IPrintTaskOptionsCoreProperties), u"IPrintTaskOptionsCoreProperties"},
    {__uuidof(IPrintTaskOptionsCoreUIConfiguration), u"IPrintTaskOptionsCoreUIConfiguration"},
    {__uuidof(IPrintTaskOptions2), u"IPrintTaskOptions2"},
    {__uuidof(IPrintTaskOptionDetails), u"IPrintTaskOptionDetails"},
    {__uuidof(IPrintOptionDetails), u"IPrintOptionDetails"},
    {__uuidof(IPrintCustomOptionDetails), u"IPrintCustomOptionDetails"},
    {__uuidof(IPrintCustomItemListOptionDetails), u"IPrintCustomItemListOptionDetails"},
    {__uuidof(IPrintCustomTextOptionDetails), u"IPrintCustomTextOptionDetails"},
    {__uuidof(IStandardPrintTaskOptionsStatic), u"IStandardPrintTaskOptionsStatic"},
    {__uuidof(IStandardPrintTaskOptionsStatic3), u"IStandardPrintTaskOptionsStatic3"},
    {__uuidof(IPrintPageRange), u"IPrintPageRange"},
    {__uuidof(IPropertyValue), u"IPropertyValue"},
    {__uuidof(IAsyncInfo), u"IAsyncInfo"},
    {__uuidof(IAsyncOperation<bool>), u"IAsyncOperation<bool>"},
};

}  // namespace

const char16_t* QueryableInterfaceName(REFIID riid) {
  for (const Named& entry : kQueryable)
    if (entry.iid == riid) return entry.name;
  return nullptr;
}

HRESULT QueryFault(REFIID riid) {
  const char16_t* name = QueryableInterfaceName(riid);
  return name ? qp::fault::Check("QueryInterface", name) : S_OK;
}

}  // namespace qp::printing
