/*
 * Translates between stored setting values, combo item IDs and scale factors. apply treats a
 * factor of 0 from scaleFactorFor as "no such item" and then does nothing at all.
 */
#include "ui/shell/UiScaling.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace UiScaling
{
int idFromStored (int storedValue) noexcept
{
    // This relies on the IDs being consecutive from 1 to 3. A stored 0 (or a missing key) or a
    // stored 9 both become 2, which is 100 %.
    return storedValue >= percent80 && storedValue <= percent150 ? storedValue : defaultId;
}

float scaleFactorFor (int itemId) noexcept
{
    switch (itemId)
    {
        case percent80: return 0.8f;
        case percent100: return 1.0f;
        case percent150: return 1.5f;
        default: return 0.0f;
    }
}

int readStoredId (juce::PropertySet& settings)
{
    return idFromStored (settings.getIntValue (settingsKey, defaultId));
}

void apply (int itemId, juce::PropertySet& settings)
{
    const auto factor = scaleFactorFor (itemId);
    // An ID with no item, such as 7, touches neither the desktop nor the settings, so an unusable
    // value is never written back.
    if (factor <= 0.0f)
        return;

    auto& desktop = juce::Desktop::getInstance();
    const auto current = desktop.getGlobalScaleFactor();
    if (current < factor || current > factor)
        desktop.setGlobalScaleFactor (factor);

    settings.setValue (settingsKey, itemId);
}
} // namespace UiScaling
