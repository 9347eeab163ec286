#include "features/media/codec/Yuv420Lines.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define YUV_LINES_X86 1
#include <immintrin.h>
#endif

namespace {

// BT.601 at limited range as swscale keeps it for its x86 conversion: samples shifted up by 3
// bits, offsets taken off, then multiplied by 3.13 fixed-point factors keeping the high half.
constexpr int16_t YFactor = 9539;   // 255/219
constexpr int16_t VRed = 13075;     // 1.402 * 255/224
constexpr int16_t UBlue = 16525;    // 1.772 * 255/224
constexpr int16_t VGreen = -6660;   // -0.714 * 255/224
constexpr int16_t UGreen = -3209;   // -0.344 * 255/224
constexpr int16_t YOffset = 16 << 3;
constexpr int16_t ChromaOffset = 128 << 3;

#ifndef YUV_LINES_X86

inline int16_t high(int a, int b)
{
    return int16_t((a * b) >> 16);
}
inline int16_t addSaturated(int a, int b)
{
    return int16_t(std::clamp(a + b, -32768, 32767));
}
inline uint8_t toByte(int a)
{
    return uint8_t(std::clamp(a, 0, 255));
}

// Pixels [from, width): a pair of pixels shares one chroma sample.
void convertPlain(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        const int cu = (u[x / 2] << 3) - ChromaOffset;
        const int cv = (v[x / 2] << 3) - ChromaOffset;
        const int luma = high((y[x] << 3) - YOffset, YFactor);
        const int green = addSaturated(high(cu, UGreen), high(cv, VGreen));
        uint8_t *p = out + 4 * x;
        p[0] = toByte(addSaturated(luma, high(cu, UBlue)));
        p[1] = toByte(addSaturated(luma, green));
        p[2] = toByte(addSaturated(luma, high(cv, VRed)));
        p[3] = 0xff;
    }
}

#endif

#ifdef YUV_LINES_X86

// 16 pixels: even and odd luma in 16-bit lanes beside the 8 chroma samples they share.
inline void stepSse2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi16(0x00ff);
    const __m128i yOffset = _mm_set1_epi16(YOffset), cOffset = _mm_set1_epi16(ChromaOffset);
    const __m128i yFactor = _mm_set1_epi16(YFactor), vRed = _mm_set1_epi16(VRed), uBlue = _mm_set1_epi16(UBlue);
    const __m128i vGreen = _mm_set1_epi16(VGreen), uGreen = _mm_set1_epi16(UGreen);
    const __m128i alpha = _mm_set1_epi8(char(0xff));
    {
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
        __m128i cu = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u)), zero);
        __m128i cv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v)), zero);
        cu = _mm_subs_epi16(_mm_slli_epi16(cu, 3), cOffset);
        cv = _mm_subs_epi16(_mm_slli_epi16(cv, 3), cOffset);
        const __m128i green = _mm_adds_epi16(_mm_mulhi_epi16(cu, uGreen), _mm_mulhi_epi16(cv, vGreen));
        const __m128i blue = _mm_mulhi_epi16(cu, uBlue);
        const __m128i red = _mm_mulhi_epi16(cv, vRed);
        __m128i even = _mm_slli_epi16(_mm_and_si128(luma, lowBytes), 3);
        __m128i odd = _mm_slli_epi16(_mm_srli_epi16(luma, 8), 3);
        even = _mm_mulhi_epi16(_mm_sub_epi16(even, yOffset), yFactor);
        odd = _mm_mulhi_epi16(_mm_sub_epi16(odd, yOffset), yFactor);
        const auto channel = [&](__m128i c) {
            const __m128i e = _mm_packus_epi16(_mm_adds_epi16(even, c), zero);
            const __m128i o = _mm_packus_epi16(_mm_adds_epi16(odd, c), zero);
            return _mm_unpacklo_epi8(e, o);
        };
        const __m128i b = channel(blue), g = channel(green), r = channel(red);
        const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
        auto *to = reinterpret_cast<__m128i *>(out);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
}

// The last pixels of a line, fewer than a step takes: one step on a copy, so nothing is read
// or written past the line's end.
template<int Step, typename StepFn>
inline void stepRest(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out, int rest, StepFn step)
{
    alignas(32) uint8_t luma[Step] = {}, cu[Step / 2] = {}, cv[Step / 2] = {};
    alignas(32) uint8_t pixels[4 * Step];
    memcpy(luma, y, size_t(rest));
    memcpy(cu, u, size_t(rest + 1) / 2);
    memcpy(cv, v, size_t(rest + 1) / 2);
    step(luma, cu, cv, pixels);
    memcpy(out, pixels, size_t(rest) * 4);
}

void convertSse2(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *out, int width, bool padded)
{
    if (padded) {
        for (int x = 0; x < width; x += 16)
            stepSse2(y + x, u + x / 2, v + x / 2, out + 4 * x);
        return;
    }
    int x = 0;
    for (; x + 16 <= width; x += 16)
        stepSse2(y + x, u + x / 2, v + x / 2, out + 4 * x);
    if (x < width)
        stepRest<16>(y + x, u + x / 2, v + x / 2, out + 4 * x, width - x, stepSse2);
}

// A channel's 32 bytes from the even and odd pixels' luma and the chroma term they share: one
// pack puts each half's 8 even bytes before its 8 odd ones, a byte shuffle interleaves them (a
// shuffle fewer than packing each alone and unpacking, in code whose shuffles set its pace).
__attribute__((target("avx2"))) inline __m256i channelAvx2(__m256i even, __m256i odd, __m256i chroma)
{
    const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2,
                                                10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    const __m256i both = _mm256_packus_epi16(_mm256_adds_epi16(even, chroma), _mm256_adds_epi16(odd, chroma));
    return _mm256_shuffle_epi8(both, interleave);
}

// The same on 32 pixels. Packing and unpacking stay within each 128-bit half, so the halves
// hold pixels 0-15 and 16-31 until they are put together for the stores.
// The chroma terms of 32 pixels (16 samples each of u and v), shared by the two lines over them.
struct ChromaAvx2
{
    __m256i blue, green, red;
};

__attribute__((target("avx2"))) inline ChromaAvx2 chromaAvx2(const uint8_t *u, const uint8_t *v)
{
    const __m256i cOffset = _mm256_set1_epi16(ChromaOffset);
    __m256i cu = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u)));
    __m256i cv = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v)));
    cu = _mm256_subs_epi16(_mm256_slli_epi16(cu, 3), cOffset);
    cv = _mm256_subs_epi16(_mm256_slli_epi16(cv, 3), cOffset);
    return {_mm256_mulhi_epi16(cu, _mm256_set1_epi16(UBlue)),
            _mm256_adds_epi16(_mm256_mulhi_epi16(cu, _mm256_set1_epi16(UGreen)),
                              _mm256_mulhi_epi16(cv, _mm256_set1_epi16(VGreen))),
            _mm256_mulhi_epi16(cv, _mm256_set1_epi16(VRed))};
}

__attribute__((target("avx2"))) inline void lumaAvx2(const uint8_t *y, const ChromaAvx2 &c, uint8_t *out)
{
    const __m256i yOffset = _mm256_set1_epi16(YOffset), yFactor = _mm256_set1_epi16(YFactor);
    const __m256i alpha = _mm256_set1_epi8(char(0xff));
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(y));
    __m256i even = _mm256_slli_epi16(_mm256_and_si256(luma, _mm256_set1_epi16(0x00ff)), 3);
    __m256i odd = _mm256_slli_epi16(_mm256_srli_epi16(luma, 8), 3);
    even = _mm256_mulhi_epi16(_mm256_sub_epi16(even, yOffset), yFactor);
    odd = _mm256_mulhi_epi16(_mm256_sub_epi16(odd, yOffset), yFactor);
    const __m256i b = channelAvx2(even, odd, c.blue), g = channelAvx2(even, odd, c.green);
    const __m256i r = channelAvx2(even, odd, c.red);
    const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
    const __m256i raLow = _mm256_unpacklo_epi8(r, alpha), raHigh = _mm256_unpackhi_epi8(r, alpha);
    const __m256i q0 = _mm256_unpacklo_epi16(bgLow, raLow), q1 = _mm256_unpackhi_epi16(bgLow, raLow);
    const __m256i q2 = _mm256_unpacklo_epi16(bgHigh, raHigh), q3 = _mm256_unpackhi_epi16(bgHigh, raHigh);
    auto *to = reinterpret_cast<__m256i *>(out);
    _mm256_storeu_si256(to, _mm256_permute2x128_si256(q0, q1, 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(q2, q3, 0x20));
    _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(q0, q1, 0x31));
    _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(q2, q3, 0x31));
}

__attribute__((target("avx2"))) inline void stepAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                                                     uint8_t *out)
{
    lumaAvx2(y, chromaAvx2(u, v), out);
}

__attribute__((target("avx2"))) void convertPairAvx2(const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                                                     const uint8_t *v, uint8_t *out0, uint8_t *out1, int width)
{
    for (int x = 0; x < width; x += 32) {
        const ChromaAvx2 c = chromaAvx2(u + x / 2, v + x / 2);
        lumaAvx2(y0 + x, c, out0 + 4 * x);
        lumaAvx2(y1 + x, c, out1 + 4 * x);
    }
}

__attribute__((target("avx2"))) void convertAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v,
                                                 uint8_t *out, int width, bool padded)
{
    if (padded) {
        for (int x = 0; x < width; x += 32)
            stepAvx2(y + x, u + x / 2, v + x / 2, out + 4 * x);
        return;
    }
    int x = 0;
    for (; x + 32 <= width; x += 32)
        stepAvx2(y + x, u + x / 2, v + x / 2, out + 4 * x);
    if (x < width)
        stepRest<32>(y + x, u + x / 2, v + x / 2, out + 4 * x, width - x, stepAvx2);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

} // namespace

namespace Yuv420Lines {

bool available()
{
#ifdef YUV_LINES_X86
    return true;
#else
    return false;
#endif
}

void convert(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width)
{
#ifdef YUV_LINES_X86
    if (hasAvx2())
        convertAvx2(y, u, v, bgrx, width, false);
    else
        convertSse2(y, u, v, bgrx, width, false);
#else
    convertPlain(y, u, v, bgrx, 0, width);
#endif
}

void convertPadded(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width)
{
#ifdef YUV_LINES_X86
    if (hasAvx2())
        convertAvx2(y, u, v, bgrx, width, true);
    else
        convertSse2(y, u, v, bgrx, width, true);
#else
    convertPlain(y, u, v, bgrx, 0, width);
#endif
}

void convertPairPadded(const uint8_t *y0, const uint8_t *y1, const uint8_t *u, const uint8_t *v, uint8_t *bgrx0,
                       uint8_t *bgrx1, int width)
{
#ifdef YUV_LINES_X86
    if (hasAvx2())
        return convertPairAvx2(y0, y1, u, v, bgrx0, bgrx1, width);
#endif
    convertPadded(y0, u, v, bgrx0, width);
    convertPadded(y1, u, v, bgrx1, width);
}

void convertNarrow(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgrx, int width)
{
#ifdef YUV_LINES_X86
    convertSse2(y, u, v, bgrx, width, false);
#else
    convertPlain(y, u, v, bgrx, 0, width);
#endif
}

} // namespace Yuv420Lines
