#pragma once

#include "engine/processor/ParameterHandle.h"
#include "engine/processor/RelaxedAtomic.h"

#include <initializer_list>
#include <utility>

/** The static-mode switch of a module that estimates its own settings, as the
    module's parameter listener sees it. In automatic mode the estimates own
    the settings; switching static mode on by hand freezes them into their
    parameters, so the host records them and they stay as they were. */
class StaticMode
{
public:
    /** Thread that creates the processor. */
    StaticMode (juce::AudioProcessorValueTreeState& tree, ParameterLayout::Param modeParameter)
        : handle (tree, modeParameter),
          isStatic (handle.isOn())
    {
    }

    /** The listener's thread, when the mode parameter changes. Calls freeze
        (while the mode still reads as automatic) when the user switches static
        mode on, but not when a state being loaded does. */
    template <typename Freeze>
    void modeChanged (float newValue, bool loadingState, Freeze&& freeze)
    {
        if (! isStatic && ! loadingState && newValue > 0.5f)
            freeze();
        isStatic = newValue > 0.5f;
    }

    /** The listener's thread. Whether an edit of a setting's parameter reaches
        the module: in static mode, or while a state loads. */
    bool parametersApply (bool loadingState) const noexcept { return ! handle.isOff() || loadingState; }

    /** Any thread. Static mode as the listener last saw it. */
    bool isOn() const noexcept { return isStatic; }

    const ParameterHandle& parameter() const noexcept { return handle; }

private:
    ParameterHandle handle;
    RelaxedAtomic<bool> isStatic { false };
};

/** One value for one parameter, in the parameter's own units. */
using ParameterEdit = std::pair<const ParameterHandle*, float>;

/** Thread that edits. Hands values to the host as one edit: every change
    gesture begins, each value is set in its own units, every gesture ends. */
template <typename Edits>
void setAsOneEdit (const Edits& edits)
{
    for (const auto& edit : edits)
        edit.first->parameter().beginChangeGesture();
    for (const auto& edit : edits)
        edit.first->setNotifyingHost (edit.second);
    for (const auto& edit : edits)
        edit.first->parameter().endChangeGesture();
}

inline void setAsOneEdit (std::initializer_list<ParameterEdit> edits)
{
    setAsOneEdit<std::initializer_list<ParameterEdit>> (edits);
}
