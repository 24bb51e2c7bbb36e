#include "ui/Quelmira2AudioProcessorEditor.h"

#include "engine/processor/Quelmira2AudioProcessor.h"
#include "ui/shell/EditorLayout.h"

#if QUELMIRA_HAS_RESOURCES
#include "BinaryData.h"
#endif

namespace
{
juce::RangedAudioParameter& bypassParameter (Quelmira2AudioProcessor& p)
{
    // The parameter layout always defines "bypass".
    auto* parameter = p.parameters.getParameter ("bypass");
    jassert (parameter != nullptr);
    return *parameter;
}

std::unique_ptr<juce::Drawable> loadBackground()
{
#if QUELMIRA_HAS_RESOURCES
    return juce::Drawable::createFromImageData (BinaryData::background_jpg, BinaryData::background_jpgSize);
#else
    return {};
#endif
}

constexpr juce::uint32 backgroundFill = 0xff191919;
constexpr float backgroundOpacity = 0.45f;
} // namespace

Quelmira2AudioProcessorEditor::Quelmira2AudioProcessorEditor (Quelmira2AudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      autoEQModule (p.sharedState.autoEQState),
      noiseReductionModule (p.sharedState.noiseReductionState),
      compressorModule (p.sharedState.compressorState),
      limiterModule (p.sharedState.limiterState),
      header (&p.sharedState),
      overlay (aboutWindow),
      bypassAttachment (
          bypassParameter (p), [this] (float value) { setModulesBypassed (value < 0.5f); }, nullptr),
      footer (p.sharedState)
{
    addAndMakeVisible (autoEQModule);
    addAndMakeVisible (noiseReductionModule);
    addAndMakeVisible (compressorModule);
    addAndMakeVisible (limiterModule);
    addAndMakeVisible (header);
    addAndMakeVisible (footer);
    addAndMakeVisible (overlay);
    overlay.setVisible (false);

    header.onLogoClicked = [this] { toggleAboutWindow(); };

    // The attachment reports only later changes: take the state as it is now.
    setModulesBypassed (audioProcessor.parameters.getRawParameterValue ("bypass")->load() < 0.5f);

    backgroundImage = loadBackground();
    setSize (defaultWidth, defaultHeight);
}

Quelmira2AudioProcessorEditor::~Quelmira2AudioProcessorEditor()
{
    // Nothing owns an open About window, and the editor's other children are
    // merely removed when it goes: delete the window here so it cannot outlive
    // the editor with its section, labels and links.
    if (auto* window = aboutWindow.getComponent())
        delete window;
}

void Quelmira2AudioProcessorEditor::toggleAboutWindow()
{
    if (auto* window = aboutWindow.getComponent())
    {
        delete window;
        overlay.setVisible (false);
        return;
    }

    auto* window = new AboutWindow ("About", versionText);
    aboutWindow = window;
    window->setBounds (EditorLayout::aboutWindow (getWidth(), getHeight()));
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (false);
    window->setVisible (true);
    addAndMakeVisible (window); // front-most, above the overlay
    overlay.setVisible (true);
}

void Quelmira2AudioProcessorEditor::setModulesBypassed (bool modulesActive)
{
    for (auto* frame : getFramesInScreenOrder())
    {
        frame->bypassed = ! modulesActive;
        frame->setContentEnabled (frame->getEnableSwitch().getToggleState() && ! frame->bypassed);
    }
}

bool Quelmira2AudioProcessorEditor::keyPressed (const juce::KeyPress&)
{
    return false;
}

void Quelmira2AudioProcessorEditor::resized()
{
    const auto b = EditorLayout::editor (getWidth(), getHeight());
    header.setBounds (b.header);
    noiseReductionModule.setBounds (b.noiseReduction);
    compressorModule.setBounds (b.compressor);
    autoEQModule.setBounds (b.autoEQ);
    limiterModule.setBounds (b.limiter);
    overlay.setBounds (b.overlay);
    footer.setBounds (b.footer);
    sizeKeeper.sizeChanged();
}

void Quelmira2AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundFill));

    // The image at its natural size from the top-left corner, never scaled:
    // larger editors show the plain fill beyond it. Without an image (a build
    // without resources) the fill alone is the background.
    if (backgroundImage != nullptr)
        backgroundImage->draw (g, backgroundOpacity);
}
