// Armed faults and call counts, shared by every thread of the process.
#include "platform/com/fault.h"

#include <map>
#include <mutex>
#include <set>

namespace qp::fault {
namespace {

struct Armed {
  std::string operation;
  std::u16string argument;  // empty: every call of the operation
  HRESULT hr;
  int nth;
  int times;
  int matched = 0;  // matching calls since the fault was armed
};

struct Book {
  std::mutex lock;
  std::vector<Armed> armed;
  std::map<std::pair<std::string, std::u16string>, int> counts;  // {operation, ""} counts every call
  std::vector<std::string> seenOrder;
  std::set<std::string> seen;
  std::vector<std::string> failed;
};

Book& TheBook() {
  static Book* book = new Book;  // never destroyed: operations may run during exit
  return *book;
}

}  // namespace

HRESULT Check(const char* operation, const char16_t* argument) {
  if (!operation) return S_OK;
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  std::string op(operation);
  std::u16string arg = argument ? std::u16string(argument) : std::u16string();
  if (b.seen.insert(op).second) b.seenOrder.push_back(op);
  ++b.counts[{op, {}}];
  if (!arg.empty()) ++b.counts[{op, arg}];

  HRESULT result = S_OK;
  for (Armed& a : b.armed) {
    if (a.operation != op || (!a.argument.empty() && a.argument != arg)) continue;
    ++a.matched;
    // Every matching fault counts the call; the first one due decides it.
    if (result == S_OK && a.matched >= a.nth && a.matched < a.nth + a.times) result = a.hr;
  }
  if (result != S_OK) b.failed.push_back(op);
  return result;
}

void Inject(const std::string& operation, HRESULT hr, int nth, const std::u16string& argument, int times) {
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  b.armed.push_back(Armed{operation, argument, hr, nth < 1 ? 1 : nth, times < 1 ? 1 : times});
}

void Reset() {
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  b.armed.clear();
  b.counts.clear();
  b.seenOrder.clear();
  b.seen.clear();
  b.failed.clear();
}

int CallCount(const std::string& operation, const std::u16string& argument) {
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  auto it = b.counts.find({operation, argument});
  return it == b.counts.end() ? 0 : it->second;
}

std::vector<std::string> OperationsSeen() {
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  return b.seenOrder;
}

std::vector<std::string> FailedCalls() {
  Book& b = TheBook();
  std::lock_guard guard(b.lock);
  return b.failed;
}

}  // namespace qp::fault
