// CollectPrintPages, which turns the print task's custom page ranges into the page
// indices to print, against a model of the rule: with no ranges (or options without
// them) every page; otherwise every page of every range once, ascending; a range that
// starts below 1, ends before it starts or ends past the last page fails the whole job
// with E_INVALIDARG. The input also picks a document size, whether the options offer
// ranges at all, and at most one platform call (the vector, its size, an item, a page
// number) to fail, whose HRESULT must then come out unchanged. Ranges are arbitrary
// 32-bit pairs, biased towards the edges of the document.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "document/document_source.h"
#include "platform/com/fault.h"
#include "platform/printing/page_ranges.h"
#include "platform/printing/task_options.h"
#include "base/failure.h"
#include "tests/support/winrt_namespaces.h"

namespace {

// CollectPrintPages is the document source's own step of MakeDocument. The explicit
// instantiation below may name it although it is private, which lets the target call
// it directly instead of drawing a whole print job per input.
using CollectFunction = std::vector<uint32_t> (DocumentSource::*)(IInspectable*);
CollectFunction CollectMember();
template <CollectFunction Member>
struct ExposeCollect {
  friend CollectFunction CollectMember() { return Member; }
};
template struct ExposeCollect<&DocumentSource::CollectPrintPages>;

constexpr HRESULT kInjected = static_cast<HRESULT>(0x8007054F);
constexpr size_t kMaxRanges = 64;

struct Outcome {
  bool failed = false;
  HRESULT hr = S_OK;
  std::vector<uint32_t> pages;
};

// Which call fails: none, the vector getter, its size, the nth item, or the nth
// range's first or last page number.
enum class Fault { None, Vector, Size, Item, First, Last, kCount };

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::Vector: return "IPrintTaskOptions2::get_CustomPageRanges";
    case Fault::Size: return "IVector<PrintPageRange>::get_Size";
    case Fault::Item: return "IVector<PrintPageRange>::GetAt";
    case Fault::First: return "IPrintPageRange::get_FirstPageNumber";
    case Fault::Last: return "IPrintPageRange::get_LastPageNumber";
    default: return nullptr;
  }
}

Outcome Model(uint32_t pageCount, bool hasRanges, const std::vector<std::pair<int32_t, int32_t>>& ranges, Fault fault,
              size_t nth) {
  Outcome o;
  auto fail = [&](HRESULT hr) {
    o.failed = true;
    o.hr = hr;
    return o;
  };
  std::set<uint32_t> chosen;
  if (hasRanges) {
    if (fault == Fault::Vector || fault == Fault::Size) return fail(kInjected);
    for (size_t i = 0; i < ranges.size(); ++i) {
      if ((fault == Fault::Item || fault == Fault::First || fault == Fault::Last) && nth == i + 1)
        return fail(kInjected);
      const int64_t first = ranges[i].first, last = ranges[i].second;
      if (first < 1 || last < first || last > static_cast<int64_t>(pageCount)) return fail(E_INVALIDARG);
      for (int64_t p = first; p <= last; ++p) chosen.insert(static_cast<uint32_t>(p - 1));
    }
  }
  if (!hasRanges || ranges.empty())
    for (uint32_t i = 0; i < pageCount; ++i) chosen.insert(i);
  o.pages.assign(chosen.begin(), chosen.end());
  return o;
}

struct Fixture {
  qp::ComPtr<DocumentSource> source = qp::Make<DocumentSource>();
  qp::ComPtr<qp::printing::TaskOptions> withRanges, withoutRanges;
  Fixture() {
    qp::printing::PrinterModel model;
    withRanges = qp::Make<qp::printing::TaskOptions>(model);
    model.hasTaskOptions2 = false;
    withoutRanges = qp::Make<qp::printing::TaskOptions>(model);
    if (!source || !withRanges || !withoutRanges) std::abort();
  }
};

[[noreturn]] void Disagree(const char* what, uint32_t pageCount, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                           const Outcome& got, const Outcome& want) {
  std::fprintf(stderr, "CollectPrintPages disagrees with the model (%s), %u pages, ranges:", what, pageCount);
  for (const auto& r : ranges) std::fprintf(stderr, " %d-%d", r.first, r.second);
  std::fprintf(stderr, "\n  got %s 0x%08X, %zu pages; want %s 0x%08X, %zu pages\n", got.failed ? "failure" : "pages",
               static_cast<unsigned>(got.hr), got.pages.size(), want.failed ? "failure" : "pages",
               static_cast<unsigned>(want.hr), want.pages.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  FuzzedDataProvider input(data, size);
  const uint32_t pageCount = input.ConsumeIntegralInRange<uint32_t>(1, 3000);
  const bool hasRanges = input.ConsumeIntegralInRange<int>(0, 7) != 0;
  const Fault fault = static_cast<Fault>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Fault::kCount) - 1));
  const size_t nth = input.ConsumeIntegralInRange<size_t>(1, 8);

  std::vector<std::pair<int32_t, int32_t>> ranges;
  auto pageNumber = [&]() -> int32_t {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return input.ConsumeIntegral<int32_t>();  // anything at all
      case 1: return static_cast<int32_t>(pageCount) + input.ConsumeIntegralInRange<int32_t>(-2, 2);  // the end
      case 2: return input.ConsumeIntegralInRange<int32_t>(-1, 2);  // the start
      default: return input.ConsumeIntegralInRange<int32_t>(1, static_cast<int32_t>(pageCount));
    }
  };
  while (input.remaining_bytes() > 0 && ranges.size() < kMaxRanges) {
    const int32_t first = pageNumber();
    const int32_t last = pageNumber();
    ranges.emplace_back(first, last);
  }

  DocumentSource& source = *fixture.source.Get();
  source.SetPagesForTesting(std::vector<PageEntry>(pageCount));
  qp::printing::TaskOptions* options = hasRanges ? fixture.withRanges.Get() : fixture.withoutRanges.Get();
  qp::printing::PageRangeVector* vector = fixture.withRanges->Ranges();
  vector->Clear();
  for (const auto& r : ranges) {
    auto range = qp::Make<qp::printing::PageRange>(r.first, r.second);
    if (!range || FAILED(vector->Append(range.Get()))) std::abort();
  }

  qp::fault::Reset();
  // The page numbers of one range are read once each, so the nth call is the nth range's.
  if (const char* name = FaultName(fault))
    qp::fault::Inject(name, kInjected, fault == Fault::Vector || fault == Fault::Size ? 1 : static_cast<int>(nth));

  Outcome got;
  try {
    got.pages = (source.*CollectMember())(static_cast<IPrintTaskOptionsCore*>(options));
  } catch (const Failure& f) {
    got.failed = true;
    got.hr = f.hr;
  }
  qp::fault::Reset();

  const Outcome want = Model(pageCount, hasRanges, ranges, fault, nth);
  if (got.failed != want.failed) Disagree("failure or not", pageCount, ranges, got, want);
  if (got.failed && got.hr != want.hr) Disagree("HRESULT", pageCount, ranges, got, want);
  if (!got.failed && got.pages != want.pages) Disagree("pages", pageCount, ranges, got, want);
  return 0;
}
