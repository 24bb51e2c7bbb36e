/*
 * Checks that a title label draws with its own embedded bold typeface at 25 px in white. It also
 * checks that one instance can still draw after another is destroyed.
 */
#include "tests/ui/support/UiTestRig.h"
#include "ui/widgets/TitleComponent.h"

#include <gtest/gtest.h>

TEST (TitleComponent, EmbeddedBoldFaceInWhiteWhateverTheText)
{
    juce::TitleComponent title;
    EXPECT_TRUE (title.getText().isEmpty());
    EXPECT_TRUE (title.getName().isEmpty());
    ASSERT_NE (title.titleTypeface, nullptr);
    EXPECT_EQ (title.titleTypeface->getName(), "Montserrat");
    EXPECT_EQ (title.titleTypeface->getStyle(), "Bold");
    // Compares against a fresh label, so the expected justification is whatever a plain label
    // defaults to.
    EXPECT_EQ (title.getJustificationType(), juce::Label ({}, {}).getJustificationType());

    title.setText ("Quelmira2", juce::dontSendNotification);
    const auto font = title.getFont();
    EXPECT_FLOAT_EQ (font.getHeight(), 25.0f);
    EXPECT_EQ (font.getTypefacePtr(), title.titleTypeface);
    EXPECT_EQ (title.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
}

TEST (TitleComponent, EachInstanceOwnsItsTypeface)
{
    auto first = std::make_unique<juce::TitleComponent>();
    juce::TitleComponent second;
    EXPECT_NE (first->titleTypeface.get(), second.titleTypeface.get());

    // Replacing the first title's font and then destroying that title must leave the second still
    // drawing with its own typeface.
    first->setFont (juce::Font (12.0f)); // a holder replacing the font
    first.reset();
    second.setText ("Quelmira2", juce::dontSendNotification);
    second.setSize (190, 40);
    EXPECT_TRUE (uitest::hasContent (uitest::snapshot (second)));
}
