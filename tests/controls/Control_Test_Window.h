// A test window on the (virtual) display that the widget tests put controls into and drive with synthesised mouse
// events through its peer, as the windowing system would. The real pointer is moved along, because JUCE asks the
// display where the pointer is when a component checks whether it is under it; the message loop runs only between
// gestures, since the display's own report of a motion without a button would end a synthesised drag.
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
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition({1900.0f, 1060.0f});
        content.setBounds(0, 0, width, height);
        content.setOpaque(true);
        content.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        content.setVisible(true);
        content.addMouseListener(&watcher, true);
        pump(std::chrono::milliseconds(150));
    }

    ~Control_Test_Window()
    {
        content.removeMouseListener(&watcher);
        content.removeAllChildren();
        content.removeFromDesktop();
    }

    juce::Component& window() { return content; }

    // Runs the message loop for the given time, and until what was posted before has been delivered.
    static void pump(std::chrono::milliseconds time) { corvane_test::pumpMessages(time); }

    juce::Point<int> centreOf(const juce::Component& c) const
    {
        return content.getLocalPoint(&c, c.getLocalBounds().getCentre());
    }

    void moveTo(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        // The display reports the real pointer's motion some time later; it is waited for here, so that it cannot
        // arrive in the middle of the next synthesised gesture. Until the synthesised move below, an event at the
        // target can only be that report.
        const auto target = content.localPointToGlobal(p);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        if (source.getScreenPosition().roundToInt() != target)
        {
            watcher.seen = false;
            watcher.target = target;
            source.setScreenPosition(target.toFloat());
            // A report that Xlib has already read off the connection waits for the next event to wake the loop;
            // repainting the window makes one.
            for (int attempt = 0; attempt < 50 && !watcher.seen; ++attempt)
            {
                content.repaint();
                runMessagesUntil([this] { return watcher.seen; }, std::chrono::milliseconds(20));
            }
        }
        send(p, mods);
        pump(std::chrono::milliseconds(20));
    }

    void press(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        // Presses lie a second apart, so two clicks never make a double-click unless asked for.
        eventTime += 1000;
        send(p, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }

    // The real pointer travels with the drag (buttons ask the display whether the pointer is still over them); its
    // motion reaches the window only at the next pump, after the synthesised events.
    // A drag that pumps the loop before its release must leave the real pointer alone (movePointer false).
    void dragTo(juce::Point<int> p, juce::ModifierKeys mods = {}, bool movePointer = true)
    {
        if (movePointer)
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
                content.localPointToGlobal(p).toFloat());
        send(p, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
    }

    // After the release the pointer is where the display says it is (a knob puts it back where the press began);
    // the display's report of that is synthesised here rather than waited for.
    void release(juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        send(p, mods.withoutMouseButtons());
        const auto pointer = content.getLocalPoint(
            nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
        if (pointer != p)
            send(pointer, mods.withoutMouseButtons());
    }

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
        // The windowing layer keeps the keyboard modifiers here; mouse events carry only the buttons.
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               eventTime += 10);
    }

    struct Motion_Watcher : juce::MouseListener
    {
        void mouseMove(const juce::MouseEvent& e) override { check(e); }
        void mouseEnter(const juce::MouseEvent& e) override { check(e); }
        void check(const juce::MouseEvent& e)
        {
            if (e.getScreenPosition() == target)
                seen = true;
        }
        juce::Point<int> target;
        bool seen = false;
    };

    juce::Component content;
    Motion_Watcher watcher;
    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
} // namespace corvane_test
