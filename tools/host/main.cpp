// quelmira-host: loads a VST3 bundle and lists its parameters or renders a WAV
// file through it.
//
//   quelmira-host info <bundle.vst3> [--rate Hz]
//   quelmira-host render <bundle.vst3> <in.wav> <out.wav> [--block N] [--set id=value]...
//                 [--state-in file] [--state-out file] [--keep-latency]
//   quelmira-host editor <bundle.vst3> [--input in.wav] [--seconds S] [--set id=value]...
//                 [--host-scale S] [--screenshot out.png]
//
// <bundle.vst3> is the bundle folder (on Windows the module file inside it as well).
//
// editor opens the plug-in's editor in a window (on Linux an X display is needed)
// while the input (looped) runs through the plug-in; with --screenshot (Linux only)
// it captures the window after S seconds of audio and closes, otherwise it runs
// until the process is ended.
//
// info prepares the plug-in for stereo at the rate (48 kHz unless given), as a
// host does, and prints its name, its latency there and its parameters.
//
// render removes the plug-in's reported latency from the output (so it lines up
// with the input) unless --keep-latency is given.

#include "tools/host/EditorWindow.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavIO.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "quelmira-host: " << message << std::endl;
    return 1;
}

int info (const juce::StringArray& args)
{
    if (args.size() < 2)
        return fail ("info needs <bundle>");
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    double sampleRate = 48000.0;
    for (int i = 2; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--rate" && hasValue)
            sampleRate = args[++i].getDoubleValue();
        else
            return fail ("unknown option " + args[i]);
    }
    if (sampleRate <= 0.0)
        return fail ("--rate needs a sample rate in Hz");

    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = PluginHost::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);
    // Unprepared, the host side knows no latency (0). The plug-in sets it for
    // the rate in prepareToPlay; JUCE's host reads it back at the end of its own
    // prepareToPlay, and prepare runs the message loop that delivers the
    // plug-in's asynchronous latency-change notice.
    if (! PluginHost::prepare (*plugin, 2, sampleRate, blockSize))
        return fail ("the plug-in refused the stereo layout");

    const int latency = plugin->getLatencySamples();
    std::cout << "name: " << plugin->getName() << "\nlatency: " << latency << " samples ("
              << juce::String (1000.0 * latency / sampleRate, 2) << " ms at " << sampleRate << " Hz)\n";
    for (auto* parameter : plugin->getParameters())
        std::cout << parameter->getParameterIndex() << "\t" << PluginHost::getParameterID (*parameter) << "\t"
                  << parameter->getName (64) << "\t" << parameter->getText (parameter->getValue(), 64)
                  << (parameter->isAutomatable() ? "\tautomatable" : "") << "\n";
    plugin->releaseResources();
    return 0;
}

int render (const juce::StringArray& args)
{
    if (args.size() < 4)
        return fail ("render needs <bundle> <in.wav> <out.wav>");

    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));
    const juce::File inputFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));
    const juce::File outputFile (juce::File::getCurrentWorkingDirectory().getChildFile (args[3]));

    int blockSize = 512;
    bool keepLatency = false;
    juce::StringArray settings;
    juce::File stateIn, stateOut;
    for (int i = 4; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--block" && hasValue)
            blockSize = juce::jmax (1, args[++i].getIntValue());
        else if (args[i] == "--set" && hasValue)
            settings.add (args[++i]);
        else if (args[i] == "--state-in" && hasValue)
            stateIn = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--state-out" && hasValue)
            stateOut = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--keep-latency")
            keepLatency = true;
        else
            return fail ("unknown option " + args[i]);
    }

    WavIO::Audio input;
    if (! WavIO::read (inputFile, input))
        return fail ("cannot read " + inputFile.getFullPathName());
    if (input.samples.getNumChannels() < 1 || input.samples.getNumChannels() > 2)
        return fail ("only mono and stereo files are supported");

    juce::String error;
    auto plugin = PluginHost::load (bundle, input.sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail (error);

    if (stateIn != juce::File())
    {
        juce::MemoryBlock state;
        if (! stateIn.loadFileAsData (state))
            return fail ("cannot read " + stateIn.getFullPathName());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }
    for (const auto& setting : settings)
        if (! PluginHost::setParameter (*plugin, setting.upToFirstOccurrenceOf ("=", false, false),
                                        setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()))
            return fail ("unknown parameter in " + setting);

    if (! PluginHost::prepare (*plugin, input.samples.getNumChannels(), input.sampleRate, blockSize))
        return fail ("the plug-in refused the channel layout");

    const int latency = keepLatency ? 0 : plugin->getLatencySamples();
    juce::AudioBuffer<float> padded (input.samples.getNumChannels(), input.samples.getNumSamples() + latency);
    padded.clear();
    for (int c = 0; c < padded.getNumChannels(); ++c)
        padded.copyFrom (c, 0, input.samples, c, 0, input.samples.getNumSamples());

    auto output = PluginHost::render (*plugin, padded, blockSize);
    juce::AudioBuffer<float> aligned (output.getNumChannels(), input.samples.getNumSamples());
    for (int c = 0; c < aligned.getNumChannels(); ++c)
        aligned.copyFrom (c, 0, output, c, latency, aligned.getNumSamples());

    if (! WavIO::write (outputFile, aligned, input.sampleRate))
        return fail ("cannot write " + outputFile.getFullPathName());

    if (stateOut != juce::File())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! stateOut.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write " + stateOut.getFullPathName());
    }
    plugin->releaseResources();
    return 0;
}
int editor (const juce::StringArray& args)
{
    if (args.size() < 2)
        return fail ("editor needs <bundle>");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File bundle (cwd.getChildFile (args[1]));

    EditorWindow::Options options;
    options.keepOpen = true;
    juce::File inputFile;
    juce::StringArray settings;
    for (int i = 2; i < args.size(); ++i)
    {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--input" && hasValue)
            inputFile = cwd.getChildFile (args[++i]);
        else if (args[i] == "--seconds" && hasValue)
            options.seconds = juce::jmax (0.0, args[++i].getDoubleValue());
        else if (args[i] == "--host-scale" && hasValue)
            options.hostScale = juce::jlimit (0.25f, 4.0f, args[++i].getFloatValue());
        else if (args[i] == "--screenshot" && hasValue)
        {
            options.screenshot = cwd.getChildFile (args[++i]);
            options.keepOpen = false;
        }
        else if (args[i] == "--set" && hasValue)
            settings.add (args[++i]);
        else
            return fail ("unknown option " + args[i]);
    }
#if ! JUCE_LINUX
    // The capture reads the window from the X server (xwd).
    if (options.screenshot != juce::File())
        return fail ("screenshots are available on Linux only");
#endif

    int numChannels = 2;
    if (inputFile != juce::File())
    {
        WavIO::Audio input;
        if (! WavIO::read (inputFile, input))
            return fail ("cannot read " + inputFile.getFullPathName());
        if (input.samples.getNumChannels() < 1 || input.samples.getNumChannels() > 2)
            return fail ("only mono and stereo files are supported");
        numChannels = input.samples.getNumChannels();
        options.sampleRate = input.sampleRate;
        options.audio = std::move (input.samples);
    }

    juce::String error;
    auto plugin = PluginHost::load (bundle, options.sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        return fail (error);
    for (const auto& setting : settings)
        if (! PluginHost::setParameter (*plugin, setting.upToFirstOccurrenceOf ("=", false, false),
                                        setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue()))
            return fail ("unknown parameter in " + setting);
    if (! PluginHost::prepare (*plugin, numChannels, options.sampleRate, options.blockSize))
        return fail ("the plug-in refused the channel layout");

    const bool ok = EditorWindow::run (*plugin, options, error);
    plugin->releaseResources();
    return ok ? 0 : fail (error);
}
} // namespace

int main (int argc, char** argv)
{
    PluginHost::Session session;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (! args.isEmpty() && args[0] == "info")
        return info (args);
    if (! args.isEmpty() && args[0] == "render")
        return render (args);
    if (! args.isEmpty() && args[0] == "editor")
        return editor (args);

    std::cerr << "usage: quelmira-host info <bundle.vst3> [--rate Hz]\n"
                 "       quelmira-host render <bundle.vst3> <in.wav> <out.wav> [--block N] [--set id=value]...\n"
                 "                     [--state-in file] [--state-out file] [--keep-latency]\n"
                 "       quelmira-host editor <bundle.vst3> [--input in.wav] [--seconds S] [--set id=value]...\n"
                 "                     [--host-scale S] [--screenshot out.png]\n";
    return 2;
}
