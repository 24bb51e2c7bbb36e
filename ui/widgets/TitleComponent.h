#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
/** The header's product title: a label that fixes its font (the embedded
    Montserrat Bold at 25 px) and its white text colour; text, justification,
    border and bounds belong to the holder. Each instance makes its own
    typeface from the embedded data. Message thread only. */
class TitleComponent : public Label
{
public:
    TitleComponent();
    ~TitleComponent() override;

    Typeface::Ptr titleTypeface;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleComponent)
};
} // namespace juce
