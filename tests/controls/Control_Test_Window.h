// A test window on the (virtual) display that the widget tests put controls into and drive with synthesised mouse
// events through its peer, as the windowing system would. The real pointer is moved along for hovering, because JUCE
// asks the display where the pointer is when a component checks whether it is under it; during a drag it stays put,
// since a real pointer motion without a button would end the synthesised drag.
#pragma once

#include "support/Test_Helpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace corvane_test
{
class Control_Test_Window
{
  public:
    Control_Test_Window(int width, int height)
    {
        // Park the real pointer away from the window so that no stray enter or motion reaches it.
        juce::MouseInputSource::setRawMousePosition({1900.0f, 1060.0f});
        content.setBounds(0, 0, width, height);
        content.setOpaque(true);
        content.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        content.setVisible(true);
        pump(std::chrono::milliseconds(150));
    }

    ~Control_Test_Window()
    {
        content.removeAllChildren();
        content.removeFromDesktop();
    }

    juce::Component& window() { return content; }

    // Runs the message loop for the given time.
    static void pump(std::chrono::milliseconds time)
    {
        runMessagesUntil([] { return false; }, time);
    }

    juce::Point<int> centreOf(const juce::Component& c) const
    {
        return content.getLocalPoint(&c, c.getLocalBounds().getCentre());
    }

    void moveTo(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        juce::MouseInputSource::setRawMousePosition(content.localPointToGlobal(p).toFloat());
        send(p, mods);
        pump(std::chrono::milliseconds(30));
    }

    void press(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        // Presses lie a second apart, so two clicks never make a double-click unless asked for.
        eventTime += 1000;
        send(p, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }

    void dragTo(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        send(p, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }

    void release(juce::Point<int> p, juce::ModifierKeys mods = {}) { send(p, mods.withoutMouseButtons()); }

    void doubleClick(juce::Point<int> p)
    {
        moveTo(p);
        press(p);
        release(p);
        send(p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        release(p);
        pump(std::chrono::milliseconds(30));
    }

    void click(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        moveTo(p);
        press(p, mods);
        release(p, mods);
        pump(std::chrono::milliseconds(30));
    }

  private:
    void send(juce::Point<int> p, juce::ModifierKeys mods)
    {
        auto* peer = content.getPeer();
        if (peer == nullptr)
            return;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               eventTime += 10);
    }

    juce::Component content;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace corvane_test
