#include "ui/compressor/CompressorEditor.h"

#include "ui/shell/ModeActions.h"
#include "ui/widgets/ModeButtonIcon.h"

CompressorEditor::CompressorEditor (CompressorState* state) : compressorState (state), compressorVisualizer (state)
{
    addAndMakeVisible (compressorVisualizer);

    ratioKnob.showCaptionAbove ("Ratio");
    ratioKnob.setTextValueSuffix ({});
    addAndMakeVisible (ratioKnob);
    ratioKnob.attachToParameter ("compressor_ratio", *state->parameters);
    ratioKnob.setTooltip ("Set the compressor ratio for the Dynamics Control.");

    setUpModeControls (*this, freezeButton, automaticButton, automaticModeLabel,
                       { "Freeze current Dynamics Control estimate and switch to static mode.",
                         "Start automatic adaptation of Dynamics Control.",
                         "Compression parameters are being automatically estimated." },
                       [this] (bool staticMode) { setStaticMode (staticMode); });

    updateMode();
    startTimer (timerIntervalMs);
}

CompressorEditor::~CompressorEditor()
{
    stopTimer();
}

void CompressorEditor::setStaticMode (bool on)
{
    // Switching static on makes the compressor copy its current estimate into
    // the threshold and ratio parameters (its parameter listener does that).
    if (on)
        ModeActions::freeze (*compressorState);
    else
        ModeActions::startAutomatic (*compressorState);
}

void CompressorEditor::updateMode()
{
    const auto* value = compressorState->parameters->getRawParameterValue ("compressor_static");
    const bool staticMode = value != nullptr && value->load() > 0.5f;
    compressorVisualizer.visualCompressor.thresholdControl.setVisible (staticMode);
    ratioKnob.setVisible (staticMode);
    automaticModeLabel.setVisible (! staticMode);
    freezeButton.setVisible (! staticMode);
    automaticButton.setVisible (staticMode);
}

void CompressorEditor::timerCallback()
{
    updateMode();
    compressorVisualizer.visualCompressor.updateFromProcessor();
}

void CompressorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int top = std::min (h, 200);
    compressorVisualizer.setBounds (4, 4, std::max (0, w - 8), std::max (0, top - 8));

    const int rest = h - top;
    const int gap = std::min (rest, 2);
    const int y2 = top + gap + 25;
    const int h2 = std::max (0, rest - gap - 25);

    // The knob keeps its size and is centred in the control area, overhanging it when that is low.
    ratioKnob.setBounds ((int) ((w - 70) * 0.5), (int) (y2 + (h2 - 60) * 0.5), 70, 60);

    const int h3 = std::max (0, h2 - 10);
    const int xl = (w - 70) / 2;
    automaticModeLabel.setBounds (xl, y2, std::max (0, w - 2 * xl), h3);

    // Buttons: 50 x 40, centred in the rightmost 80 px of the control area, then 12 px to the left.
    const int boxWidth = std::min (w, 80);
    const int bx = w - boxWidth;
    const int x = (int) (bx + (boxWidth - 50) * 0.5) - 12;
    const int y = (int) (y2 + (h3 - 40) * 0.5);
    automaticButton.setBounds (x, y, 50, 40);
    freezeButton.setBounds (x, y, 50, 40);
}
