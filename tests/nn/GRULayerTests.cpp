/*
 * Tests the GRU layer on tiny hand-set cases and against golden references. Small layers get their
 * gates forced through the biases alone: with zero weights and zero input, each gate is the
 * sigmoid or tanh of its bias, and sigmoid(±200) saturates to exactly 1 or 0, so results can be
 * compared exactly. The new state is z·h + (1 − z)·n, and the reset gate scales the whole
 * recurrent candidate term, bias included. The reference test loads weights and a per-step input
 * sequence, optionally resets midway, and checks the hidden state after every step.
 */
#include "nn/GRULayer.h"

#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
// A small layer (4 inputs, 2 units) whose gates are set through the biases.
using Small = GRULayer<4, 2>;

struct GateBiases
{
    float z, r, n;           // input-side biases of the update, reset and candidate rows
    float recurrentN = 0.0f; // recurrent-side bias of the candidate rows
};

void setGates (Small& layer, GateBiases b)
{
    // Six rows, two per gate, in the order z, r, n. The recurrent side gets only a candidate bias.
    layer.setInputBias (std::vector<float> { b.z, b.z, b.r, b.r, b.n, b.n });
    layer.setRecurrentBias (std::vector<float> { 0, 0, 0, 0, b.recurrentN, b.recurrentN });
}

const float zeros[4] = {};
} // namespace

TEST (GRULayer, ZeroWeightsHalveTheState)
{
    Small layer;
    layer.forward (zeros);
    EXPECT_TRUE (layer.hiddenState.isZero (0.0f));

    layer.hiddenState << 0.8f, -0.4f;
    layer.forward (zeros); // z = r = 0.5, n = 0
    // 0.5 × 0.8 + 0.5 × 0 = 0.4, with no rounding, so exact equality holds.
    EXPECT_EQ (layer.hiddenState (0), 0.4f);
    EXPECT_EQ (layer.hiddenState (1), -0.2f);
}

TEST (GRULayer, RecurrentProjectionAfterResetIsTheBias)
{
    // Three inputs and two units give 6 gate rows, so 6 × 2 = 12 recurrent weights and 6 biases.
    GRULayer<3, 2> layer;
    layer.setRecurrentWeights (golden::generate (1, 12, 0.5f));
    const auto bias = golden::generate (2, 6, 0.5f);
    layer.setRecurrentBias (bias);
    layer.hiddenState << 0.3f, 0.7f;
    // reset clears the state set just above, so the recurrent weights multiply zero and the
    // projection equals the bias exactly.
    layer.reset();
    const float x[3] = { 1, 2, 3 };
    layer.forward (x);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (layer.recurrentProjection (k), bias[static_cast<std::size_t> (k)]) << k;
}

// Gate rows run z, r, n; a saturated gate is exactly 0 or 1.
TEST (GRULayer, GatesSelectBetweenStateAndCandidate)
{
    Small keep;
    setGates (keep, { .z = 200.0f, .r = 0.0f, .n = 1.0f }); // z = 1: keep h
    keep.hiddenState << 0.25f, -0.5f;
    keep.forward (zeros);
    EXPECT_EQ (keep.hiddenState (0), 0.25f);
    EXPECT_EQ (keep.hiddenState (1), -0.5f);

    Small replace;
    // r is 0.5, but h·W and the recurrent bias contribute nothing through zero weights and zero
    // bias, so n = tanh(0.5).
    setGates (replace, { .z = -200.0f, .r = 0.0f, .n = 0.5f }); // z = 0: h = n
    replace.hiddenState << 0.25f, -0.5f;
    replace.forward (zeros);
    EXPECT_EQ (replace.hiddenState (0), std::tanh (0.5f));
    EXPECT_EQ (replace.updateGate (0), 0.0f);
}

TEST (GRULayer, ClosedResetGateDropsTheWholeRecurrentCandidateTerm)
{
    Small open, closed;
    setGates (open, { .z = -200.0f, .r = 200.0f, .n = 0.5f, .recurrentN = 1.0f });
    setGates (closed, { .z = -200.0f, .r = -200.0f, .n = 0.5f, .recurrentN = 1.0f });
    // Open: n = tanh(0.5 + 1 × 1.0) = tanh(1.5). Closed: n = tanh(0.5 + 0 × 1.0).
    open.forward (zeros);
    closed.forward (zeros);
    EXPECT_EQ (open.hiddenState (0), std::tanh (1.5f));   // r = 1 keeps its bias
    EXPECT_EQ (closed.hiddenState (0), std::tanh (0.5f)); // r = 0 removes it too
}

TEST (GRULayer, SettersRefuseTensorsOfTheWrongSize)
{
    // The unit count defaults to 256, so the gates have 3 × 256 = 768 rows. Each failing call is
    // off in one dimension: 256 inputs instead of 132, 132 recurrent columns instead of 256, and
    // biases one short or one long.
    GRULayer<132> layer;
    EXPECT_THROW (layer.setInputWeights (std::vector<float> (768 * 256)), std::invalid_argument);
    EXPECT_THROW (layer.setRecurrentWeights (std::vector<float> (768 * 132)), std::invalid_argument);
    EXPECT_THROW (layer.setInputBias (std::vector<float> (767)), std::invalid_argument);
    EXPECT_THROW (layer.setRecurrentBias (std::vector<float> (769)), std::invalid_argument);
    EXPECT_NO_THROW (layer.setInputWeights (std::vector<float> (768 * 132)));
}

namespace
{
template <int In>
void checkAgainstReference (const golden::Case& c)
{
    ASSERT_EQ (c.param ("inputs"), In);
    ASSERT_EQ (c.param ("units"), 256);
    auto layer = std::make_unique<GRULayer<In>>();
    layer->setInputWeights (c.tensor ("input_weights"));
    layer->setRecurrentWeights (c.tensor ("recurrent_weights"));
    layer->setInputBias (c.tensor ("input_bias"));
    layer->setRecurrentBias (c.tensor ("recurrent_bias"));

    const auto& input = c.tensor ("input");
    const auto& expected = c.tensor ("expected");
    for (long t = 0; t < c.param ("steps"); ++t)
    {
        // A reset_at of 0 is ignored. Otherwise the state is cleared before that step's input.
        // Every case must carry reset_at, since param throws on a missing key.
        if (t > 0 && t == c.param ("reset_at"))
            layer->reset();
        // Inputs are laid out step by step with In floats per step; expected states are laid out
        // with 256 per step.
        layer->forward (input.data() + t * In);
        EXPECT_TRUE (golden::near (layer->hiddenState.data(), expected.data() + t * 256, 256,
                                   c.name + " step " + std::to_string (t)));
    }
}
} // namespace

TEST (GRULayer, MatchesReference)
{
    const auto cases = golden::load ("gru.txt");
    // find throws if a case name is absent, which fails the test.
    checkAgainstReference<132> (golden::find (cases, "i132"));
    checkAgainstReference<256> (golden::find (cases, "i256"));
}
