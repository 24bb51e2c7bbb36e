/*
 * Decodes each embedded BinaryData resource through the framework's image, drawable and typeface
 * loaders and checks sizes, alpha, SVG extent, recolouring and font names. It then renders
 * everything into one ResourceGallery component, whose snapshot is checked for content and dark
 * areas and saved as a screenshot. Three helpers wrap the loaders so each takes BinaryData's
 * pointer and int size. The gallery owns a KelvarroLookandFeel, sets it on itself for its
 * controls, and calls it directly to paint popup-menu rows. The last test also builds an alert
 * window through the look-and-feel's createAlertWindow and saves a picture of it.
 */
#include "ui/ImageResize.h"
#include "ui/KelvarroLookandFeel.h"

#include "support/UiTestRig.h"

#include <BinaryData.h>

// Every embedded resource decodes as the editor expects, and one picture shows them all, with
// framework controls drawn by the look-and-feel, for a person to look at.

namespace
{
// A BinaryData pointer and byte count, plus a file name used in failure messages and, in the font
// test, to find the source file on disk.
struct Resource
{
    const char* data;
    int size;
    const char* file;
};

// An unrecognised or corrupt buffer yields an invalid Image rather than throwing; the tests check
// isValid.
juce::Image imageOf (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// Returns nullptr when the data matches no supported image or SVG format.
std::unique_ptr<juce::Drawable> drawableOf (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// Builds the typeface from the bytes in memory; no installed system font is involved.
juce::Typeface::Ptr typefaceOf (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// The three tints that replace black in the mode symbols.
const juce::Colour grey (0xffb4b4b4), cyan (0xff00ffff), white (0xffffffff);

/** Shows every resource on the background, roughly as the editor will. */
class ResourceGallery : public juce::Component
{
public:
    // Every resource is decoded once here so that paint only draws.
    ResourceGallery()
    {
        setLookAndFeel (&laf);
        background = drawableOf (BinaryData::background_jpg, BinaryData::background_jpgSize);
        logo = imageOf (BinaryData::logo_png, BinaryData::logo_pngSize);
        icons = { imageOf (BinaryData::noise_logo_png, BinaryData::noise_logo_pngSize),
                  imageOf (BinaryData::comp_logo_png, BinaryData::comp_logo_pngSize),
                  imageOf (BinaryData::eq_logo_png, BinaryData::eq_logo_pngSize),
                  imageOf (BinaryData::level_logo_png, BinaryData::level_logo_pngSize) };

        // Each mode SVG is loaded three times and its black replaced with grey, cyan and white.
        // That gives six symbols ahead of the five fixed-colour ones, 11 in all.
        for (const auto& r : { Resource { BinaryData::static_mode_svg, BinaryData::static_mode_svgSize, "" },
                               Resource { BinaryData::automatic_mode_svg, BinaryData::automatic_mode_svgSize, "" } })
            for (const auto colour : { grey, cyan, white })
            {
                auto drawable = drawableOf (r.data, r.size);
                drawable->replaceColour (juce::Colours::black, colour);
                symbols.push_back (std::move (drawable));
            }
        for (const auto& r : { Resource { BinaryData::reload_grey_svg, BinaryData::reload_grey_svgSize, "" },
                               Resource { BinaryData::reload_kelvarro_svg, BinaryData::reload_kelvarro_svgSize, "" },
                               Resource { BinaryData::reload_white_svg, BinaryData::reload_white_svgSize, "" },
                               Resource { BinaryData::bypass_off_svg, BinaryData::bypass_off_svgSize, "" },
                               Resource { BinaryData::bypass_on_svg, BinaryData::bypass_on_svgSize, "" } })
            symbols.push_back (drawableOf (r.data, r.size));

        // These fonts are built straight from the embedded files, independent of the
        // look-and-feel's typeface choice.
        title = juce::Font (typefaceOf (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize)).withHeight (25.0f);
        medium = juce::Font (typefaceOf (BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize)).withHeight (14.0f);
        lightItalic = juce::Font (typefaceOf (BinaryData::RobotoLightItalic_ttf, BinaryData::RobotoLightItalic_ttfSize)).withHeight (14.0f);

        button.setButtonText ("Text button");
        addAndMakeVisible (button);
        for (auto* toggle : { &toggleOff, &toggleOn })
            addAndMakeVisible (*toggle);
        toggleOff.setButtonText ("Tick box");
        toggleOn.setButtonText ("Ticked");
        toggleOn.setToggleState (true, juce::dontSendNotification);
        box.addItemList ({ "80 %", "100 %", "150 %" }, 1);
        box.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (box);
        editor.setText ("Text editor");
        addAndMakeVisible (editor);
        // Column 1 is 90 wide with a minimum of 30 and no maximum (-1). Its sortedForwards flag
        // makes the header draw a sort indicator.
        header.addColumn ("Column", 1, 90, 30, -1, juce::TableHeaderComponent::defaultFlags | juce::TableHeaderComponent::sortedForwards);
        header.addColumn ("Other", 2, 90);
        addAndMakeVisible (header);
        // setSize comes last so that the resized() call it triggers finds all children already
        // added.
        setSize (1028, 400);
    }

    // Members are destroyed before the Component base, so laf would be gone while the base still
    // pointed at it; clearing it here prevents that.
    ~ResourceGallery() override { setLookAndFeel (nullptr); }

    // All controls sit in one row at y = 340, below the painted content.
    void resized() override
    {
        button.setBounds (40, 340, 110, 26);
        toggleOff.setBounds (170, 340, 100, 26);
        toggleOn.setBounds (270, 340, 100, 26);
        box.setBounds (390, 340, 100, 24);
        editor.setBounds (510, 340, 140, 26);
        header.setBounds (670, 340, 180, 24);
    }

    void paint (juce::Graphics& g) override
    {
        // Black goes down first so any area the background drawable does not cover stays dark.
        g.fillAll (juce::Colours::black);
        background->drawAt (g, 0.0f, 0.0f, 1.0f);

        g.drawImage (logo, { 24.0f, 16.0f, 48.0f, 48.0f });
        g.setColour (white);
        g.setFont (title);
        g.drawText ("Quelmira2", 84, 24, 200, 32, juce::Justification::centredLeft);

        // Module icons at 35 x 35 (the frames' size) at the device's pixel density, then at full size.
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const char* names[] = { "Noise Reduction", "Dynamics Control", "Spectral Correction", "Loudness Boost" };
        for (int i = 0; i < 4; ++i)
        {
            // Columns start 250 px apart: x = 24, 274, 524 and 774.
            const int x = 24 + i * 250;
            const int pixels = juce::roundToInt (35.0f * scale);
            g.setOpacity (i == 3 ? 0.5f : 1.0f); // the last one as a switched-off module
            g.drawImage (resizeImageHighQuality (icons[(size_t) i], pixels, pixels), { (float) x, 84.0f, 35.0f, 35.0f });
            // The unresized image is drawn again at 70 x 70, offset right and below the small one,
            // for comparison.
            g.drawImage (icons[(size_t) i], { (float) x + 44.0f, 128.0f, 70.0f, 70.0f });
            // Opacity is restored before the label so only the fourth icon appears dimmed.
            g.setOpacity (1.0f);
            g.setColour (white);
            g.setFont (juce::Font (16.0f));
            g.drawText (names[i], x + 44, 84, 190, 35, juce::Justification::centredLeft);
        }

        // Symbols are laid 56 px apart from x = 24, so the eleventh starts at 584.
        for (size_t i = 0; i < symbols.size(); ++i)
            symbols[i]->drawWithin (g, { 24.0f + 56.0f * (float) i, 216.0f, 36.0f, 36.0f },
                                    juce::RectanglePlacement::centred, 1.0f);

        // A menu as the look-and-feel draws it: compact rows, dark highlight bar, tick, separator.
        const juce::Rectangle<int> menu (840, 206, 160, 64);
        g.setColour (juce::Colours::black);
        g.fillRect (menu);
        struct Item { const char* text; bool separator, highlighted, ticked, subMenu; };
        const Item items[] = { { "80 %", false, false, false, false }, { "100 %", false, true, true, false },
                               { "", true, false, false, false }, { "More", false, false, false, true } };
        int y = menu.getY() + 2;
        for (const auto& item : items)
        {
            int width = 0, height = 0;
            // A standard height of 0 lets the look-and-feel choose its own ideal row height.
            laf.getIdealPopupMenuItemSize (item.text, item.separator, 0, width, height);
            // Two pixels of padding are added with a floor of 8 for separators and 14 for rows;
            // for example, an ideal 10 becomes 14.
            height = juce::jmax (height + 2, item.separator ? 8 : 14);
            // The row is inset 2 px each side, always active, with no shortcut text, icon or
            // text-colour override.
            laf.drawPopupMenuItem (g, { menu.getX() + 2, y, menu.getWidth() - 4, height }, item.separator, true,
                                   item.highlighted, item.ticked, item.subMenu, item.text, {}, nullptr, nullptr);
            y += height;
        }
        // The frame is drawn after the rows so it sits on top of their edges.
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRect (menu);

        g.setColour (white);
        g.setFont (juce::Font (14.0f));
        g.drawText ("Roboto Regular (default face): 0123456789 -23.0 LUFS", 24, 266, 460, 20,
                    juce::Justification::centredLeft);
        g.setFont (medium);
        g.drawText ("Roboto Medium: Threshold -18.0 dB", 24, 288, 460, 20, juce::Justification::centredLeft);
        g.setFont (lightItalic);
        g.drawText ("Roboto Light Italic: Ratio 3.0 : 1", 500, 288, 300, 20, juce::Justification::centredLeft);
    }

private:
    // Declared first, laf is constructed before the controls and destroyed after them.
    KelvarroLookandFeel laf;
    std::unique_ptr<juce::Drawable> background;
    juce::Image logo;
    std::vector<juce::Image> icons;
    std::vector<std::unique_ptr<juce::Drawable>> symbols;
    juce::Font title, medium, lightItalic;
    juce::TextButton button;
    juce::ToggleButton toggleOff, toggleOn;
    juce::ComboBox box;
    juce::TextEditor editor;
    juce::TableHeaderComponent header;
};
} // namespace

// Logos have alpha channels; the JPEG background does not, so hasAlphaChannel must be false for
// it.
TEST (Resources, ImagesDecodeAtTheirSizes)
{
    struct Case { Resource resource; int width, height; bool alpha; };
    const Case cases[] = {
        { { BinaryData::noise_logo_png, BinaryData::noise_logo_pngSize, "noise_logo" }, 105, 105, true },
        { { BinaryData::eq_logo_png, BinaryData::eq_logo_pngSize, "eq_logo" }, 105, 105, true },
        { { BinaryData::comp_logo_png, BinaryData::comp_logo_pngSize, "comp_logo" }, 105, 105, true },
        { { BinaryData::level_logo_png, BinaryData::level_logo_pngSize, "level_logo" }, 105, 105, true },
        { { BinaryData::logo_png, BinaryData::logo_pngSize, "logo" }, 96, 96, true },
        { { BinaryData::background_jpg, BinaryData::background_jpgSize, "background" }, 2000, 1125, false },
    };
    for (const auto& c : cases)
    {
        const auto image = imageOf (c.resource.data, c.resource.size);
        ASSERT_TRUE (image.isValid()) << c.resource.file;
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.resource.file;
        EXPECT_EQ (image.hasAlphaChannel(), c.alpha) << c.resource.file;
    }
    // The background is read through the drawable path too.
    EXPECT_NE (drawableOf (BinaryData::background_jpg, BinaryData::background_jpgSize), nullptr);
}

// Each value is the side of the SVG's square view box; content must exceed 80 % of it both ways,
// so more than 160 for a 200 box.
TEST (Resources, SvgIconsFillTheirViewBox)
{
    struct Case { Resource resource; float viewBox; };
    const Case cases[] = {
        { { BinaryData::static_mode_svg, BinaryData::static_mode_svgSize, "static_mode" }, 200.0f },
        { { BinaryData::automatic_mode_svg, BinaryData::automatic_mode_svgSize, "automatic_mode" }, 700.0f },
        { { BinaryData::reload_grey_svg, BinaryData::reload_grey_svgSize, "reload_grey" }, 100.0f },
        { { BinaryData::reload_kelvarro_svg, BinaryData::reload_kelvarro_svgSize, "reload_kelvarro" }, 100.0f },
        { { BinaryData::reload_white_svg, BinaryData::reload_white_svgSize, "reload_white" }, 100.0f },
        { { BinaryData::bypass_off_svg, BinaryData::bypass_off_svgSize, "bypass_off" }, 192.0f },
        { { BinaryData::bypass_on_svg, BinaryData::bypass_on_svgSize, "bypass_on" }, 192.0f },
    };
    for (const auto& c : cases)
    {
        const auto drawable = drawableOf (c.resource.data, c.resource.size);
        ASSERT_NE (drawable, nullptr) << c.resource.file;
        // The framework sizes a drawable by its visible content, so the content must span the box.
        const auto bounds = drawable->getDrawableBounds();
        EXPECT_GT (bounds.getWidth(), 0.8f * c.viewBox) << c.resource.file;
        EXPECT_GT (bounds.getHeight(), 0.8f * c.viewBox) << c.resource.file;
    }
}

TEST (Resources, RecolouredIconsAreEntirelyPureBlack)
{
    // Replacing black must recolour every visible pixel: no other colour, no translucency.
    for (const auto& r : { Resource { BinaryData::static_mode_svg, BinaryData::static_mode_svgSize, "static_mode" },
                           Resource { BinaryData::automatic_mode_svg, BinaryData::automatic_mode_svgSize, "automatic_mode" } })
    {
        auto drawable = drawableOf (r.data, r.size);
        ASSERT_NE (drawable, nullptr) << r.file;
        // The first replacement must find black; the second must find none, proving every black
        // fill was replaced.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colours::red)) << r.file;
        EXPECT_FALSE (drawable->replaceColour (juce::Colours::black, juce::Colours::red)) << r.file;

        // A cleared ARGB image starts fully transparent, so only the drawable's own pixels become
        // opaque.
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            drawable->drawWithin (g, { 0.0f, 0.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        int opaque = 0;
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
            {
                const auto c = uitest::pixel (image, x, y);
                // Only fully opaque pixels are checked; anti-aliased edge pixels are partly
                // transparent and skipped.
                if (c.getAlpha() == 255)
                {
                    ++opaque;
                    ASSERT_EQ (c, juce::Colours::red) << r.file << " at " << x << "," << y;
                }
            }
        // More than 200 of the 4096 pixels must be opaque, so a nearly empty rendering fails.
        EXPECT_GT (opaque, 200) << r.file;
    }
}

TEST (Resources, FontsAreWholeFilesOfTheNamedFaces)
{
    struct Case { Resource resource; const char* family; const char* style; };
    const Case cases[] = {
        { { BinaryData::RobotoRegular_ttf, BinaryData::RobotoRegular_ttfSize, "RobotoRegular.ttf" }, "Roboto", "Regular" },
        { { BinaryData::RobotoMedium_ttf, BinaryData::RobotoMedium_ttfSize, "RobotoMedium.ttf" }, "Roboto", "Medium" },
        { { BinaryData::RobotoLightItalic_ttf, BinaryData::RobotoLightItalic_ttfSize, "RobotoLightItalic.ttf" }, "Roboto", "Light Italic" },
        { { BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize, "MontserratBold.ttf" }, "Montserrat", "Bold" },
    };
    // The resources directory under QUELMIRA_SOURCE_DIR holds the files the BinaryData arrays were
    // built from.
    const juce::File resources = juce::File (QUELMIRA_SOURCE_DIR).getChildFile ("resources");
    for (const auto& c : cases)
    {
        // Equal byte counts show the embedded copy is the whole file and not a truncated one.
        EXPECT_EQ ((juce::int64) c.resource.size, resources.getChildFile (c.resource.file).getSize()) << c.resource.file;
        const auto typeface = typefaceOf (c.resource.data, c.resource.size);
        ASSERT_NE (typeface, nullptr) << c.resource.file;
        EXPECT_EQ (typeface->getName(), c.family) << c.resource.file;
        EXPECT_EQ (typeface->getStyle(), c.style) << c.resource.file;
    }
}

TEST (Resources, GalleryShowsEveryResource)
{
    ResourceGallery gallery;
    const auto image = uitest::snapshot (gallery, 1.0f);
    // The saved picture is for a person to inspect, so the automatic checks are limited to
    // non-empty output and dark sample points.
    EXPECT_TRUE (uitest::hasContent (image));
    // The background is dark where the panels sit, so white text stays readable on it.
    for (const auto p : { juce::Point<int> (700, 40), { 1000, 380 }, { 10, 390 } })
        EXPECT_LT (uitest::pixel (image, p.x, p.y).getPerceivedBrightness(), 0.25f) << p.toString();
    uitest::saveScreenshot (gallery, "resource-gallery");

    // An alert window as the look-and-feel makes it (taller, buttons lower, its fonts).
    KelvarroLookandFeel laf;
    // Two buttons are requested, so the empty third button text is not used.
    std::unique_ptr<juce::AlertWindow> alert (laf.createAlertWindow (
        "Reset all modules?", "The automatic settings start again from the signal.", "Reset", "Cancel", {},
        juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    // The window is given the look-and-feel explicitly so its snapshot is painted with it, then
    // cleared before laf is destroyed.
    alert->setLookAndFeel (&laf);
    EXPECT_TRUE (uitest::hasContent (uitest::snapshot (*alert)));
    uitest::saveScreenshot (*alert, "alert-window");
    alert->setLookAndFeel (nullptr);
}
