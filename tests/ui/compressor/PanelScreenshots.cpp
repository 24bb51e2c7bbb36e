// Pictures of the Noise Reduction and Dynamics Control panels in their frames
// with live data from the demo clip, for a person to look at
// (build/screenshots/). Asserts only that something was drawn.

#include "tests/ui/support/UiTestRig.h"
#include "ui/KelvarroLookandFeel.h"
#include "ui/compressor/CompressorEditor.h"
#include "ui/noise_reduction/NoiseReductionEditor.h"
#include "ui/widgets/ModuleEditor.h"

#include <BinaryData.h>

namespace
{
// Wraps a panel in the module frame the editor uses, with its enable switch bound to a parameter,
// a title, and an icon decoded from embedded image data.
struct Frame : ModuleEditor
{
    Frame (std::unique_ptr<juce::Component> panel, juce::AudioProcessorValueTreeState& parameters,
           const juce::String& enableID, const juce::String& title, const char* iconData, int iconSize)
    {
        // The frame takes ownership of the panel, and panel() hands back the raw pointer for the
        // test's downcasts.
        content = std::move (panel);
        addAndMakeVisible (*content);
        // The switch is bound to the given parameter ID, which the test later sets to 0 for the
        // "off" picture.
        attachEnableSwitch (enableID, parameters);
        titleLabel.setText (title, juce::dontSendNotification);
        setIcon (juce::ImageCache::getFromMemory (iconData, iconSize));
    }

    juce::Component* panel() { return content.get(); }
};

/** The two frames where the editor puts them, over the editor's background. */
struct TwoPanels : juce::Component
{
    explicit TwoPanels (SharedState& shared)
        : noise (std::make_unique<NoiseReductionEditor> (&shared.noiseReductionState), *shared.parameters,
                 "noise_reduction_enabled", "Noise Reduction", BinaryData::noise_logo_png,
                 BinaryData::noise_logo_pngSize),
          dynamics (std::make_unique<CompressorEditor> (&shared.compressorState), *shared.parameters,
                    "compression_enabled", "Dynamics Control", BinaryData::comp_logo_png, BinaryData::comp_logo_pngSize)
    {
        addAndMakeVisible (noise);
        addAndMakeVisible (dynamics);
        // 520 by 330 fits both 236 px frames: 15 + 236 = 251, then an 18 px gap to 269, and 269 +
        // 236 = 505 leaves 15 px on the right.
        setSize (520, 330);
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::background_jpg, BinaryData::background_jpgSize), 0,
                       0);
    }

    void resized() override
    {
        noise.setBounds (15, 8, 236, 313);
        dynamics.setBounds (269, 8, 236, 313);
    }

    // The casts hold because the constructor placed exactly these panel types in the two frames.
    NoiseReductionEditor& noiseEditor() { return *dynamic_cast<NoiseReductionEditor*> (noise.panel()); }
    CompressorEditor& compressorEditor() { return *dynamic_cast<CompressorEditor*> (dynamics.panel()); }

    Frame noise, dynamics;
};

class PanelScreenshots : public uitest::ProcessorFixture
{
protected:
    /** Runs the clip in 60 ms steps and lets both panels take what a timer tick would. */
    void runLive (TwoPanels& panels, double seconds)
    {
        // Runs in steps of 0.06 s, so six seconds is about a hundred blocks, each followed by one
        // spectrum refresh and one compressor tick.
        for (double t = 0.0; t < seconds; t += 0.06)
        {
            processSeconds (0.06);
            panels.noiseEditor().spectrumVisualizer.refresh();
            uitest::tick (panels.compressorEditor());
        }
        // After the loop both frames get a tick of their own as well, so they are current before
        // the picture is taken.
        panels.noiseEditor().spectrumVisualizer.repaint();
        uitest::tick (panels.noise);
        uitest::tick (panels.dynamics);
    }

    void picture (TwoPanels& panels, const juce::String& name)
    {
        EXPECT_TRUE (uitest::hasContent (uitest::snapshot (panels))) << name;
        uitest::saveScreenshot (panels, name);
    }
};
} // namespace

TEST_F (PanelScreenshots, LiveNoiseReductionAndDynamicsControl)
{
    KelvarroLookandFeel lookAndFeel;
    // Installed before the panels are built so every child picks it up. It is reset to nullptr
    // only after the panels' scope closes, so no component outlives the look and feel it uses.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        TwoPanels panels (shared());
        runLive (panels, 6.0);
        picture (panels, "panels_automatic");

        // Freezing switches the compressor to static mode, and one more second of live data shows
        // the frozen curve while the level points keep moving.
        panels.compressorEditor().freezeButton.triggerClick();
        uitest::pump (20);
        runLive (panels, 1.0);
        picture (panels, "panels_static");

        // With both modules off, the last picture shows the dimmed frames.
        setParameter ("noise_reduction_enabled", 0.0f);
        setParameter ("compression_enabled", 0.0f);
        runLive (panels, 0.2);
        picture (panels, "panels_off");
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
