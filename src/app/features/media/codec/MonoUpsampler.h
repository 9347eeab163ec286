#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

// Mono float sound raised to the output rate by a whole ratio (22050 or 11025 Hz to 44100 Hz)
// and written to both channels of 16-bit PCM: the samples swresample makes for the same input
// with its default filter (its mirrored start, as many samples, each within one step of its),
// for a sixth of its work. The filter is swresample's own, read once from its impulse response
// and checked against it; where that fails, make() gives null and swresample does the work.
class MonoUpsampler
{
public:
    // Where the processor has no AVX2, swresample's own vector code is the faster one.
    static bool available();
    // Null when outRate is not 2 or 4 times inRate, swresample's filter is not the shape this
    // reads, or available() is false. gain scales every sample first, as swresample's matrix does.
    static std::unique_ptr<MonoUpsampler> make(int inRate, int outRate, float gain);

    // How many stereo pairs push() of `count` samples makes.
    int pairsFor(int count) const;
    // Writes the stereo pairs these samples complete (pairsFor(count) of them) to `stereo`.
    void push(const float *samples, int count, qint16 *stereo);

    // The filter of one ratio: `length` taps per phase, phase after phase; the first tap of a
    // phase meets the sample `centre` places before the one it is centred on.
    struct Filter
    {
        int ratio = 0;
        int length = 0;
        int centre = 0;
        std::vector<float> taps;
        // Per phase, the tap of a phase that is the sample itself (one tap of 1, the rest 0),
        // or -1: swresample's first phase is, and its output is the sample, exactly.
        std::vector<int> sampleTap;
    };

private:
    explicit MonoUpsampler(const Filter &filter, float gain) : m_filter(filter), m_gain(gain) {}
    // Writes the pairs of outputs whose windows start at 0..count-1 of m_window.
    void run(int count, qint16 *stereo) const;

    const Filter &m_filter;
    const float m_gain;
    // Samples (gain applied) not yet past every window, after the mirrored start once it is made.
    std::unique_ptr<float[]> m_window;
    size_t m_size = 0, m_capacity = 0;
    bool m_started = false;
};
