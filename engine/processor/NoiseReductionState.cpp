#include "engine/processor/NoiseReductionState.h"

NoiseReductionState::NoiseReductionState()
{
    resetRings();
}

void NoiseReductionState::resetRings()
{
    inputSpectrumFifo.reset (spectrumRingBlocks, spectrumBins);
    outputSpectrumFifo.reset (spectrumRingBlocks, spectrumBins);
    removedSpectrumFifo.reset (spectrumRingBlocks, spectrumBins);
    gainFifo.reset (gainRingBlocks, spectrumBins);
}
