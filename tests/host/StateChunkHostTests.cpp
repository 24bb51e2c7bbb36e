// Saving and restoring the plug-in state through a VST3 host.

#include "tests/host/HostFixture.h"

#include <array>

namespace
{
juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    // This returns the host-level chunk; PluginHost::componentState extracts the plug-in's own
    // block from it.
    plugin.getStateInformation (state);
    return state;
}

void loadState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    // Pumps messages briefly so that parameter changes made by the load have reached the host side
    // before anything is read back.
    PluginHost::pumpMessages (20);
}

struct Setting
{
    const char* id;
    // The value is in the parameter's own units, such as -32.5 for the threshold, as passed to
    // PluginHost::setParameter.
    float value;
};

// Static modes first: in automatic mode a module owns its settings and ignores
// edits (only a state load may set them), so the two instances would differ.
const Setting changedSettings[] = {
    { "noise_reduction", 30.0f }, { "compressor_static", 1.0f }, { "compressor_threshold", -32.5f },
    { "eq_static", 1.0f },        { "eq_band2_freq", 1200.0f },  { "eq_band3_gain", -4.0f },
    { "loudness_lufs", -23.0f },  { "limiter_enabled", 0.0f },
};

void applySettings (juce::AudioPluginInstance& plugin)
{
    for (const auto& setting : changedSettings)
        ASSERT_TRUE (PluginHost::setParameter (plugin, setting.id, setting.value)) << setting.id;
}

void expectSettings (juce::AudioPluginInstance& plugin)
{
    // The 1e-3 tolerance absorbs rounding from converting values to normalised form and back.
    for (const auto& setting : changedSettings)
        EXPECT_NEAR (PluginHost::getParameter (plugin, setting.id), setting.value, 1.0e-3f) << setting.id;
}

/** The XML text of the plug-in's own block inside a host-saved state. */
juce::String stateXml (const juce::MemoryBlock& hostState)
{
    const auto block = PluginHost::componentState (hostState);
    // If the block is not JUCE binary XML, this returns null and the function yields an empty
    // string, so the callers' contains checks fail without crashing.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
}

/** A host state that hands pluginBlock to the plug-in's component. */
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock)
{
    // The host state is itself JUCE binary XML, in which the IComponent child carries the plug-in
    // block as base64 text.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");
    // The old text is removed first so that the component holds only the new block.
    component->deleteAllTextElements();
    component->addTextElement (pluginBlock.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace

using StateChunkHostTest = HostFixture;

TEST_F (StateChunkHostTest, RoundTripRestoresParametersAndTheRenderedAudio)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original);
    const auto state = saveState (*original);
    EXPECT_TRUE (stateXml (state).contains ("current_version=\"2.0.4\""));

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    loadState (*restored, state);
    expectSettings (*restored);

    // Identical states save identical chunks.
    EXPECT_EQ (saveState (*restored), state);

    const auto input = testSignal (2, 24000);
    const auto a = PluginHost::render (*original, input, 512);
    const auto b = PluginHost::render (*restored, input, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

TEST_F (StateChunkHostTest, KeepsTheVersionOfALoadedState)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto saved = saveState (*plugin);
    auto xml = stateXml (saved).replace ("current_version=\"2.0.4\"", "current_version=\"2.0.1\"");

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    loadState (*plugin, hostStateWith (saved, block));
    // The version read from a loaded state must be kept when saving, not replaced by the running
    // version.
    EXPECT_TRUE (stateXml (saveState (*plugin)).contains ("current_version=\"2.0.1\""));
}

TEST_F (StateChunkHostTest, BadBlocksLeaveThePreviousStateWorking)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    applySettings (*plugin);
    const auto good = saveState (*plugin);
    const auto goodBlock = PluginHost::componentState (good);

    // Each bad block is derived from the good one or built to look plausible: half its length, its
    // first byte changed, a valid XML block with another root, 300 bytes from the loop counter, an
    // eight-byte block and an empty one.
    juce::MemoryBlock truncated (goodBlock.getData(), goodBlock.getSize() / 2);
    juce::MemoryBlock wrongMagic (goodBlock);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock wrongRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomethingElse"), wrongRoot);
    juce::MemoryBlock garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append (&i, 1);
    const juce::MemoryBlock eightBytes ("VC2!\xff\xff\xff\x7f", 8);
    const juce::MemoryBlock empty;

    for (const juce::MemoryBlock* bad :
         std::array<const juce::MemoryBlock*, 6> { &truncated, &wrongMagic, &wrongRoot, &garbage, &eightBytes, &empty })
    {
        // Every bad load must leave the settings from applySettings in place, one block after
        // another.
        loadState (*plugin, hostStateWith (good, *bad));
        expectSettings (*plugin);
    }

    const auto output = PluginHost::render (*plugin, testSignal (2, 8192), 512);
    EXPECT_TRUE (allFinite (output));
    // The saved state must be byte-for-byte the good one, so none of the bad loads changed
    // anything that gets saved.
    EXPECT_EQ (saveState (*plugin), good);
}
