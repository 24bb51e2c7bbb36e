#include "engine/processor/ParameterLayout.h"

#include "engine/processor/NonAutomatableParameter.h"
#include "engine/processor/NonAutomatableParameterBool.h"

namespace ParameterLayout
{
namespace
{
    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row)
    {
        const juce::ParameterID id { row.id, 0 };
        const bool switchedOn = row.defaultValue > 0.5f;
        const juce::NormalisableRange<float> range { row.start, row.end, row.step };

        switch (row.kind)
        {
            case Kind::automatableSwitch: return std::make_unique<juce::AudioParameterBool> (id, row.name, switchedOn);
            case Kind::automatableFloat:
                return std::make_unique<juce::AudioParameterFloat> (id, row.name, range, row.defaultValue);
            case Kind::fixedFloat:
                return std::make_unique<NonAutomatableParameter> (row.id, row.name, range, row.defaultValue);
            case Kind::modeSwitch: return std::make_unique<NonAutomatableParameterBool> (row.id, row.name, switchedOn);
        }
        return {};
    }
} // namespace

std::optional<Param> find (const juce::String& id) noexcept
{
    for (const auto& r : rows)
        if (id == r.id)
            return r.param;
    return std::nullopt;
}

juce::AudioProcessorValueTreeState::ParameterLayout create()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : rows)
        layout.add (makeParameter (row));
    return layout;
}
} // namespace ParameterLayout
