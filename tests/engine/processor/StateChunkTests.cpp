/*
 * These tests check how the processor saves and loads its parameters through JUCE's binary XML
 * block: a four-byte magic, a little-endian length, then the XML text and a zero byte. The helpers
 * save and load through getStateInformation and setStateInformation, and they build blocks from
 * XML or from raw text, so that damaged blocks can be made by hand. The checks cover the exact
 * layout and default values, a byte-identical round trip, and root tags in any letter case or from
 * a foreign root. They also check that every malformed block leaves the parameters and the loading
 * flags untouched, and that listeners see the loading flags raised while a load runs.
 */
#include "tests/engine/processor/ProcessorFixture.h"

#include "engine/processor/ParameterLayout.h"

#include <cstring>

namespace
{
juce::MemoryBlock save (Quelmira2AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A state block around arbitrary text, well-formed or not. */
juce::MemoryBlock blockFromText (const char* text)
{
    // The length field written below counts the text together with its closing zero byte.
    const auto length = std::strlen (text) + 1; // with the closing zero byte
    juce::MemoryBlock block ("VC2!", 4);
    // Only the low three bytes carry the length and the top byte is zero, which is enough for any
    // text these tests write.
    const char lengthField[4] = { (char) (length & 0xff), (char) ((length >> 8) & 0xff), (char) ((length >> 16) & 0xff),
                                  0 };
    block.append (lengthField, 4);
    block.append (text, length);
    return block;
}

juce::MemoryBlock blockFromXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

void load (Quelmira2AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

using StateChunk = ProcessorFixture;

TEST_F (StateChunk, FreshInstanceSavesTheDefaultsInTheBinaryXmlForm)
{
    const auto block = save (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Nine bytes are the fixed overhead of magic, length and closing zero, so a larger block must
    // contain some text.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16)
                        | ((juce::uint32) bytes[7] << 24);
    // The stored length leaves out the 4-byte magic, the 4-byte length and the closing zero byte,
    // hence block size minus 9.
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quelmira2");
    EXPECT_EQ (xml->getStringAttribute ("current_version"), "2.0.4");
    // The child count is fixed at 26, so adding or dropping a PARAM entry fails here even when
    // every row below is found.
    EXPECT_EQ (xml->getNumChildElements(), 26);
    for (const auto& row : ParameterLayout::rows)
    {
        auto* child = xml->getChildByAttribute ("id", row.id);
        ASSERT_NE (child, nullptr) << row.id;
        EXPECT_EQ (child->getTagName(), "PARAM");
        // Values are compared as floats because the XML stores them as decimal text.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), row.defaultValue) << row.id;
    }
}

TEST_F (StateChunk, RoundTripReproducesValuesAndTheSameBytes)
{
    setParameter ("compressor_threshold", -15.04f); // snaps to the 0.1 dB grid
    setParameter ("eq_band1_freq", 150.4f);
    setParameter ("eq_band2_quality", 8.0f);
    setParameter ("eq_band1_quality", 8.0f); // stops at 1
    setParameter ("loudness_static", 0.0f);
    EXPECT_FLOAT_EQ (valueOf ("compressor_threshold"), -15.0f);
    EXPECT_FLOAT_EQ (valueOf ("eq_band1_freq"), 150.0f);
    EXPECT_FLOAT_EQ (valueOf ("eq_band2_quality"), 8.0f);
    EXPECT_FLOAT_EQ (valueOf ("eq_band1_quality"), 1.0f);

    const auto block = save (processor);
    Quelmira2AudioProcessor other;
    load (other, block);
    for (const auto& row : ParameterLayout::rows)
        EXPECT_EQ (other.parameters.getRawParameterValue (row.id)->load(), valueOf (row.id)) << row.id;
    // An identical byte block shows that loading then saving keeps every value, the version and
    // the element order.
    EXPECT_EQ (save (other), block);
}

TEST_F (StateChunk, AcceptsTheRootTagInAnyCaseAndKeepsItsVersion)
{
    load (processor,
          blockFromXml (R"(<QUELMIRA2 current_version="1.9.0"><PARAM id="noise_reduction" value="20"/></QUELMIRA2>)"));
    EXPECT_FLOAT_EQ (valueOf ("noise_reduction"), 20.0f);
    // Parameters missing from the state keep their values.
    EXPECT_FLOAT_EQ (valueOf ("compressor_threshold"), -15.0f);

    const auto xml = xmlOf (save (processor));
    EXPECT_EQ (xml->getTagName(), "Quelmira2");
    // Saving writes the canonical root tag but keeps the version that was loaded instead of
    // writing the current one.
    EXPECT_EQ (xml->getStringAttribute ("current_version"), "1.9.0");
}

TEST_F (StateChunk, ForeignRootChangesNothingButPassesItsVersion)
{
    load (processor, blockFromXml (R"(<Other current_version="3.0"><PARAM id="noise_reduction" value="20"/></Other>)"));
    // The value stays at 12, its default on this fixture, because the foreign root's PARAM is not
    // applied.
    EXPECT_FLOAT_EQ (valueOf ("noise_reduction"), 12.0f);
    EXPECT_EQ (xmlOf (save (processor))->getStringAttribute ("current_version"), "3.0");
}

TEST_F (StateChunk, MalformedBlocksAreIgnored)
{
    setParameter ("noise_reduction", 33.0f);
    const auto good = save (processor);

    juce::MemoryBlock wrongMagic (good);
    // Changing one byte of the magic is enough to make the whole block unrecognized.
    static_cast<char*> (wrongMagic.getData())[1] = 'X';
    juce::MemoryBlock zeroLength (good);
    for (int i = 4; i < 8; ++i)
        static_cast<char*> (zeroLength.getData())[i] = 0;
    // The header is valid and claims five bytes, but the text is not XML.
    const juce::MemoryBlock notXml ("VC2!\x05\x00\x00\x00hello\x00", 14);
    const juce::MemoryBlock eightBytes (good.getData(), 8);
    const juce::MemoryBlock empty;
    // Invalid UTF-8 (a lead byte with no continuation) in the middle of the text.
    const juce::String text = R"(<Quelmira2><PARAM id="noise_reduction" value="20"/><PARA)";
    // The length bytes start as zeros and are filled in once the final size is known.
    juce::MemoryBlock badUtf8 ("VC2!\0\0\0\0", 8);
    badUtf8.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (int i = 0; i < 100; ++i)
        badUtf8.append ("\xf5", 1);
    badUtf8.append ("M/></Quelmira2>", 15);
    badUtf8.append ("", 1);
    // The length counts everything after the 8-byte header except the closing zero, the same as a
    // saved block.
    const auto textLength = badUtf8.getSize() - 9;
    for (int i = 0; i < 4; ++i)
        badUtf8[(size_t) (4 + i)] = (char) ((textLength >> (8 * i)) & 0xff);

    // A processing instruction followed by text once sent the XML reader round forever.
    const auto endless = blockFromText ("<Quelmira2><?\?>r");

    for (const juce::MemoryBlock* bad : std::initializer_list<const juce::MemoryBlock*> {
             &wrongMagic, &zeroLength, &notXml, &eightBytes, &empty, &badUtf8, &endless })
    {
        load (processor, *bad);
        EXPECT_FLOAT_EQ (valueOf ("noise_reduction"), 33.0f);
        // Both the shared flag and the compressor stage's flag must be lowered again after a
        // rejected load.
        EXPECT_FALSE (processor.sharedState.isLoadingState);
        EXPECT_FALSE (processor.sharedState.compressorState.isLoadingState);
    }
    // After all the rejected loads, saving still yields the exact original block.
    EXPECT_EQ (save (processor), good);

    // A length field longer than the data is cut to what is there.
    juce::MemoryBlock overlong (good);
    // Setting byte 6 puts a huge value in the third length byte.
    static_cast<unsigned char*> (overlong.getData())[6] = 0x7f;
    load (processor, overlong);
    EXPECT_FLOAT_EQ (valueOf ("noise_reduction"), 33.0f);
}

TEST_F (StateChunk, ListenersSeeTheLoadingFlagsWhileAStateLoads)
{
    struct Probe : juce::AudioProcessorValueTreeState::Listener
    {
        explicit Probe (SharedState& s) : shared (s) {}
        void parameterChanged (const juce::String&, float) override
        {
            // Records whether, when the parameter change reaches the listener, all five loading
            // flags are raised together.
            seenLoading = shared.isLoadingState && shared.autoEQState.isLoadingState
                          && shared.noiseReductionState.isLoadingState && shared.compressorState.isLoadingState
                          && shared.limiterState.isLoadingState;
        }
        SharedState& shared;
        bool seenLoading = false;
    } probe (processor.sharedState);

    processor.parameters.addParameterListener ("compressor_threshold", &probe);
    // The listener fires because the loaded -30 differs from the current threshold.
    load (processor, blockFromXml (R"(<Quelmira2><PARAM id="compressor_threshold" value="-30"/></Quelmira2>)"));
    processor.parameters.removeParameterListener ("compressor_threshold", &probe);

    EXPECT_TRUE (probe.seenLoading);
    EXPECT_FLOAT_EQ (valueOf ("compressor_threshold"), -30.0f);
    // The flags are lowered again once the load has finished.
    EXPECT_FALSE (processor.sharedState.compressorState.isLoadingState);
}
