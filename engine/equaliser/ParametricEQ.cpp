#include "engine/equaliser/ParametricEQ.h"

#include <cmath>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

float rawValue (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return parameters.getRawParameterValue (id)->load (std::memory_order_relaxed);
}

bool isPositiveAndFinite (float v) noexcept
{
    return std::isfinite (v) && v > 0.0f;
}
} // namespace

ParametricEQ::ParametricEQ (AutoEQState& s) : state (&s)
{
    // Every stage starts from an all-zero second-order set; adoption later only
    // overwrites its five values, so the filters never reallocate their state.
    for (auto* stage : { &filterChain.get<0>(), &filterChain.get<1>(), &filterChain.get<2>(), &filterChain.get<3>() })
        stage->state = new juce::dsp::IIR::Coefficients<float>();
    filterChain.get<4>().setGainLinear (0.0f);

    bands = createBands();

    while (state->bands.size() < bands.size())
        state->bands.emplace_back();
    for (size_t b = 0; b < bands.size(); ++b)
        state->bands[b] = bands[b];

    auto& parameters = *state->parameters;
    for (const auto* id : listenedParameters)
        parameters.addParameterListener (id, this);

    staticParam = parameters.getRawParameterValue ("eq_static");
    isStatic = staticParam->load() > 0.5f;

    state->prepareCoefficientBanks (numBands);

    // Not prepared yet, so the make-up takes its value at once.
    auto& makeUp = filterChain.get<4>();
    makeUp.setRampDurationSeconds (0.2);
    setMakeUpGainDecibels (rawValue (parameters, "eq_makeup"));

    for (int b = 0; b < numBands; ++b)
        updateBand (b);

    adoptPublishedSettings();
}

ParametricEQ::~ParametricEQ()
{
    for (const auto* id : listenedParameters)
        state->parameters->removeParameterListener (id, this);
}

std::vector<EQBand> ParametricEQ::createBands() const
{
    auto& parameters = *state->parameters;

    auto makeBand = [] (const char* name, EQFilterType type, float frequency, float quality, float gain)
    {
        EQBand band;
        band.name = name;
        band.colour = 0xFFFF0000;
        band.type = (int) type;
        band.frequency = frequency;
        band.quality = quality;
        band.gain = gain;
        band.active = true;
        return band;
    };

    std::vector<EQBand> list;
    list.push_back (makeBand ("LowCut", EQFilterType::HighPass, 50.0f, 0.707f, 0.0f));

    const std::array<std::array<const char*, 3>, 3> ids { {
        { "eq_band1_gain", "eq_band1_freq", "eq_band1_quality" },
        { "eq_band2_gain", "eq_band2_freq", "eq_band2_quality" },
        { "eq_band3_gain", "eq_band3_freq", "eq_band3_quality" },
    } };
    const std::array<const char*, 3> names { "Low", "Mid", "High" };
    const std::array<EQFilterType, 3> types { EQFilterType::LowShelf, EQFilterType::Peak, EQFilterType::HighShelf };

    for (size_t i = 0; i < 3; ++i)
    {
        const float gain = decibelsToGain (rawValue (parameters, ids[i][0]));
        const float frequency = rawValue (parameters, ids[i][1]);
        const float quality = rawValue (parameters, ids[i][2]);
        list.push_back (makeBand (names[i], types[i], frequency, quality, gain));
    }
    return list;
}

float ParametricEQ::decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f;
}

float ParametricEQ::gainToDecibels (float gain) noexcept
{
    return gain > minimumGain ? 20.0f * std::log10 (gain) : -100.0f;
}

void ParametricEQ::setMakeUpGainDecibels (float decibels) noexcept
{
    // A non-finite gain would turn the whole output into NaN: keep the last one.
    if (std::isfinite (decibels))
        makeUpTargetDb = decibels;
}

float ParametricEQ::getMakeUpGainDecibels() const noexcept
{
    return juce::jmax (-100.0f, makeUpTargetDb.load());
}

std::optional<CoefficientMailbox::Set> ParametricEQ::design (const EQBand& band, double rate) noexcept
{
    const auto type = (EQFilterType) band.type;
    if (type == EQFilterType::Unity)
        return CoefficientMailbox::Set { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    float frequency = band.frequency;
    const float quality = band.quality;
    float gain = band.gain;

    // Values the formulas cannot use keep the band's previous set: a frequency
    // or Q that is not a positive number, a gain that is not finite.
    if (! isPositiveAndFinite (frequency) || ! isPositiveAndFinite (quality) || ! std::isfinite (gain))
        return std::nullopt;

    // At or above half the rate the designs degenerate (tan and the bilinear
    // transform blow up): keep every corner safely below it.
    frequency = juce::jmin (frequency, maxFrequencyRatio * (float) rate);
    // A gain of 0 or below would zero a shelf's numerator and make the peak's
    // normalisation infinite; the lowest meaningful gain is -100 dB.
    gain = juce::jmax (gain, minimumGain);

    std::array<float, 6> c {};
    switch (type)
    {
        case EQFilterType::HighPass:  c = ArrayCoefficients::makeHighPass (rate, frequency, quality); break;
        case EQFilterType::LowShelf:  c = ArrayCoefficients::makeLowShelf (rate, frequency, quality, gain); break;
        case EQFilterType::Peak:      c = ArrayCoefficients::makePeakFilter (rate, frequency, quality, gain); break;
        case EQFilterType::HighShelf: c = ArrayCoefficients::makeHighShelf (rate, frequency, quality, gain); break;
        case EQFilterType::LowPass:   c = ArrayCoefficients::makeLowPass (rate, frequency, quality); break;
        case EQFilterType::Notch:     c = ArrayCoefficients::makeNotch (rate, frequency, quality); break;
        case EQFilterType::BandPass:  c = ArrayCoefficients::makeBandPass (rate, frequency, quality); break;
        case EQFilterType::AllPass:   c = ArrayCoefficients::makeAllPass (rate, frequency, quality); break;
        case EQFilterType::Unity:
        default: return std::nullopt;
    }

    // Normalise by a0 as the framework's coefficient objects do (a0 of 0 gives zeros).
    const float a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const CoefficientMailbox::Set set { c[0] * a0Inverse, c[1] * a0Inverse, c[2] * a0Inverse, c[4] * a0Inverse, c[5] * a0Inverse };
    for (auto v : set)
        if (! std::isfinite (v))
            return std::nullopt;
    return set;
}

void ParametricEQ::updateBand (int bandIndex) noexcept
{
    const double rate = sampleRate.load();
    if (! (rate > 0.0) || bandIndex < 0 || bandIndex >= (int) bands.size())
        return;

    const auto b = (size_t) bandIndex;
    if (const auto set = design (bands[b], rate))
    {
        // Complete the published set before the display learns of it.
        state->publishedCoefficients[b].publish (*set);
        state->coefficientsDirty[b] = true;
    }

    refreshBypassFlags();
}

void ParametricEQ::refreshBypassFlags() noexcept
{
    for (size_t i = 0; i < (size_t) numBands; ++i)
        stageBypassed[i] = ! bands[i].active.load();
}

void ParametricEQ::parameterChanged (const juce::String& id, float value)
{
    if (id == "eq_static")
    {
        const bool switchingOn = ! isStatic.load() && value > 0.5f;
        if (switchingOn && ! state->isLoadingState)
            copySettingsToParameters();
        else if (switchingOn)
            applyParametersToBands();
        isStatic = value > 0.5f;
        return;
    }

    // In automatic mode the estimates own the bands; a state load always applies.
    if (staticParam->load() < 0.5f && ! state->isLoadingState)
        return;

    applyParameter (id, value);
}

void ParametricEQ::applyParameter (const juce::String& id, float value) noexcept
{
    int band = 0;
    if (id.contains ("band1"))
        band = 1;
    else if (id.contains ("band2"))
        band = 2;
    else if (id.contains ("band3"))
        band = 3;

    if (band == 0)
    {
        if (id.contains ("eq_makeup"))
            setMakeUpGainDecibels (value);
        return;
    }

    auto& own = bands[(size_t) band];
    auto& shown = state->bands[(size_t) band];
    if (id.contains ("freq"))
    {
        own.frequency = value;
        shown.frequency = value;
    }
    else if (id.contains ("quality"))
    {
        own.quality = value;
        shown.quality = value;
    }
    else if (id.contains ("gain"))
    {
        const float gain = decibelsToGain (value);
        own.gain = gain;
        shown.gain = gain;
    }

    state->bandsChanged = true;
    updateBand (band);
}

void ParametricEQ::applyParametersToBands() noexcept
{
    // A loaded state that turns static mode on may leave some of these values
    // as they were, so no listener call would bring them over from the
    // estimates the bands hold.
    for (const auto* id : settingParameters)
        applyParameter (id, rawValue (*state->parameters, id));
}

void ParametricEQ::copySettingsToParameters()
{
    auto& parameters = *state->parameters;
    const auto& ids = settingParameters;

    std::array<float, 10> values {};
    for (size_t b = 1; b <= 3; ++b)
    {
        values[(b - 1) * 3 + 0] = bands[b].frequency;
        values[(b - 1) * 3 + 1] = bands[b].quality;
        values[(b - 1) * 3 + 2] = gainToDecibels (bands[b].gain);
    }
    values[9] = getMakeUpGainDecibels();

    std::array<juce::RangedAudioParameter*, 10> targets {};
    for (size_t i = 0; i < ids.size(); ++i)
        targets[i] = parameters.getParameter (ids[i]);

    for (auto* p : targets)
        p->beginChangeGesture();
    // Each set notifies this listener, which (static mode already reads as on)
    // takes the value back as the parameter stores it: limited and snapped.
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->setValueNotifyingHost (targets[i]->convertTo0to1 (values[i]));
    for (auto* p : targets)
        p->endChangeGesture();

    // A parameter that already held its value notified nobody: take them all.
    applyParametersToBands();
}

void ParametricEQ::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = (float) processSpec.sampleRate;
    for (int b = 0; b < numBands; ++b)
        updateBand (b);

    adoptPublishedSettings();
    filterChain.prepare (processSpec);
    preparedChannels = processSpec.numChannels;
}

template <size_t Index>
void ParametricEQ::adoptBand() noexcept
{
    auto& mailbox = state->publishedCoefficients[Index];
    if (mailbox.latestTicket() != adoptedTickets[Index])
    {
        CoefficientMailbox::Set set;
        std::uint64_t ticket = 0;
        // Capacity for these five values exists since construction: no allocation.
        if (mailbox.read (set, &ticket))
        {
            *filterChain.get<Index>().state = std::array<float, 6> { set[0], set[1], set[2], 1.0f, set[3], set[4] };
            adoptedTickets[Index] = ticket;
        }
    }
    filterChain.setBypassed<Index> (stageBypassed[Index].load());
}

void ParametricEQ::adoptPublishedSettings() noexcept
{
    adoptBand<0>();
    adoptBand<1>();
    adoptBand<2>();
    adoptBand<3>();

    const float makeUp = makeUpTargetDb.load();
    if (makeUp != adoptedMakeUpDb)
    {
        filterChain.get<4>().setGainDecibels (makeUp);
        adoptedMakeUpDb = makeUp;
    }
}

void ParametricEQ::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // Filters exist only for the channels of the last preparation.
    if (context.getOutputBlock().getNumChannels() > preparedChannels)
        return;

    adoptPublishedSettings();
    filterChain.process (context);
}
