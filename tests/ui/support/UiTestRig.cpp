/*
 * Implements the UI test helpers: a prepared processor fixture that feeds looped audio through
 * processBlock, a parameter listener that records values and change gestures, and free functions
 * that build synthetic mouse events, paint components into images, compare pixels and step timers
 * or the message loop. The fixture prepares the processor in its constructor and releases it in
 * its destructor. Between calls it keeps a read position in the demo clip. The recorder attaches
 * to every parameter when built and detaches when destroyed, so it must not outlive the processor.
 */
#include "tests/ui/support/UiTestRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace uitest
{
namespace
{
/** The demo clip (noisy speech), read once; silence if it cannot be read. */
const juce::AudioBuffer<float>& demoClip()
{
    // Built on first use and kept for the rest of the process; a missing or unreadable file leaves
    // two channels holding one second of silence at 48 kHz.
    static const juce::AudioBuffer<float> clip = [] {
        const juce::File file (juce::String (QUELMIRA_SOURCE_DIR) + "/resources/demo/noisy_speech.wav");
        juce::WavAudioFormat wav;
        // release hands the stream to createReaderFor; true asks it to delete the stream if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        juce::AudioBuffer<float> audio (2, reader != nullptr ? (int) reader->lengthInSamples : 48000);
        audio.clear();
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }();
    return clip;
}
} // namespace

ProcessorFixture::ProcessorFixture()
{
    // The bus layout is set before prepareToPlay, so the processor is prepared for two inputs and
    // two outputs at the fixture's rate and block size.
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

ProcessorFixture::~ProcessorFixture()
{
    processor.releaseResources();
}

SharedState& ProcessorFixture::shared()
{
    return processor.sharedState;
}

void ProcessorFixture::setParameter (const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // On an unknown ID the assertion fails and returns from this function, so nothing is set.
    ASSERT_NE (parameter, nullptr) << id;
    // Converted to the normalised range and sent with host notification, so parameter listeners
    // such as GestureRecorder see the value; no change gesture is opened.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float ProcessorFixture::parameterValue (const juce::String& id) const
{
    auto* value = processor.parameters.getRawParameterValue (id);
    // An unknown ID yields NaN, which compares unequal to every expected value.
    return value != nullptr ? value->load() : std::numeric_limits<float>::quiet_NaN();
}

void ProcessorFixture::processSeconds (double seconds)
{
    processFrom (demoClip(), seconds);
}

void ProcessorFixture::processSilence (double seconds)
{
    // The buffer is one block long, so every block read from it is silent whatever the position.
    juce::AudioBuffer<float> silence (2, blockSize);
    silence.clear();
    // The clip position is saved and restored so that silence does not move it; the next
    // processSeconds continues where the last one stopped.
    const int saved = sourcePosition;
    sourcePosition = 0;
    processFrom (silence, seconds);
    sourcePosition = saved;
}

void ProcessorFixture::processFrom (const juce::AudioBuffer<float>& source, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Processed in whole blocks, so the last block may run past the requested length: 2 s is 96000
    // samples or 187.5 blocks, so 188 blocks (96256 samples) run. Zero or negative seconds run no
    // block.
    const int total = (int) std::lround (seconds * sampleRate);
    for (int done = 0; done < total; done += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The modulo loops the source, and the channel index is clamped to the source's last
            // channel, so a one-channel source feeds both channels.
            const int s = (sourcePosition + i) % source.getNumSamples();
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, source.getSample (juce::jmin (c, source.getNumChannels() - 1), s));
        }
        // Kept within the source length so the next call continues from the same place in the
        // loop.
        sourcePosition = (sourcePosition + blockSize) % source.getNumSamples();
        processor.processBlock (block, midi);
    }
}

GestureRecorder::GestureRecorder (juce::AudioProcessor& p) : processor (p)
{
    // Registers on every parameter, so the values and gestures of all IDs land in records.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

GestureRecorder::~GestureRecorder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

juce::String GestureRecorder::idOf (int parameterIndex) const
{
    // Parameters without an ID are recorded under their index as text.
    auto* parameter = processor.getParameters()[parameterIndex];
    if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        return withID->paramID;
    return juce::String (parameterIndex);
}

void GestureRecorder::parameterValueChanged (int parameterIndex, float newValue)
{
    const auto id = idOf (parameterIndex);
    // Listener calls may arrive from the audio thread as well as the message thread, so records
    // and events change only under the mutex.
    const std::lock_guard<std::mutex> lock (mutex);
    records[id].values.push_back (newValue);
}

void GestureRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const auto id = idOf (parameterIndex);
    const std::lock_guard<std::mutex> lock (mutex);
    // operator[] creates the record on the first event for an ID.
    auto& record = records[id];
    if (gestureIsStarting)
        ++record.begins;
    else
    {
        ++record.ends;
        // Sticky: once ends outnumber begins, as with an end followed by a begin, the record stays
        // unbalanced even after the counts match again.
        record.endedBeforeBegin |= record.ends > record.begins;
    }
    events.push_back ((gestureIsStarting ? "begin:" : "end:") + id.toStdString());
}

int GestureRecorder::begins (const juce::String& id) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = records.find (id);
    // An ID with no event reports zero.
    return it == records.end() ? 0 : it->second.begins;
}

int GestureRecorder::ends (const juce::String& id) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = records.find (id);
    return it == records.end() ? 0 : it->second.ends;
}

int GestureRecorder::changes (const juce::String& id) const
{
    return (int) values (id).size();
}

std::vector<float> GestureRecorder::values (const juce::String& id) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    const auto it = records.find (id);
    // Returns a copy, so the caller reads it without holding the lock.
    return it == records.end() ? std::vector<float>() : it->second.values;
}

std::vector<std::string> GestureRecorder::order() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Holds gestures only; value changes are not in this list.
    return events;
}

bool GestureRecorder::balanced() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // With no records, or with records holding only values, the result is true.
    for (const auto& [id, record] : records)
        if (record.begins != record.ends || record.endedBeforeBegin)
            return false;
    return true;
}

void GestureRecorder::clear()
{
    const std::lock_guard<std::mutex> lock (mutex);
    records.clear();
    events.clear();
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, int clicks, bool wasDragged,
                             juce::ModifierKeys mods, std::optional<juce::Point<float>> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both the event component and the originator, and both times are now;
    // without downPosition the press point equals the position.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downPosition.value_or (position), now, clicks, wasDragged);
}

void click (juce::Component& component, juce::Point<float> position, int clicks)
{
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The handlers are called directly, so no hit test or routing to children takes place;
    // mouseDown carries the left button and mouseUp carries none, as a real release does.
    component.mouseDown (mouseEvent (component, position, clicks, false, mods));
    component.mouseUp (mouseEvent (component, position, clicks, false, {}));
}

void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps)
{
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, from, 1, false, mods));
    for (int i = 1; i <= steps; ++i)
    {
        // Evenly spaced points ending exactly at to: from (0,0) to (100,0) in 4 steps gives x 25,
        // 50, 75 and 100.
        const auto at = from + (to - from) * ((float) i / (float) steps);
        component.mouseDrag (mouseEvent (component, at, 1, true, mods, from));
    }
    component.mouseUp (mouseEvent (component, to, 1, true, {}, from));
}

juce::Image snapshot (juce::Component& component, float scale)
{
    // At least one pixel each way, so a zero-sized component still yields an image; a 200 by 16
    // component at 1.5 gives 300 by 24.
    const int width = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int height = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    // true clears the image, so unpainted areas stay fully transparent.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // The transform scales the drawing to the image size; true ignores the component's alpha
    // level.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance
           && std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance;
}

bool hasContent (const juce::Image& image, int tolerance)
{
    // Every pixel is compared with the top-left one, so a uniform image, fully transparent
    // included, gives false, and so does a one-pixel image.
    const auto first = image.getPixelAt (0, 0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! near (image.getPixelAt (x, y), first, tolerance))
                return true;
    return false;
}

void tick (juce::Timer& timer)
{
    // Calls the callback directly, whether or not the timer is running.
    timer.timerCallback();
}

void pump (int milliseconds)
{
    // Runs the calling thread's message loop for the given time, so async updates and attachments
    // are delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File saveScreenshot (juce::Component& component, const juce::String& name)
{
    const juce::File folder (juce::String (QUELMIRA_SCREENSHOT_DIR));
    folder.createDirectory();
    for (const auto& [scale, percent] : { std::pair { 0.8f, 80 }, std::pair { 1.0f, 100 }, std::pair { 1.5f, 150 } })
    {
        const auto file = folder.getChildFile (name + "@" + juce::String (percent) + ".png");
        // Deleted first because a FileOutputStream appends to an existing file; a stream that
        // fails to open is skipped without any error.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (stream.openedOk())
            png.writeImageToStream (snapshot (component, scale), stream);
    }
    return folder;
}
} // namespace uitest
