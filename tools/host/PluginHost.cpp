/*
 * Loads a VST3 bundle into a JUCE plug-in instance and provides helpers for driving it offline.
 * The helpers find parameters, set and read them in display units, prepare a mono or stereo
 * layout, extract the component state chunk and render a buffer block by block. Parameters match
 * either their plain ID or the 31-bit hash a VST3 host sees, so callers can always pass the
 * plug-in's own IDs. Loading and preparing end with a short message pump so callbacks the plug-in
 * posted are handled before the caller continues.
 */
#include "tools/host/PluginHost.h"

namespace PluginHost
{
namespace
{
    /** The file JUCE's VST3 hosting opens for a bundle: on Linux the bundle folder
        itself; on Windows JUCE opens the path as the DLL, so a bundle folder
        becomes its 64-bit module, Contents/x86_64-win/<name>.vst3. */
    juce::File pluginFile (const juce::File& bundle)
    {
#if JUCE_WINDOWS
        // Only a bundle folder is mapped to its module; a path that is already a file is returned
        // unchanged.
        if (bundle.isDirectory())
            return bundle.getChildFile ("Contents")
                .getChildFile ("x86_64-win")
                .getChildFile (bundle.getFileNameWithoutExtension() + ".vst3");
#endif
        return bundle;
    }
} // namespace

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                 juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    const auto file = pluginFile (bundle);
    juce::OwnedArray<juce::PluginDescription> types;
    // Each registered format, here only VST3, adds the types it finds in the file; the first type
    // found is the one instantiated.
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, file.getFullPathName());

    if (types.isEmpty())
    {
        error = "no plug-in found in " + file.getFullPathName();
        return nullptr;
    }

    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    // Runs pending messages so work the plug-in posts during creation is handled before returning.
    pumpMessages (50);
    return instance;
}

void pumpMessages (int milliseconds)
{
    // Does nothing when no message manager exists, rather than creating one.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}

juce::String getParameterID (juce::AudioProcessorParameter& parameter)
{
    // Hosted parameters report their own ID and parameters built with an ID report paramID; any
    // other parameter gives an empty string.
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withID->paramID;
    return {};
}

juce::String vst3ParameterID (const juce::String& parameterID)
{
    // VST3 hosts see the 31-bit string hash of the plug-in's parameter ID.
    return juce::String ((juce::uint32) parameterID.hashCode() & 0x7fffffffu);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID)
{
    // Computed once so every parameter is checked against both the plain and the hashed form.
    const auto hashed = vst3ParameterID (parameterID);
    for (auto* parameter : plugin.getParameters())
    {
        const auto id = getParameterID (*parameter);
        if (id == parameterID || id == hashed)
            return parameter;
    }
    return nullptr;
}

bool setParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID, float plainValue)
{
    auto* parameter = findParameter (plugin, parameterID);
    if (parameter == nullptr)
        return false;
    // Boolean parameters are set by threshold, so 0.7 turns one on. Other parameters go through
    // their text parser, so plainValue is in display units, e.g. 30 is set as the parsed text
    // "30".
    if (parameter->isBoolean())
        parameter->setValueNotifyingHost (plainValue > 0.5f ? 1.0f : 0.0f);
    else
        parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (plainValue)));
    return true;
}

float getParameter (juce::AudioPluginInstance& plugin, const juce::String& parameterID)
{
    auto* parameter = findParameter (plugin, parameterID);
    if (parameter == nullptr)
        return 0.0f;
    // Reads back through the display text, so the result uses the units setParameter takes; "On"
    // and "Off" give 1 and 0, and a missing parameter reads 0.
    const auto text = parameter->getText (parameter->getValue(), 64);
    if (text == "On" || text == "Off")
        return text == "On" ? 1.0f : 0.0f;
    return text.getFloatValue();
}

bool prepare (juce::AudioPluginInstance& plugin, int numChannels, double sampleRate, int blockSize)
{
    // Resources are released first so the layout can change; if the plug-in refuses the layout, it
    // stays unprepared and the call returns false.
    plugin.releaseResources();
    // One channel gives mono; any other count gives stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! plugin.setBusesLayout (layout))
        return false;
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    pumpMessages (20);
    return true;
}

juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    // JUCE's VST3 host wraps the component's chunk as base64 inside its own XML.
    juce::MemoryBlock chunk;
    // Stays empty when the state is not XML or has no IComponent element.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                 int blockSize)
{
    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (channels, length);
    // At least as many channels as the plug-in writes, so processBlock never gets too small a
    // buffer; only the input's channels are copied in and out.
    juce::AudioBuffer<float> block (juce::jmax (channels, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    for (int offset = 0; offset < length; offset += blockSize)
    {
        // The last block takes the remainder, e.g. 1000 samples at block size 512 give 512 then
        // 488.
        const int count = juce::jmin (blockSize, length - offset);
        // Resized in place without reallocating, so the buffer keeps the capacity of the first
        // block.
        block.setSize (block.getNumChannels(), count, false, false, true);
        block.clear();
        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, offset, count);
        plugin.processBlock (block, midi);
        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, offset, block, c, 0, count);
    }
    return output;
}
} // namespace PluginHost
