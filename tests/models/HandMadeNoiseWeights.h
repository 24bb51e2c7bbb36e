#pragma once

#include "models/WeightData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

/** A noise-network weight set built in the test: the names, order and sizes
    of the compiled-in set, every value zero unless set. With all weights zero
    every layer gives its bias, so the output mask is sigmoid of outputConv's
    bias, whatever the input: a mask the test chooses. */
class HandMadeNoiseWeights
{
public:
    HandMadeNoiseWeights()
    {
        for (const auto& tensor : Weights::noiseReductionNetworkTensors())
        {
            names.emplace_back (tensor.name);
            values.emplace_back ((size_t) tensor.numValues, 0.0f);
        }
    }

    std::vector<float>& operator[] (const std::string& name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return values[i];
        throw std::invalid_argument ("no tensor " + name);
    }

    /** The set as compiled-in tensors, one piece each. Valid while this object
        lives and is not changed. */
    Weights::TensorList list()
    {
        texts.clear();
        for (const auto& tensor : values)
            texts.push_back (toBase64 (tensor));
        piecePointers.clear();
        for (const auto& text : texts)
            piecePointers.push_back (text.c_str());
        tensors.clear();
        for (size_t i = 0; i < names.size(); ++i)
            tensors.push_back ({ names[i].c_str(), &piecePointers[i], 1, (int) values[i].size() });
        return { tensors.data(), (int) tensors.size() };
    }

    static std::string toBase64 (const std::vector<float>& floats)
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<std::uint8_t> bytes (floats.size() * 4);
        for (size_t i = 0; i < floats.size(); ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &floats[i], 4);
            for (int b = 0; b < 4; ++b)
                bytes[4 * i + (size_t) b] = (std::uint8_t) (bits >> (8 * b)); // little-endian
        }

        std::string text;
        for (size_t i = 0; i < bytes.size(); i += 3)
        {
            const size_t available = std::min<size_t> (3, bytes.size() - i);
            std::uint32_t group = 0;
            for (size_t b = 0; b < 3; ++b)
                group = (group << 8) | (b < available ? bytes[i + b] : 0u);
            for (size_t c = 0; c < 4; ++c)
                text += c <= available ? alphabet[(group >> (18 - 6 * c)) & 63u] : '=';
        }
        return text;
    }

    std::vector<std::string> names;
    std::vector<std::vector<float>> values;

private:
    std::vector<std::string> texts;
    std::vector<const char*> piecePointers;
    std::vector<Weights::Tensor> tensors;
};
