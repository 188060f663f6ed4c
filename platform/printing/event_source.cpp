#include "platform/printing/event_source.h"

namespace qp::printing {

int64_t NewEventToken() {
  static std::atomic<int64_t> next{0x5150000};
  return ++next;
}

}  // namespace qp::printing
