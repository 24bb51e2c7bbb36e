#include "engine/processor/AutoEQState.h"

AutoEQState::AutoEQState()
{
    resetRings();
}

void AutoEQState::resetRings()
{
    correctionCurveFifo.reset (correctionCurveBlocks, correctionCurveLength);
}

void AutoEQState::prepareCoefficientBanks (int numBands)
{
    numCoefficientBands = juce::jlimit (0, maxBands, numBands);
    for (int b = 0; b < numCoefficientBands; ++b)
        coefficientsDirty[(size_t) b] = true;
}

bool AutoEQState::readCoefficients (int band, juce::dsp::IIR::Coefficients<float>& destination) const
{
    if (band < 0 || band >= numCoefficientBands)
        return false;

    CoefficientMailbox::Set set;
    if (! publishedCoefficients[(size_t) band].read (set))
        return false;

    destination = std::array<float, 6> { set[0], set[1], set[2], 1.0f, set[3], set[4] };
    return true;
}
