#include "features/media/codec/MonoUpsampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#define MONO_UPSAMPLER_X86
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// swresample's output for mono float input, handed over in blocks of `block` samples.
std::vector<float> swresampled(int inRate, int outRate, const std::vector<float> &in, int block)
{
    std::vector<float> out;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext *swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, outRate, &mono, AV_SAMPLE_FMT_FLT, inRate, 0, nullptr) <
            0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return out;
    }
    for (size_t at = 0; at < in.size(); at += size_t(block)) {
        const int n = int(std::min(in.size() - at, size_t(block)));
        const int room = int(swr_get_out_samples(swr, n));
        const size_t before = out.size();
        out.resize(before + size_t(std::max(room, 0)));
        const uint8_t *from[1] = {reinterpret_cast<const uint8_t *>(in.data() + at)};
        uint8_t *to[1] = {reinterpret_cast<uint8_t *>(out.data() + before)};
        const int got = swr_convert(swr, to, room, from, n);
        out.resize(before + size_t(std::max(got, 0)));
    }
    swr_free(&swr);
    return out;
}

// Output i * ratio + phase of the filter over `window` (its first sample the mirrored start's).
float filtered(const MonoUpsampler::Filter &f, const float *window, int phase)
{
    const float *taps = f.taps.data() + size_t(phase) * size_t(f.length);
    float acc = 0;
    for (int i = 0; i < f.length; ++i)
        acc += window[i] * taps[i];
    return acc;
}

// What the filter makes of `in` from its start, without the mirrored start's extra samples
// pushed through MonoUpsampler: every window that fits.
std::vector<float> modelled(const MonoUpsampler::Filter &f, const std::vector<float> &in)
{
    std::vector<float> window;
    for (int j = f.centre; j >= 1; --j)
        window.push_back(in[size_t(j)]);
    window.insert(window.end(), in.begin(), in.end());
    std::vector<float> out;
    for (size_t k = 0; k + size_t(f.length) <= window.size(); ++k)
        for (int ph = 0; ph < f.ratio; ++ph)
            out.push_back(filtered(f, window.data() + k, ph));
    return out;
}

// swresample's filter for this rate pair, read from where an impulse lands, then checked on a
// noise of several blocks: the same count of samples, each within float rounding.
bool readFilter(int inRate, int outRate, MonoUpsampler::Filter *f)
{
    const int ratio = outRate / inRate;
    constexpr int At = 256;
    std::vector<float> impulse(2 * At, 0.0f);
    impulse[At] = 1.0f;
    const std::vector<float> response = swresampled(inRate, outRate, impulse, int(impulse.size()));
    int first = -1, last = -1;
    for (int i = 0; i < int(response.size()); ++i) {
        if (response[size_t(i)] != 0.0f) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return false;
    const int length = (last - first + ratio) / ratio;
    const int centre = first / ratio - At + length - 1;
    if (length < 2 || length > 128 || centre < 0 || centre >= length)
        return false;
    f->ratio = ratio;
    f->length = length;
    f->centre = centre;
    f->taps.assign(size_t(ratio) * size_t(length), 0.0f);
    for (int ph = 0; ph < ratio; ++ph)
        for (int i = 0; i < length; ++i) {
            const size_t from = size_t(ratio) * size_t(At + centre - i) + size_t(ph);
            f->taps[size_t(ph) * size_t(length) + size_t(i)] = from < response.size() ? response[from] : 0.0f;
        }
    std::vector<float> noise(3000);
    quint32 seed = 12345;
    for (float &s : noise) {
        seed = seed * 1103515245u + 12345u;
        s = float(int(seed >> 16) - 32768) / 40000.0f;
    }
    const std::vector<float> expected = swresampled(inRate, outRate, noise, 700);
    const std::vector<float> got = modelled(*f, noise);
    if (expected.empty() || got.size() != expected.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::fabs(got[i] - expected[i]) > 1e-5f)
            return false;
    f->sampleTap.assign(size_t(ratio), -1);
    for (int ph = 0; ph < ratio; ++ph) {
        const float *taps = f->taps.data() + size_t(ph) * size_t(length);
        int one = -1, others = 0;
        for (int i = 0; i < length; ++i) {
            if (taps[i] == 1.0f && one < 0)
                one = i;
            else if (taps[i] != 0.0f)
                ++others;
        }
        if (one >= 0 && others == 0)
            f->sampleTap[size_t(ph)] = one;
    }
    return true;
}

struct KnownFilter
{
    int inRate, outRate;
    bool ok;
    MonoUpsampler::Filter filter;
};

// Read once per rate pair for the process; decoders on any thread share it.
const MonoUpsampler::Filter *filterFor(int inRate, int outRate)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<KnownFilter>> known;
    const std::lock_guard<std::mutex> held(lock);
    for (const auto &k : known)
        if (k->inRate == inRate && k->outRate == outRate)
            return k->ok ? &k->filter : nullptr;
    auto k = std::make_unique<KnownFilter>();
    k->inRate = inRate;
    k->outRate = outRate;
    k->ok = readFilter(inRate, outRate, &k->filter);
    known.push_back(std::move(k));
    return known.back()->ok ? &known.back()->filter : nullptr;
}

inline qint16 toSample(float v)
{
    // As swresample rounds: to nearest, ties to even, then clipped.
    return qint16(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

inline void writeBoth(qint16 *stereo, qint16 s)
{
    stereo[0] = stereo[1] = s;
}

#ifdef MONO_UPSAMPLER_X86
__attribute__((target("avx2,fma"))) inline __m128i samplesAvx2(__m256 v)
{
    const __m256 scaled = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, _mm256_set1_ps(32768.0f)),
                                                      _mm256_set1_ps(-32768.0f)),
                                        _mm256_set1_ps(32767.0f));
    const __m256i n = _mm256_cvtps_epi32(scaled);
    return _mm_packs_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1));
}

// Eight windows at once: each tap meets eight neighbouring samples; a phase that is the
// sample itself is read, not filtered.
// Length is the taps a phase has when known here (swresample's default filter has 32), so the
// sums unroll; 0 reads it from the filter.
template<int Ratio, int Length>
__attribute__((target("avx2,fma"))) int runAvx2(const MonoUpsampler::Filter &f, const float *window, int count,
                                                qint16 *stereo)
{
    const int length = Length ? Length : f.length;
    const float *taps = f.taps.data();
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        __m128i made[Ratio];
        for (int ph = 0; ph < Ratio; ++ph) {
            if (f.sampleTap[size_t(ph)] >= 0) {
                made[ph] = samplesAvx2(_mm256_loadu_ps(window + k + f.sampleTap[size_t(ph)]));
                continue;
            }
            const float *phase = taps + ph * length;
            const float *x = window + k;
            // Four sums, so each multiply-add need not wait for the one before.
            __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
            int i = 0;
#pragma GCC unroll 8
            for (; i + 4 <= length; i += 4) {
                a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_broadcast_ss(phase + i), a0);
                a1 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 1), _mm256_broadcast_ss(phase + i + 1), a1);
                a2 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 2), _mm256_broadcast_ss(phase + i + 2), a2);
                a3 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i + 3), _mm256_broadcast_ss(phase + i + 3), a3);
            }
            for (; i < length; ++i)
                a0 = _mm256_fmadd_ps(_mm256_loadu_ps(x + i), _mm256_broadcast_ss(phase + i), a0);
            made[ph] = samplesAvx2(_mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
        }
        auto *to = reinterpret_cast<__m128i *>(stereo + size_t(k) * Ratio * 2);
        if constexpr (Ratio == 2) {
            // Window j's two outputs, each in both channels: a a b b.
            const __m128i low = _mm_unpacklo_epi16(made[0], made[1]), high = _mm_unpackhi_epi16(made[0], made[1]);
            _mm_storeu_si128(to, _mm_unpacklo_epi16(low, low));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, low));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, high));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, high));
        } else {
            alignas(16) qint16 each[Ratio][8];
            for (int ph = 0; ph < Ratio; ++ph)
                _mm_store_si128(reinterpret_cast<__m128i *>(each[ph]), made[ph]);
            qint16 *out = stereo + size_t(k) * Ratio * 2;
            for (int j = 0; j < 8; ++j)
                for (int ph = 0; ph < Ratio; ++ph)
                    writeBoth(out + (j * Ratio + ph) * 2, each[ph][j]);
        }
    }
    return k;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

__attribute__((target("avx2,fma"))) int scaledAvx2(const float *in, int count, float gain, float *out)
{
    const __m256 g = _mm256_set1_ps(gain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_loadu_ps(in + i), g));
    return i;
}
#endif

// Each sample times the gain, as swresample's matrix makes it.
void scaled(const float *in, int count, float gain, float *out)
{
    int i = 0;
#ifdef MONO_UPSAMPLER_X86
    if (hasAvx2())
        i = scaledAvx2(in, count, gain, out);
#endif
    for (; i < count; ++i)
        out[i] = in[i] * gain;
}

} // namespace

bool MonoUpsampler::available()
{
#ifdef MONO_UPSAMPLER_X86
    return hasAvx2();
#else
    return false;
#endif
}

std::unique_ptr<MonoUpsampler> MonoUpsampler::make(int inRate, int outRate, float gain)
{
    if (!available() || inRate <= 0 || outRate <= 0 || outRate % inRate != 0)
        return {};
    const int ratio = outRate / inRate;
    if (ratio != 2 && ratio != 4)
        return {};
    const Filter *filter = filterFor(inRate, outRate);
    if (!filter)
        return {};
    return std::unique_ptr<MonoUpsampler>(new MonoUpsampler(*filter, gain));
}

int MonoUpsampler::pairsFor(int count) const
{
    if (count <= 0)
        return 0;
    const size_t size = m_size + size_t(count) + (m_started ? 0 : size_t(m_filter.centre));
    if ((!m_started && m_size + size_t(count) <= size_t(m_filter.centre)) || size < size_t(m_filter.length))
        return 0;
    return int(size - size_t(m_filter.length) + 1) * m_filter.ratio;
}

void MonoUpsampler::push(const float *samples, int count, qint16 *stereo)
{
    if (count <= 0)
        return;
    const size_t centre = size_t(m_filter.centre);
    const size_t need = m_size + size_t(count) + (m_started ? 0 : centre);
    if (need > m_capacity) {
        const size_t capacity = std::max(need, 2 * m_capacity);
        std::unique_ptr<float[]> grown(new float[capacity]);
        if (m_size)
            memcpy(grown.get(), m_window.get(), m_size * sizeof(float));
        m_window = std::move(grown);
        m_capacity = capacity;
    }
    scaled(samples, count, m_gain, m_window.get() + m_size);
    m_size += size_t(count);
    if (!m_started) {
        // The start mirrored about the first sample, once the samples for it are there.
        if (m_size <= centre)
            return;
        float *w = m_window.get();
        memmove(w + centre, w, m_size * sizeof(float));
        for (size_t j = 0; j < centre; ++j)
            w[j] = w[2 * centre - j];
        m_size += centre;
        m_started = true;
    }
    if (m_size < size_t(m_filter.length))
        return;
    const int windows = int(m_size - size_t(m_filter.length)) + 1;
    run(windows, stereo);
    m_size -= size_t(windows);
    memmove(m_window.get(), m_window.get() + windows, m_size * sizeof(float));
}

void MonoUpsampler::run(int count, qint16 *stereo) const
{
    const Filter &f = m_filter;
    int k = 0;
#ifdef MONO_UPSAMPLER_X86
    if (hasAvx2())
        k = f.length == 32 ? (f.ratio == 2 ? runAvx2<2, 32>(f, m_window.get(), count, stereo)
                                           : runAvx2<4, 32>(f, m_window.get(), count, stereo))
                           : (f.ratio == 2 ? runAvx2<2, 0>(f, m_window.get(), count, stereo)
                                           : runAvx2<4, 0>(f, m_window.get(), count, stereo));
#endif
    for (; k < count; ++k)
        for (int ph = 0; ph < f.ratio; ++ph)
            writeBoth(stereo + (size_t(k) * size_t(f.ratio) + size_t(ph)) * 2,
                      toSample(filtered(f, m_window.get() + k, ph)));
}
