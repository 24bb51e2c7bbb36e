#include "engine/processor/AutoEQState.h"

void AutoEQState::prepareCoefficientBanks (int numBands)
{
    numCoefficientBands = juce::jlimit (0, maxBands, numBands);
    for (auto& bank : coefficientBanks)
        bank.resize ((size_t) numCoefficientBands);
    for (int b = 0; b < numCoefficientBands; ++b)
    {
        coefficientsDirty[(size_t) b] = true;
        readBankIndex[(size_t) b] = 0;
        writeBankIndex[(size_t) b] = 1;
    }
}
