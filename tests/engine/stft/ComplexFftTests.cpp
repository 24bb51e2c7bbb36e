#include "engine/stft/ComplexFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<float>;
using ComplexD = std::complex<double>;

std::vector<Complex> randomPoints (int size, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::vector<Complex> points ((size_t) size);
    for (auto& p : points)
        p = Complex (value (random), value (random));
    return points;
}

// Direct DFT in double precision; the exponent is reduced modulo M so that
// every factor comes from one table of exact-angle values.
std::vector<ComplexD> directDft (const std::vector<Complex>& x, double sign)
{
    const auto m = x.size();
    std::vector<ComplexD> roots (m), result (m);
    for (size_t k = 0; k < m; ++k)
        roots[k] = std::polar (1.0, sign * 2.0 * std::numbers::pi * (double) k / (double) m);
    for (size_t k = 0; k < m; ++k)
    {
        ComplexD sum = 0.0;
        for (size_t n = 0; n < m; ++n)
            sum += ComplexD (x[n]) * roots[n * k % m];
        result[k] = sum;
    }
    return result;
}

// ||a - b|| / ||b|| over all points.
double relativeError (const std::vector<Complex>& a, const std::vector<ComplexD>& b, double scale)
{
    double difference = 0.0, reference = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        difference += std::norm (ComplexD (a[i]) - scale * b[i]);
        reference += std::norm (scale * b[i]);
    }
    return std::sqrt (difference / reference);
}
} // namespace

// Every order from a single point up to the largest half-size transform the
// real FFT uses (16384 real samples), both directions. A float FFT's relative
// error grows like log2 M times the float epsilon; the bound leaves room for
// twiddle rounding but fails on any wrong twiddle or misplaced point.
TEST (ComplexFft, MatchesADirectDftInBothDirections)
{
    for (int order = 0; order <= 13; ++order)
    {
        SCOPED_TRACE (order);
        const int m = 1 << order;
        const auto input = randomPoints (m, 7u + (unsigned) order);
        ComplexFft fft (order);
        ASSERT_EQ (fft.getSize(), m);

        const double bound = 4.0e-8 * (order + 1);
        for (bool inverse : { false, true })
        {
            SCOPED_TRACE (inverse ? "inverse" : "forward");
            std::vector<Complex> output ((size_t) m);
            fft.perform (input.data(), output.data(), inverse);
            const auto reference = directDft (input, inverse ? 1.0 : -1.0);
            EXPECT_LT (relativeError (output, reference, inverse ? 1.0 / m : 1.0), bound);
        }
    }
}

// In place, forward then inverse gives the input back; an impulse and a
// single frequency give their exact textbook transforms.
TEST (ComplexFft, RoundTripsInPlaceAndTransformsImpulsesExactly)
{
    for (int order : { 1, 2, 3, 7, 8, 12, 13 })
    {
        SCOPED_TRACE (order);
        const int m = 1 << order;
        ComplexFft fft (order);

        const auto input = randomPoints (m, 50u + (unsigned) order);
        auto data = input;
        fft.perform (data.data(), data.data(), false);
        fft.perform (data.data(), data.data(), true);
        for (int n = 0; n < m; ++n)
        {
            ASSERT_NEAR (data[(size_t) n].real(), input[(size_t) n].real(), 2.0e-6f) << n;
            ASSERT_NEAR (data[(size_t) n].imag(), input[(size_t) n].imag(), 2.0e-6f) << n;
        }

        // A unit impulse at n = 1 transforms to e^(-2 pi i k / M) at bin k.
        std::vector<Complex> impulse ((size_t) m, Complex (0.0f));
        impulse[1] = Complex (1.0f);
        fft.perform (impulse.data(), impulse.data(), false);
        for (int k = 0; k < m; ++k)
        {
            const auto expected = std::polar (1.0, -2.0 * std::numbers::pi * k / m);
            ASSERT_NEAR (impulse[(size_t) k].real(), expected.real(), 1.0e-6) << k;
            ASSERT_NEAR (impulse[(size_t) k].imag(), expected.imag(), 1.0e-6) << k;
        }
    }
}
