#include "engine/processor/Quelmira2AudioProcessor.h"

#include "engine/processor/FftSizes.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/processor/StateBlock.h"
#include "ui/Quelmira2AudioProcessorEditor.h"

Quelmira2AudioProcessor::Quelmira2AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Quelmira2", ParameterLayout::create()),
      sharedState (&parameters),
      autoEQProcessor (sharedState.autoEQState),
      compressorProcessor (sharedState.compressorState),
      limiterProcessor (sharedState.limiterState),
      noiseReductionProcessor (sharedState.noiseReductionState)
{
    bypassValue = parameters.getRawParameterValue ("bypass");
    compressorProcessor.setBypassSource (&chainBypass);
    autoEQProcessor.bypassParam = &chainBypass;
    limiterProcessor.setBypassSource (&chainBypass);
    // Some hosts read the latency before the first preparation: announce the
    // value of the common rates now, prepareToPlay corrects it for others.
    setLatencySamples (FftSizes::forSampleRate (48000.0).noiseReduction);
}

Quelmira2AudioProcessor::~Quelmira2AudioProcessor()
{
    // The editor holds references into our members: delete it while they live.
    if (auto* editor = getActiveEditor())
    {
        editorBeingDeleted (editor);
        delete editor;
    }
}

const juce::String Quelmira2AudioProcessor::getProgramName (int)
{
    // Host validators reject a program without a name.
    return "Default";
}

juce::AudioProcessorEditor* Quelmira2AudioProcessor::createEditor()
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel.get());
    return new Quelmira2AudioProcessorEditor (*this);
}

juce::AudioProcessorParameter* Quelmira2AudioProcessor::getBypassParameter() const
{
    return parameters.getParameter ("bypass");
}

bool Quelmira2AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

void Quelmira2AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto rate = (float) sampleRate;
    sharedState.sampleRate = rate;
    sharedState.autoEQState.correctionCurveFifo.reset (10, 2049);
    sharedState.autoEQState.sampleRate = rate;
    sharedState.compressorState.sampleRate = rate;
    sharedState.limiterState.sampleRate = rate;

    // A host announcing no block size still gets a working (if slow) chain.
    const int subBlockSize = juce::jlimit (1, maxSubBlockSize, maximumExpectedSamplesPerBlock);
    const int channels = getTotalNumOutputChannels();
    if (subBlockBuffer.getNumChannels() != channels || subBlockBuffer.getNumSamples() != subBlockSize)
    {
        subBlockBuffer.setSize (channels, subBlockSize);
        dryBuffer.setSize (channels, subBlockSize);
    }
    const bool bypassed = bypassValue->load() > 0.5f;
    wetMix = bypassed ? 0.0f : 1.0f;
    chainBypass = bypassed ? 1.0f : 0.0f;
    wetMixStep = (float) (1.0 / juce::jmax (1.0, bypassFadeSeconds * sampleRate));

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) subBlockSize, (juce::uint32) channels };
    autoEQProcessor.prepare (processSpec);
    noiseReductionProcessor.prepare (processSpec);
    limiterProcessor.prepare (processSpec);
    compressorProcessor.prepare (processSpec);
    vadProcessor.prepare (processSpec);
    inputLoudnessMeter.prepare (processSpec);
    outputLoudnessMeter.prepare (processSpec);

    for (int i = 0; i < 256; ++i)
        vadProcessor.pushSilentFrame();

    // setLatencySamples notifies the host only when the value changes.
    setLatencySamples (noiseReductionProcessor.latency + autoEQProcessor.latency);
}

void Quelmira2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) QUELMIRA_NONBLOCKING
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < buffer.getNumChannels())
            buffer.clear (channel, 0, numSamples);

    // Unprepared: there is nowhere to run the chain, so the audio passes as it is.
    const int subBlockSize = subBlockBuffer.getNumSamples();
    if (subBlockSize < 1)
        return;

    const int channels = juce::jmin (buffer.getNumChannels(), subBlockBuffer.getNumChannels());
    for (int offset = 0; offset < numSamples;)
    {
        const int count = juce::jmin (numSamples - offset, subBlockSize);
        for (int c = 0; c < channels; ++c)
            subBlockBuffer.copyFrom (c, 0, buffer, c, offset, count);

        processSubBlock (subBlockBuffer, count);

        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, offset, subBlockBuffer, c, 0, count);
        offset += count;
    }
}

float Quelmira2AudioProcessor::smoothProbability (float previous, float current) noexcept
{
    const double p = current, old = previous;
    return (float) (p > old ? 0.4 * p + 0.6 * old : 0.2 * p + 0.8 * old);
}

void Quelmira2AudioProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, int numSamples) noexcept QUELMIRA_NONBLOCKING
{
    const bool bypassed = bypassValue->load (std::memory_order_relaxed) > 0.5f;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    vadProcessor.process (context);

    const float probability = smoothProbability (sharedState.vadProbability, vadProcessor.analyzer.probability);
    sharedState.vadProbability = probability;
    sharedState.limiterState.vadProbability = probability;
    sharedState.compressorState.vadProbability = probability;
    sharedState.autoEQState.vadProbability = probability;

    auto& limiter = sharedState.limiterState;
    auto& compressor = sharedState.compressorState;

    // Loudness is measured only on speech, and never while bypassed.
    if (probability > 0.75f && ! bypassed)
    {
        inputLoudnessMeter.process (context);
        const float loudness = inputLoudnessMeter.getShortTermLoudness();
        const float range = inputLoudnessMeter.getLoudnessRange();
        sharedState.inputLoudness = loudness;
        limiter.inputLoudness = loudness;
        compressor.inputLoudness = loudness;
        sharedState.inputLoudnessRange = range;
        limiter.inputLoudnessRange = range;
        compressor.inputLoudnessRange = range;
    }
    else
    {
        sharedState.inputLoudness = -80.0f;
        limiter.inputLoudness = -80.0f;
        compressor.inputLoudness = -80.0f;
    }

    // The noise reduction switches frame by frame, and overlap-add already
    // crossfades its frames; the three modules after it fade here.
    noiseReductionProcessor.process (context);
    const float wetTarget = bypassed ? 0.0f : 1.0f;
    if (dryBuffer.getNumChannels() < buffer.getNumChannels() || dryBuffer.getNumSamples() < numSamples)
        wetMix = wetTarget; // not prepared for this buffer: switch at once
    const bool fading = wetMix != wetTarget;
    chainBypass.store (bypassed && ! fading ? 1.0f : 0.0f, std::memory_order_relaxed);
    if (fading)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
    compressorProcessor.process (context);
    autoEQProcessor.process (context);
    limiterProcessor.process (context);
    if (fading)
        fadeFromDry (buffer, numSamples, wetTarget);

    if (sharedState.vadProbability > 0.75f && ! bypassed)
    {
        outputLoudnessMeter.process (context);
        const float loudness = outputLoudnessMeter.getShortTermLoudness();
        const float range = outputLoudnessMeter.getLoudnessRange();
        sharedState.outputLoudness = loudness;
        limiter.outputLoudness = loudness;
        compressor.outputLoudness = loudness;
        limiter.newLoudnessValue = true;
        sharedState.outputLoudnessRange = range;
        limiter.outputLoudnessRange = range;
        compressor.outputLoudnessRange = range;
    }
    else
    {
        sharedState.outputLoudness = -80.0f;
        limiter.newLoudnessValue = true;
        limiter.outputLoudness = -80.0f;
        compressor.outputLoudness = -80.0f;
    }
}

void Quelmira2AudioProcessor::fadeFromDry (juce::AudioBuffer<float>& buffer, int numSamples, float target) noexcept
{
    // y := dry + m (wet - dry), m moving linearly towards the target.
    for (int i = 0; i < numSamples; ++i)
    {
        wetMix = target > wetMix ? juce::jmin (target, wetMix + wetMixStep) : juce::jmax (target, wetMix - wetMixStep);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const float dry = dryBuffer.getSample (c, i);
            buffer.setSample (c, i, dry + wetMix * (buffer.getSample (c, i) - dry));
        }
    }
}

void Quelmira2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (stateVersion.isEmpty())
        stateVersion = pluginVersion;
    xml->setAttribute ("current_version", stateVersion);
    destData.reset();
    copyXmlToBinary (*xml, destData);
}

void Quelmira2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    sharedState.setLoadingState (true);

    if (auto xml = StateBlock::parse (data, sizeInBytes))
    {
        if (xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        {
            // Keep our own spelling of the root tag so later saves stay canonical.
            juce::ValueTree loaded (parameters.state.getType());
            loaded.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
            parameters.replaceState (loaded);
        }

        const auto version = xml->getStringAttribute ("current_version");
        if (version.isNotEmpty())
            stateVersion = version;
    }

    sharedState.setLoadingState (false);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Quelmira2AudioProcessor();
}
