// Pictures of the hosted editor with the strip, written to the build tree for people to look at, and what they must
// show: each preamp model on its plate, and the Analog Flavor pop-up over the strip while open, its title readable
// above the plates.
#include "Flavor_Backdrop.h"
#include "panels/Knob3_EQ.h"
#include "panels/a/Strip_Fixture.h"
#include "support/Picture_Checks.h"

#include <array>

namespace
{
using corvane_test::differingPixels;
using corvane_test::Editor_Fixture;

// Writes the PNG into the directory named by CORVANE_SNAPSHOT_DIR. A failed write is a non-fatal
// expectation, so the picture checks that follow still run.
void writeSnapshot(const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE(corvane_test::writeSnapshotPng(image, juce::File(CORVANE_SNAPSHOT_DIR), name));
}

class Panels_Snapshot : public corvane_test::Strip_Test
{
  protected:
    // Opens and settles the editor, then takes the KnobMaster that the editor's main content holds
    // as its panels. If the cast fails it throws instead of handing back a null reference, so the
    // test stops with that message.
    KnobMaster& editorStrip(Editor_Fixture& f)
    {
        f.openAndSettle(false);
        auto* km = dynamic_cast<KnobMaster*>(&f.editor->mainContent().panels());
        if (km == nullptr)
            throw std::runtime_error("the editor's main content holds no KnobMaster");
        return *km;
    }

    // Maps a child's own bounds into editor coordinates. This lets its area be used directly as a
    // pixel region of the editor's painted picture.
    static juce::Rectangle<int> areaIn(const juce::Component& editor, const juce::Component& c)
    {
        return editor.getLocalArea(&c, c.getLocalBounds());
    }
};

TEST_F(Panels_Snapshot, the_hosted_editor_shows_each_preamp_model_on_its_plate_only)
{
    Editor_Fixture f;
    auto& km = editorStrip(f);
    ASSERT_TRUE(km.isShowing() || km.isVisible());
    EXPECT_EQ(km.getBounds(), f.editor->getLocalBounds()) << "the strip covers the whole design area";
    writeSnapshot(f.paint(), "panels_strip_default.png");

    // Both regions are in editor coordinates. The plate must change between models and the EQ
    // panel must not.
    const auto plate = areaIn(*f.editor, *km.preampPanel->modelPlate);
    const auto eq = areaIn(*f.editor, *km.eqPanel);
    ASSERT_FALSE(plate.isEmpty());
    std::array<juce::Image, 3> pictures;
    for (int model = 0; model < 3; ++model)
    {
        // Sets models 0, 1 and 2 as a host would, and the panel must report each one at once,
        // before any message loop runs.
        corvane_test::setFromOutside(*f.processor, ParamId::Preamp_Select, (float)model);
        EXPECT_EQ(km.preampPanel->currentModel(), model);
        pictures[(size_t)model] = f.paint();
        writeSnapshot(pictures[(size_t)model], "panels_preamp_model" + juce::String(model) + ".png");
    }
    // Visits each unordered pair once: (0,1), (0,2) and (1,2).
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
        {
            // More differing pixels than one row of the plate counts as a different plate. For
            // example, a 200-pixel-wide plate needs at least 201 differing pixels.
            EXPECT_GT(differingPixels(pictures[(size_t)a], pictures[(size_t)b], plate), plate.getWidth())
                << "models " << a << " and " << b << " show the same plate";
            // The EQ area must match exactly: not a single pixel may differ.
            EXPECT_EQ(differingPixels(pictures[(size_t)a], pictures[(size_t)b], eq), 0)
                << "the EQ panel does not change with the preamp model";
        }
}

TEST_F(Panels_Snapshot, the_hosted_editor_with_the_flavor_popup_open_shows_its_backdrop_until_closed)
{
    Editor_Fixture f;
    auto& km = editorStrip(f);
    auto& popup = *km.flavorSelector;
    // The strip with the pop-up closed. It is compared later against both the open picture and the
    // picture after closing.
    const auto closedBefore = f.paint();
    popup.loadImages();
    popup.setVisible(true);
    popup.openRequested = true;
    popup.openClose();
    // Runs the message loop until the animator stops, so the picture shows the pop-up at its end
    // position rather than mid-animation.
    ASSERT_TRUE(corvane_test::runMessagesUntil([&popup] { return !popup.animator.isAnimating(); }));
    f.paint();
    const auto open = f.paint();
    writeSnapshot(open, "panels_flavor_open.png");

    const auto backdrop = areaIn(*f.editor, *popup.backdrop);
    ASSERT_FALSE(backdrop.isEmpty());
    // At least a quarter of the backdrop area must differ from the closed picture. For example, a
    // 400×300 area needs more than 30000 differing pixels.
    EXPECT_GT(differingPixels(closedBefore, open, backdrop), backdrop.getWidth() * backdrop.getHeight() / 4)
        << "the pop-up covers the strip";

    // The title: its band opaque on every backdrop, its lettering inside its box, and that box clear of every plate
    // as the pop-up lays them out.
    const auto band = Flavor_Backdrop::titleBand().getSmallestIntegerContainer();
    const auto box = Flavor_Backdrop::titleBox();
    for (size_t model = 0; model < popup.backdropImages.size(); ++model)
    {
        SCOPED_TRACE("backdrop for EQ model " + std::to_string(model));
        const auto& picture = popup.backdropImages[model];
        // The band and the box are given in Flavor_Backdrop's design coordinates, so each backdrop
        // image must be exactly that size.
        ASSERT_EQ(picture.getBounds(), juce::Rectangle<int>(Flavor_Backdrop::width, Flavor_Backdrop::height));
        int seeThrough = 0, inkOutsideBox = 0;
        // Counts every pixel of the title band whose alpha is below fully opaque.
        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                seeThrough += picture.getPixelAt(x, y).getAlpha() < 255 ? 1 : 0;
        // Light lettering anywhere in the title's columns, from the top down to well under the plates' top edge.
        for (int y = 0; y < (int)Flavor_Backdrop::platesTop + 40; ++y)
            for (int x = (int)box.getX(); x < (int)box.getRight(); ++x)
            {
                const auto c = picture.getPixelAt(x, y);
                // A pixel counts as lettering when alpha is above 128 and the mean of its channels
                // is above 150. For example, (200,180,160) at alpha 255 averages 180 and counts.
                const bool ink = c.getAlpha() > 128 && (c.getRed() + c.getGreen() + c.getBlue()) / 3 > 150;
                // Tests the pixel's centre, so a pixel lying wholly inside the box is never
                // counted as outside.
                inkOutsideBox += ink && !box.contains((float)x + 0.5f, (float)y + 0.5f) ? 1 : 0;
            }
        EXPECT_EQ(seeThrough, 0) << "pixels of the title's band let the console through";
        EXPECT_EQ(inkOutsideBox, 0) << "pixels of lettering outside the title's box";
    }
    // The ratio of on-screen backdrop size to design size. For example, a design 800 wide drawn
    // 400 wide gives 0.5, and box coordinates are multiplied by that before being offset by the
    // backdrop's position.
    const auto scaleX = (float)backdrop.getWidth() / (float)Flavor_Backdrop::width;
    const auto scaleY = (float)backdrop.getHeight() / (float)Flavor_Backdrop::height;
    const auto titleOnScreen = juce::Rectangle<float>((float)backdrop.getX() + box.getX() * scaleX,
                                                      (float)backdrop.getY() + box.getY() * scaleY,
                                                      box.getWidth() * scaleX, box.getHeight() * scaleY);
    // The scaled title box must not overlap the on-screen area of any choice image.
    for (size_t k = 0; k < popup.choiceImages.size(); ++k)
    {
        const auto plate = areaIn(*f.editor, *popup.choiceImages[k]);
        EXPECT_FALSE(titleOnScreen.intersects(plate.toFloat()))
            << "plate " << k + 1 << " at " << plate.toString() << " covers the title at " << titleOnScreen.toString();
    }

    // The strip must report Escape as handled, and the pop-up must then become invisible.
    EXPECT_TRUE(km.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey), &km));
    ASSERT_TRUE(corvane_test::runMessagesUntil([&popup] { return !popup.isVisible(); }));
    // Once the pop-up is closed, the backdrop area must paint pixel for pixel as it did before
    // opening.
    EXPECT_EQ(differingPixels(closedBefore, f.paint(), backdrop), 0) << "closed, the strip shows again as it was";
}
} // namespace
