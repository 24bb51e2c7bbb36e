#include "tools/host/EditorWindow.h"

namespace EditorWindow
{
namespace
{
bool fail (juce::String& error, const juce::String& reason)
{
    error = reason;
    return false;
}

/** The X window of a component's peer, as the hex number capture tools take. */
juce::String nativeWindowID (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? "0x" + juce::String::toHexString ((juce::pointer_sized_int) peer->getNativeHandle()) : juce::String();
}

bool capture (juce::Component& window, const juce::File& file, juce::String& error)
{
    const auto windowID = nativeWindowID (window);
    if (windowID.isEmpty())
        return fail (error, "the window has no native peer");
    // xwd reads the window's pixels from the X server; convert writes the PNG.
    const auto dump = file.getSiblingFile (file.getFileNameWithoutExtension() + ".xwd");
    const auto runTool = [] (const juce::StringArray& command) {
        juce::ChildProcess process;
        return process.start (command) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
    };
    const bool ok = runTool ({ "xwd", "-silent", "-id", windowID, "-out", dump.getFullPathName() })
                    && runTool ({ "/usr/bin/convert", "xwd:" + dump.getFullPathName(), "png:" + file.getFullPathName() });
    dump.deleteFile();
    if (! ok || ! file.existsAsFile())
        return fail (error, "capture of window " + windowID + " failed (needs xwd and ImageMagick's convert)");
    return true;
}
} // namespace

bool run (juce::AudioPluginInstance& plugin, const Options& options, juce::String& error)
{
    auto* editor = plugin.createEditorIfNeeded();
    if (editor == nullptr)
        return fail (error, "the plug-in has no editor");

    // The editor is its own top-level window, without decorations, so the
    // capture shows exactly what the plug-in draws.
    std::unique_ptr<juce::AudioProcessorEditor> window (editor);
    window->setScaleFactor (options.hostScale);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window->setVisible (true);
    window->toFront (false);

    const int numChannels = plugin.getTotalNumInputChannels();
    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    const int sourceLength = options.audio.getNumSamples();
    int position = 0;
    const auto processOneBlock = [&] {
        block.clear();
        for (int c = 0; c < numChannels && sourceLength > 0; ++c)
            for (int i = 0; i < options.blockSize; ++i)
                block.setSample (c, i, options.audio.getSample (juce::jmin (c, options.audio.getNumChannels() - 1),
                                                                (position + i) % sourceLength));
        position = sourceLength > 0 ? (position + options.blockSize) % sourceLength : 0;
        plugin.processBlock (block, midi);
    };

    // Audio in steps of about 40 ms with the message loop running between
    // them, so the editor's timers see the stream as in a host.
    const int blocksPerStep = juce::jmax (1, (int) (0.04 * options.sampleRate / options.blockSize));
    const auto totalBlocks = (int) (options.seconds * options.sampleRate / options.blockSize);
    for (int done = 0; done < totalBlocks || options.keepOpen; done += blocksPerStep)
    {
        for (int b = 0; b < blocksPerStep; ++b)
            processOneBlock();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    bool ok = true;
    if (options.screenshot != juce::File())
    {
        options.screenshot.getParentDirectory().createDirectory();
        ok = capture (*window, options.screenshot, error);
    }
    // The editor goes while its window is still on the desktop.
    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return ok;
}
} // namespace EditorWindow
