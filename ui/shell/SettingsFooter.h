#pragma once

#include "engine/processor/SharedState.h"
#include "ui/shell/FooterTooltipInfo.h"
#include "ui/widgets/ComboBoxWithLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip along the bottom of the editor: the tooltip line and the
    "UI Scaling:" choice. A choice becomes the desktop's global scale factor
    (shared by every editor in the host process) and is stored in the user
    settings; each editor applies the stored choice again when it opens.
    Message thread only. */
class SettingsFooter : public juce::Component
{
public:
    explicit SettingsFooter (SharedState& sharedState);
    ~SettingsFooter() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox& getScaleBox() noexcept { return uiScalingBox; }
    FooterTooltipInfo& getTooltipLine() noexcept { return tooltipInfo; }

private:
    void scaleChosen();

    SharedState& sharedState;
    juce::ComboBoxWithLabel uiScalingBox;
    FooterTooltipInfo tooltipInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFooter)
};
