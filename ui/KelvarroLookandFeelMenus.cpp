/*
 * Draws popup-menu items and table headers. drawPopupMenuItem and getIdealPopupMenuItemSize both
 * start from getPopupMenuFont and shrink it when it is taller than the row. Each item carves its
 * row in order: a square icon or tick column from the left, an optional submenu arrow from the
 * right, then a 3 px right margin, and the text fills what remains. A table header is drawn in two
 * calls: a background pass with the gradient and divider lines, then one call per column for the
 * highlight, the sort arrow and the bold name.
 */
#include "ui/KelvarroLookandFeel.h"

// Popup-menu items and table headers of the default look-and-feel.

void KelvarroLookandFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    using juce::jmax;
    using juce::jmin;
    using juce::roundToInt;

    if (isSeparator)
    {
        // One faint row across the item, less 5 pixels at each end.
        const int h = jmax (0, area.getHeight());
        // k places the separator near the middle of the item: for h = 21, k = 10 and the row is 1
        // px high at y + 10. jmin keeps both the offset and the height inside very short items.
        const int k = jmin (h, roundToInt ((float) h * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (area.getX() + 5, area.getY() + k, jmax (0, area.getWidth() - 10), jmin (1, h - k));
        return;
    }

    // A caller-supplied colour overrides the table colour, but only for items that are not active
    // and highlighted. Those use highlightedTextColourId.
    const auto itemColour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Inactive items never get the highlight fill, even under the mouse. Instead they are drawn at
    // half alpha.
    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (itemColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // Side padding is 5 px, or width / 20 for narrow items: a 60-wide item gets 3 px on each side.
    r.reduce (jmin (5, area.getWidth() / 20), 0);

    // Compact rows: the font may fill the item's whole inner height.
    auto font = getPopupMenuFont();
    // With a 12-high item, reduced(1) leaves a 10-high row, so a 12-high font shrinks to 10.
    const float maxFontHeight = (float) r.getHeight();
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is there for every item, so ticked and unticked texts line up.
    const auto column = r.removeFromLeft (roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, column, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // Only an icon is followed by an extra half-column gap. A tick gets none.
        r.removeFromLeft (roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled, keeping its proportions, into the column less a fifth of its width
        // on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (column.reduced (column.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow size comes from the unshrunk menu font's ascent. Its strip is removed from r
        // before the text is drawn, so the text stays clear of it.
        const float arrowHeight = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // The text and the shortcut share r: the text is justified left, the shortcut right.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut is drawn at three quarters of the item font's height, narrowed horizontally
        // to 0.95.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void KelvarroLookandFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Separators are 50 wide and a tenth of the standard height: 30 gives 3. Without a standard
    // height they are 10 high.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    // An item of a menu without a standard height is exactly as tall as its font.
    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight)
        font.setHeight ((float) standardMenuItemHeight);

    // With a standard height of 24, the item is 24 high and the text width + 48 wide. A 12-high
    // font without a standard height gives 12 and the text width + 24.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight());
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

//==============================================================================
void KelvarroLookandFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const auto background = header.findColour (juce::TableHeaderComponent::backgroundColourId);
    g.setColour (background);
    g.fillRect (header.getLocalBounds());

    auto lower = header.getLocalBounds();
    // Only the lower half gets the gradient: it runs from the background colour at mid-height to
    // half its saturation at the bottom edge.
    lower.removeFromTop (lower.getHeight() / 2);
    g.setGradientFill (juce::ColourGradient (background, 0.0f, (float) lower.getY(),
                                             background.withMultipliedSaturation (0.5f), 0.0f,
                                             (float) lower.getBottom(), false));
    g.fillRect (lower);

    g.setColour (header.findColour (juce::TableHeaderComponent::outlineColourId));
    // This outline colour stays set for the column dividers in the loop below.
    g.fillRect (lower.removeFromBottom (1));

    // getNumColumns(true) counts only visible columns, and getColumnPosition indexes among those.
    // Each column gets a 1 px divider on its right edge.
    for (int i = header.getNumColumns (true); --i >= 0;)
        g.fillRect (header.getColumnPosition (i).removeFromRight (1));
}

void KelvarroLookandFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                 const juce::String& columnName, int, int width, int height,
                                                 bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // Unnamed columns (spacers) never light up under the mouse.
    if (columnName.isNotEmpty())
    {
        const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
        // A pressed column gets the full highlight; a hovered one gets it at 0.625 alpha.
        if (isMouseDown)
            g.fillAll (highlight);
        else if (isMouseOver)
            g.fillAll (highlight.withMultipliedAlpha (0.625f));
    }

    juce::Rectangle<int> area (width, height);
    area.reduce (4, 0);

    constexpr int sortFlags = juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;
    if ((columnFlags & sortFlags) != 0)
    {
        juce::Path arrow;
        // The apex sits above the base for sortedForwards (-0.8) and below it otherwise, so the
        // arrow points up or down. It is scaled into a square of half the header height at the
        // right, less 2 px: a 24-high header gives a 12 px square and an 8 px arrow.
        arrow.addTriangle (0.0f, 0.0f,
                           0.5f, (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f,
                           1.0f, 0.0f);
        // The arrow's colour is fixed and does not follow the header's colour ids.
        g.setColour (juce::Colour (0xffffffff));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (area.removeFromRight (height / 2).reduced (2).toFloat(),
                                                           true));
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    // The name is bold at half the header height: 24 high gives 12.
    g.setFont (juce::Font ((float) height * 0.5f, juce::Font::bold));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}
