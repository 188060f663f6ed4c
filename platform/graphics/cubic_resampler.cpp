#include "platform/graphics/cubic_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/graphics/cpu_features.h"

#if defined(__x86_64__)
#define QP_RESAMPLE_X86 1
#include <immintrin.h>
#endif

namespace qp::graphics {
namespace {

// Each target pixel's weights sum to 1 << bits, the axis's bits chosen as many as its
// largest weight leaves room for in 16 bits: 14 where a weight can reach 1, up to 16
// where a strong reduction spreads it over many taps, so that the small weights keep
// their precision. More would let the vertical sums overflow 32 bits.
constexpr int kMaxWeightBits = 16;
constexpr int kMidBits = 6;  // fraction bits kept between the two passes

// Catmull-Rom (a = -0.5), support [-2, 2].
double CatmullRom(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// One axis: for each target pixel the first of `taps` consecutive source pixels and
// their integer weights. The window always lies inside the image, so the kernels read
// whole groups of pixels without bounds checks.
struct Axis {
  int taps = 0;
  int bits = 14;
  std::vector<int32_t> start;
  std::vector<int16_t> weights;  // taps a target pixel
};

// Target pixels [o0, o1) of source span [s0, s1) stretched over [d0, d1). `align`
// rounds the window up (with zero weights) to the kernels' group size where the image
// is wide enough.
Axis PlanAxis(int size, double s0, double s1, double d0, double d1, int o0, int o1, int align) {
  Axis axis;
  const double scale = (s1 - s0) / (d1 - d0);  // source pixels per target pixel
  const double widen = std::max(1.0, scale);
  const double radius = 2.0 * widen;
  // The pixels the source rectangle touches; beyond them the image continues mirrored
  // about the outermost ones, so that a pattern running up to an edge keeps its
  // average there (repeating the edge pixel would weigh it more than its neighbours).
  const int minIdx = std::clamp(int(std::floor(s0)), 0, size - 1);
  const int maxIdx = std::clamp(int(std::ceil(s1)) - 1, minIdx, size - 1);
  const int period = 2 * (maxIdx - minIdx);
  auto mirror = [&](int j) {
    if (period == 0) return minIdx;
    const int m = ((j - minIdx) % period + period) % period;
    return minIdx + (m <= maxIdx - minIdx ? m : period - m);
  };
  const int n = std::max(0, o1 - o0);
  struct Span {
    double p;
    int first, last;
  };
  std::vector<Span> spans(n);
  int widest = 1;
  for (int i = 0; i < n; ++i) {
    const double p = s0 + (o0 + i + 0.5 - d0) * scale - 0.5;  // the pixel's centre in source pixel indices
    const int first = int(std::floor(p - radius)) + 1, last = int(std::ceil(p + radius)) - 1;
    spans[i] = {p, first, last};
    widest = std::max(widest, std::min(last - first, maxIdx - minIdx) + 1);
  }
  const int padded = (widest + align - 1) / align * align;
  axis.taps = padded <= size ? padded : std::min(widest, size);
  axis.start.resize(n);
  std::vector<double> exact(size_t(n) * axis.taps, 0.0);
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto [p, first, last] = spans[i];
    // The mirrored span is a span again, no wider than the source or the cubic.
    int lowest = maxIdx;
    for (int j = first; j <= last; ++j) lowest = std::min(lowest, mirror(j));
    const int s = std::min(lowest, size - axis.taps);
    double* w = &exact[size_t(i) * axis.taps];
    double total = 0.0;
    for (int j = first; j <= last; ++j) {
      const double wt = CatmullRom((j - p) / widen);
      w[mirror(j) - s] += wt;
      total += wt;
    }
    for (int t = 0; t < axis.taps; ++t) largest = std::max(largest, std::fabs(w[t] /= total));
    axis.start[i] = s;
  }
  axis.bits = std::min(kMaxWeightBits, int(std::floor(std::log2(32767.0 / std::max(largest, 1e-9)))));
  const double one = double(1 << axis.bits);
  axis.weights.resize(exact.size());
  for (int i = 0; i < n; ++i) {
    const double* w = &exact[size_t(i) * axis.taps];
    int16_t* out = &axis.weights[size_t(i) * axis.taps];
    int sum = 0, biggest = 0;
    for (int t = 0; t < axis.taps; ++t) {
      out[t] = int16_t(std::lround(w[t] * one));
      sum += out[t];
      if (std::abs(out[t]) > std::abs(out[biggest])) biggest = t;
    }
    out[biggest] = int16_t(out[biggest] + ((1 << axis.bits) - sum));  // exactly one: flat stays flat
  }
  return axis;
}

// One source row (pixel 0 at `row`) through the horizontal weights into 16-bit values
// with kMidBits fraction bits, four a target pixel.
using HorizontalKernel = void (*)(const uint8_t* row, const Axis& x, int16_t* out);
// Target pixels from `taps` horizontally resampled rows with weights of `bits` bits:
// rounded, clamped to 0..255 and colour to alpha. `count` is the number of 16-bit
// values a row (four a pixel).
using VerticalKernel = void (*)(const int16_t* const* rows, const int16_t* weights, int taps, int bits, size_t count,
                                uint8_t* out);

void HorizontalPortable(const uint8_t* row, const Axis& x, int16_t* out) {
  const int shift = x.bits - kMidBits;
  for (size_t ox = 0; ox < x.start.size(); ++ox) {
    const uint8_t* p = row + size_t(x.start[ox]) * 4;
    const int16_t* w = &x.weights[ox * x.taps];
    int32_t a[4] = {0, 0, 0, 0};
    for (int t = 0; t < x.taps; ++t)
      for (int c = 0; c < 4; ++c) a[c] += int32_t(w[t]) * p[t * 4 + c];
    for (int c = 0; c < 4; ++c) out[ox * 4 + c] = int16_t((a[c] + (1 << (shift - 1))) >> shift);
  }
}

// A pixel from its four vertical sums: rounded, clamped to 0..255 and colour to alpha.
void FinishPixel(const int32_t sums[4], int shift, uint8_t* out) {
  int32_t v[4];
  for (int c = 0; c < 4; ++c) v[c] = std::clamp((sums[c] + (1 << (shift - 1))) >> shift, 0, 255);
  out[3] = uint8_t(v[3]);
  for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::min(v[c], v[3]));
}

// Values [from, count) of the vertical pass, one by one; colour is clamped per pixel,
// so `from` is a multiple of four.
void VerticalValues(const int16_t* const* rows, const int16_t* w, int taps, int bits, size_t from, size_t count,
                    uint8_t* out) {
  for (size_t i = from; i < count; i += 4) {
    int32_t sums[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
      for (int t = 0; t < taps; ++t) sums[c] += int32_t(w[t]) * rows[t][i + c];
    FinishPixel(sums, bits + kMidBits, out + i);
  }
}

void VerticalPortable(const int16_t* const* rows, const int16_t* w, int taps, int bits, size_t count, uint8_t* out) {
  VerticalValues(rows, w, taps, bits, 0, count, out);
}

#if QP_RESAMPLE_X86
// Adds half of 1 << shift and shifts the four sums right by it: rounding.
inline __m128i RoundShift(__m128i v, int shift) {
  return _mm_sra_epi32(_mm_add_epi32(v, _mm_set1_epi32(1 << (shift - 1))), _mm_cvtsi32_si128(shift));
}

// Two 16-bit weights as the pair a multiply-add takes.
inline int32_t WeightPair(const int16_t* w) {
  int32_t pair;
  std::memcpy(&pair, w, sizeof pair);
  return pair;
}
inline int32_t WeightAlone(int16_t w) { return int32_t(uint16_t(w)); }

// Taps [t, taps) of one target pixel added to its four channel sums, then rounded into
// `out`: two taps at a time, both pixels' channels interleaved as 16-bit pairs, so that
// one multiply-add gives the four channel sums; a last tap alone paired with zeros.
inline void HorizontalFinish(__m128i sum, const uint8_t* p, const int16_t* w, int t, int taps, __m128i half,
                             __m128i shift, int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (; t + 2 <= taps; t += 2) {
    __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t * 4)), zero);
    px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
    sum = _mm_add_epi32(sum, _mm_madd_epi16(px, _mm_set1_epi32(WeightPair(w + t))));
  }
  if (t < taps) {
    int32_t pixel;
    std::memcpy(&pixel, p + t * 4, sizeof pixel);
    const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(pixel), zero), zero);
    sum = _mm_add_epi32(sum, _mm_madd_epi16(px, _mm_set1_epi32(WeightAlone(w[t]))));
  }
  sum = _mm_sra_epi32(_mm_add_epi32(sum, half), shift);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(sum, sum));
}

// The rounding of the horizontal pass: half of the last kept bit, and the shift.
inline __m128i HorizontalHalf(const Axis& x) { return _mm_set1_epi32(1 << (x.bits - kMidBits - 1)); }
inline __m128i HorizontalShift(const Axis& x) { return _mm_cvtsi32_si128(x.bits - kMidBits); }

void HorizontalSse2(const uint8_t* row, const Axis& x, int16_t* out) {
  const int32_t* start = x.start.data();
  const int16_t* weights = x.weights.data();
  const size_t n = x.start.size();
  const int taps = x.taps;
  const __m128i half = HorizontalHalf(x), shift = HorizontalShift(x);
  for (size_t ox = 0; ox < n; ++ox)
    HorizontalFinish(_mm_setzero_si128(), row + size_t(start[ox]) * 4, weights + ox * taps, 0, taps, half, shift,
                     out + ox * 4);
}

// Rounds eight 32-bit sums (values i..i+7 as two halves), clamps colour to alpha and
// 0..255, as 16-bit values.
inline __m128i VerticalFinish(__m128i lo, __m128i hi, int shift) {
  const __m128i v = _mm_packs_epi32(RoundShift(lo, shift), RoundShift(hi, shift));
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
  return _mm_min_epi16(v, alpha);  // the packing to bytes clamps to 0..255
}

void VerticalSse2(const int16_t* const* rows, const int16_t* w, int taps, int bits, size_t count, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    int t = 0;
    for (; t < taps; t += 2) {
      // Two rows interleaved as 16-bit pairs for one multiply-add (the last alone).
      const bool pair = t + 1 < taps;
      const __m128i wt = _mm_set1_epi32(pair ? WeightPair(w + t) : WeightAlone(w[t]));
      for (int h = 0; h < 2; ++h) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + i + h * 8));
        const __m128i b =
            pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t + 1] + i + h * 8)) : _mm_setzero_si128();
        acc[h * 2] = _mm_add_epi32(acc[h * 2], _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wt));
        acc[h * 2 + 1] = _mm_add_epi32(acc[h * 2 + 1], _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wt));
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(VerticalFinish(acc[0], acc[1], bits + kMidBits),
                                      VerticalFinish(acc[2], acc[3], bits + kMidBits)));
  }
  VerticalValues(rows, w, taps, bits, i, count, out);
}

__attribute__((target("avx2"))) void HorizontalAvx2(const uint8_t* row, const Axis& x, int16_t* out) {
  // Four taps at a time: pixels 0 and 1 of the group in the low lane, 2 and 3 in the
  // high one, each channel's two values side by side as 16-bit pairs.
  const __m256i interleave = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                                              8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
  const __m256i pairs = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  const int32_t* start = x.start.data();
  const int16_t* weights = x.weights.data();
  const size_t n = x.start.size();
  const int taps = x.taps;
  const __m128i half = HorizontalHalf(x), shift = HorizontalShift(x);
  for (size_t ox = 0; ox < n; ++ox) {
    const uint8_t* p = row + size_t(start[ox]) * 4;
    const int16_t* w = weights + ox * taps;
    __m256i sum = _mm256_setzero_si256();
    int t = 0;
    for (; t + 4 <= taps; t += 4) {
      const __m256i px = _mm256_shuffle_epi8(
          _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t * 4))), interleave);
      const __m256i wt = _mm256_permutevar8x32_epi32(
          _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + t))), pairs);
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(px, wt));
    }
    HorizontalFinish(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)), p, w, t, taps,
                     half, shift, out + ox * 4);
  }
}

__attribute__((target("avx2"))) void VerticalAvx2(const int16_t* const* rows, const int16_t* w, int taps, int bits,
                                                  size_t count, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (int t = 0; t < taps; t += 2) {
      const bool pair = t + 1 < taps;
      const __m256i wt = _mm256_set1_epi32(pair ? WeightPair(w + t) : WeightAlone(w[t]));
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + i));
      const __m256i b =
          pair ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t + 1] + i)) : _mm256_setzero_si256();
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), wt));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), wt));
    }
    // The unpacking works within 128-bit lanes, so each lane holds values of its own.
    const int shift = bits + kMidBits;
    const __m128i first = VerticalFinish(_mm256_castsi256_si128(lo), _mm256_castsi256_si128(hi), shift);
    const __m128i second = VerticalFinish(_mm256_extracti128_si256(lo, 1), _mm256_extracti128_si256(hi, 1), shift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
  }
  VerticalValues(rows, w, taps, bits, i, count, out);
}
#endif

struct Kernels {
  HorizontalKernel horizontal;
  VerticalKernel vertical;
  int align;  // the horizontal kernel's group of taps
};

bool Choose(ResampleKernels which, Kernels& kernels) {
#if QP_RESAMPLE_X86
  if (which == ResampleKernels::Best) which = HasAvx2() ? ResampleKernels::Avx2 : ResampleKernels::Sse2;
  if (which == ResampleKernels::Avx2 && !HasAvx2()) return false;
  if (which == ResampleKernels::Avx2) kernels = {HorizontalAvx2, VerticalAvx2, 4};
  if (which == ResampleKernels::Sse2) kernels = {HorizontalSse2, VerticalSse2, 2};
#else
  if (which == ResampleKernels::Best) which = ResampleKernels::Portable;
  if (which != ResampleKernels::Portable) return false;
#endif
  if (which == ResampleKernels::Portable) kernels = {HorizontalPortable, VerticalPortable, 1};
  return true;
}

// Beyond this the horizontally resampled rows a target row needs are not kept but made
// again for every target row: a tall image squeezed into a few wide rows would
// otherwise hold thousands of such rows at once.
constexpr size_t kRingBytes = size_t(32) << 20;

class Resampler {
 public:
  Resampler(const ImageView& source, const Axis& x, const Axis& y, const Kernels& kernels)
      : src_(source), x_(x), y_(y), kernels_(kernels), count_(x.start.size() * 4),
        streaming_(size_t(y.taps) * count_ * sizeof(int16_t) > kRingBytes) {
    ring_.resize(size_t(streaming_ ? 1 : y_.taps) * count_);
    ringRow_.assign(y_.taps, -1);
    rows_.resize(y_.taps);
    if (streaming_) sums_.resize(count_);
    out_.resize(count_);
  }

  void Run(int32_t top, const ResampledRowSink& sink) {
    for (size_t oy = 0; oy < y_.start.size(); ++oy) {
      const int s = y_.start[oy];
      const int16_t* w = &y_.weights[oy * y_.taps];
      if (streaming_) {
        VerticalStreaming(s, w);
      } else {
        for (int t = 0; t < y_.taps; ++t) rows_[t] = HorizontalRow(s + t);
        kernels_.vertical(rows_.data(), w, y_.taps, y_.bits, count_, out_.data());
      }
      sink(top + int32_t(oy), out_.data());
    }
  }

 private:
  // The target row whose window starts at source row s, one source row at a time.
  void VerticalStreaming(int s, const int16_t* w) {
    std::fill(sums_.begin(), sums_.end(), 0);
    for (int t = 0; t < y_.taps; ++t) {
      if (w[t] == 0) continue;
      kernels_.horizontal(src_.data + size_t(s + t) * src_.stride, x_, ring_.data());
      for (size_t i = 0; i < count_; ++i) sums_[i] += int32_t(w[t]) * ring_[i];
    }
    for (size_t i = 0; i < count_; i += 4) FinishPixel(&sums_[i], y_.bits + kMidBits, &out_[i]);
  }

  // Source row j horizontally resampled, from the ring of recent rows.
  const int16_t* HorizontalRow(int j) {
    const int slot = j % y_.taps;
    int16_t* dst = &ring_[size_t(slot) * count_];
    if (ringRow_[slot] != j) {
      ringRow_[slot] = j;
      kernels_.horizontal(src_.data + size_t(j) * src_.stride, x_, dst);
    }
    return dst;
  }

  const ImageView& src_;
  const Axis& x_;
  const Axis& y_;
  const Kernels kernels_;
  const size_t count_;
  const bool streaming_;
  std::vector<int16_t> ring_;
  std::vector<int> ringRow_;
  std::vector<const int16_t*> rows_;
  std::vector<int32_t> sums_;
  std::vector<uint8_t> out_;
};

}  // namespace

bool ResampleKernelsAvailable(ResampleKernels kernels) {
  Kernels chosen{};
  return Choose(kernels, chosen);
}

bool ResampleCubic(const ImageView& source, const ResampleMapping& m, const PixelRect& region,
                   const ResampledRowSink& sink, ResampleKernels which) {
  Kernels kernels{};
  if (!Choose(which, kernels)) return false;
  if (region.right <= region.left || region.bottom <= region.top || source.width == 0 || source.height == 0)
    return true;
  if (!(m.srcRight > m.srcLeft) || !(m.srcBottom > m.srcTop) || !(m.dstRight > m.dstLeft) ||
      !(m.dstBottom > m.dstTop))
    return true;
  try {
    const Axis x = PlanAxis(int(source.width), m.srcLeft, m.srcRight, m.dstLeft, m.dstRight, region.left,
                            region.right, kernels.align);
    const Axis y = PlanAxis(int(source.height), m.srcTop, m.srcBottom, m.dstTop, m.dstBottom, region.top,
                            region.bottom, 1);
    Resampler resampler(source, x, y, kernels);
    resampler.Run(region.top, sink);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qp::graphics
