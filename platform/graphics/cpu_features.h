// Stand-in internal: whether this processor runs the vector instructions that the
// pixel loops have faster forms for, asked once.
#pragma once

namespace qp::graphics {

#if defined(__x86_64__)
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace qp::graphics
