#include "engine/core/blend.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/state/shell_state.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

std::atomic<BlendVectors> gVectorLimit{BlendVectors::Avx512};

uint8_t Saturate(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// d + floor((s - d) x a / 256); the shift of a negative product floors.
uint8_t BlendByte(uint8_t d, uint8_t s, int64_t a) { return Saturate(d + (((int64_t(s) - d) * a) >> 8)); }

uint8_t BlendByteMasked(uint8_t d, uint8_t s, uint8_t m, int64_t a) {
  int64_t t = d + (((int64_t(s) - d) * m) >> 8);
  return Saturate(d + (((t - d) * a) >> 8));
}

// For 0 <= w <= 256, d + floor((s - d) x w / 256) = d + mulhi((s - d) x 128, 2w): the high half of a
// signed 16 x 16-bit product floors, (s - d) x 128 stays within +-32640 and 2w within 512, so 16-bit
// lanes give the result exactly with one multiply. The masked blend applies it twice, the mask first:
// t - d = mulhi((s - d) x 128, 2m), then d + mulhi((t - d) x 128, 2a).
#if defined(__SSE2__)

inline __m128i Toward(__m128i d, __m128i s, __m128i w2) {
  return _mm_add_epi16(d, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(s, d), 7), w2));
}

inline __m128i TowardMasked(__m128i d, __m128i s, __m128i m, __m128i a2) {
  const __m128i step = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(s, d), 7), _mm_add_epi16(m, m));
  return _mm_add_epi16(d, _mm_mulhi_epi16(_mm_slli_epi16(step, 7), a2));
}

// Both vector widths process whole blocks and return how many bytes they did; the 128-bit one also
// takes a last block of 8, so spans of whole 8-byte blocks leave nothing to the byte loop.
size_t BlendBlocksSse2(uint8_t* dst, const uint8_t* src, size_t count, int alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a2 = _mm_set1_epi16(int16_t(2 * alpha));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i lo = Toward(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), a2);
    __m128i hi = Toward(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), a2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  if (i + 8 <= count) {
    __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i)), zero);
    __m128i s = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(Toward(d, s, a2), zero));
    i += 8;
  }
  return i;
}

// At alpha 255, d + floor((s - d) x 255 / 256) is s, one less where s is above d: whole bytes at a
// time, without widening. A background or picture at full level is the commonest blend of a frame.
inline __m128i TowardOpaque(__m128i d, __m128i s) {
  const __m128i notAbove = _mm_cmpeq_epi8(_mm_max_epu8(s, d), d);
  return _mm_sub_epi8(s, _mm_andnot_si128(notAbove, _mm_set1_epi8(1)));
}

size_t BlendBlocksOpaqueSse2(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), TowardOpaque(d, s));
  }
  if (i + 8 <= count) {
    __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), TowardOpaque(d, s));
    i += 8;
  }
  return i;
}

// The masked kernels blend into the bytes of `under`, which is dst itself or a picture of its own
// that the result replaces in dst: a picture copied and blended over in one pass.
size_t BlendBlocksMaskedSse2(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask,
                             size_t count, int alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a2 = _mm_set1_epi16(int16_t(2 * alpha));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    __m128i lo = TowardMasked(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(m, zero), a2);
    __m128i hi = TowardMasked(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(m, zero), a2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  if (i + 8 <= count) {
    __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(under + i)), zero);
    __m128i s = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), zero);
    __m128i m = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)), zero);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(TowardMasked(d, s, m, a2), zero));
    i += 8;
  }
  return i;
}

#if defined(__GNUC__)
#define PIM_HAS_AVX2_PATH 1

// The same in 256-bit registers; unpacking and packing both work within 128-bit halves, so the
// byte order comes back as it went in.
__attribute__((target("avx2"))) inline __m256i TowardMasked256(__m256i d, __m256i s, __m256i m, __m256i a2) {
  const __m256i step = _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(s, d), 7), _mm256_add_epi16(m, m));
  return _mm256_add_epi16(d, _mm256_mulhi_epi16(_mm256_slli_epi16(step, 7), a2));
}

// For 1 <= alpha <= 255 the blend is also floor((s x alpha + d x (256 - alpha)) / 256), both weights
// bytes. With s and d moved down by 128 into signed bytes the sum of the two products lies within
// -32768..32512, so one multiply-add of byte pairs gives it without saturating; the arithmetic shift
// and the signed pack then give each result less 128, and moving it back up is one exclusive or.
__attribute__((target("avx2"))) size_t BlendBlocksAvx2(uint8_t* dst, const uint8_t* src, size_t count, int alpha) {
  if (alpha < 1 || alpha > 255) return 0;
  const __m256i bias = _mm256_set1_epi8(int8_t(-128));
  const __m256i weights = _mm256_set1_epi16(int16_t(alpha | ((256 - alpha) << 8)));
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i d = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)), bias);
    __m256i s = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), bias);
    __m256i lo = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(s, d)), 8);
    __m256i hi = _mm256_srai_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(s, d)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_xor_si256(_mm256_packs_epi16(lo, hi), bias));
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i TowardOpaque256(__m256i d, __m256i s) {
  const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_max_epu8(s, d), d);
  return _mm256_sub_epi8(s, _mm256_andnot_si256(notAbove, _mm256_set1_epi8(1)));
}

__attribute__((target("avx2"))) size_t BlendBlocksOpaqueAvx2(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), TowardOpaque256(d, s));
  }
  return i;
}

// A picture's transparent parts (mask 0) keep the frame as it is, and its opaque parts (mask 255)
// at alpha 255 are the opaque blend twice over: both are most of a sprite and need no widening.
__attribute__((target("avx2"))) size_t BlendBlocksMaskedAvx2(uint8_t* dst, const uint8_t* under,
                                                             const uint8_t* src, const uint8_t* mask, size_t count,
                                                             int alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi8(-1);
  const __m256i a2 = _mm256_set1_epi16(int16_t(2 * alpha));
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    if (_mm256_testz_si256(m, m)) {
      if (under != dst)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i)));
      continue;
    }
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    if (alpha == 255 && _mm256_testc_si256(m, full)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), TowardOpaque256(d, TowardOpaque256(d, s)));
      continue;
    }
    __m256i lo = TowardMasked256(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero),
                                 _mm256_unpacklo_epi8(m, zero), a2);
    __m256i hi = TowardMasked256(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero),
                                 _mm256_unpackhi_epi8(m, zero), a2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

// The same kernels in 512-bit registers, where the processor has byte and word operations at that
// width: twice the bytes an instruction, the selections in mask registers. They take whole spans,
// the last block of one through byte masks (bytes outside the span are neither read nor written), and
// whole rectangles, so that a short row costs no calls.
#define PIM_HAS_AVX512_PATH 1
#define PIM_AVX512 __attribute__((target("avx512bw")))

PIM_AVX512 inline __m512i TowardMasked512(__m512i d, __m512i s, __m512i m, __m512i a2) {
  const __m512i step = _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(s, d), 7), _mm512_add_epi16(m, m));
  return _mm512_add_epi16(d, _mm512_mulhi_epi16(_mm512_slli_epi16(step, 7), a2));
}

// s, one less where s is above d: TowardOpaque with the comparison in a mask register.
PIM_AVX512 inline __m512i TowardOpaque512(__m512i d, __m512i s) {
  return _mm512_mask_sub_epi8(s, _mm512_cmpgt_epu8_mask(s, d), s, _mm512_set1_epi8(1));
}

// Calls block(offset, bytes) for each block of a span: 64 bytes, the last one fewer.
template <typename Block>
PIM_AVX512 inline void EachBlock512(size_t count, Block&& block) {
  size_t i = 0;
  for (; i + 64 <= count; i += 64) block(i, ~__mmask64(0));
  if (i < count) block(i, (__mmask64(1) << (count - i)) - 1);
}

// For 1 <= alpha <= 255, as BlendBlocksAvx2 and BlendBlocksOpaqueAvx2.
PIM_AVX512 inline void BlendSpan512(uint8_t* dst, const uint8_t* src, size_t count, int alpha) {
  if (alpha == 255) {
    EachBlock512(count, [&](size_t i, __mmask64 k) PIM_AVX512 {
      const __m512i d = _mm512_maskz_loadu_epi8(k, dst + i);
      _mm512_mask_storeu_epi8(dst + i, k, TowardOpaque512(d, _mm512_maskz_loadu_epi8(k, src + i)));
    });
    return;
  }
  const __m512i bias = _mm512_set1_epi8(int8_t(-128));
  const __m512i weights = _mm512_set1_epi16(int16_t(alpha | ((256 - alpha) << 8)));
  EachBlock512(count, [&](size_t i, __mmask64 k) PIM_AVX512 {
    const __m512i d = _mm512_xor_si512(_mm512_maskz_loadu_epi8(k, dst + i), bias);
    const __m512i s = _mm512_xor_si512(_mm512_maskz_loadu_epi8(k, src + i), bias);
    const __m512i lo = _mm512_srai_epi16(_mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(s, d)), 8);
    const __m512i hi = _mm512_srai_epi16(_mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(s, d)), 8);
    _mm512_mask_storeu_epi8(dst + i, k, _mm512_xor_si512(_mm512_packs_epi16(lo, hi), bias));
  });
}

// For 0 <= alpha <= 256, as BlendBlocksMaskedAvx2.
PIM_AVX512 inline void BlendSpanMasked512(uint8_t* dst, const uint8_t* under, const uint8_t* src,
                                          const uint8_t* mask, size_t count, int alpha) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i full = _mm512_set1_epi8(-1);
  const __m512i a2 = _mm512_set1_epi16(int16_t(2 * alpha));
  EachBlock512(count, [&](size_t i, __mmask64 k) PIM_AVX512 {
    const __m512i m = _mm512_maskz_loadu_epi8(k, mask + i);
    if (_mm512_test_epi8_mask(m, m) == 0) {
      if (under != dst) _mm512_mask_storeu_epi8(dst + i, k, _mm512_maskz_loadu_epi8(k, under + i));
      return;
    }
    const __m512i d = _mm512_maskz_loadu_epi8(k, under + i);
    const __m512i s = _mm512_maskz_loadu_epi8(k, src + i);
    if (alpha == 255 && _mm512_mask_cmpeq_epi8_mask(k, m, full) == k) {
      _mm512_mask_storeu_epi8(dst + i, k, TowardOpaque512(d, TowardOpaque512(d, s)));
      return;
    }
    const __m512i lo = TowardMasked512(_mm512_unpacklo_epi8(d, zero), _mm512_unpacklo_epi8(s, zero),
                                       _mm512_unpacklo_epi8(m, zero), a2);
    const __m512i hi = TowardMasked512(_mm512_unpackhi_epi8(d, zero), _mm512_unpackhi_epi8(s, zero),
                                       _mm512_unpackhi_epi8(m, zero), a2);
    _mm512_mask_storeu_epi8(dst + i, k, _mm512_packus_epi16(lo, hi));
  });
}

PIM_AVX512 void BlendSpanAvx512(uint8_t* dst, const uint8_t* src, size_t count, int alpha) {
  BlendSpan512(dst, src, count, alpha);
}

PIM_AVX512 void BlendSpanMaskedAvx512(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask,
                                      size_t count, int alpha) {
  BlendSpanMasked512(dst, under, src, mask, count, alpha);
}

// BlendRows at this width, for the alphas that the span kernels take.
PIM_AVX512 void BlendRowsAvx512(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep,
                                const uint8_t* mask, ptrdiff_t maskStep, size_t count, int rows, int alpha) {
  for (int r = 0;;) {
    if (mask)
      BlendSpanMasked512(dst, dst, src, mask, count, alpha);
    else
      BlendSpan512(dst, src, count, alpha);
    if (++r == rows) return;
    dst += dstStep;
    src += srcStep;
    if (mask) mask += maskStep;
  }
}

BlendVectors WidestVectors() {
  static const BlendVectors widest = __builtin_cpu_supports("avx512bw") ? BlendVectors::Avx512
                                : __builtin_cpu_supports("avx2")   ? BlendVectors::Avx2
                                                                   : BlendVectors::Sse2;
  return widest;
}
#endif

BlendVectors UsedVectors() {
#if defined(PIM_HAS_AVX2_PATH)
  return std::min(WidestVectors(), gVectorLimit.load(std::memory_order_relaxed));
#else
  return BlendVectors::Sse2;
#endif
}

// `vectors` is UsedVectors(), asked once by a caller that blends many spans.
inline size_t BlendBlocks(uint8_t* dst, const uint8_t* src, size_t count, int alpha, BlendVectors vectors) {
  size_t done = 0;
  if (alpha == 255) {
#if defined(PIM_HAS_AVX2_PATH)
    if (vectors >= BlendVectors::Avx2) done = BlendBlocksOpaqueAvx2(dst, src, count);
#endif
    return done + BlendBlocksOpaqueSse2(dst + done, src + done, count - done);
  }
#if defined(PIM_HAS_AVX2_PATH)
  if (vectors >= BlendVectors::Avx2) done = BlendBlocksAvx2(dst, src, count, alpha);
#endif
  return done + BlendBlocksSse2(dst + done, src + done, count - done, alpha);
}

inline size_t BlendBlocksMasked(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask,
                                size_t count, int alpha, BlendVectors vectors) {
  size_t done = 0;
#if defined(PIM_HAS_AVX2_PATH)
  if (vectors >= BlendVectors::Avx2) done = BlendBlocksMaskedAvx2(dst, under, src, mask, count, alpha);
#endif
  return done + BlendBlocksMaskedSse2(dst + done, under + done, src + done, mask + done, count - done, alpha);
}

#else

// Without vectors: d + floor((s - d) x w / 256) = floor((s x w + d x (256 - w)) / 256), all terms
// non-negative.
BlendVectors UsedVectors() { return BlendVectors::Sse2; }

size_t BlendBlocks(uint8_t* dst, const uint8_t* src, size_t count, int alpha, BlendVectors) {
  const uint32_t inverse = uint32_t(256 - alpha);
  for (size_t i = 0; i < count; ++i) dst[i] = uint8_t((src[i] * uint32_t(alpha) + dst[i] * inverse) >> 8);
  return count;
}

size_t BlendBlocksMasked(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask, size_t count,
                         int alpha, BlendVectors) {
  const uint32_t inverse = uint32_t(256 - alpha);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t d = under[i];
    uint32_t t = (src[i] * uint32_t(mask[i]) + d * (256u - mask[i])) >> 8;
    dst[i] = uint8_t((t * uint32_t(alpha) + d * inverse) >> 8);
  }
  return count;
}

#endif

int CheckBlend(size_t count) {
  if (!(gCpuFeatures.load(std::memory_order_relaxed) & kCpuFeatureBlend)) return -1;
  if (count == 0 || count % 8 != 0) return -2;
  return 0;
}

// One span, checked by the caller: the vectors where the alpha allows them, the bytes left one by one.
inline void BlendSpanOf(uint8_t* dst, const uint8_t* src, size_t count, int alpha, BlendVectors vectors) {
#if defined(PIM_HAS_AVX512_PATH)
  if (vectors == BlendVectors::Avx512 && alpha >= 1 && alpha <= 255) return BlendSpanAvx512(dst, src, count, alpha);
#endif
  size_t i = (alpha >= 0 && alpha <= 256) ? BlendBlocks(dst, src, count, alpha, vectors) : 0;
  for (; i < count; ++i) dst[i] = BlendByte(dst[i], src[i], alpha);
}

inline void BlendSpanMaskedOf(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask,
                              size_t count, int alpha, BlendVectors vectors) {
#if defined(PIM_HAS_AVX512_PATH)
  if (vectors == BlendVectors::Avx512 && alpha >= 0 && alpha <= 256)
    return BlendSpanMaskedAvx512(dst, under, src, mask, count, alpha);
#endif
  size_t i = (alpha >= 0 && alpha <= 256) ? BlendBlocksMasked(dst, under, src, mask, count, alpha, vectors) : 0;
  for (; i < count; ++i) dst[i] = BlendByteMasked(under[i], src[i], mask[i], alpha);
}

}  // namespace

int BlendBytes(uint8_t* dst, const uint8_t* src, size_t count, int alpha) {
  if (int refused = CheckBlend(count)) return refused;
  // Alpha 0 keeps every byte.
  if (alpha == 0) return 0;
  BlendSpanOf(dst, src, count, alpha, UsedVectors());
  return 0;
}

int BlendBytesMasked(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count, int alpha) {
  if (int refused = CheckBlend(count)) return refused;
  if (alpha == 0) return 0;
  BlendSpanMaskedOf(dst, dst, src, mask, count, alpha, UsedVectors());
  return 0;
}

int BlendBytesMaskedOver(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask, size_t count,
                         int alpha) {
  if (int refused = CheckBlend(count)) return refused;
  if (alpha == 0) {
    if (under != dst) std::memmove(dst, under, count);
    return 0;
  }
  BlendSpanMaskedOf(dst, under, src, mask, count, alpha, UsedVectors());
  return 0;
}

void LimitBlendVectors(BlendVectors widest) { gVectorLimit.store(widest, std::memory_order_relaxed); }

int BlendRows(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, const uint8_t* mask,
              ptrdiff_t maskStep, size_t count, int rows, int alpha) {
  if (int refused = CheckBlend(count)) return refused;
  if (alpha == 0 || rows <= 0) return 0;
  const BlendVectors vectors = UsedVectors();
#if defined(PIM_HAS_AVX512_PATH)
  if (vectors == BlendVectors::Avx512 && alpha >= 1 && alpha <= (mask ? 256 : 255)) {
    BlendRowsAvx512(dst, dstStep, src, srcStep, mask, maskStep, count, rows, alpha);
    return 0;
  }
#endif
  for (int r = 0;;) {
    if (mask)
      BlendSpanMaskedOf(dst, dst, src, mask, count, alpha, vectors);
    else
      BlendSpanOf(dst, src, count, alpha, vectors);
    if (++r == rows) return 0;
    // Stepped only towards a row that follows, never past the last one.
    dst += dstStep;
    src += srcStep;
    if (mask) mask += maskStep;
  }
}
