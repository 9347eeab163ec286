#include "features/media/EchoSuppressor.h"

#include "features/media/codec/FlvMediaDecoder.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <QtGlobal>

struct EchoSuppressor::Private
{
    SpeexEchoState *echo = nullptr;
    SpeexPreprocessState *pre = nullptr;
    SpeexResamplerState *resampler = nullptr;
    int frame = 0;
    QByteArray mic; // samples not yet a whole frame
    QByteArray far; // far-end samples at the microphone's rate, oldest first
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
    int err = 0;
    d->resampler = speex_resampler_init(1, FlvMediaDecoder::OutputRate, spx_uint32_t(m_rate), 3, &err);
}

EchoSuppressor::~EchoSuppressor()
{
    if (d->resampler)
        speex_resampler_destroy(d->resampler);
    speex_preprocess_state_destroy(d->pre);
    speex_echo_state_destroy(d->echo);
    delete d;
}

void EchoSuppressor::farEnd(const QByteArray &playedStereo)
{
    if (!d->resampler)
        return;
    const auto *s = reinterpret_cast<const qint16 *>(playedStereo.constData());
    const qsizetype frames = playedStereo.size() / 4;
    QList<spx_int16_t> mono(frames);
    for (qsizetype i = 0; i < frames; ++i)
        mono[i] = spx_int16_t((int(s[2 * i]) + int(s[2 * i + 1])) / 2);
    spx_uint32_t inLen = spx_uint32_t(frames);
    QList<spx_int16_t> out(qsizetype(frames) * m_rate / FlvMediaDecoder::OutputRate + 16);
    spx_uint32_t outLen = spx_uint32_t(out.size());
    speex_resampler_process_int(d->resampler, 0, mono.constData(), &inLen, out.data(), &outLen);
    d->far.append(reinterpret_cast<const char *>(out.constData()), qsizetype(outLen) * 2);
    // A second of far end at most: older sound can no longer come back as echo.
    const qsizetype limit = qsizetype(m_rate) * 2;
    if (d->far.size() > limit)
        d->far.remove(0, d->far.size() - limit);
}

QByteArray EchoSuppressor::process(const QByteArray &micMono16)
{
    d->mic.append(micMono16);
    const qsizetype bytes = qsizetype(d->frame) * 2;
    QByteArray out;
    QByteArray farFrame(bytes, Qt::Uninitialized);
    while (d->mic.size() >= bytes) {
        const qsizetype have = qMin(bytes, d->far.size());
        memcpy(farFrame.data(), d->far.constData(), size_t(have));
        memset(farFrame.data() + have, 0, size_t(bytes - have));
        d->far.remove(0, have);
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
