/*
 * Lays out and paints the frame of one processing module. It also keeps the content's enabled
 * state in step with the module switch and the global bypass flag. resized places the title,
 * switch and content using ModuleFrameGeometry::layout. paint draws the icon from a resized copy
 * held in the shared image cache, under a key built from title, dim state and pixel size. A 30 ms
 * timer compares the content's enabled state with switch and bypass, and calls setContentEnabled
 * only when they differ; that call recolours the title and repaints the icon plain or dimmed.
 */
#include "ui/widgets/ModuleEditor.h"

#include "ui/DisplayImage.h"
#include "ui/ImageResize.h"

#include <charconv>

namespace ModuleFrameGeometry
{
Layout layout (int width, int height)
{
    // At 300 x 60 the row is 40 px high and 284 px wide inside the insets: title at x 46 and 120
    // px wide, switch at x 242 and 50 px wide, content from y 40. At width 100 the title gets 46
    // px and the switch none.
    const int rowHeight = std::min (height, 40);
    const int rowWidth = std::max (0, width - 16);
    const int iconWidth = std::min (38, rowWidth);
    const int titleWidth = std::min (120, rowWidth - iconWidth);
    const int switchWidth = std::min (50, rowWidth - iconWidth - titleWidth);

    return { { 8 + iconWidth, 0, titleWidth, rowHeight },
             { 8 + rowWidth - switchWidth, 0, switchWidth, rowHeight },
             { 0, rowHeight, width, height - rowHeight } };
}

float iconSize (float scale)
{
    return (float) ModuleEditor::iconBoxSize * scale;
}

juce::String iconCacheKey (const juce::String& title, bool dimmed, float size)
{
    // Locale-free, so the key is the same whatever the host's number format.
    char digits[32] {};
    const auto result = std::to_chars (std::begin (digits), std::end (digits) - 1, (double) size,
                                       std::chars_format::general, 6);
    const juce::String sizeText (digits, (size_t) (result.ptr - digits));
    // Size 52.5, not dimmed, with title Gain gives Gain_pngen52.5_52.5.
    return title + "_png" + (dimmed ? "dis" : "en") + sizeText + "_" + sizeText;
}
} // namespace ModuleFrameGeometry

ModuleEditor::ModuleEditor()
    : titleLabel ({}, {})
{
    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (titleLabel);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleColour));
    startTimer (30);
}

ModuleEditor::~ModuleEditor()
{
    stopTimer();
    enableAttachment.reset();
}

void ModuleEditor::attachEnableSwitch (juce::String parameterID, juce::AudioProcessorValueTreeState& state)
{
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    if (state.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterID,
                                                                                              enableSwitch);
    // Assigning drops any earlier attachment; with an unknown ID the switch is left with none.
    enableAttachment = std::move (attachment);
}

void ModuleEditor::setIcon (const juce::Image& image)
{
    icon = image.createCopy();
    hasIcon = true;
    repaint();
}

void ModuleEditor::setContentEnabled (bool shouldBeEnabled)
{
    if (content != nullptr)
        content->setEnabled (shouldBeEnabled);

    const juce::Colour normal (titleColour);
    titleLabel.setColour (juce::Label::textColourId, shouldBeEnabled ? normal : normal.darker (0.3f));
    repaint();
}

bool ModuleEditor::isIconDimmed() const
{
    return ! enableSwitch.getToggleState() || bypassed;
}

void ModuleEditor::paint (juce::Graphics& g)
{
    if (! hasIcon || ! icon.isValid())
        return;

    const bool dimmed = isIconDimmed();
    const float size = ModuleFrameGeometry::iconSize (displayScaleFor (this));
    // Dim state and size are both in the key, so each combination is resized and cached once and
    // then shared by every frame with the same title.
    const auto hash = ModuleFrameGeometry::iconCacheKey (titleLabel.getText(), dimmed, size).hashCode64();

    auto image = juce::ImageCache::getFromHashCode (hash);
    if (! image.isValid())
    {
        // Truncates: size 52.5 gives a 52 px square, which the draw below centres in the 35 px
        // box.
        const int pixels = (int) size;
        image = resizeImageHighQuality (icon, pixels, pixels);
        if (! image.isValid())
            return;
        // Alpha is halved before caching, so the dimmed entry is stored already dimmed.
        if (dimmed)
            image.multiplyAllAlphas (0.5f);
        juce::ImageCache::addImageToCache (image, hash);
    }

    g.drawImageWithin (image, 8, 1, iconBoxSize, iconBoxSize, juce::RectanglePlacement::centred, false);
}

void ModuleEditor::resized()
{
    const auto layout = ModuleFrameGeometry::layout (getWidth(), getHeight());
    titleLabel.setBounds (layout.title);
    enableSwitch.setBounds (layout.enableSwitch);
    if (content != nullptr)
        content->setBounds (layout.content);
}

void ModuleEditor::timerCallback()
{
    if (content == nullptr)
        return;

    // Compared with what the content should be, not with the switch alone, so
    // a bypassed module with its switch on is not repainted on every tick.
    const bool shouldBeEnabled = enableSwitch.getToggleState() && ! bypassed;
    if (content->isEnabled() == shouldBeEnabled)
        return;
    setContentEnabled (shouldBeEnabled);
}
