// Pictures of the hosted editor with the strip, written to the build tree for people to look at: each preamp model,
// and the Analog Flavor pop-up open.
#include "panels/a/Strip_Fixture.h"

namespace
{
using corvane_test::Editor_Fixture;

void writeSnapshot(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(CORVANE_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

class Panels_Snapshot : public corvane_test::Strip_Test
{
  protected:
    KnobMaster& editorStrip(Editor_Fixture& f)
    {
        f.openAndSettle(false);
        auto* km = dynamic_cast<KnobMaster*>(&f.editor->mainContent().panels());
        if (km == nullptr)
            throw std::runtime_error("the editor's main content holds no KnobMaster");
        return *km;
    }
};

TEST_F(Panels_Snapshot, the_hosted_editor_shows_each_preamp_model)
{
    Editor_Fixture f;
    auto& km = editorStrip(f);
    ASSERT_TRUE(km.isShowing() || km.isVisible());
    EXPECT_EQ(km.getBounds(), f.editor->getLocalBounds()) << "the strip covers the whole design area";
    writeSnapshot(f.paint(), "panels_strip_default.png");
    for (int model = 0; model < 3; ++model)
    {
        corvane_test::setFromOutside(*f.processor, ParamId::Preamp_Select, (float)model);
        EXPECT_EQ(km.preampPanel->currentModel(), model);
        writeSnapshot(f.paint(), "panels_preamp_model" + juce::String(model) + ".png");
    }
}

TEST_F(Panels_Snapshot, the_hosted_editor_with_the_flavor_popup_open)
{
    Editor_Fixture f;
    auto& km = editorStrip(f);
    km.flavorSelector->loadImages();
    km.flavorSelector->setVisible(true);
    km.flavorSelector->openRequested = true;
    km.flavorSelector->openClose();
    ASSERT_TRUE(corvane_test::runMessagesUntil([&km] { return !km.flavorSelector->animator.isAnimating(); },
                                               std::chrono::seconds(2)));
    f.paint();
    writeSnapshot(f.paint(), "panels_flavor_open.png");
}
} // namespace
