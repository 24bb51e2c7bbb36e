// The audio thread designs equaliser bands while the editor's timer reads them
// into the curve. Meaningful under ThreadSanitizer (scripts/sanitize); in a plain
// build it still checks that the last design always reaches the curve.

#include "engine/equaliser/ParametricEQ.h"
#include "tests/support/ParameterTreeProcessor.h"
#include "ui/equaliser/GainCurveComponent.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <thread>

TEST (Concurrency, EqualiserCurveReadsBandsWhileTheAudioThreadDesignsThem)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ParameterTreeProcessor host;
    AutoEQState state;
    state.parameters = &host.parameters;
    ParametricEQ equaliser (state);
    equaliser.prepare ({ 48000.0, 64, 2 });

    GainCurveComponent curve (state);
    curve.setSize (228, 192);
    curve.updateFromProcessor();

    std::atomic<bool> running { true };
    std::atomic<int> designs { 0 };
    constexpr float finalGain = 0.5f;

    // What automatic estimates do on the audio thread: new gains, a design per band.
    std::thread audio ([&] {
        juce::Random random (11);
        while (running)
        {
            for (int b = 1; b <= 3; ++b)
            {
                equaliser.bands[(size_t) b].gain = 0.3f + 2.0f * random.nextFloat();
                equaliser.updateBand (b);
            }
            ++designs;
        }
        equaliser.bands[2].gain = finalGain;
        equaliser.updateBand (2);
    });

    // Ticks until the audio thread has redesigned the bands many times meanwhile.
    for (int tick = 0; tick < 300 || designs < 2000; ++tick)
        curve.updateFromProcessor();
    running = false;
    audio.join();

    // Every band ends up shown with its latest design.
    curve.updateFromProcessor();
    juce::dsp::IIR::Coefficients<float> latest;
    ASSERT_TRUE (state.readCoefficients (2, latest));
    const float peakX = curve.frequencyToX (equaliser.bands[2].frequency);
    const auto& path = curve.getCurvePath();
    float nearestY = 0.0f, nearestDistance = 1.0e9f;
    juce::PathFlatteningIterator it (path);
    while (it.next())
        if (std::abs (it.x2 - peakX) < nearestDistance)
        {
            nearestDistance = std::abs (it.x2 - peakX);
            nearestY = it.y2;
        }

    double product = 1.0;
    for (int b = 0; b < 4; ++b)
    {
        juce::dsp::IIR::Coefficients<float> set;
        ASSERT_TRUE (state.readCoefficients (b, set));
        product *= set.getMagnitudeForFrequency (equaliser.bands[2].frequency, 48000.0);
    }
    EXPECT_LT (nearestDistance, 1.0f);
    EXPECT_NEAR (nearestY, curve.gainToY ((float) product, state.displayMinDb, state.displayMaxDb, 0.0f), 1.0f);
}
