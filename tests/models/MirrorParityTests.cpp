// The networks are trained as PyTorch mirrors (tools/quelmira_tools/networks/mirrors.py) whose weights are
// exported straight to the compiled-in weight files. These tests give the C++ networks the same generated weights
// the mirrors used for tests/models/golden/mirror_parity.txt (tools/quelmira_tools/networks/make_mirror_golden.py),
// run the golden inputs frame by frame and require the mirrors' outputs within 1e-4, so tensor order, layouts, gate
// order and band padding cannot differ between training and the plug-in.

#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"
#include "models/NoiseReductionNetwork.h"
#include "models/VADNetwork.h"
#include "tests/models/AutoEQNetworkTestSupport.h"
#include "tests/nn/GoldenFile.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const juce::File sourceDir (QUELMIRA_SOURCE_DIR);
constexpr float tolerance = 1.0e-4f;

/** One network's section of the golden file: frame count and its data rows. */
struct Section
{
    int frames = 0;
    std::map<std::string, std::vector<float>> data;
};

std::map<std::string, Section> readGolden()
{
    std::ifstream in (sourceDir.getChildFile ("tests/models/golden/mirror_parity.txt").getFullPathName().toStdString());
    std::map<std::string, Section> sections;
    Section* current = nullptr;
    std::string word;
    while (in >> word)
    {
        if (word[0] == '#')
        {
            std::getline (in, word);
        }
        else if (word == "network")
        {
            std::string name;
            in >> name;
            current = &sections[name];
            in >> current->frames;
        }
        else if (word == "data" && current != nullptr)
        {
            std::string key;
            size_t count = 0;
            in >> key >> count;
            auto& values = current->data[key];
            values.resize (count);
            for (auto& v : values)
                in >> v;
        }
    }
    return sections;
}

std::string base64 (const std::vector<float>& values)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> bytes (values.size() * 4);
    for (size_t i = 0; i < values.size(); ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + (size_t) b] = (std::uint8_t) (bits >> (8 * b)); // little-endian float32
    }
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::uint32_t chunk = (std::uint32_t) bytes[i] << 16
                                    | (i + 1 < bytes.size() ? (std::uint32_t) bytes[i + 1] << 8 : 0u)
                                    | (i + 2 < bytes.size() ? (std::uint32_t) bytes[i + 2] : 0u);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
    }
    return text;
}

// The power of two nearest 1 / sqrt(fanIn); halves round to even, as the Python generator's round() does.
float powerOfTwoScale (int fanIn)
{
    return std::ldexp (1.0f, (int) std::nearbyint (-0.5 * std::log2 ((double) fanIn)));
}

/** The generated weights of one network, in the order and with the names of its manifest, as a tensor list. */
class GeneratedWeights
{
public:
    GeneratedWeights (const char* network, std::uint32_t seedBase)
    {
        const auto manifest = juce::JSON::parse (
            sourceDir.getChildFile ("models/weights").getChildFile (juce::String (network) + ".json"));
        const auto* list = manifest["tensors"].getArray();
        if (list == nullptr)
            return;
        for (int i = 0; i < list->size(); ++i)
        {
            const auto& entry = list->getReference (i);
            const auto* shape = entry["shape"].getArray();
            int fanIn = 1;
            for (int d = 1; d < shape->size(); ++d)
                fanIn *= (int) shape->getReference (d);
            const bool bias = shape->size() == 1;
            const int count = (int) entry["values"];
            names.push_back (entry["name"].toString().toStdString());
            values.push_back (golden::generate (seedBase + (std::uint32_t) i, (size_t) count,
                                                bias ? 0.25f : powerOfTwoScale (fanIn)));
            texts.push_back (base64 (values.back()));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            pieces.push_back (texts[i].c_str());
        for (size_t i = 0; i < texts.size(); ++i)
            tensors.push_back ({ names[i].c_str(), &pieces[i], 1, (int) values[i].size() });
    }

    Weights::TensorList list() const { return { tensors.data(), (int) tensors.size() }; }

    std::vector<std::string> names;
    std::vector<std::vector<float>> values;

private:
    std::vector<std::string> texts;
    std::vector<const char*> pieces;
    std::vector<Weights::Tensor> tensors;
};

void expectNear (const float* actual, const float* expected, int count, const std::string& where)
{
    for (int i = 0; i < count; ++i)
        ASSERT_NEAR (actual[i], expected[i], tolerance) << where << ", value " << i;
}
} // namespace

TEST (MirrorParity, VoiceActivityNetworkMatchesItsTrainingMirror)
{
    const auto golden = readGolden();
    ASSERT_EQ (golden.count ("vad_network"), 1u);
    const auto& section = golden.at ("vad_network");
    const GeneratedWeights weights ("vad_network", 5000);
    ASSERT_EQ (weights.values.size(), (size_t) VADNetwork::numTensors);

    // Past the 127-frame reach, so every dilated tap sees real history.
    auto network = std::make_unique<VADNetwork> (weights.list());
    network->reset();
    for (int t = 0; t < section.frames; ++t)
    {
        network->forward (section.data.at ("input").data() + t * 48);
        ASSERT_NEAR (network->output, section.data.at ("output")[(size_t) t], tolerance) << "frame " << t;
    }
}

TEST (MirrorParity, NoiseReductionNetworkMatchesItsTrainingMirror)
{
    const auto golden = readGolden();
    ASSERT_EQ (golden.count ("noise_reduction_network"), 1u);
    const auto& section = golden.at ("noise_reduction_network");
    const GeneratedWeights weights ("noise_reduction_network", 6000);

    auto network = std::make_unique<NoiseReductionNetwork> (weights.list());
    network->reset();
    for (int t = 0; t < section.frames; ++t)
    {
        network->forward (section.data.at ("input").data() + t * 256);
        expectNear (network->output.data(), section.data.at ("output").data() + t * 256, 256,
                    "frame " + std::to_string (t));
    }
}

TEST (MirrorParity, EqualiserNetworksMatchTheirTrainingMirrors)
{
    const auto golden = readGolden();
    ASSERT_EQ (golden.count ("autoeq_curve_network"), 1u);
    const auto& section = golden.at ("autoeq_curve_network");
    const GeneratedWeights curveWeights ("autoeq_curve_network", 7000);
    const GeneratedWeights bandWeights ("autoeq_band_network", 8000);

    auto curve = std::make_unique<AutoEQCurveNetwork>();
    auto band = std::make_unique<AutoEQBandNetwork>();
    autoeq_test::setCurveWeights (*curve, [&] (int index, int count, int) {
        EXPECT_EQ ((size_t) count, curveWeights.values[(size_t) index].size()) << curveWeights.names[(size_t) index];
        return curveWeights.values[(size_t) index];
    });
    autoeq_test::setBandWeights (*band, [&] (int index, int count, int) {
        EXPECT_EQ ((size_t) count, bandWeights.values[(size_t) index].size()) << bandWeights.names[(size_t) index];
        return bandWeights.values[(size_t) index];
    });
    curve->gru1.reset();
    curve->gru2.reset();
    curve->gru3.reset();

    const std::array<float, 4> side { 0.5174794f, 0.30501002f, 0.775424f, 0.54996735f };
    for (int t = 0; t < section.frames; ++t)
    {
        const auto where = "frame " + std::to_string (t);
        curve->forward (section.data.at ("input").data() + t * 128, side.data());
        expectNear (curve->output, section.data.at ("output").data() + t * 128, 128, where + " curve");
        expectNear (curve->bottleneck, section.data.at ("bottleneck").data() + t * 128, 128, where + " bottleneck");
        band->forward (curve->bottleneck);
        expectNear (band->output, section.data.at ("bands").data() + t * 9, 9, where + " bands");
    }
}
