#pragma once

// Hand-made weight sets for the voice-activity network, laid out exactly as
// the compiled-in ones: one base64 text per tensor in 500-character pieces.

#include "models/VADNetwork.h"
#include "models/WeightData.h"

#include <cstring>
#include <string>
#include <vector>

class VADTestWeights
{
public:
    /** Value counts of the 50 tensors in loading order. */
    static std::vector<int> counts()
    {
        std::vector<int> c { 12, 4, 96, 8, 384, 16, 1536, 32, 128, 4, 384, 16, 16, 1 };
        for (int block = 0; block < 6; ++block)
            c.insert (c.end(), { 256, 16, 768, 16, 256, 16 });
        return c;
    }

    /** Inputs feeding one value of each tensor (for weight scaling); 1 for biases. */
    static std::vector<int> fanIns()
    {
        std::vector<int> f { 3, 1, 12, 1, 24, 1, 48, 1, 32, 1, 24, 1, 16, 1 };
        for (int block = 0; block < 6; ++block)
            f.insert (f.end(), { 16, 1, 48, 1, 16, 1 });
        return f;
    }

    /** All 50 tensors zero. */
    VADTestWeights()
    {
        for (const int count : counts())
            values.emplace_back ((size_t) count, 0.0f);
    }

    explicit VADTestWeights (std::vector<std::vector<float>> tensorValues) : values (std::move (tensorValues)) {}

    /** The tensor list as the network constructor takes it. Valid while this
        object lives and values is left alone. */
    Weights::TensorList list()
    {
        texts.clear();
        pieces.clear();
        tensors.clear();
        for (const auto& tensor : values)
            texts.push_back (encode (tensor));

        for (const auto& text : texts)
        {
            pieces.emplace_back();
            for (size_t start = 0; start < text.size(); start += 500)
                pieces.back().push_back (text.substr (start, 500));
        }
        // Only now that every piece stands can pointers to them be taken.
        piecePointers.assign (pieces.size(), {});
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            for (const auto& piece : pieces[i])
                piecePointers[i].push_back (piece.c_str());
            tensors.push_back (
                { names[i].c_str(), piecePointers[i].data(), (int) piecePointers[i].size(), (int) values[i].size() });
        }
        return { tensors.data(), (int) tensors.size() };
    }

    std::vector<std::vector<float>> values;
    /** Names in loading order; a test may change them before list(). */
    std::vector<std::string> names = defaultNames();

private:
    static std::vector<std::string> defaultNames()
    {
        std::vector<std::string> n;
        for (int i = 0; i < VADNetwork::numTensors; ++i)
            n.emplace_back (VADNetwork::tensorName (i));
        return n;
    }

    static std::string encode (const std::vector<float>& tensor)
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<unsigned char> bytes;
        for (const float value : tensor)
        {
            unsigned char raw[4];
            std::memcpy (raw, &value, 4); // the test machines are little-endian, like the stored weights
            bytes.insert (bytes.end(), raw, raw + 4);
        }

        std::string text;
        for (size_t i = 0; i < bytes.size(); i += 3)
        {
            const unsigned group = (unsigned) bytes[i] << 16
                                   | (i + 1 < bytes.size() ? (unsigned) bytes[i + 1] << 8 : 0u)
                                   | (i + 2 < bytes.size() ? (unsigned) bytes[i + 2] : 0u);
            text += alphabet[(group >> 18) & 63];
            text += alphabet[(group >> 12) & 63];
            text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
            text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
        }
        return text;
    }

    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> pieces;
    std::vector<std::vector<const char*>> piecePointers;
    std::vector<Weights::Tensor> tensors;
};
