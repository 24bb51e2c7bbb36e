#pragma once

#include "models/AutoEQBandNetwork.h"
#include "models/AutoEQCurveNetwork.h"

#include <cmath>
#include <functional>
#include <span>
#include <vector>

namespace autoeq_test
{
/** Makes the values of one tensor: its index in loading order (0-based), its
    value count and its fan-in (0 for biases). */
using TensorMaker = std::function<std::vector<float> (int index, int count, int fanIn)>;

/** Loads all 32 curve-network tensors, in loading order, through the setters. */
inline void setCurveWeights (AutoEQCurveNetwork& n, const TensorMaker& make)
{
    int index = 0;
    auto conv = [&] (auto& c, int fanIn) {
        using C = std::remove_reference_t<decltype (c)>;
        c.setWeights (make (index, (int) C::weightCount, fanIn));
        ++index;
        c.setBias (make (index, (int) C::biasCount, 0));
        ++index;
    };
    auto gru = [&] (auto& g) {
        using G = std::remove_reference_t<decltype (g)>;
        g.setInputWeights (make (index, G::gateRows * G::inputs, G::inputs));
        ++index;
        g.setRecurrentWeights (make (index, G::gateRows * G::units, G::units));
        ++index;
        g.setInputBias (make (index, G::gateRows, 0));
        ++index;
        g.setRecurrentBias (make (index, G::gateRows, 0));
        ++index;
    };
    conv (n.encoderConv1.conv, 3);
    conv (n.encoderConv2.conv, 24);
    conv (n.encoderConv3.conv, 48);
    conv (n.encoderConv4.conv, 24);
    conv (n.bottleneckDense, 256);
    conv (n.decoderConv1.conv, 24);
    conv (n.decoderConv2.conv, 192);
    conv (n.decoderConv3.conv, 96);
    conv (n.decoderConv4.conv, 72);
    conv (n.decoderConv5.conv, 16);
    gru (n.gru1);
    gru (n.gru2);
    gru (n.gru3);
}

/** Loads all six band-network tensors, in loading order. */
inline void setBandWeights (AutoEQBandNetwork& n, const TensorMaker& make)
{
    n.inputConv.setWeights (make (0, 256 * 128, 128));
    n.inputConv.setBias (make (1, 256, 0));
    n.hiddenConv.setWeights (make (2, 256 * 256, 256));
    n.hiddenConv.setBias (make (3, 256, 0));
    n.outputConv.setWeights (make (4, 9 * 256, 256));
    n.outputConv.setBias (make (5, 9, 0));
}

inline std::vector<float> zeros (int, int count, int)
{
    return std::vector<float> ((size_t) count, 0.0f);
}

/** The bias that makes a sigmoid output exactly p, within float rounding. */
inline float logit (float p)
{
    return (float) std::log ((double) p / (1.0 - (double) p));
}

/** Hand-made weights whose outputs are known: every weight zero, so the curve
    network's output is sigmoid(curveBias) in every band, and the band network's
    nine outputs are exactly bandOutputs. */
inline void setKnownOutputs (AutoEQCurveNetwork& curve, AutoEQBandNetwork& bands, float curveValue,
                             const std::array<float, 9>& bandOutputs)
{
    setCurveWeights (curve, zeros);
    curve.decoderConv5.conv.setBias (std::vector<float> { logit (curveValue) });

    setBandWeights (bands, zeros);
    std::vector<float> bias (9);
    for (size_t i = 0; i < 9; ++i)
        bias[i] = logit (bandOutputs[i]);
    bands.outputConv.setBias (bias);
}
} // namespace autoeq_test
