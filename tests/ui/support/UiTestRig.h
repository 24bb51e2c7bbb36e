#pragma once

#include "engine/processor/Quelmira2AudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

/** Helpers for editor tests: a real processor, a gesture recorder, synthetic
    mouse events, pixel probes and deterministic timer steps. */
namespace uitest
{
/** A real processor, prepared as a host would (48 kHz, 512-sample blocks,
    stereo), with its parameter tree and shared state at hand. */
class ProcessorFixture : public ::testing::Test
{
protected:
    ProcessorFixture();
    ~ProcessorFixture() override;

    juce::AudioProcessorValueTreeState& parameters() { return processor.parameters; }
    SharedState& shared();

    /** Sets a parameter in its own units, as a host would (normalised, notifying). */
    void setParameter (const juce::String& id, float plainValue);
    /** A parameter's value in its own units. */
    float parameterValue (const juce::String& id) const;

    /** Runs the demo clip (noisy speech, looped) through processBlock. */
    void processSeconds (double seconds);
    /** Runs digital silence through processBlock. */
    void processSilence (double seconds);

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    Quelmira2AudioProcessor processor;

private:
    void processFrom (const juce::AudioBuffer<float>& source, double seconds);
    int sourcePosition = 0;
};

/** Counts change gestures and value changes per parameter ID, from a
    parameter listener on every parameter of a processor. Thread-safe. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureRecorder (juce::AudioProcessor& processor);
    ~GestureRecorder() override;

    int begins (const juce::String& id) const;
    int ends (const juce::String& id) const;
    int changes (const juce::String& id) const;
    /** The normalised values set, in order. */
    std::vector<float> values (const juce::String& id) const;
    /** Every begin and end as "begin:<id>" / "end:<id>", in order. */
    std::vector<std::string> order() const;
    /** True when every parameter has as many ends as begins and no end came
        before its begin. */
    bool balanced() const;
    void clear();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    juce::String idOf (int parameterIndex) const;

    struct Record
    {
        int begins = 0, ends = 0;
        bool endedBeforeBegin = false;
        std::vector<float> values;
    };

    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::map<juce::String, Record> records;
    std::vector<std::string> events;
};

/** A mouse event on the main mouse source at a position in the component's
    own coordinates. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, int clicks = 1,
                             bool wasDragged = false, juce::ModifierKeys mods = {},
                             std::optional<juce::Point<float>> downPosition = std::nullopt);

/** mouseDown and mouseUp at one position. */
void click (juce::Component& component, juce::Point<float> position, int clicks = 1);
/** mouseDown at from, steps mouseDrag calls on the way to to, mouseUp at to. */
void drag (juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 4);

/** The component painted (with its children) at a scale into an ARGB image of
    width * scale by height * scale pixels. */
juce::Image snapshot (juce::Component& component, float scale = 1.0f);
juce::Colour pixel (const juce::Image& image, int x, int y);
/** True when every channel (alpha included) differs by at most tolerance. */
bool near (juce::Colour a, juce::Colour b, int tolerance = 8);
/** True when some pixel differs from the first one by more than tolerance. */
bool hasContent (const juce::Image& image, int tolerance = 8);

/** One timer step, without waiting for the timer. */
void tick (juce::Timer& timer);
/** Runs the message loop for a while (async updates, attachments). */
void pump (int milliseconds);

/** Writes <build>/screenshots/<name>@80.png, @100.png and @150.png: the
    component painted at 0.8, 1 and 1.5 times its size, for a person to
    look at. Returns the folder. */
juce::File saveScreenshot (juce::Component& component, const juce::String& name);
} // namespace uitest
