// Shared set-up of the pane tests: a processor, preset folders under the test's HOME filled with small presets whose
// "Trim" values tell them apart, and a window on the Xvfb screen to put a pane or panel into.
#pragma once

#include "controls/Control_Test_Window.h"
#include "presets/Preset_Files.h"
#include "processor/Kavo_Plugin_Template.h"
#include "processor/Options.h"
#include "support/Test_Helpers.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <memory>

namespace corvane_test
{
class Pane_Fixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        corvane::animeOnOff = false;
        corvane::getPresetRootFolder().deleteRecursively();
        processor = makeProcessor();
        factoryFolder = corvane::getFactoryPresetFolder();
        userFolder = corvane::getUserPresetFolder();
        ASSERT_TRUE(factoryFolder.createDirectory());
        ASSERT_TRUE(userFolder.createDirectory());
    }

    void TearDown() override
    {
        window.reset();
        processor.reset();
        corvane::animeOnOff = false;
    }

    // A preset in `folder` whose "Trim" is `trim` (normalised); every other parameter at its default.
    juce::File writePreset(const juce::File& folder, const juce::String& name, float trim)
    {
        auto& p = parameter(*processor, "Trim");
        const auto before = p.getValue();
        p.setValueNotifyingHost(trim);
        const auto file = folder.getChildFile(name + "." + corvane::Preset_Extension);
        EXPECT_TRUE(corvane::writePresetFile(*processor, file)) << name;
        p.setValueNotifyingHost(before);
        return file;
    }

    float trim() { return parameter(*processor, "Trim").getValue(); }

    Control_Test_Window& openWindow(int width = 1456, int height = 832)
    {
        window = std::make_unique<Control_Test_Window>(width, height);
        return *window;
    }

    static void pump(int ms = 30) { Control_Test_Window::pump(std::chrono::milliseconds(ms)); }

    template <typename Predicate> static bool waitFor(Predicate&& done)
    {
        return runMessagesUntil(std::forward<Predicate>(done));
    }

    // Sends a key straight to a component, as its peer does once the component has the keyboard focus. The focus
    // itself is the display's to grant (asynchronously under Xvfb), so the tests do not wait on it for typing.
    void typeKey(juce::Component& target, const juce::KeyPress& key)
    {
        target.keyPressed(key);
        pump(10);
    }

    void typeText(juce::Component& target, const juce::String& text)
    {
        for (auto c : text)
            typeKey(target, juce::KeyPress(static_cast<int>(c), {}, c));
    }

    static void writeSnapshot(juce::Component& c, const juce::String& fileName)
    {
        const juce::File folder(CORVANE_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile(fileName);
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    std::unique_ptr<Kavo_Plugin_Template> processor;
    std::unique_ptr<Control_Test_Window> window;
    juce::File factoryFolder, userFolder;
};
} // namespace corvane_test
