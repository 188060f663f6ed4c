#include "platform/com/hstring.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/com/fault.h"

// Both kinds of string start with the same fields, so every function reads a string
// the same way. A reference lives in the caller's HSTRING_HEADER and is never freed;
// a heap string carries its characters after the header and a reference count that
// WindowsDuplicateString shares.
struct HSTRING__ {
  uint32_t kind;
  UINT32 length;
  const WCHAR* buffer;
};

namespace {

constexpr uint32_t kReference = 0x52454621u;
constexpr uint32_t kHeap = 0x48454150u;

struct HeapString {
  HSTRING__ base;
  std::atomic<uint32_t> references;
  // The characters and their terminator follow.
  WCHAR* Characters() { return reinterpret_cast<WCHAR*>(this + 1); }
};

static_assert(sizeof(HSTRING__) <= sizeof(HSTRING_HEADER), "a reference must fit in the caller's header");
static_assert(alignof(HSTRING__) <= alignof(HSTRING_HEADER));

HRESULT MakeHeapString(const WCHAR* source, UINT32 length, HSTRING* out) {
  void* memory = std::malloc(sizeof(HeapString) + (size_t(length) + 1) * sizeof(WCHAR));
  if (!memory) return E_OUTOFMEMORY;
  auto* s = new (memory) HeapString{};
  s->base.kind = kHeap;
  s->base.length = length;
  s->references.store(1, std::memory_order_relaxed);
  WCHAR* chars = s->Characters();
  if (length) std::memcpy(chars, source, size_t(length) * sizeof(WCHAR));
  chars[length] = 0;
  s->base.buffer = chars;
  *out = &s->base;
  return S_OK;
}

}  // namespace

extern "C" {

HRESULT WINAPI WindowsCreateString(PCWSTR sourceString, UINT32 length, HSTRING* string) {
  if (!string) return E_INVALIDARG;
  *string = nullptr;
  if (!sourceString && length != 0) return E_POINTER;
  if (HRESULT hr = qp::fault::Check("WindowsCreateString"); FAILED(hr)) return hr;
  if (length == 0) return S_OK;  // the empty string is the null HSTRING
  return MakeHeapString(sourceString, length, string);
}

HRESULT WINAPI WindowsCreateStringReference(PCWSTR sourceString, UINT32 length, HSTRING_HEADER* hstringHeader,
                                            HSTRING* string) {
  if (!string || !hstringHeader) return E_INVALIDARG;
  *string = nullptr;
  if (!sourceString && length != 0) return E_POINTER;
  if (length == 0) return S_OK;
  // Windows insists on the terminator: raw buffers handed out are zero-terminated.
  if (sourceString[length] != 0) return E_INVALIDARG;
  auto* s = new (hstringHeader) HSTRING__{kReference, length, sourceString};
  *string = s;
  return S_OK;
}

HRESULT WINAPI WindowsDeleteString(HSTRING string) {
  if (!string || string->kind != kHeap) return S_OK;
  auto* s = reinterpret_cast<HeapString*>(string);
  if (s->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    s->~HeapString();
    std::free(s);
  }
  return S_OK;
}

HRESULT WINAPI WindowsDuplicateString(HSTRING string, HSTRING* newString) {
  if (!newString) return E_INVALIDARG;
  *newString = nullptr;
  if (!string) return S_OK;
  if (string->kind == kHeap) {
    reinterpret_cast<HeapString*>(string)->references.fetch_add(1, std::memory_order_relaxed);
    *newString = string;
    return S_OK;
  }
  // A reference does not own its characters, so its duplicate must.
  return MakeHeapString(string->buffer, string->length, newString);
}

PCWSTR WINAPI WindowsGetStringRawBuffer(HSTRING string, UINT32* length) {
  if (length) *length = string ? string->length : 0;
  return string ? string->buffer : u"";
}

UINT32 WINAPI WindowsGetStringLen(HSTRING string) { return string ? string->length : 0; }

HRESULT WINAPI WindowsCompareStringOrdinal(HSTRING string1, HSTRING string2, INT32* result) {
  if (!result) return E_INVALIDARG;
  UINT32 n1 = 0, n2 = 0;
  const WCHAR* a = WindowsGetStringRawBuffer(string1, &n1);
  const WCHAR* b = WindowsGetStringRawBuffer(string2, &n2);
  UINT32 n = n1 < n2 ? n1 : n2;
  for (UINT32 i = 0; i < n; ++i) {
    if (a[i] != b[i]) {
      *result = a[i] < b[i] ? -1 : 1;
      return S_OK;
    }
  }
  *result = n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
  return S_OK;
}

}  // extern "C"
