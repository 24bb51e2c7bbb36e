#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects (parameter trees, look-and-feels) expect its message manager.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
