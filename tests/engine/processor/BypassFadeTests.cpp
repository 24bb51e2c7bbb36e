// Toggling "bypass" fades between the processed and the plain (delayed) signal
// instead of switching: no step in the audio, and the plain signal once the
// fade is over.
#include "tests/engine/processor/ProcessorFixture.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;
} // namespace

class BypassFade : public ProcessorFixture
{
protected:
    /** Renders seconds of a 200 Hz sine of amplitude 0.05 (both channels),
        continuing the phase, and appends channel 0 of input and output. */
    void render (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * rate); done += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto x =
                    (float) (0.05
                             * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * (double) position++ / rate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
                input.push_back (x);
            }
            processor.processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
    }

    static double largestStep (const std::vector<float>& y, size_t from, size_t to)
    {
        double step = 0.0;
        for (size_t n = from + 1; n < to; ++n)
            step = std::max (step, (double) std::abs (y[n] - y[n - 1]));
        return step;
    }

    juce::int64 position = 0;
    std::vector<float> input, output;
};

TEST_F (BypassFade, TogglesWithoutAStepAndEndsOnThePlainSignal)
{
    processor.prepareToPlay (rate, block);
    // A plain +12 dB gain after the noise reduction: processed and plain
    // signals differ by a factor of four.
    setParameter ("noise_reduction_enabled", 0.0f);
    setParameter ("compressor_static", 1.0f);
    setParameter ("eq_static", 1.0f);
    setParameter ("eq_makeup", 12.0f);
    render (1.0); // the make-up gain ramps in over 0.2 s
    const size_t toggledOn = output.size();
    const double processedStep = largestStep (output, toggledOn - 4800, toggledOn);
    ASSERT_GT (processedStep, 0.004); // the make-up is in place (plain: 0.0013)

    setParameter ("bypass", 1.0f);
    render (0.1);
    const size_t toggledOff = output.size();
    setParameter ("bypass", 0.0f);
    render (0.1);

    // A switch would step by three times the signal (0.15); the fade keeps
    // every step within the processed signal's own.
    EXPECT_LE (largestStep (output, toggledOn - 1, output.size()), processedStep * 1.05);

    // 20 ms after the toggle the output is the input, delayed by the latency.
    const int latency = processor.getLatencySamples();
    double deviation = 0.0;
    for (size_t n = toggledOn + (size_t) (0.021 * rate); n < toggledOff; ++n)
        deviation = std::max (deviation, (double) std::abs (output[n] - input[n - (size_t) latency]));
    EXPECT_LT (deviation, 1.0e-5);

    // Back on, the processed level returns: four times the input's.
    double peak = 0.0;
    for (size_t n = toggledOff + (size_t) (0.021 * rate); n < output.size(); ++n)
        peak = std::max (peak, (double) std::abs (output[n]));
    EXPECT_NEAR (peak, 4.0 * 0.05, 0.02);
}
