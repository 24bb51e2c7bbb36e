#pragma once

#include "ui/shell/AboutWindow.h"
#include "ui/shell/EditorSizeKeeper.h"
#include "ui/shell/HeaderComponent.h"
#include "ui/shell/ModuleFrames.h"
#include "ui/shell/SettingsFooter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class Quelmira2AudioProcessor;

/** The editor window: a header, the four module frames side by side, the
    settings footer, and a grey overlay with the About window over them while
    it is open. It carries the global bypass into the frames, which disable
    their contents while the plug-in is bypassed. Message thread only; the
    processor outlives it (its destructor deletes an editor still open). */
class Quelmira2AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int defaultWidth = 1028;
    static constexpr int defaultHeight = 400;
    static constexpr const char* versionText = "2.0.4";

    explicit Quelmira2AudioProcessorEditor (Quelmira2AudioProcessor& processor);
    ~Quelmira2AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    /** The editor consumes no key: the host gets every press. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Opens the About window centred over the editor with the overlay behind
        it, or closes an open one together with the overlay. */
    void toggleAboutWindow();

    /** `modulesActive` is false while the global bypass is on: every frame's
        content is then disabled; otherwise each follows its own switch. */
    void setModulesBypassed (bool modulesActive);

    // For tests and tools that look at the parts.
    HeaderComponent& getHeader() noexcept { return header; }
    SettingsFooter& getFooter() noexcept { return footer; }
    OverlayComponent& getOverlay() noexcept { return overlay; }
    AboutWindow* getAboutWindow() const noexcept { return aboutWindow.getComponent(); }
    /** The frames in their on-screen order, left to right. */
    std::array<ModuleEditor*, 4> getFramesInScreenOrder() noexcept
    {
        return { &noiseReductionModule, &compressorModule, &autoEQModule, &limiterModule };
    }

private:
    Quelmira2AudioProcessor& audioProcessor;
    AutoEQEditorModule autoEQModule;
    NoiseReductionEditorModule noiseReductionModule;
    CompressorEditorModule compressorModule;
    LimiterEditorModule limiterModule;
    HeaderComponent header;
    juce::Component::SafePointer<AboutWindow> aboutWindow;
    OverlayComponent overlay;
    // After the frames and the header, so its callback never sees them missing;
    // destroyed before them, which also cancels a delivery still pending.
    juce::ParameterAttachment bypassAttachment;
    SettingsFooter footer;
    std::unique_ptr<juce::Drawable> backgroundImage;
    EditorSizeKeeper sizeKeeper { *this, defaultWidth, defaultHeight };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quelmira2AudioProcessorEditor)
};
