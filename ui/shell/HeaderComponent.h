#pragma once

#include "engine/processor/SharedState.h"
#include "ui/widgets/TitleComponent.h"
#include "ui/widgets/TitledButtons.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip across the top of the editor: logo, product title, and at the
    right the Reset and Bypass buttons. A press on the logo calls
    `onLogoClicked`; the header's own background takes no clicks. Message
    thread only. */
class HeaderComponent : public juce::Component
{
public:
    explicit HeaderComponent (SharedState* sharedState);
    ~HeaderComponent() override;

    /** Any mouse button pressed on the logo. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Set by the editor: opens or closes the About window. */
    std::function<void()> onLogoClicked;

    juce::Component& getLogo() noexcept { return logo; }
    juce::Button& getBypassToggle() noexcept;
    juce::Button& getResetButton() noexcept;

private:
    juce::Image logoImage;
    juce::ImageComponent logo;
    juce::TitleComponent title;
    SharedState* sharedState;
    juce::TitledToggleDrawableButton bypassButton;
    juce::TitledRescaleImageButton resetButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
