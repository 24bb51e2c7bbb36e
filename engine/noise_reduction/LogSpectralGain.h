#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The rule that turns the noise network's per-band values into per-bin gains.

    A network value p for a band is read as the probability of a normal
    distribution of the a-priori SNR (mean -5 dB, deviation 22 dB): its quantile
    x = -5 + 22 sqrt(2) erfinv(2p - 1) dB is the band's a-priori SNR. That ratio
    becomes a gain through the log-spectral amplitude estimator of Ephraim and
    Malah (1985), with the exponential-integral argument set to the a-priori
    ratio itself:

        G(xi) = xi / (1 + xi) * exp(E1(xi) / 2)

    G is read from one process-wide table. Everything here is stateless apart
    from that table and the exponential-integral table, both built once.
*/
namespace NoiseReduction
{
/** Bins 0 .. 333 of a frame carry the bands; the rest is one region above them. */
inline constexpr int numBins = 334;
inline constexpr int numBands = 256;

/** Band layout, used in both directions: bands 0 .. 209 are single bins, bands
    210 .. 239 two bins each from bin 210, bands 240 .. 255 four bins each from
    bin 270. */
inline constexpr int firstBinOfBand (int band) noexcept
{
    if (band < 210)
        return band;
    if (band < 240)
        return 210 + 2 * (band - 210);
    return 270 + 4 * (band - 240);
}

inline constexpr int binsInBand (int band) noexcept
{
    return band < 210 ? 1 : (band < 240 ? 2 : 4);
}

/** Deviation and mean (dB) of the a-priori SNR a network value describes, per
    band. Sized to the bin count; the first 256 entries are read. */
inline constexpr std::array<float, numBins> snrScaleTable = [] {
    std::array<float, numBins> table {};
    table.fill (22.0f);
    return table;
}();

inline constexpr std::array<float, numBins> snrOffsetTable = [] {
    std::array<float, numBins> table {};
    table.fill (-5.0f);
    return table;
}();

/** Ei(n) for the integers n = 7 .. 50 (entry n - 7), Ei(7) = 191.5047433355014
    to Ei(50) = 1.058563689713169e20, from the power series gamma + ln n +
    sum n^k / (k k!), whose terms are all positive for n > 0; summed with
    compensation, every entry is the correctly rounded double. Built on first
    use, allocates nothing. */
const std::array<double, 44>& exponentialIntegralTable() noexcept;

/** The exponential integral Ei(x) for real x, in double precision: continued
    fraction below -5 and from 50 up, power series up to 6.8, and between 6.8
    and 50 a series about the nearest integer of the table. Ei(0) is the
    lowest double. */
double expIntegralEi (double x) noexcept;

/** The continued-fraction branch of expIntegralEi. */
double expIntegralEiContinuedFraction (double x) noexcept;

/** Log-spectral amplitude gain for an a-priori SNR in dB: about 7.49e-4 at
    -60 dB, 0.558 at 0 dB, 0.9999 at 40 dB. Evaluates the exponential integral:
    for building the table, not for per-frame use. */
float lsaGain (float snrDb) noexcept;

/** The shared gain table: lsaGain over -60 .. 40 dB at 4096 points, linearly
    interpolated and clamped to its range. Built (and allocated) on the first
    call, with thread-safe initialisation; read-only afterwards. */
const juce::dsp::LookupTableTransform<float>& getLsaGainTable();

/** Single-precision inverse error function (two-branch polynomial in
    ln(1 - u^2), fused multiply-adds). Gives +-infinity at u = +-1. */
float erfInv (float u) noexcept;

/** Audio thread. probabilities: 256 network values in [0, 1], used as scratch
    (overwritten with the band gains). binGains: 334 gains written, each band's
    gain copied to each of its bins. getLsaGainTable() must have been called
    once before. Allocates nothing. */
void probabilitiesToBinGains (float* probabilities, float* binGains) noexcept;
} // namespace NoiseReduction
