#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The interface scale: three choices, stored as their item IDs under
    "ui_scaling" in the user settings and applied as the desktop's global scale
    factor (one value for the whole host process). */
namespace UiScaling
{
inline constexpr const char* settingsKey = "ui_scaling";

enum ItemId
{
    percent80 = 1,
    percent100 = 2,
    percent150 = 3
};

inline constexpr ItemId defaultId = percent100;

/** The item ID to select for a stored value: the value itself for 1 to 3;
    anything else (absent, damaged, out of range) means 100 %. */
int idFromStored (int storedValue) noexcept;

/** 0.8, 1.0 or 1.5 for the IDs 1 to 3; 0 for an ID without an item. */
float scaleFactorFor (int itemId) noexcept;

/** The ID the user settings ask for, 100 % when the key is absent or unusable. */
int readStoredId (juce::PropertySet& settings);

/** Message thread. Applies `itemId`'s scale where it differs from the current
    global factor (an exact comparison, so an unchanged factor does not make
    the framework rebuild its display list) and stores the ID. */
void apply (int itemId, juce::PropertySet& settings);
} // namespace UiScaling
