#include "platform/graphics/cubic_resampler.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qp::graphics {
namespace {

constexpr int kWeightBits = 14;  // filter weights sum to 1 << 14
constexpr int kMidBits = 6;      // fraction bits kept between the two passes

// Catmull-Rom (a = -0.5), support [-2, 2].
double CatmullRom(double x) {
  x = std::fabs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

// One axis: the box factor, and for each output pixel the first of `taps` box-grid
// samples with their integer weights.
struct Axis {
  int box = 1;
  int boxCount = 0;  // samples on the box grid
  int taps = 0;
  int lo = 0, hi = 0;  // box-grid samples any output uses: [lo, hi)
  std::vector<int32_t> start;
  std::vector<int16_t> weights;
};

Axis PlanAxis(int sourceSize, double s0, double s1, double d0, double d1, int o0, int o1) {
  Axis axis;
  const double scale = (s1 - s0) / (d1 - d0);  // source pixels per target pixel
  axis.box = scale >= 2.0 ? int(std::floor(scale)) : 1;
  axis.box = std::min(axis.box, sourceSize);
  const int k = axis.box;
  axis.boxCount = (sourceSize + k - 1) / k;
  const double widen = std::max(1.0, scale / k);
  const double radius = 2.0 * widen;
  const int minIdx = std::clamp(int(std::floor(s0 / k)), 0, axis.boxCount - 1);
  const int maxIdx = std::clamp(int(std::ceil(s1 / k)) - 1, minIdx, axis.boxCount - 1);
  const int rawTaps = int(std::ceil(2.0 * radius)) + 1;
  axis.taps = std::min(rawTaps, maxIdx - minIdx + 1);
  const int n = std::max(0, o1 - o0);
  axis.start.resize(n);
  axis.weights.assign(size_t(n) * axis.taps, 0);
  axis.lo = maxIdx;
  axis.hi = minIdx;
  std::vector<double> w(axis.taps);
  for (int i = 0; i < n; ++i) {
    const double u = s0 + (o0 + i + 0.5 - d0) * scale;  // source coordinate of the pixel's centre
    const double p = u / k - 0.5;                       // as a box-grid sample position
    const int first = int(std::floor(p - radius)) + 1;
    const int s = std::clamp(first, minIdx, maxIdx - axis.taps + 1);
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0.0;
    for (int j = first; j < first + rawTaps; ++j) {
      const double wt = CatmullRom((j - p) / widen);
      if (wt == 0.0) continue;
      w[std::clamp(j, minIdx, maxIdx) - s] += wt;  // edge samples repeat outwards
      total += wt;
    }
    int16_t* out = &axis.weights[size_t(i) * axis.taps];
    int sum = 0, biggest = 0;
    for (int t = 0; t < axis.taps; ++t) {
      out[t] = int16_t(std::lround(w[t] / total * (1 << kWeightBits)));
      sum += out[t];
      if (std::abs(out[t]) > std::abs(out[biggest])) biggest = t;
    }
    out[biggest] = int16_t(out[biggest] + ((1 << kWeightBits) - sum));
    axis.start[i] = s;
    axis.lo = std::min(axis.lo, s);
    axis.hi = std::max(axis.hi, s + axis.taps);
  }
  return axis;
}

class Resampler {
 public:
  Resampler(const ImageView& source, const Axis& x, const Axis& y) : src_(source), x_(x), y_(y) {
    const int outWidth = int(x_.start.size());
    const int span = x_.hi - x_.lo;
    if (x_.box > 1 || y_.box > 1) {
      boxRow_.resize(size_t(span) * 4);
      columnSums_.resize(size_t(std::min<int64_t>(int64_t(span) * x_.box, source.width - int64_t(x_.lo) * x_.box)) * 4);
    }
    ring_.resize(size_t(y_.taps) * outWidth * 4);
    ringRow_.assign(y_.taps, -1);
    acc_.resize(size_t(outWidth) * 4);
    out_.resize(size_t(outWidth) * 4);
  }

  void Run(int32_t top, const ResampledRowSink& sink) {
    const int outWidth = int(x_.start.size());
    const int n4 = outWidth * 4;
    std::vector<const int16_t*> rows(y_.taps);
    for (size_t oy = 0; oy < y_.start.size(); ++oy) {
      const int s = y_.start[oy];
      for (int t = 0; t < y_.taps; ++t) rows[t] = HorizontalRow(s + t);
      const int16_t* w = &y_.weights[oy * y_.taps];
      int32_t* acc = acc_.data();
      std::fill(acc, acc + n4, 0);
      int t = 0;
#if defined(__SSE2__)
      // Two rows at a time, interleaved as 16-bit pairs for one multiply-add.
      for (; t + 2 <= y_.taps; t += 2) {
        const __m128i wt = _mm_set1_epi32(int32_t(uint16_t(w[t])) | (int32_t(w[t + 1]) << 16));
        const int16_t* r0 = rows[t];
        const int16_t* r1 = rows[t + 1];
        int i = 0;
        for (; i + 8 <= n4; i += 8) {
          const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
          __m128i* out = reinterpret_cast<__m128i*>(acc + i);
          _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_madd_epi16(_mm_unpacklo_epi16(a, b), wt)));
          _mm_storeu_si128(out + 1,
                           _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_madd_epi16(_mm_unpackhi_epi16(a, b), wt)));
        }
        for (; i < n4; ++i) acc[i] += int32_t(w[t]) * r0[i] + int32_t(w[t + 1]) * r1[i];
      }
#endif
      for (; t < y_.taps; ++t) {
        const int32_t wt = w[t];
        const int16_t* r = rows[t];
        for (int i = 0; i < n4; ++i) acc[i] += wt * r[i];
      }
      uint8_t* out = out_.data();
      constexpr int shift = kWeightBits + kMidBits;
      for (int i = 0; i < n4; ++i) out[i] = uint8_t(std::clamp((acc[i] + (1 << (shift - 1))) >> shift, 0, 255));
      // The cubic's overshoot must not leave colour above alpha.
      for (int i = 0; i < n4; i += 4) {
        const uint8_t a = out[i + 3];
        out[i] = std::min(out[i], a);
        out[i + 1] = std::min(out[i + 1], a);
        out[i + 2] = std::min(out[i + 2], a);
      }
      sink(top + int32_t(oy), out);
    }
  }

 private:
  // Box-grid row j horizontally resampled, from the ring of recent rows.
  const int16_t* HorizontalRow(int j) {
    const int slot = j % y_.taps;
    int16_t* dst = &ring_[size_t(slot) * x_.start.size() * 4];
    if (ringRow_[slot] == j) return dst;
    ringRow_[slot] = j;
    const uint8_t* in = BoxRow(j);  // box-grid samples from x_.lo on
    const int taps = x_.taps;
    constexpr int shift = kWeightBits - kMidBits;
    constexpr int32_t half = 1 << (shift - 1);
    for (size_t ox = 0; ox < x_.start.size(); ++ox) {
      const uint8_t* p = in + size_t(x_.start[ox] - x_.lo) * 4;
      const int16_t* w = &x_.weights[ox * taps];
      int t = 0;
#if defined(__SSE2__)
      // Two taps at a time: both pixels' channels interleaved as 16-bit pairs, so that
      // one multiply-add gives the four channel sums.
      const __m128i zero = _mm_setzero_si128();
      __m128i sum = _mm_setzero_si128();
      for (; t + 2 <= taps; t += 2, p += 8) {
        __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
        px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
        const __m128i wt = _mm_set1_epi32(int32_t(uint16_t(w[t])) | (int32_t(w[t + 1]) << 16));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(px, wt));
      }
      alignas(16) int32_t a[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(a), sum);
      int32_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
#else
      int32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
#endif
      for (; t < taps; ++t, p += 4) {
        const int32_t wt = w[t];
        a0 += wt * p[0];
        a1 += wt * p[1];
        a2 += wt * p[2];
        a3 += wt * p[3];
      }
      dst[ox * 4 + 0] = int16_t((a0 + half) >> shift);
      dst[ox * 4 + 1] = int16_t((a1 + half) >> shift);
      dst[ox * 4 + 2] = int16_t((a2 + half) >> shift);
      dst[ox * 4 + 3] = int16_t((a3 + half) >> shift);
    }
    return dst;
  }

  // The box-filtered samples [x_.lo, x_.hi) of box-grid row j.
  const uint8_t* BoxRow(int j) {
    if (x_.box == 1 && y_.box == 1) return src_.data + size_t(j) * src_.stride + size_t(x_.lo) * 4;
    const int kx = x_.box, ky = y_.box;
    const int y0 = j * ky, y1 = std::min<int>(y0 + ky, int(src_.height));
    const int rows = y1 - y0;
    const size_t x0 = size_t(x_.lo) * kx;
    const size_t width4 = columnSums_.size();
    uint32_t* sums = columnSums_.data();
    {
      const uint8_t* r = src_.data + size_t(y0) * src_.stride + x0 * 4;
      for (size_t i = 0; i < width4; ++i) sums[i] = r[i];
    }
    for (int y = y0 + 1; y < y1; ++y) {
      const uint8_t* r = src_.data + size_t(y) * src_.stride + x0 * 4;
      for (size_t i = 0; i < width4; ++i) sums[i] += r[i];
    }
    const size_t columns = width4 / 4;
    uint8_t* out = boxRow_.data();
    for (int c = 0; c < x_.hi - x_.lo; ++c) {
      const size_t c0 = size_t(c) * kx, c1 = std::min(c0 + kx, columns);
      uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (size_t i = c0; i < c1; ++i) {
        s0 += sums[i * 4];
        s1 += sums[i * 4 + 1];
        s2 += sums[i * 4 + 2];
        s3 += sums[i * 4 + 3];
      }
      const uint32_t count = uint32_t(c1 - c0) * uint32_t(rows);
      const uint64_t recip = ((uint64_t(1) << 32) + count - 1) / count;
      auto avg = [&](uint32_t s) { return uint8_t(((s + count / 2) * recip) >> 32); };
      out[c * 4] = avg(s0);
      out[c * 4 + 1] = avg(s1);
      out[c * 4 + 2] = avg(s2);
      out[c * 4 + 3] = avg(s3);
    }
    return out;
  }

  const ImageView& src_;
  const Axis& x_;
  const Axis& y_;
  std::vector<uint8_t> boxRow_;
  std::vector<uint32_t> columnSums_;
  std::vector<int16_t> ring_;
  std::vector<int> ringRow_;
  std::vector<int32_t> acc_;
  std::vector<uint8_t> out_;
};

}  // namespace

bool ResampleCubic(const ImageView& source, const ResampleMapping& m, const PixelRect& region,
                   const ResampledRowSink& sink) {
  if (region.right <= region.left || region.bottom <= region.top || source.width == 0 || source.height == 0)
    return true;
  if (!(m.srcRight > m.srcLeft) || !(m.srcBottom > m.srcTop) || !(m.dstRight > m.dstLeft) ||
      !(m.dstBottom > m.dstTop))
    return true;
  try {
    const Axis x = PlanAxis(int(source.width), m.srcLeft, m.srcRight, m.dstLeft, m.dstRight, region.left, region.right);
    const Axis y = PlanAxis(int(source.height), m.srcTop, m.srcBottom, m.dstTop, m.dstBottom, region.top, region.bottom);
    Resampler resampler(source, x, y);
    resampler.Run(region.top, sink);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace qp::graphics
