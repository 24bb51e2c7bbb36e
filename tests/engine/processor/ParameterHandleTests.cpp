#include "engine/processor/ParameterHandle.h"
#include "engine/processor/StaticMode.h"
#include "tests/support/ParameterTreeProcessor.h"

#include <gtest/gtest.h>

using ParameterLayout::Param;

// Every handle must reach the parameter of its own row: a name and a row out of
// step would route one module's edits into another's parameter.
TEST (ParameterHandle, EveryNameResolvesToItsOwnParameter)
{
    ParameterTreeProcessor host;
    for (const auto& row : ParameterLayout::rows)
    {
        const ParameterHandle handle (host.parameters, row.param);
        EXPECT_EQ (handle.parameter().getParameterID(), juce::String (row.id)) << row.id;
        EXPECT_EQ (handle.raw(), host.parameters.getRawParameterValue (row.id)) << row.id;
        EXPECT_EQ (ParameterLayout::find (row.id), row.param) << row.id;
        EXPECT_EQ (handle.get(), row.defaultValue) << row.id;
    }
    EXPECT_FALSE (ParameterLayout::find ("eq_band4_gain").has_value());
    EXPECT_FALSE (ParameterLayout::find ("").has_value());
}

namespace
{
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { starting ? ++begun : ++ended; }
    int begun = 0, ended = 0, changes = 0;
};
} // namespace

TEST (ParameterHandle, OneEditBalancesEveryGestureAndStoresPlainValues)
{
    ParameterTreeProcessor host;
    const ParameterHandle threshold (host.parameters, Param::compressorThreshold);
    const ParameterHandle ratio (host.parameters, Param::compressorRatio);
    GestureCounter counter;
    threshold.parameter().addListener (&counter);
    ratio.parameter().addListener (&counter);

    setAsOneEdit ({ { &threshold, -31.2f }, { &ratio, 2.5f } });

    EXPECT_EQ (counter.begun, 2);
    EXPECT_EQ (counter.ended, 2);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_NEAR (threshold.get(), -31.2f, 1e-4f);
    EXPECT_NEAR (ratio.get(), 2.5f, 1e-4f);
    threshold.parameter().removeListener (&counter);
    ratio.parameter().removeListener (&counter);
}
