#pragma once

#include "engine/processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** One parameter of the table, resolved once when a module is built: the raw
    value the audio thread reads and the object through which host edits and
    change gestures go. Nothing is looked up by string after construction. */
class ParameterHandle
{
public:
    using Param = ParameterLayout::Param;

    ParameterHandle() = default;

    /** Thread that creates the processor. The parameter must be in the tree. */
    ParameterHandle (juce::AudioProcessorValueTreeState& tree, Param p)
        : param (p),
          value (tree.getRawParameterValue (ParameterLayout::idOf (p))),
          object (tree.getParameter (ParameterLayout::idOf (p)))
    {
        jassert (value != nullptr && object != nullptr);
    }

    /** Any thread. The value in the parameter's own units. */
    float get() const noexcept { return value->load (std::memory_order_relaxed); }
    /** Any thread. A switch or mode is on above one half and off below it. */
    bool isOn() const noexcept { return get() > 0.5f; }
    /** Any thread. */
    bool isOff() const noexcept { return get() < 0.5f; }

    /** The atomic behind get(), for modules that can follow another source in its place. */
    std::atomic<float>* raw() const noexcept { return value; }
    juce::RangedAudioParameter& parameter() const noexcept { return *object; }
    Param which() const noexcept { return param; }
    const char* id() const noexcept { return ParameterLayout::idOf (param); }

    /** Thread that edits. Sets the value in its own units and tells the host;
        the caller brackets it with the parameter's change gesture. */
    void setNotifyingHost (float plainValue) const
    {
        object->setValueNotifyingHost (object->convertTo0to1 (plainValue));
    }

    /** Thread that creates the processor. Registers or removes a listener of this parameter. */
    void addListener (juce::AudioProcessorValueTreeState& tree,
                      juce::AudioProcessorValueTreeState::Listener* listener) const
    {
        tree.addParameterListener (id(), listener);
    }
    void removeListener (juce::AudioProcessorValueTreeState& tree,
                         juce::AudioProcessorValueTreeState::Listener* listener) const
    {
        tree.removeParameterListener (id(), listener);
    }

private:
    Param param = Param::bypass;
    std::atomic<float>* value = nullptr;
    juce::RangedAudioParameter* object = nullptr;
};
