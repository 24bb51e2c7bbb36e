#include "engine/equaliser/ParametricEQ.h"

#include "engine/processor/StaticMode.h"

#include <cmath>

namespace
{
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
using Param = ParameterLayout::Param;

bool isPositiveAndFinite (float v) noexcept
{
    return std::isfinite (v) && v > 0.0f;
}
} // namespace

const std::array<ParametricEQ::Setting, 10> ParametricEQ::settings { {
    { Param::eqBand1Frequency, 1, Field::frequency },
    { Param::eqBand1Quality, 1, Field::quality },
    { Param::eqBand1Gain, 1, Field::gain },
    { Param::eqBand2Frequency, 2, Field::frequency },
    { Param::eqBand2Quality, 2, Field::quality },
    { Param::eqBand2Gain, 2, Field::gain },
    { Param::eqBand3Frequency, 3, Field::frequency },
    { Param::eqBand3Quality, 3, Field::quality },
    { Param::eqBand3Gain, 3, Field::gain },
    { Param::eqMakeUp, 0, Field::makeUp },
} };

ParametricEQ::ParametricEQ (AutoEQState& s) : state (&s), staticParameter (*s.parameters, Param::eqStatic)
{
    for (size_t i = 0; i < settings.size(); ++i)
        settingParameters[i] = ParameterHandle (*state->parameters, settings[i].param);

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
    for (const auto& parameter : settingParameters)
        parameter.addListener (parameters, this);
    staticParameter.addListener (parameters, this);
    isStatic = staticParameter.isOn();

    state->prepareCoefficientBanks (numBands);

    // Not prepared yet, so the make-up takes its value at once.
    auto& makeUp = filterChain.get<4>();
    makeUp.setRampDurationSeconds (0.2);
    setMakeUpGainDecibels (settingParameters.back().get());

    for (int b = 0; b < numBands; ++b)
        updateBand (b);

    adoptPublishedSettings();
}

ParametricEQ::~ParametricEQ()
{
    for (const auto& parameter : settingParameters)
        parameter.removeListener (*state->parameters, this);
    staticParameter.removeListener (*state->parameters, this);
}

std::vector<EQBand> ParametricEQ::createBands() const
{
    auto makeBand = [] (const char* name, EQFilterType type, float frequency, float quality, float gain) {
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

    const std::array<const char*, 3> names { "Low", "Mid", "High" };
    const std::array<EQFilterType, 3> types { EQFilterType::LowShelf, EQFilterType::Peak, EQFilterType::HighShelf };

    for (size_t i = 0; i < 3; ++i)
    {
        // Frequency, quality and gain of band i + 1 stand at 3 i, 3 i + 1, 3 i + 2 of the settings.
        const float gain = decibelsToGain (settingParameters[3 * i + 2].get());
        const float frequency = settingParameters[3 * i].get();
        const float quality = settingParameters[3 * i + 1].get();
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
        case EQFilterType::HighPass: c = ArrayCoefficients::makeHighPass (rate, frequency, quality); break;
        case EQFilterType::LowShelf: c = ArrayCoefficients::makeLowShelf (rate, frequency, quality, gain); break;
        case EQFilterType::Peak: c = ArrayCoefficients::makePeakFilter (rate, frequency, quality, gain); break;
        case EQFilterType::HighShelf: c = ArrayCoefficients::makeHighShelf (rate, frequency, quality, gain); break;
        case EQFilterType::LowPass: c = ArrayCoefficients::makeLowPass (rate, frequency, quality); break;
        case EQFilterType::Notch: c = ArrayCoefficients::makeNotch (rate, frequency, quality); break;
        case EQFilterType::BandPass: c = ArrayCoefficients::makeBandPass (rate, frequency, quality); break;
        case EQFilterType::AllPass: c = ArrayCoefficients::makeAllPass (rate, frequency, quality); break;
        case EQFilterType::Unity:
        default: return std::nullopt;
    }

    // Normalise by a0 as the framework's coefficient objects do (a0 of 0 gives zeros).
    const float a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const CoefficientMailbox::Set set { c[0] * a0Inverse, c[1] * a0Inverse, c[2] * a0Inverse, c[4] * a0Inverse,
                                        c[5] * a0Inverse };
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
    const auto which = ParameterLayout::find (id);
    if (which == Param::eqStatic)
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
    if (staticParameter.isOff() && ! state->isLoadingState)
        return;

    for (const auto& setting : settings)
        if (setting.param == which)
            applySetting (setting, value);
}

void ParametricEQ::applySetting (const Setting& setting, float value) noexcept
{
    if (setting.field == Field::makeUp)
    {
        setMakeUpGainDecibels (value);
        return;
    }

    auto& own = bands[(size_t) setting.band];
    auto& shown = state->bands[(size_t) setting.band];
    switch (setting.field)
    {
        case Field::frequency:
            own.frequency = value;
            shown.frequency = value;
            break;
        case Field::quality:
            own.quality = value;
            shown.quality = value;
            break;
        case Field::gain:
        {
            const float gain = decibelsToGain (value);
            own.gain = gain;
            shown.gain = gain;
            break;
        }
        case Field::makeUp: break;
    }

    state->bandsChanged = true;
    updateBand (setting.band);
}

void ParametricEQ::applyParametersToBands() noexcept
{
    // A loaded state that turns static mode on may leave some of these values
    // as they were, so no listener call would bring them over from the
    // estimates the bands hold.
    for (size_t i = 0; i < settings.size(); ++i)
        applySetting (settings[i], settingParameters[i].get());
}

void ParametricEQ::copySettingsToParameters()
{
    std::array<ParameterEdit, 10> edits {};
    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto& setting = settings[i];
        const auto& band = bands[(size_t) setting.band];
        float v = 0.0f;
        switch (setting.field)
        {
            case Field::frequency: v = band.frequency; break;
            case Field::quality: v = band.quality; break;
            case Field::gain: v = gainToDecibels (band.gain); break;
            case Field::makeUp: v = getMakeUpGainDecibels(); break;
        }
        edits[i] = { &settingParameters[i], v };
    }

    // Each set notifies this listener, which (static mode already reads as on)
    // takes the value back as the parameter stores it: limited and snapped.
    setAsOneEdit (edits);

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
