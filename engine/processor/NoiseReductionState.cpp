#include "engine/processor/NoiseReductionState.h"

NoiseReductionState::NoiseReductionState()
{
    // Sized at once so that an editor opened before the first preparation pops
    // from rings of the length it expects.
    inputSpectrumFifo.reset (2, spectrumBins);
    outputSpectrumFifo.reset (2, spectrumBins);
    removedSpectrumFifo.reset (2, spectrumBins);
    gainFifo.reset (5, spectrumBins);
}
