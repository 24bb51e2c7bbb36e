#pragma once

#include "engine/equaliser/CoefficientMailbox.h"
#include "engine/equaliser/EQFilterType.h"
#include "engine/processor/AutoEQState.h"
#include "engine/processor/ParameterHandle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>
#include <optional>
#include <vector>

/** Four biquad bands (50 Hz high-pass "LowCut", low shelf "Low", peak "Mid",
    high shelf "High") followed by a ramped make-up gain, on every channel.

    Bands are designed on the thread that changes them (parameter listeners, the
    preparing thread, the audio thread for automatic estimates) and published
    through AutoEQState::publishedCoefficients. The audio thread adopts the newest
    set of each band, and the newest make-up target, at the start of its next
    block, so it never reads coefficients that another thread is writing.

    In static mode the ten EQ parameters drive the bands and the make-up; in
    automatic mode the estimates own them and parameter edits are ignored unless
    a state is being loaded. Band gains are decibels at the parameter border and
    linear factors inside.
*/
class ParametricEQ : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numBands = 4;
    /** Designs keep their frequency below this fraction of the sample rate:
        the formulas degenerate at and above half the rate. */
    static constexpr float maxFrequencyRatio = 0.45f;
    /** Lowest band gain a design accepts: -100 dB. */
    static constexpr float minimumGain = 1.0e-5f;

    /** Thread that creates the processor. Builds the bands from the parameters,
        registers as listener and publishes a first design of every band. */
    explicit ParametricEQ (AutoEQState& state);
    ~ParametricEQ() override;

    /** The default band list, read from the parameter tree. */
    std::vector<EQBand> createBands() const;

    /** Any thread. Listener of the ten EQ parameters and "eq_static". */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Any thread. Designs band bandIndex from its current fields and publishes
        the set to the filters and the display; a band that cannot be designed
        (unknown type, non-finite values) keeps its previous set. */
    void updateBand (int bandIndex) noexcept;

    /** Thread that switches static mode on. Writes bands 1 to 3 and the make-up
        into their parameters, one change gesture each. */
    void copySettingsToParameters();

    /** Preparing thread, never while process runs. */
    void prepare (const juce::dsp::ProcessSpec& processSpec);

    /** Audio thread. Adopts newly published designs and make-up, then runs the
        four bands and the make-up gain in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Any thread. New make-up target; ramped over 0.2 s once prepared. */
    void setMakeUpGainDecibels (float decibels) noexcept;
    /** Any thread. The make-up target in dB; -100 for gains that round to 0. */
    float getMakeUpGainDecibels() const noexcept;

    /** b0 b1 b2 a1 a2 of band for a rate, or nothing when it cannot be designed. */
    static std::optional<CoefficientMailbox::Set> design (const EQBand& band, double sampleRate) noexcept;

    /** Parameter value (dB) to band gain: 10^(v / 20), 0 at or below -100 dB. */
    static float decibelsToGain (float decibels) noexcept;
    /** Band gain to parameter value (dB): -100 for gains at or below 10^-5. */
    static float gainToDecibels (float gain) noexcept;

    std::vector<EQBand> bands;
    AutoEQState* state;
    RelaxedAtomic<float> sampleRate { 48000.0f };

private:
    /** What one of the ten setting parameters sets: a field of band 1 to 3, or the make-up. */
    enum class Field
    {
        frequency,
        quality,
        gain,
        makeUp
    };
    struct Setting
    {
        ParameterLayout::Param param;
        int band; // 0 for the make-up
        Field field;
    };
    /** The ten settings, in the order the static snapshot writes them. */
    static const std::array<Setting, 10> settings;

    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    using Chain = juce::dsp::ProcessorChain<Stage, Stage, Stage, Stage, juce::dsp::Gain<float>>;

    /** Audio thread (or preparing thread). Copies published sets and the make-up
        target into the chain; allocates nothing. */
    void adoptPublishedSettings() noexcept;
    template <size_t Index>
    void adoptBand() noexcept;
    /** Keeps the chain's per-stage bypass flags in step with the bands' active flags. */
    void refreshBypassFlags() noexcept;

    /** Stores one band or make-up setting (gains in dB) and redesigns. */
    void applySetting (const Setting& setting, float value) noexcept;
    /** Takes every band and make-up parameter's current value into the bands. */
    void applyParametersToBands() noexcept;

    std::array<ParameterHandle, 10> settingParameters; // in the order of settings
    ParameterHandle staticParameter;
    RelaxedAtomic<bool> isStatic { false };

    Chain filterChain;
    std::array<std::uint64_t, numBands> adoptedTickets {};
    std::array<RelaxedAtomic<bool>, numBands> stageBypassed {};
    RelaxedAtomic<float> makeUpTargetDb { 0.0f };
    float adoptedMakeUpDb = std::numeric_limits<float>::quiet_NaN(); // NaN: nothing adopted yet
    juce::uint32 preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE (ParametricEQ)
};
