/*
 * Reads the reference cases for the nn tests from whitespace-separated text files and regenerates
 * their pseudo-random tensors. load turns each file into Cases holding integer params and float
 * tensors. find picks one case by name, and near compares a computed buffer against an expected
 * one with a relative tolerance, returning a gtest assertion result. Tests also call generate
 * directly to rebuild inputs without storing them.
 */
#pragma once

// Reader for the reference vectors in tests/nn/golden, written by
// tools/quelmira_tools/nn_reference/generate_golden.py (which documents the
// format and the weight generator mirrored here).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef QUELMIRA_SOURCE_DIR
#error "QUELMIRA_SOURCE_DIR must name the source tree (set in tests/CMakeLists.txt)"
#endif

namespace golden
{
// value = float((2 * (state >> 8) - 2^24) * 2^-24) * scale, state an LCG;
// exact in float for power-of-two scales, so it matches the Python side bit
// for bit.
inline std::vector<float> generate (std::uint32_t seed, std::size_t count, float scale)
{
    std::vector<float> values (count);
    std::uint32_t state = seed;
    for (auto& value : values)
    {
        // A 32-bit LCG step; unsigned arithmetic wraps modulo 2^32.
        state = 1664525u * state + 1013904223u;
        const auto m = static_cast<std::int32_t> (state >> 8);
        // m runs from 0 to 2^24 − 1, so 2m − 2^24 runs from −2^24 to 2^24 − 2 and the value lies
        // in [−1, 1) × scale. For example, m = 2^23 gives exactly 0.
        value = static_cast<float> (2 * m - (1 << 24)) * 0x1p-24f * scale;
    }
    return values;
}

struct Case
{
    std::string name;
    std::map<std::string, long> params;
    std::map<std::string, std::vector<float>> tensors;

    // Both use at(), so a missing key throws std::out_of_range.
    long param (const std::string& key) const { return params.at (key); }
    const std::vector<float>& tensor (const std::string& key) const { return tensors.at (key); }
};

inline std::vector<Case> load (const std::string& fileName)
{
    const std::string path = std::string (QUELMIRA_SOURCE_DIR) + "/tests/nn/golden/" + fileName;
    std::ifstream in (path);
    if (! in)
        throw std::runtime_error ("cannot open " + path);

    std::vector<Case> cases;
    std::string word;
    // Each record is a keyword followed by fields: "case name", "param key value", "gen key seed
    // scale count" or "data key count v1 … vcount". "end" is accepted and ignored.
    while (in >> word)
    {
        if (word[0] == '#')
        {
            // A token beginning with # discards the rest of its line.
            std::getline (in, word);
        }
        else if (word == "case")
        {
            // Every later record attaches to the most recent case.
            cases.emplace_back();
            in >> cases.back().name;
        }
        else if (word == "param")
        {
            std::string key;
            long value = 0;
            in >> key >> value;
            // A repeated key overwrites the earlier value; tensors behave the same way.
            cases.back().params[key] = value;
        }
        else if (word == "gen")
        {
            std::string key;
            std::uint32_t seed = 0;
            double scale = 0;
            std::size_t count = 0;
            in >> key >> seed >> scale >> count;
            cases.back().tensors[key] = generate (seed, count, static_cast<float> (scale));
        }
        else if (word == "data")
        {
            std::string key;
            std::size_t count = 0;
            in >> key >> count;
            std::vector<float> values (count);
            for (auto& value : values)
                in >> value;
            cases.back().tensors[key] = std::move (values);
        }
        else if (word != "end")
        {
            throw std::runtime_error ("unexpected '" + word + "' in " + path);
        }
        // Any failed read other than reaching end of file aborts the load, such as a non-number
        // where a value is expected.
        if (! in && ! in.eof())
            throw std::runtime_error ("malformed " + path);
    }
    return cases;
}

inline const Case& find (const std::vector<Case>& cases, const std::string& name)
{
    // The first case with the name wins.
    for (const auto& c : cases)
        if (c.name == name)
            return c;
    throw std::runtime_error ("no reference case " + name);
}

// |actual - expected| <= 1e-5 x max(1, |expected|), element by element.
inline ::testing::AssertionResult near (const float* actual, const float* expected, std::size_t count,
                                        const std::string& where)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        // For example, expected 200 allows a difference of 0.002, and expected 0.5 allows 1e-5.
        const double tolerance = 1e-5 * std::max (1.0, std::abs (static_cast<double> (expected[i])));
        // Because the test is written as not(diff <= tolerance), a NaN on either side fails.
        if (! (std::abs (static_cast<double> (actual[i]) - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << where << " element " << i << ": got " << actual[i] << ", expected " << expected[i];
    }
    return ::testing::AssertionSuccess();
}
} // namespace golden
