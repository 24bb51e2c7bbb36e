/*
 * Checks the loudness-boost LimiterEditor panel against a running processor. The fixture's
 * processor feeds the panel's shared limiter state, and the tests drive the panel by hand with
 * uitest::tick instead of its timer. The panel reads the raw "loudness_static" value on each tick
 * and switches between two control sets: the gain knob with an Automatic button, or a mode label
 * with a Freeze button. The other tests cover the Freeze and Automatic clicks, the loudness
 * history fed from the engine's output meter, a host state load, the knob binding, and framed
 * screenshots in enabled, frozen and disabled states.
 */
#include "ui/loudness_boost/LimiterEditor.h"

#include "tests/ui/support/UiTestRig.h"
#include "ui/KelvarroLookandFeel.h"
#include "ui/widgets/ModuleEditor.h"

#include "BinaryData.h"

namespace
{
/** The panel at the size the module frame gives it in a 1028 x 400 editor. */
class LoudnessBoostPanelTest : public uitest::ProcessorFixture
{
protected:
    // Runs the base SetUp first so shared() refers to a prepared processor state, then gives the
    // panel the size the module frame uses so its layout runs before any check.
    void SetUp() override
    {
        uitest::ProcessorFixture::SetUp();
        panel = std::make_unique<LimiterEditor> (&shared().limiterState);
        panel->setSize (236, 273);
    }

    // Stores straight into the raw atomic without going through the parameter's notifying setter,
    // so only the panel's own polling on a tick can see the change.
    void setRawStatic (float raw) { parameters().getRawParameterValue ("loudness_static")->store (raw); }

    /** Which of the four mode controls show: knob, label, Freeze, Automatic. */
    std::array<bool, 4> shown()
    {
        // Same order as the two expected arrays below: knob, mode label, Freeze button, Automatic
        // button.
        return { panel->getGainKnob().isVisible(), panel->getAutomaticModeLabel().isVisible(),
                 panel->getFreezeButton().isVisible(), panel->getAutomaticButton().isVisible() };
    }

    // Static mode shows the knob and a way back to automatic; automatic mode shows the label and
    // Freeze, never both sets.
    static constexpr std::array<bool, 4> staticControls { true, false, false, true };
    static constexpr std::array<bool, 4> automaticControls { false, true, true, false };

    std::unique_ptr<LimiterEditor> panel;
};
} // namespace

TEST_F (LoudnessBoostPanelTest, ShowsTheModesControlsBeforeTheFirstTickAndFollowsTheRawValue)
{
    // Before any tick the panel already shows static controls, which matches the default raw
    // value.
    EXPECT_EQ (shown(), staticControls);
    EXPECT_TRUE (panel->getGainKnob().captionLabel.isVisible());
    EXPECT_EQ (panel->getGainKnob().captionLabel.getText(), juce::String ("Gain"));
    // 80 ms matches the 0.08 s of audio per tick used in the screenshot test below.
    EXPECT_EQ (panel->getTimerInterval(), 80);

    struct Row
    {
        float raw;
        std::array<bool, 4> controls;
    };
    // 0.5 comes after 1.0 so the switch back to automatic starts from static, proving that exactly
    // 0.5 counts as automatic.
    const Row rows[] = { { 0.0f, automaticControls }, { 1.0f, staticControls }, { 0.5f, automaticControls } };
    for (const auto& row : rows)
    {
        setRawStatic (row.raw);
        // The change shows only after a tick; setRawStatic alone leaves the controls as they were.
        uitest::tick (*panel);
        EXPECT_EQ (shown(), row.controls) << row.raw;
    }
    // The caption follows the knob's visibility.
    EXPECT_FALSE (panel->getGainKnob().captionLabel.isVisible());
}

TEST_F (LoudnessBoostPanelTest, FreezeCopiesTheGainInEffectAndAutomaticResumes)
{
    // Unlike setRawStatic, this goes through the parameter's normal path; the tick still has to
    // run before the controls follow.
    setParameter ("loudness_static", 0.0f);
    uitest::tick (*panel);
    ASSERT_EQ (shown(), automaticControls);

    // Let the engine estimate a gain on speech, then freeze it.
    processSeconds (4.0);
    // Freeze is expected to copy this value, which the engine publishes in the shared state.
    const float gainInEffect = shared().limiterState.currentGain.load();
    // A gain near zero could pass the copy check below by chance, so the test stops if the engine
    // estimated too little.
    ASSERT_GT (std::abs (gainInEffect), 1.0f) << "the engine should have estimated a gain on speech";
    // Cleared here so the check after the click proves Freeze itself raised the flag.
    shared().limiterState.gainChanged = false;
    uitest::GestureRecorder recorder (processor);

    // The click handlers directly: pumping the message loop would let the panel's own timer tick.
    panel->getFreezeButton().onClick();
    EXPECT_FLOAT_EQ (parameterValue ("loudness_static"), 1.0f);
    // The stored gain may differ from the estimate by up to 0.051.
    EXPECT_NEAR (parameterValue ("loudness_gain"), gainInEffect, 0.051f);
    EXPECT_TRUE (shared().limiterState.gainChanged);
    EXPECT_TRUE (recorder.balanced());
    // The gain write must be balanced, but the static flag is written with no begin gesture at
    // all.
    EXPECT_EQ (recorder.begins ("loudness_static"), 0) << "a mode switch is not framed by a gesture";

    // The controls change at the next tick, not at the click.
    EXPECT_EQ (shown(), automaticControls);
    uitest::tick (*panel);
    EXPECT_EQ (shown(), staticControls);
    // The visualizer hides its readout in static mode, tied to the same raw value as the controls.
    EXPECT_FALSE (panel->getVisualizer().getGainLabel().isVisible());

    // Automatic writes 0 to the flag and, like Freeze, leaves the control switch to the next tick.
    panel->getAutomaticButton().onClick();
    EXPECT_FLOAT_EQ (parameterValue ("loudness_static"), 0.0f);
    uitest::tick (*panel);
    EXPECT_EQ (shown(), automaticControls);
    EXPECT_TRUE (panel->getVisualizer().getGainLabel().isVisible());
    EXPECT_TRUE (recorder.balanced());
}

TEST_F (LoudnessBoostPanelTest, HistoryFollowsTheOutputMeterOfTheRunningEngine)
{
    processSeconds (4.0);
    const float reading = shared().limiterState.outputLoudness;
    ASSERT_GT (reading, -60.0f) << "the speech gate should be open after four seconds of speech";
    // One tick copies the newest published loudness into the history and consumes the new-value
    // flag.
    uitest::tick (*panel);

    auto& history = panel->getVisualizer().loudnessHistory;
    EXPECT_EQ (history.getNewestLoudness(), reading);
    EXPECT_FALSE (shared().limiterState.newLoudnessValue);

    // Silence closes the gate; the engine publishes -80 and the next entry is empty.
    processSilence (1.0);
    uitest::tick (*panel);
    // -80 is the value the engine publishes with the gate closed, and the history records it
    // unchanged.
    EXPECT_EQ (history.getNewestLoudness(), -80.0f);
}

TEST_F (LoudnessBoostPanelTest, AHostStateLoadFlipsTheControlsWithinOneTick)
{
    setParameter ("loudness_static", 0.0f);
    // This captures a state whose static flag is 0; the flag is then set to 1 before the state is
    // loaded back.
    juce::MemoryBlock automaticState;
    processor.getStateInformation (automaticState);
    setParameter ("loudness_static", 1.0f);
    uitest::tick (*panel);
    ASSERT_EQ (shown(), staticControls);

    processor.setStateInformation (automaticState.getData(), (int) automaticState.getSize());
    // A single tick after the load is enough for the panel to show the restored mode.
    uitest::tick (*panel);
    EXPECT_EQ (shown(), automaticControls);
}

TEST_F (LoudnessBoostPanelTest, GainKnobIsBoundToTheStaticGain)
{
    setParameter ("loudness_gain", 6.5f);
    // Pumping the message loop for 50 ms lets the knob's attachment deliver the new value.
    uitest::pump (50);
    EXPECT_DOUBLE_EQ (panel->getGainKnob().getValue(), 6.5);
    // The knob's component ID is the parameter ID it is bound to.
    EXPECT_EQ (panel->getGainKnob().getComponentID(), juce::String ("loudness_gain"));
}

namespace
{
/** The panel in a module frame over the editor's background, as the editor shows it. */
struct FramedPanel : juce::Component
{
    // A ModuleEditor built as the editor does: the limiter panel as content, an enable switch on
    // "limiter_enabled", a title and an icon.
    struct Frame : ModuleEditor
    {
        explicit Frame (Quelmira2AudioProcessor& processor)
        {
            content = std::make_unique<LimiterEditor> (&processor.sharedState.limiterState);
            addAndMakeVisible (*content);
            attachEnableSwitch ("limiter_enabled", processor.parameters);
            titleLabel.setText ("Loudness Boost", juce::dontSendNotification);
            setIcon (juce::ImageCache::getFromMemory (BinaryData::level_logo_png, BinaryData::level_logo_pngSize));
        }
        // The static_cast is valid because the constructor always fills content with a
        // LimiterEditor.
        LimiterEditor& panel() { return static_cast<LimiterEditor&> (*content); }
    };

    explicit FramedPanel (Quelmira2AudioProcessor& processor) : frame (processor)
    {
        addAndMakeVisible (frame);
        // A 15 px margin on every side: 236 + 2 × 15 = 266 wide and 313 + 2 × 15 = 343 tall.
        setSize (266, 343);
        frame.setBounds (15, 15, 236, 313);
    }

    void paint (juce::Graphics& g) override
    {
        // Shifted by (-760, -50), so the editor background behind the frame fills the margin.
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::background_jpg, BinaryData::background_jpgSize),
                       -760, -50);
    }

    Frame frame;
};
} // namespace

TEST_F (LoudnessBoostPanelTest, FramedScreenshotsWithLiveLoudness)
{
    KelvarroLookandFeel lookAndFeel;
    // The inner scope destroys the framed panel before the default look-and-feel is reset and the
    // local lookAndFeel goes away.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        FramedPanel framed (processor);
        auto& framedPanel = framed.frame.panel();

        // Speech through the engine, one panel tick per 80 ms of audio, for the history's 8 s.
        setParameter ("loudness_static", 0.0f);
        // 100 ticks of 0.08 s each give the history's 8 s of audio.
        for (int tick = 0; tick < 100; ++tick)
        {
            processSeconds (0.08);
            uitest::tick (framedPanel);
        }
        const auto& history = framedPanel.getVisualizer().loudnessHistory.getHistory();
        // More than 20 entries above -60 show that speech reached the history, not just silence.
        EXPECT_GT (std::count_if (history.begin(), history.end(), [] (float v) { return v > -60.0f; }), 20);
        uitest::saveScreenshot (framed, "loudness_boost_automatic");

        // triggerClick is delivered asynchronously, so the message loop is pumped before the tick
        // applies the mode change.
        framedPanel.getFreezeButton().triggerClick();
        uitest::pump (50);
        uitest::tick (framedPanel);
        uitest::saveScreenshot (framed, "loudness_boost_static");

        setParameter ("limiter_enabled", 0.0f);
        // Ticking the frame, not the panel, lets the enable switch pass the change to the content.
        uitest::tick (framed.frame);
        EXPECT_FALSE (framedPanel.isEnabled());
        uitest::saveScreenshot (framed, "loudness_boost_disabled");
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
