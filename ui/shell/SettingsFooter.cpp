#include "ui/shell/SettingsFooter.h"

#include "ui/shell/EditorLayout.h"
#include "ui/shell/UiScaling.h"

SettingsFooter::SettingsFooter (SharedState& state) : sharedState (state)
{
    addAndMakeVisible (tooltipInfo);
    addAndMakeVisible (uiScalingBox);
    uiScalingBox.captionLabel.setText ("UI Scaling:", juce::dontSendNotification);

    uiScalingBox.addItem ("80%", UiScaling::percent80);
    uiScalingBox.addItem ("100%", UiScaling::percent100);
    uiScalingBox.addItem ("150%", UiScaling::percent150);
    uiScalingBox.onChange = [this] { scaleChosen(); };

    // Asynchronous, so the scale is applied once the editor is fully built; a
    // stored value without an item counts as 100 % rather than selecting nothing
    // (which would be stored back and leave every later editor without a choice).
    if (auto* settings = sharedState.getUserSettings())
        uiScalingBox.setSelectedId (UiScaling::readStoredId (*settings), juce::sendNotificationAsync);
}

SettingsFooter::~SettingsFooter() = default;

void SettingsFooter::scaleChosen()
{
    if (auto* settings = sharedState.getUserSettings())
        UiScaling::apply (uiScalingBox.getSelectedId(), *settings);
}

void SettingsFooter::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colour (0xff1e1e1e));
    g.drawRect (0, 0, getWidth(), 1, 1);
}

void SettingsFooter::resized()
{
    const auto bounds = EditorLayout::footer (getWidth(), getHeight());
    uiScalingBox.setBounds (bounds.scaleBox);
    tooltipInfo.setBounds (bounds.tooltipLine);
}
