// Weight decoding at the size of the largest network: 11 million base64
// characters (about 2.06 million floats). Bytes per second count characters.

#include "nn/WeightDecoding.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::string makeText (std::size_t characters)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text (characters, 'A');
    std::uint32_t state = 3;
    for (auto& c : text)
    {
        state = 1664525u * state + 1013904223u;
        c = alphabet[state >> 26];
    }
    return text;
}
} // namespace

static void BM_DecodeBase64Floats (benchmark::State& state)
{
    const std::string text = makeText (11'000'000);
    for (auto _ : state)
    {
        std::vector<float> values; // fresh per tensor, as the constructors do
        decodeBase64Floats (text, values);
        benchmark::DoNotOptimize (values.data());
    }
    state.SetBytesProcessed (static_cast<std::int64_t> (state.iterations()) * static_cast<std::int64_t> (text.size()));
}
BENCHMARK (BM_DecodeBase64Floats)->Unit (benchmark::kMillisecond);
