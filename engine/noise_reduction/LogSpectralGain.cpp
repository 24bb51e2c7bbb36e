#include "engine/noise_reduction/LogSpectralGain.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NoiseReduction
{
namespace
{
    // Stopping tolerance of every series: ten times the double machine epsilon.
    constexpr double tolerance = 2.220446049250313e-15;
    constexpr double eulerGamma = 0.5772156649015329;

    // Beyond a few hundred steps every branch has long converged; the cap only
    // keeps a pathological argument from looping for ever.
    constexpr int maxIterations = 100000;

    // q := c0, then q := fma (q, t, c) for each further coefficient.
    template <std::size_t N>
    float horner (const float (&coefficients)[N], float t) noexcept
    {
        float q = coefficients[0];
        for (std::size_t i = 1; i < N; ++i)
            q = std::fma (q, t, coefficients[i]);
        return q;
    }

    // Neumaier's compensated sum: sum + compensation holds the exact running
    // total to about twice double precision.
    struct CompensatedSum
    {
        double sum = 0.0, compensation = 0.0;

        void add (double value) noexcept
        {
            const double next = sum + value;
            compensation += std::abs (sum) >= std::abs (value) ? (sum - next) + value : (value - next) + sum;
            sum = next;
        }
        double result() const noexcept { return sum + compensation; }
    };

    // Ei(n) = gamma + ln n + sum_k n^k / (k k!) for an integer n > 0. Every
    // term is positive, so the sum loses nothing to cancellation; the running
    // n^k / k! is carried as a double-double (hi + lo, error-free products via
    // fma) and the terms summed with compensation, so that the 50-odd steps up
    // to Ei(50) do not pile up rounding. The result is correctly rounded over
    // 7 .. 50.
    double exponentialIntegralAtInteger (int n) noexcept
    {
        const auto x = (double) n;
        double hi = 1.0, lo = 0.0; // n^k / k!
        CompensatedSum series;
        for (int k = 1; k < 400; ++k)
        {
            const auto divisor = (double) k;

            // (hi + lo) * n
            const double product = hi * x;
            const double productError = std::fma (hi, x, -product) + lo * x;
            const double scaledHi = product + productError;
            const double scaledLo = productError - (scaledHi - product);

            // ... / k
            const double quotient = scaledHi / divisor;
            const double quotientLo = (std::fma (-quotient, divisor, scaledHi) + scaledLo) / divisor;
            hi = quotient + quotientLo;
            lo = quotientLo - (hi - quotient);

            // term = n^k / (k k!)
            const double term = hi / divisor;
            const double termLo = (std::fma (-term, divisor, hi) + lo) / divisor;
            series.add (term);
            series.add (termLo);
            if (term < 1.0e-20 * series.sum)
                break;
        }
        series.add (std::log (x));
        series.add (eulerGamma);
        return series.result();
    }
} // namespace

const std::array<double, 44>& exponentialIntegralTable() noexcept
{
    static const std::array<double, 44> table = [] {
        std::array<double, 44> values {};
        for (int n = 7; n <= 50; ++n)
            values[(std::size_t) (n - 7)] = exponentialIntegralAtInteger (n);
        return values;
    }();
    return table;
}

double expIntegralEiContinuedFraction (double x) noexcept
{
    // Convergents A / B of Ei(x) = -e^x / (1 - x - 1 / (3 - x - 4 / (5 - x - ...))),
    // rescaled by B whenever it grows beyond 1 so nothing overflows.
    //
    // Every A is proportional to the leading e^x, so the recursion runs with 1
    // in its place and e^x multiplies the result. Carried inside, e^x turns
    // subnormal from x below about -708: the convergents lose their precision,
    // the relative stopping test is never met and the loop crawls through
    // slow subnormal arithmetic up to its cap (the gain table reaches x = -1e4).
    double previousA = 1.0, currentA = 0.0;
    double previousB = 0.0, currentB = 1.0;
    double a = 1.0;
    double b = 1.0 - x;
    double nextA = b * currentA + a * previousA;
    double nextB = b * currentB + a * previousB;

    for (int j = 1;
         j < maxIterations && std::abs (nextA * currentB - currentA * nextB) > tolerance * std::abs (currentA * nextB);
         ++j)
    {
        if (std::abs (nextB) > 1.0)
        {
            previousA = currentA / nextB;
            currentA = nextA / nextB;
            previousB = currentB / nextB;
            currentB = 1.0;
        }
        else
        {
            previousA = currentA;
            currentA = nextA;
            previousB = currentB;
            currentB = nextB;
        }
        a = -(double) j * (double) j;
        b += 2.0;
        nextA = b * currentA + a * previousA;
        nextB = b * currentB + a * previousB;
    }
    return -std::exp (x) * (nextA / nextB);
}

double expIntegralEi (double x) noexcept
{
    if (x < -5.0)
        return expIntegralEiContinuedFraction (x);

    if (x == 0.0)
        return -std::numeric_limits<double>::max();

    if (x < 6.8)
    {
        // Ei(x) = gamma + ln|x| - e^x sum_k H_k (-x)^k / k!, H_k the harmonic numbers.
        const double y = -x;
        double sum = y, previous = 0.0;
        double power = y, factorial = 1.0, harmonic = 1.0;
        for (int k = 1; k < maxIterations && std::abs (sum - previous) > tolerance * std::abs (previous);)
        {
            previous = sum;
            ++k;
            power *= y;
            factorial *= (double) k;
            harmonic += 1.0 / (double) k;
            sum += harmonic * power / factorial;
        }
        return eulerGamma + std::log (std::abs (x)) - std::exp (x) * sum;
    }

    if (x < 50.0)
    {
        // Ei(n + d) = Ei(n) + e^n sum_j j! (e^d T_j(-d) - 1) / n^(j+1), with
        // T_j the exponential series of -d cut after j terms, about the
        // nearest integer n of the table.
        const int n = (int) (x + 0.5);
        const double d = x - (double) n;
        const double expD = std::exp (d);
        double sum = (expD - 1.0) / (double) n;
        double factorial = 1.0, nPower = (double) n, dPower = 1.0, partial = 1.0;
        double term = std::numeric_limits<double>::max();
        for (int j = 0; j < maxIterations && std::abs (term) > tolerance * std::abs (sum);)
        {
            ++j;
            factorial *= (double) j;
            nPower *= (double) n;
            dPower *= -d;
            partial += dPower / factorial;
            term = factorial * (expD * partial - 1.0) / nPower;
            sum += term;
        }
        return exponentialIntegralTable()[(std::size_t) (n - 7)] + sum * std::exp ((double) n);
    }

    return expIntegralEiContinuedFraction (x);
}

float lsaGain (float snrDb) noexcept
{
    const float ratio = std::pow (10.0f, snrDb / 10.0f);
    const float xi = std::max (1.0e-12f, ratio);

    // E1(xi) = -Ei(-xi)
    const double e1 = -expIntegralEi (-(double) xi);

    // G = exp(E1 / 2) xi / (1 + xi)
    return std::exp ((float) (0.5 * e1)) * xi / std::max (1.0e-12f, ratio + 1.0f);
}

const juce::dsp::LookupTableTransform<float>& getLsaGainTable()
{
    // Point i at -60 + 100 i / 4095 dB.
    static const juce::dsp::LookupTableTransform<float> table { [] (float snrDb) { return lsaGain (snrDb); }, -60.0f,
                                                                40.0f, 4096 };
    return table;
}

float erfInv (float u) noexcept
{
    static constexpr float tail[] = { 3.0369757e-10f, 2.932431e-8f, 1.2215033e-6f,  2.8410896e-5f, 3.9355297e-4f,
                                      3.0269881e-3f,  4.831858e-3f, -2.6464614e-1f, 8.400165e-1f };
    static constexpr float centre[] = { 5.4387783e-9f,  1.4328545e-7f, 1.2277479e-6f, 1.12963626e-7f, -5.6153076e-5f,
                                        -1.4769763e-4f, 2.3146868e-3f, 1.1539258e-2f, -2.3201548e-1f, 8.862269e-1f };

    // t = ln(1 - u^2); -infinity at u = +-1, which drives q to +infinity.
    const float t = std::log (std::fma (u, -u, 1.0f));
    const float q = std::abs (t) > 6.125f ? horner (tail, t) : horner (centre, t);
    return u * q;
}

void probabilitiesToBinGains (float* probabilities, float* binGains) noexcept
{
    const auto& table = getLsaGainTable();

    for (int band = 0; band < numBands; ++band)
    {
        // x = the p-quantile of N(-5 dB, 22 dB): -5 + 22 sqrt(2) erfinv(2p - 1)
        const float w = erfInv (2.0f * probabilities[band] - 1.0f);
        const float snrDb = snrScaleTable[(std::size_t) band] * 1.4142135f * w + snrOffsetTable[(std::size_t) band];

        // Written as "not above -60" so that a NaN also gives 0 rather than an
        // index the table cannot hold.
        probabilities[band] = snrDb > -60.0f ? table.processSample (snrDb) : 0.0f;
    }

    for (int band = 0; band < numBands; ++band)
    {
        const int first = firstBinOfBand (band);
        for (int i = 0; i < binsInBand (band); ++i)
            binGains[first + i] = probabilities[band];
    }
}
} // namespace NoiseReduction
