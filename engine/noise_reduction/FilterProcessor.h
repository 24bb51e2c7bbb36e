#pragma once

#include "engine/processor/NoiseReductionState.h"
#include "engine/processor/ParameterHandle.h"
#include "engine/stft/STFTProcessor.h"
#include "models/NoiseReductionNetwork.h"

#include <atomic>
#include <memory>
#include <vector>

namespace NoiseReduction
{
/** The spectral half of the noise reduction: per analysed frame it asks the
    network for one value per band, turns those into per-bin gains with the
    log-spectral rule, raises them to a fixed exponent, floors them at the
    user's amount and multiplies the frame's magnitudes by them. Phases are
    never touched. Every frame is resynthesised, whatever the switches say, so
    the delay of one FFT size holds while bypassed or disabled.

    Each frame's input and output spectra (bins 0 .. 333, mean over channels),
    the removed spectrum and the gains go to the editor through the record's
    rings; the input and output energies are published every frame.
*/
class FilterProcessor : public STFTProcessor<float>
{
public:
    /** Thread that creates the plug-in. Resolves "noise_reduction", "bypass"
        and "noise_reduction_enabled" in the record's parameter tree and builds
        the shared gain table if no instance has yet. */
    explicit FilterProcessor (NoiseReductionState& state);

    /** Preparing thread. Sizes the per-frame buffers, then the STFT stream. */
    void prepare (int fftSize, float overlap, int numChannelsToUse, int maxBlockSize) override;

    /** Audio thread, once per analysed frame (see Algorithm in the .cpp). */
    void processSpectrum() override;

    /** Audio thread. Clears the network's history and the gains. */
    void reset() noexcept;

    /** The last frame's network input: 256 normalised log band magnitudes. */
    const std::vector<float>& getNetworkInput() const noexcept { return networkInput; }
    /** Consecutive frames with (almost) no energy; the network idles from the limit on. */
    int getSilentFrames() const noexcept { return silentFrames; }

    /** Fixes the gain exponent: exp(ln((strength + 50) / 150) / 0.19) 11.5 + 0.5. */
    const float gainStrength = 60.0f;
    ParameterHandle amountParameter; // dB (0 .. 50)
    ParameterHandle bypassParameter;
    ParameterHandle enabledParameter;
    /** Built anew by every preparation; empty before the first. */
    std::unique_ptr<NoiseReductionNetwork> network;
    NoiseReductionState* state;
    const int silentFrameLimit = 10;

private:
    std::vector<float> magnitudes;      // 334: mean magnitude over channels
    std::vector<float> removedSpectrum; // 334: input minus output magnitude
    std::vector<float> networkInput;    // 256: normalised log band magnitudes
    std::vector<float> binGains;        // 334
    int silentFrames = 10;

    float frameEnergy() const noexcept;
    void applyGains (float floor) noexcept;
};
} // namespace NoiseReduction
