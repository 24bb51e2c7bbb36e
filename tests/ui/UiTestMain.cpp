#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Editor tests need JUCE's message manager and, for Desktop and windows, an X
// display: ctest runs this binary under xvfb-run.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
