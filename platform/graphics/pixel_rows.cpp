#include "platform/graphics/pixel_rows.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/cpu_features.h"

#if defined(__x86_64__)
#define QP_ROWS_X86 1
#include <immintrin.h>
#endif

namespace qp::graphics {
namespace {

static_assert(std::endian::native == std::endian::little, "pixels are read as words with R in the low byte");

constexpr int32_t kGroup = 8;  // pixels converted together while none needs premultiplying

// RGBA to BGRA of one pixel read as a word.
inline uint32_t SwapRedBlue(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }

// Converts whole groups from x on while a group needs no premultiplying (every pixel
// opaque, or nothing premultiplied); returns where it stopped: the first group that
// does, or the last, partial group.
int32_t SwapGroups(const uint8_t* rgba, uint8_t* bgra, int32_t x, int32_t width, bool premultiply) {
  for (; x + kGroup <= width; x += kGroup) {
    uint32_t words[kGroup], alphas = 0xFF000000u;
    std::memcpy(words, rgba + size_t(x) * 4, sizeof words);
    for (uint32_t w : words) alphas &= w;
    if (alphas != 0xFF000000u && premultiply) break;
    for (uint32_t& w : words) w = SwapRedBlue(w);
    std::memcpy(bgra + size_t(x) * 4, words, sizeof words);
  }
  return x;
}

// True when all four pixels from p have alpha 255.
inline bool OpaqueQuad(const uint8_t* p) {
  static constexpr uint8_t kAlphaBytes[8] = {0, 0, 0, 255, 0, 0, 0, 255};
  uint64_t a, b, alphas;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  std::memcpy(&alphas, kAlphaBytes, 8);
  return (a & b & alphas) == alphas;
}

int32_t CopyQuads(uint8_t* dst, const uint8_t* src, int32_t x, int32_t width) {
  for (; x + 4 <= width && OpaqueQuad(src + size_t(x) * 4); x += 4)
    std::memcpy(dst + size_t(x) * 4, src + size_t(x) * 4, 16);
  return x;
}

#if QP_ROWS_X86
// A group is one 256-bit register, and a register's pixels are opaque when all its
// alpha bits are set.
static_assert(kGroup == 8, "a group is eight pixels");

__attribute__((target("avx2"))) inline bool Opaque(__m256i pixels) {
  return _mm256_testc_si256(pixels, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

__attribute__((target("avx2"))) int32_t SwapGroupsAvx2(const uint8_t* rgba, uint8_t* bgra, int32_t x, int32_t width,
                                                        bool premultiply) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                         2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  for (; x + kGroup <= width; x += kGroup) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgba + size_t(x) * 4));
    if (premultiply && !Opaque(p)) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + size_t(x) * 4), _mm256_shuffle_epi8(p, order));
  }
  return x;
}

// Eight pixels at a time, then four.
__attribute__((target("avx2"))) int32_t CopyQuadsAvx2(uint8_t* dst, const uint8_t* src, int32_t x, int32_t width) {
  for (; x + 8 <= width; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(x) * 4));
    if (!Opaque(p)) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(x) * 4), p);
  }
  return CopyQuads(dst, src, x, width);
}
#endif

#if QP_ROWS_X86
// Eight pixels a step: two loads of 16 bytes, twelve of them four pixels each, spread
// to BGRA with the alpha bytes set. A load reads four bytes past its pixels, so the
// last steps stop short of the row's end.
__attribute__((target("avx2"))) int32_t RgbToBgraAvx2(const uint8_t* rgb, uint8_t* bgra, int32_t width) {
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,  //
                                         2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
  int32_t x = 0;
  for (; x + 10 <= width; x += 8) {
    const uint8_t* in = rgb + size_t(x) * 3;
    const __m256i p = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bgra + size_t(x) * 4),
                        _mm256_or_si256(_mm256_shuffle_epi8(p, order), alpha));
  }
  return x;
}
#endif

// ---- PNG row filters

void UnfilterPortable(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp) {
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp && i < size; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < size; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prior[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp && i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
      for (size_t i = bpp; i < size; ++i) {
        const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        row[i] = uint8_t(row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
      }
      break;
  }
}

#if QP_ROWS_X86
// One pixel of bpp (3 or 4) bytes in the low bytes of a register, and back. Three bytes
// are put together in a general register: copied through memory they would be stored
// in pieces and read back whole, which the processor cannot forward (a stall a pixel).
template <size_t Bpp>
__attribute__((target("avx2"))) inline __m128i LoadPixel(const uint8_t* p) {
  uint32_t word;
  if constexpr (Bpp == 4) {
    std::memcpy(&word, p, 4);
  } else {
    uint16_t low;
    std::memcpy(&low, p, 2);
    word = uint32_t(low) | uint32_t(p[2]) << 16;
  }
  return _mm_cvtsi32_si128(int32_t(word));
}
template <size_t Bpp>
__attribute__((target("avx2"))) inline void StorePixel(uint8_t* p, __m128i pixel) {
  const uint32_t word = uint32_t(_mm_cvtsi128_si32(pixel));
  if constexpr (Bpp == 4) {
    std::memcpy(p, &word, 4);
  } else {
    const uint16_t low = uint16_t(word);
    std::memcpy(p, &low, 2);
    p[2] = uint8_t(word >> 16);
  }
}

__attribute__((target("avx2"))) void UnfilterUpAvx2(uint8_t* row, const uint8_t* prior, size_t size) {
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prior + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), _mm256_add_epi8(x, b));
  }
  for (; i < size; ++i) row[i] = uint8_t(row[i] + prior[i]);
}

// Sub with four bytes a pixel: four pixels a register, their running sum in two shifted
// adds, plus the last pixel before them.
__attribute__((target("avx2"))) void UnfilterSub4Avx2(uint8_t* row, size_t size) {
  __m128i last = _mm_setzero_si128();  // the pixel before, in all four lanes
  size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi8(x, last);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), x);
    last = _mm_shuffle_epi32(x, 0xFF);
  }
  for (; i < size; ++i) row[i] = uint8_t(row[i] + (i >= 4 ? row[i - 4] : 0));
}

template <size_t Bpp>
__attribute__((target("avx2"))) void UnfilterSubAvx2(uint8_t* row, size_t size) {
  if constexpr (Bpp == 4) {
    UnfilterSub4Avx2(row, size);
  } else {
    __m128i a = _mm_setzero_si128();
    size_t i = 0;
    for (; i + Bpp <= size; i += Bpp) {
      a = _mm_add_epi8(LoadPixel<Bpp>(row + i), a);
      StorePixel<Bpp>(row + i, a);
    }
    for (; i < size; ++i) row[i] = uint8_t(row[i] + (i >= Bpp ? row[i - Bpp] : 0));
  }
}

// Average: the mean of the pixel before and the one above, rounded down (pavgb rounds
// up, so the odd sums' lowest bit comes off).
template <size_t Bpp>
__attribute__((target("avx2"))) void UnfilterAverageAvx2(uint8_t* row, const uint8_t* prior, size_t size) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();
  size_t i = 0;
  for (; i + Bpp <= size; i += Bpp) {
    const __m128i b = LoadPixel<Bpp>(prior + i);
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    a = _mm_add_epi8(LoadPixel<Bpp>(row + i), mean);
    StorePixel<Bpp>(row + i, a);
  }
  for (; i < size; ++i) row[i] = uint8_t(row[i] + (((i >= Bpp ? row[i - Bpp] : 0) + prior[i]) >> 1));
}

// Paeth in 16-bit lanes: a before, b above, c above before; the one of them nearest to
// a + b - c, a first and b second on ties.
template <size_t Bpp>
__attribute__((target("avx2"))) void UnfilterPaethAvx2(uint8_t* row, const uint8_t* prior, size_t size) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  size_t i = 0;
  for (; i + Bpp <= size; i += Bpp) {
    const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(prior + i), zero);
    const __m128i x = _mm_unpacklo_epi8(LoadPixel<Bpp>(row + i), zero);
    const __m128i towardA = _mm_sub_epi16(b, c), towardB = _mm_sub_epi16(a, c);
    const __m128i pa = _mm_abs_epi16(towardA), pb = _mm_abs_epi16(towardB),
                  pc = _mm_abs_epi16(_mm_add_epi16(towardA, towardB));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i nearest = _mm_blendv_epi8(_mm_blendv_epi8(c, b, _mm_cmpeq_epi16(pb, smallest)), a,
                                            _mm_cmpeq_epi16(pa, smallest));
    c = b;
    a = _mm_and_si128(_mm_add_epi16(x, nearest), _mm_set1_epi16(0xFF));
    StorePixel<Bpp>(row + i, _mm_packus_epi16(a, a));
  }
  for (; i < size; ++i) {
    const int pa0 = i >= Bpp ? row[i - Bpp] : 0, b0 = prior[i], c0 = i >= Bpp ? prior[i - Bpp] : 0;
    const int pa = std::abs(b0 - c0), pb = std::abs(pa0 - c0), pc = std::abs(pa0 + b0 - 2 * c0);
    row[i] = uint8_t(row[i] + (pa <= pb && pa <= pc ? pa0 : pb <= pc ? b0 : c0));
  }
}

// False when the filter and bpp have no vector form here.
template <size_t Bpp>
__attribute__((target("avx2"))) bool UnfilterPixelsAvx2(uint8_t filter, uint8_t* row, const uint8_t* prior,
                                                        size_t size) {
  switch (filter) {
    case 1:
      UnfilterSubAvx2<Bpp>(row, size);
      return true;
    case 3:
      UnfilterAverageAvx2<Bpp>(row, prior, size);
      return true;
    case 4:
      UnfilterPaethAvx2<Bpp>(row, prior, size);
      return true;
  }
  return false;
}

bool UnfilterAvx2(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp) {
  if (filter == 2) {
    UnfilterUpAvx2(row, prior, size);
    return true;
  }
  if (bpp == 3) return UnfilterPixelsAvx2<3>(filter, row, prior, size);
  if (bpp == 4) return UnfilterPixelsAvx2<4>(filter, row, prior, size);
  return false;
}
#endif

// ---- RGBA rows split into colour and alpha

// From x on; returns where it stopped: the row's end, or a pixel that is not gray.
int32_t SplitPortable(const uint8_t* rgba, int32_t x, int32_t width, bool gray, uint8_t* color, uint8_t* alpha,
                      bool& opaque) {
  uint32_t alphas = 255;
  for (; x < width; ++x) {
    const uint8_t* p = rgba + size_t(x) * 4;
    if (gray) {
      if (p[0] != p[1] || p[0] != p[2]) break;
      color[x] = p[0];
    } else {
      color[size_t(x) * 3] = p[0];
      color[size_t(x) * 3 + 1] = p[1];
      color[size_t(x) * 3 + 2] = p[2];
    }
    alpha[x] = p[3];
    alphas &= p[3];
  }
  opaque &= alphas == 255;
  return x;
}

#if QP_ROWS_X86
// Eight pixels a step: one shuffle and one permutation gather each channel's eight
// bytes into a 64-bit quarter of the register. The RGB stores write 16 bytes for 12,
// so those steps stop two pixels short of the row's end.
__attribute__((target("avx2"))) int32_t SplitAvx2(const uint8_t* rgba, int32_t width, bool gray, uint8_t* color,
                                                  uint8_t* alpha, bool& opaque) {
  const __m256i planes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                          0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i quarters = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i packRgb = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  uint64_t alphas = ~uint64_t(0);
  int32_t x = 0;
  for (; x + (gray ? 8 : 10) <= width; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgba + size_t(x) * 4));
    const __m256i split = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p, planes), quarters);
    const uint64_t r = uint64_t(_mm256_extract_epi64(split, 0)), a = uint64_t(_mm256_extract_epi64(split, 3));
    if (gray) {
      if (r != uint64_t(_mm256_extract_epi64(split, 1)) || r != uint64_t(_mm256_extract_epi64(split, 2))) break;
      std::memcpy(color + x, &r, 8);
    } else {
      const __m256i rgb = _mm256_shuffle_epi8(p, packRgb);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(color + size_t(x) * 3), _mm256_castsi256_si128(rgb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(color + size_t(x) * 3 + 12), _mm256_extracti128_si256(rgb, 1));
    }
    std::memcpy(alpha + x, &a, 8);
    alphas &= a;
  }
  opaque &= alphas == ~uint64_t(0);
  return x;
}
#endif

using SwapKernel = int32_t (*)(const uint8_t*, uint8_t*, int32_t, int32_t, bool);
using CopyKernel = int32_t (*)(uint8_t*, const uint8_t*, int32_t, int32_t);

struct Kernels {
  SwapKernel swap;
  CopyKernel copy;
};

Kernels Choose(RowKernels kernels) {
#if QP_ROWS_X86
  if (kernels == RowKernels::Avx2 || (kernels == RowKernels::Best && HasAvx2())) return {SwapGroupsAvx2, CopyQuadsAvx2};
#else
  (void)kernels;
#endif
  return {SwapGroups, CopyQuads};
}

}  // namespace

bool RowKernelsAvailable(RowKernels kernels) {
  if (kernels != RowKernels::Avx2) return true;
#if QP_ROWS_X86
  return HasAvx2();
#else
  return false;
#endif
}

void RgbaRowToBgra(const uint8_t* rgba, uint8_t* bgra, int32_t width, bool premultiply, RowKernels kernels) {
  const SwapKernel swap = Choose(kernels).swap;
  int32_t x = 0;
  while (x < width) {
    // Opaque pixels (most of a page) only swap red and blue, a group at a time; a group
    // with transparency goes pixel by pixel.
    x = swap(rgba, bgra, x, width, premultiply);
    for (const int32_t end = std::min(width, x + kGroup); x < end; ++x) {
      const uint8_t* in = rgba + size_t(x) * 4;
      uint8_t* to = bgra + size_t(x) * 4;
      const uint32_t a = in[3];
      if (a == 255 || !premultiply) {
        to[0] = in[2];
        to[1] = in[1];
        to[2] = in[0];
      } else {
        to[0] = MulDiv255(in[2], a);
        to[1] = MulDiv255(in[1], a);
        to[2] = MulDiv255(in[0], a);
      }
      to[3] = uint8_t(a);
    }
  }
}

void RgbRowToBgra(const uint8_t* rgb, uint8_t* bgra, int32_t width, RowKernels kernels) {
  int32_t x = 0;
#if QP_ROWS_X86
  if (kernels == RowKernels::Avx2 || (kernels == RowKernels::Best && HasAvx2())) x = RgbToBgraAvx2(rgb, bgra, width);
#else
  (void)kernels;
#endif
  for (; x < width; ++x) {
    const uint8_t* in = rgb + size_t(x) * 3;
    uint8_t* to = bgra + size_t(x) * 4;
    to[0] = in[2];
    to[1] = in[1];
    to[2] = in[0];
    to[3] = 255;
  }
}

void UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t size, size_t bpp, RowKernels kernels) {
  if (filter == 0 || filter > 4 || size == 0) return;
#if QP_ROWS_X86
  if ((kernels == RowKernels::Avx2 || (kernels == RowKernels::Best && HasAvx2())) &&
      UnfilterAvx2(filter, row, prior, size, bpp))
    return;
#else
  (void)kernels;
#endif
  UnfilterPortable(filter, row, prior, size, bpp);
}

bool SplitRgbaRow(const uint8_t* rgba, int32_t width, bool gray, uint8_t* color, uint8_t* alpha, bool& opaque,
                  RowKernels kernels) {
  int32_t x = 0;
#if QP_ROWS_X86
  if (kernels == RowKernels::Avx2 || (kernels == RowKernels::Best && HasAvx2()))
    x = SplitAvx2(rgba, width, gray, color, alpha, opaque);
#else
  (void)kernels;
#endif
  return SplitPortable(rgba, x, width, gray, color, alpha, opaque) == width;
}

int32_t CopyOpaqueQuads(uint8_t* dst, const uint8_t* src, int32_t x, int32_t width, RowKernels kernels) {
  return Choose(kernels).copy(dst, src, x, width);
}

}  // namespace qp::graphics
