// Running out of memory inside the start sequence: the start fails with E_FAIL and
// leaves nothing behind. This program replaces operator new, so that an allocation of
// at least a given size can be refused without gigabytes being allocated.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "base/wide_text.h"
#include "include/quorbel_print.h"
#include "platform/com/roapi.h"
#include "testing/sim/sim.h"
#include "tests/support/local_app_data.h"

namespace {
// 0: every allocation is made; otherwise one of at least this many bytes is refused.
std::atomic<std::size_t> g_refuseFrom{0};

void* Allocate(std::size_t size) {
  const std::size_t limit = g_refuseFrom.load(std::memory_order_relaxed);
  if (limit != 0 && size >= limit) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Not inlined: the compiler would otherwise pair a call of the standard new with this
// free and warn of a mismatch that is none.
[[gnu::noinline]] void* operator new(std::size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(StartMemory, ASelectionWhoseCopyCannotBeAllocatedFailsTheStartWithEFail) {
  qp::sim::Reset();
  qp_test::LocalAppData appData;
  HWND window = qp::sim::CreateWindow();
  const std::u16string prefix = u"page";
  const WCHAR* prefixes[] = {AsWcstr(prefix)};
  const double widths[] = {612}, heights[] = {792};
  const std::u16string label = u"Label";
  const WCHAR* labels[13];
  for (auto& l : labels) l = AsWcstr(label);
  // 2^31 page numbers: the copy needs 8 GiB, which is refused before any is read, so
  // the one real entry is all the host needs to hold here.
  const uint32_t selection[] = {1};
  PrintSession* session = reinterpret_cast<PrintSession*>(intptr_t(1));
  g_refuseFrom = std::size_t(1) << 30;
  const HRESULT hr = QP_StartPrintV3(window, AsWcstr(u"Memory"), prefixes, widths, heights, 1, selection, 1u << 31,
                                     1, -1, 1, 210, 297, labels, nullptr, nullptr, &session);
  g_refuseFrom = 0;
  EXPECT_EQ(hr, E_FAIL) << std::hex << hr;
  EXPECT_EQ(session, nullptr);
  // Found after the print manager and before anything was registered; all undone.
  EXPECT_EQ(qp::sim::CallCount("IPrintManagerInterop::GetForWindow"), 1);
  EXPECT_EQ(qp::sim::CallCount("IPrintManager::add_PrintTaskRequested"), 0);
  EXPECT_EQ(qp::sim::TaskRequestedHandlerCount(window), 0u);
  EXPECT_FALSE(qp::sim::HasDialog());
  const HRESULT probe = RoInitialize(RO_INIT_MULTITHREADED);  // the start's apartment is gone
  EXPECT_EQ(probe, S_OK);
  if (SUCCEEDED(probe)) RoUninitialize();

  // The same start with a selection it can copy succeeds.
  session = nullptr;
  ASSERT_EQ(QP_StartPrintV3(window, AsWcstr(u"Memory"), prefixes, widths, heights, 1, selection, 1, 1, -1, 1, 210,
                            297, labels, nullptr, nullptr, &session),
            S_OK);
  QP_ClosePrint(session);
  qp::sim::Reset();
  qp::sim::DestroyWindow(window);
}

}  // namespace
