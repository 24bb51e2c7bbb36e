/*
 * Builds one panel holding each shared widget, arranged as the plug-in editor uses them, drives it
 * from a real processor's parameters and saves a screenshot. Two demo frames bind their switch and
 * a knob to parameters, and one starts off so its icon is dimmed. A title, two captioned image
 * buttons and a captioned combo box fill the top and bottom rows. The test installs the plug-in's
 * look and feel as the default, pumps messages and ticks the frames so they reflect the parameter
 * state. It then checks that the image has content and that the saved file exists.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/KelvarroLookandFeel.h"
#include "ui/widgets/ComboBoxWithLabel.h"
#include "ui/widgets/KelvarroKnob.h"
#include "ui/widgets/ModuleEditor.h"
#include "ui/widgets/RescaleImageButton.h"
#include "ui/widgets/TitleComponent.h"
#include "ui/widgets/TitledButtons.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// Parses embedded image data into a drawable; the size is the byte count of the embedded resource.
std::unique_ptr<juce::Drawable> svg (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// The same drawable with its black turned into the given colour, so one asset can serve several
// button states.
std::unique_ptr<juce::Drawable> recoloured (const char* data, int size, juce::Colour colour)
{
    auto drawable = svg (data, size);
    drawable->replaceColour (juce::Colours::black, colour);
    return drawable;
}

/** A module's content as the module editors build theirs: a knob and the two mode buttons. */
struct DemoContent : juce::Component
{
    DemoContent (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterID,
                 const juce::String& caption)
    {
        // The caption is attached above the knob rather than to its left, and the label fonts are
        // set after the text.
        knob.captionLabel.setText (caption, juce::dontSendNotification);
        knob.captionLabel.attachToComponent (&knob, false);
        knob.setLabelFonts();
        knob.captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));
        addAndMakeVisible (knob);
        // Binds the knob to the given parameter; the noise frame uses noise_reduction, which the
        // test sets to 30 before building the panel.
        knob.attachToParameter (parameterID, parameters);

        for (auto* button : { &automatic, &freeze })
            addAndMakeVisible (*button);
        const auto normal = recoloured (BinaryData::automatic_mode_svg, BinaryData::automatic_mode_svgSize,
                                        juce::Colour (0xff00c8c8));
        const auto over = recoloured (BinaryData::automatic_mode_svg, BinaryData::automatic_mode_svgSize,
                                      juce::Colour (0xff00ffff));
        // The normal state uses the first colour; hover and pressed share the second.
        automatic.setDrawableImages (normal.get(), over.get(), over.get());
        automatic.buttonLookAndFeel.inset = 9.0f;
        const auto still = recoloured (BinaryData::static_mode_svg, BinaryData::static_mode_svgSize,
                                       juce::Colour (0xffcccccc));
        // The freeze button looks the same in every state.
        freeze.setDrawableImages (still.get(), still.get(), still.get());
        freeze.buttonLookAndFeel.inset = 7.0f;
    }

    void resized() override
    {
        // Fixed positions inside the 236 x 273 content area of a 236 x 313 frame.
        knob.setBounds (78, 40, 80, 80);
        automatic.setBounds (60, 150, 50, 40);
        freeze.setBounds (130, 150, 40, 40);
    }

    juce::KelvarroKnob knob;
    juce::RescaleImageButton automatic, freeze;
};

struct DemoFrame : ModuleEditor
{
    DemoFrame (juce::AudioProcessorValueTreeState& parameters, const juce::String& enableID,
               const juce::String& parameterID, const juce::String& title, const char* iconData, int iconSize)
    {
        // Content first, then switch, title and icon, in the order the module frames follow; the
        // icon is decoded from embedded PNG data through the image cache.
        content = std::make_unique<DemoContent> (parameters, parameterID, title);
        addAndMakeVisible (*content);
        attachEnableSwitch (enableID, parameters);
        titleLabel.setText (title, juce::dontSendNotification);
        setIcon (juce::ImageCache::getFromMemory (iconData, iconSize));
    }
};

/** One of each shared widget, laid out roughly as the editor uses them. */
struct WidgetPanel : juce::Component
{
    // Each frame binds an enable parameter for its switch and one knob parameter.
    explicit WidgetPanel (juce::AudioProcessorValueTreeState& parameters)
        : noise (parameters, "noise_reduction_enabled", "noise_reduction", "Noise Reduction", BinaryData::noise_logo_png,
                 BinaryData::noise_logo_pngSize)
        , dynamics (parameters, "compression_enabled", "compressor_threshold", "Dynamics Control",
                    BinaryData::comp_logo_png, BinaryData::comp_logo_pngSize)
    {
        addAndMakeVisible (title);
        title.setText ("Quelmira2", juce::dontSendNotification);
        title.setJustificationType (juce::Justification::bottomLeft);
        title.setBorderSize ({ 0, 2, 0, 0 });

        addAndMakeVisible (bypass);
        bypass.captionLabel.setText ("Bypass", juce::dontSendNotification);
        // The bypass toggle uses separate off and on drawables instead of recolouring one asset.
        bypass.innerButton.buttonLookAndFeel.offDrawable = svg (BinaryData::bypass_off_svg, BinaryData::bypass_off_svgSize);
        bypass.innerButton.buttonLookAndFeel.onDrawable = svg (BinaryData::bypass_on_svg, BinaryData::bypass_on_svgSize);
        bypass.innerButton.buttonLookAndFeel.inset = 6.0f;

        addAndMakeVisible (reset);
        reset.captionLabel.setText ("Reset", juce::dontSendNotification);
        const auto grey = svg (BinaryData::reload_grey_svg, BinaryData::reload_grey_svgSize);
        const auto white = svg (BinaryData::reload_white_svg, BinaryData::reload_white_svgSize);
        const auto pressed = svg (BinaryData::reload_kelvarro_svg, BinaryData::reload_kelvarro_svgSize);
        // Three separate assets serve the normal, hover and pressed states.
        reset.innerButton.setDrawableImages (grey.get(), white.get(), pressed.get());
        reset.innerButton.buttonLookAndFeel.inset = 7.0f;

        addAndMakeVisible (noise);
        addAndMakeVisible (dynamics);

        addAndMakeVisible (scaling);
        scaling.captionLabel.setText ("UI Scaling:", juce::dontSendNotification);
        scaling.addItem ("80%", 1);
        scaling.addItem ("100%", 2);
        scaling.addItem ("150%", 3);
        // Item 2 is selected without notification, so no listener runs during construction.
        scaling.setSelectedId (2, juce::dontSendNotification);

        // Sizing last runs resized once every child has been added.
        setSize (520, 400);
    }

    void paint (juce::Graphics& g) override
    {
        // Draws the background image at its own size from the top left, then an 18 px black strip
        // along the bottom that holds the scaling combo.
        g.drawImageAt (juce::ImageCache::getFromMemory (BinaryData::background_jpg, BinaryData::background_jpgSize), 0, 0);
        g.setColour (juce::Colours::black);
        g.fillRect (getLocalBounds().removeFromBottom (18));
    }

    void resized() override
    {
        title.setBounds (15, 5, 190, 40);
        bypass.setBounds (390, 5, 50, 45);
        reset.setBounds (450, 5, 50, 45);
        noise.setBounds (15, 64, 236, 313);
        dynamics.setBounds (269, 64, 236, 313);
        // 16 high, starting one pixel below the top of the 18 px strip.
        scaling.setBounds (100, getHeight() - 17, 70, 16);
    }

    juce::TitleComponent title;
    juce::TitledToggleDrawableButton bypass;
    juce::TitledRescaleImageButton reset;
    DemoFrame noise, dynamics;
    juce::ComboBoxWithLabel scaling;
};
} // namespace

using WidgetPanelPicture = uitest::ProcessorFixture;

TEST_F (WidgetPanelPicture, OneOfEachWidget)
{
    // Installed before the panel exists so every widget is built with it. The inner scope destroys
    // the panel before the default is cleared and before this look and feel goes away.
    KelvarroLookandFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        // Set before construction so the dynamics frame starts off and the knob starts at 30.
        setParameter ("compression_enabled", 0.0f);
        setParameter ("noise_reduction", 30.0f);
        WidgetPanel panel (parameters());
        uitest::pump (50);
        // The ticks make each frame pass its switch state to content and icon, which the dimming
        // check below needs.
        uitest::tick (panel.noise);
        uitest::tick (panel.dynamics);

        EXPECT_TRUE (panel.dynamics.isIconDimmed());
        EXPECT_TRUE (uitest::hasContent (uitest::snapshot (panel)));
        // Returns the folder the screenshot went into; the file name carries the 100 % scale
        // suffix.
        const auto folder = uitest::saveScreenshot (panel, "widgets");
        EXPECT_TRUE (folder.getChildFile ("widgets@100.png").existsAsFile());
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
