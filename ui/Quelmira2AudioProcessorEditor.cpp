#include "ui/Quelmira2AudioProcessorEditor.h"

#include "engine/processor/Quelmira2AudioProcessor.h"

Quelmira2AudioProcessorEditor::Quelmira2AudioProcessorEditor (Quelmira2AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      parameters (p.parameters),
      sharedState (p.sharedState),
      autoEQState (p.sharedState.autoEQState),
      noiseReductionState (p.sharedState.noiseReductionState),
      compressorState (p.sharedState.compressorState),
      limiterState (p.sharedState.limiterState)
{
    setSize (defaultWidth, defaultHeight);
}

Quelmira2AudioProcessorEditor::~Quelmira2AudioProcessorEditor() = default;

void Quelmira2AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
