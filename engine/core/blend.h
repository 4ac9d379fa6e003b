// The two byte blenders on which every compositor's alpha blending rests. Colour and mask buffers
// share the PixelBuffer layout, so spans of them blend byte for byte at the same offsets.
#pragma once
#include <cstddef>
#include <cstdint>

// The feature bit of gCpuFeatures that the blenders require.
inline constexpr uint32_t kCpuFeatureBlend = 1u << 23;

// The vector widths the blenders can use, narrowest first; every width gives the same bytes.
enum class BlendVectors { Sse2, Avx2, Avx512 };

// Caps the width the blenders use, which is otherwise the widest the processor has: the tests reach
// every kernel on one machine.
void LimitBlendVectors(BlendVectors widest);

// dst[i] = dst[i] + floor((src[i] - dst[i]) x alpha / 256) for every byte, for alpha 0..255 (a result
// outside 0..255, from an alpha outside that range, is saturated). Returns 0; -1 when gCpuFeatures
// lacks kCpuFeatureBlend; -2 when count is 0 or not a multiple of 8. On -1 and -2 dst is untouched:
// the game's rectangles are sized for it.
int BlendBytes(uint8_t* dst, const uint8_t* src, size_t count, int alpha);

// The same with a per-byte mask applied first: t = d + floor((s - d) x mask / 256), then
// dst = d + floor((t - d) x alpha / 256). A mask byte of 0 keeps d; 255 gives almost s.
int BlendBytesMasked(uint8_t* dst, const uint8_t* src, const uint8_t* mask, size_t count, int alpha);

// The same blended into the bytes of `under`, the results written to dst: a copy of under to dst and
// BlendBytesMasked over it, in one pass. dst and under are the same bytes or do not overlap. On -1 and
// -2 dst is untouched.
int BlendBytesMaskedOver(uint8_t* dst, const uint8_t* under, const uint8_t* src, const uint8_t* mask, size_t count,
                         int alpha);

// Blends `rows` spans of `count` bytes each, the span after each one `dstStep`, `srcStep` and
// `maskStep` bytes further on (a step may be negative, or 0 to repeat a row): BlendBytesMasked on each
// span, or BlendBytes when mask is null, with the same returns, checked and dispatched once for all.
// A rectangle's rows are spans of this kind, most of them short.
int BlendRows(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, const uint8_t* mask,
              ptrdiff_t maskStep, size_t count, int rows, int alpha);
