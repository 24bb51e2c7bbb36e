#include "ui/shell/ModeActions.h"

#include "tests/ui/support/UiTestRig.h"

#include <functional>

namespace
{
struct ModeCase
{
    const char* module;
    const char* staticId;
    const char* settingId; // a setting the engine copies its estimate into on freeze
    std::function<void (SharedState&)> freeze;
    std::function<void (SharedState&)> startAutomatic;
};

const ModeCase modeCases[] = {
    { "Spectral Correction", "eq_static", "eq_band2_freq", [] (SharedState& s) { ModeActions::freeze (s.autoEQState); },
      [] (SharedState& s) { ModeActions::startAutomatic (s.autoEQState); } },
    { "Dynamics Control", "compressor_static", "compressor_threshold",
      [] (SharedState& s) { ModeActions::freeze (s.compressorState); },
      [] (SharedState& s) { ModeActions::startAutomatic (s.compressorState); } },
    { "Loudness Boost", "loudness_static", "loudness_gain",
      [] (SharedState& s) { ModeActions::freeze (s.limiterState); },
      [] (SharedState& s) { ModeActions::startAutomatic (s.limiterState); } },
};

struct ModeActionsTest : uitest::ProcessorFixture
{
};

TEST_F (ModeActionsTest, FreezeAndAutomaticSwitchEachModuleWithoutAGesture)
{
    for (const auto& c : modeCases)
    {
        SCOPED_TRACE (c.module);
        setParameter (c.staticId, 0.0f); // every module starts automatic here
        processSeconds (2.0);

        uitest::GestureRecorder recorder (processor);
        c.freeze (shared());
        EXPECT_EQ (parameterValue (c.staticId), 1.0f);
        const auto copies = recorder.changes (c.settingId);
        EXPECT_GE (copies, 1) << "the freeze did not copy the estimate into " << c.settingId;

        // A second click before the panel hides the button sets the value again
        // but copies nothing again.
        c.freeze (shared());
        EXPECT_EQ (recorder.changes (c.settingId), copies);
        EXPECT_EQ (recorder.changes (c.staticId), 2);

        c.startAutomatic (shared());
        EXPECT_EQ (parameterValue (c.staticId), 0.0f);
        c.startAutomatic (shared());
        EXPECT_EQ (parameterValue (c.staticId), 0.0f);

        // A mode switch is not a continuous edit: no gesture frames it.
        EXPECT_EQ (recorder.begins (c.staticId), 0);
        EXPECT_EQ (recorder.ends (c.staticId), 0);
        EXPECT_TRUE (recorder.balanced());
    }
}
} // namespace
