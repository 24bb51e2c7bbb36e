#include "tests/engine/processor/ProcessorFixture.h"

#include "engine/processor/ParameterLayout.h"

#include <set>

using ParameterTable = ProcessorFixture;

TEST_F (ParameterTable, HostOrderDefaultsAndAutomationFollowTheTable)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 26);
    std::set<juce::String> names;
    for (size_t i = 0; i < ParameterLayout::rows.size(); ++i)
    {
        const auto& row = ParameterLayout::rows[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (64), row.name);
        EXPECT_FLOAT_EQ (valueOf (row.id), row.defaultValue);
        EXPECT_EQ (parameter->isAutomatable(), i < 6);
        const bool modeSwitch = row.kind == ParameterLayout::Kind::modeSwitch;
        EXPECT_EQ (parameter->isMetaParameter(), modeSwitch);
        names.insert (row.name);
    }
    EXPECT_EQ (names.size(), 26u); // every parameter tells the user what it is
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));
}

TEST_F (ParameterTable, BandGainsAreDecibelsWithUnityDefault)
{
    for (const char* id : { "eq_band1_gain", "eq_band2_gain", "eq_band3_gain" })
    {
        const auto range = processor.parameters.getParameterRange (id);
        EXPECT_EQ (range.start, -15.0f);
        EXPECT_EQ (range.end, 5.0f);
        EXPECT_EQ (valueOf (id), 0.0f); // 0 dB: the band leaves the signal alone
    }
}
