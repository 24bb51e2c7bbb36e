#pragma once

#include "ui/equaliser/GainCurveComponent.h"
#include "ui/equaliser/VisualBandControlsWrapper.h"

/** The equaliser display box: the response curve with the band handles above
    it, on opaque black, with a rounded outline drawn over both. Message thread. */
class EQVisualizerComponent : public juce::Component
{
public:
    explicit EQVisualizerComponent (AutoEQState& state);
    ~EQVisualizerComponent() override = default;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** The outline: 0xffb4b4b4, two thirds as bright while disabled. */
    static juce::Colour outlineColour (bool enabled) noexcept;

private:
    AutoEQState& eqState;

public:
    GainCurveComponent gainCurve;
    VisualBandControlsWrapper bandControls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQVisualizerComponent)
};
