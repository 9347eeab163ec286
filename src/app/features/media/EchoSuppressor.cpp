#include "features/media/EchoSuppressor.h"

#include "features/media/codec/FlvMediaDecoder.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <QHash>
#include <QList>
#include <QtGlobal>

namespace {
// One played stream: its samples at the microphone's rate, oldest first.
struct FarStream
{
    SpeexResamplerState *resampler = nullptr;
    QList<spx_int16_t> samples;
};
} // namespace

struct EchoSuppressor::Private
{
    SpeexEchoState *echo = nullptr;
    SpeexPreprocessState *pre = nullptr;
    int frame = 0;
    QByteArray mic; // samples not yet a whole frame
    QHash<const void *, FarStream> far;
};

EchoSuppressor::EchoSuppressor(int sampleRate) : d(new Private), m_rate(qBound(8000, sampleRate, 48000))
{
    d->frame = m_rate / 50;
    d->echo = speex_echo_state_init(d->frame, m_rate / 5); // a 200 ms tail
    speex_echo_ctl(d->echo, SPEEX_ECHO_SET_SAMPLING_RATE, &m_rate);
    d->pre = speex_preprocess_state_init(d->frame, m_rate);
    speex_preprocess_ctl(d->pre, SPEEX_PREPROCESS_SET_ECHO_STATE, d->echo);
    // Echo only: the noise suppressor would take a steady voice or tone for noise.
    int off = 0;
    speex_preprocess_ctl(d->pre, SPEEX_PREPROCESS_SET_DENOISE, &off);
}

EchoSuppressor::~EchoSuppressor()
{
    for (const FarStream &f : std::as_const(d->far))
        if (f.resampler)
            speex_resampler_destroy(f.resampler);
    speex_preprocess_state_destroy(d->pre);
    speex_echo_state_destroy(d->echo);
    delete d;
}

void EchoSuppressor::farEnd(const QByteArray &playedStereo, const void *stream, double volume)
{
    FarStream &f = d->far[stream];
    if (!f.resampler) {
        int err = 0;
        f.resampler = speex_resampler_init(1, FlvMediaDecoder::OutputRate, spx_uint32_t(m_rate), 3, &err);
        if (!f.resampler)
            return;
    }
    const double gain = qBound(0.0, volume, 1.0);
    const auto *s = reinterpret_cast<const qint16 *>(playedStereo.constData());
    const qsizetype frames = playedStereo.size() / 4;
    QList<spx_int16_t> mono(frames);
    for (qsizetype i = 0; i < frames; ++i)
        mono[i] = spx_int16_t((int(s[2 * i]) + int(s[2 * i + 1])) / 2 * gain);
    spx_uint32_t inLen = spx_uint32_t(frames);
    QList<spx_int16_t> out(qsizetype(frames) * m_rate / FlvMediaDecoder::OutputRate + 16);
    spx_uint32_t outLen = spx_uint32_t(out.size());
    speex_resampler_process_int(f.resampler, 0, mono.constData(), &inLen, out.data(), &outLen);
    out.resize(qsizetype(outLen));
    f.samples.append(out);
    // A second of far end at most: older sound can no longer come back as echo.
    if (f.samples.size() > m_rate)
        f.samples.remove(0, f.samples.size() - m_rate);
}

void EchoSuppressor::farEndGone(const void *stream)
{
    const auto it = d->far.find(stream);
    if (it == d->far.end())
        return;
    if (it->resampler)
        speex_resampler_destroy(it->resampler);
    d->far.erase(it);
}

QByteArray EchoSuppressor::process(const QByteArray &micMono16)
{
    d->mic.append(micMono16);
    const qsizetype bytes = qsizetype(d->frame) * 2;
    QByteArray out;
    QByteArray farFrame(bytes, Qt::Uninitialized);
    QList<int> mix(d->frame);
    while (d->mic.size() >= bytes) {
        // What the speakers play in this frame: every stream's next samples, summed.
        mix.fill(0);
        for (FarStream &f : d->far) {
            const qsizetype have = qMin(qsizetype(d->frame), f.samples.size());
            for (qsizetype i = 0; i < have; ++i)
                mix[i] += f.samples[i];
            f.samples.remove(0, have);
        }
        auto *farSamples = reinterpret_cast<spx_int16_t *>(farFrame.data());
        for (int i = 0; i < d->frame; ++i)
            farSamples[i] = spx_int16_t(qBound(-32768, mix[i], 32767));
        QByteArray clean(bytes, Qt::Uninitialized);
        speex_echo_cancellation(d->echo, reinterpret_cast<const spx_int16_t *>(d->mic.constData()),
                                reinterpret_cast<const spx_int16_t *>(farFrame.constData()),
                                reinterpret_cast<spx_int16_t *>(clean.data()));
        speex_preprocess_run(d->pre, reinterpret_cast<spx_int16_t *>(clean.data()));
        out.append(clean);
        d->mic.remove(0, bytes);
    }
    return out;
}
