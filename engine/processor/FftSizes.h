#pragma once

/** FFT sizes of the three spectral modules for one sample rate. Only the exact
    rates listed get their own sizes; every other rate uses the 44.1/48 kHz set. */
struct FftSizes
{
    int noiseReduction;
    int autoEQ;
    int voiceActivity;

    static constexpr FftSizes forSampleRate (double sampleRate) noexcept
    {
        if (sampleRate == 24000.0)
            return { 1024, 2048, 512 };
        if (sampleRate == 88200.0 || sampleRate == 96000.0)
            return { 4096, 8192, 2048 };
        if (sampleRate == 192000.0)
            return { 8192, 16384, 4096 };
        return { 2048, 4096, 1024 };
    }
};
