# A host's GUI thread serves every plug-in and the host itself, and on Linux it runs our work a call at a time: one
# call of the message queue's callback (a VST3 host's IRunLoop event handler, or a VST 2.4 idle) for whatever the
# editors posted. JUCE 7.0.5's callback takes messages until the queue is empty, including those posted while it runs,
# and its timer round runs every timer that is due for up to 100 ms before it looks at the clock: with several
# editors open, a timer round that paints them posts the next round before it ends, and one call of the host's ran the
# first paints of every window back to back (seconds). Every target compiles juce_events from a copy of its unit made
# here, at configure time, in which one call of the queue's callback takes only the messages that were waiting when it
# began, stops taking them once it has run for a frame, and leaves the queue's descriptor readable while messages
# remain, so the host calls again after serving the others; and a timer round stops after a frame's time, leaving the
# timers still due to the next round, which the timer thread posts at once. Nothing from JUCE is kept in the
# repository; configuring fails when a replaced text is not found exactly once (another JUCE version).

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_EVENTS_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_events_patch")
set(CORVANE_EVENTS_DIR "${JUCE_MODULES_DIR}/juce_events")
set(CORVANE_EVENTS_UNIT "${CORVANE_EVENTS_DIR}/juce_events.cpp")

set(source "${CORVANE_EVENTS_DIR}/native/juce_linux_Messaging.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
        LinuxEventLoop::registerFdCallback (getReadHandle(),
                                            [this] (int fd)
                                            {
                                                while (auto msg = popNextMessage (fd))
                                                {
                                                    JUCE_TRY
                                                    {
                                                        msg->messageCallback();
                                                    }
                                                    JUCE_CATCH_EXCEPTION
                                                }
                                            });
]=] [=[
        LinuxEventLoop::registerFdCallback (getReadHandle(),
                                            [this] (int fd)
                                            {
                                                const auto start = Time::getMillisecondCounterHiRes();

                                                for (auto waiting = numberWaiting(); waiting > 0; --waiting)
                                                {
                                                    auto msg = popNextMessage (fd);

                                                    if (msg == nullptr)
                                                        break;

                                                    JUCE_TRY
                                                    {
                                                        msg->messageCallback();
                                                    }
                                                    JUCE_CATCH_EXCEPTION

                                                    if (Time::getMillisecondCounterHiRes() - start >= callBudgetMs)
                                                        break;
                                                }

                                                signalIfMessagesRemain();
                                            });
]=] "its message queue's callback still takes messages until the queue is empty")

corvane_juce_patch_replace(content "${source}" [=[
    int msgpipe[2];
    int bytesInSocket = 0;
    static constexpr int maxBytesInSocketQueue = 128;
]=] [=[
    int msgpipe[2];
    int bytesInSocket = 0;
    static constexpr int maxBytesInSocketQueue = 128;
    // About a frame: what one call of the callback may hold the thread that calls it before it leaves the rest to the
    // next call (one message that takes longer still runs whole).
    static constexpr double callBudgetMs = 8.0;

    int numberWaiting() const
    {
        const ScopedLock sl (lock);
        return queue.size();
    }

    // Messages beyond the bytes the socket holds (more than it takes) have no byte of their own: one is written, so
    // the descriptor stays readable until every message has been taken.
    void signalIfMessagesRemain()
    {
        const ScopedLock sl (lock);

        if (queue.isEmpty() || bytesInSocket > 0)
            return;

        bytesInSocket++;

        ScopedUnlock ul (lock);
        unsigned char x = 0xff;
        [[maybe_unused]] auto numBytes = write (getWriteHandle(), &x, 1);
    }
]=] "its message queue still keeps these members")
corvane_juce_patch_write("${content}" "${CORVANE_EVENTS_PATCH_DIR}/juce_linux_Messaging.cpp")

set(source "${CORVANE_EVENTS_DIR}/timers/juce_Timer.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
        auto timeout = Time::getMillisecondCounter() + 100;
]=] [=[
        // About a frame; the timers still due run in the next round, posted as soon as this one ends.
        auto timeout = Time::getMillisecondCounter() + 8;
]=] "its timer round still runs due timers for up to 100 ms")
corvane_juce_patch_write("${content}" "${CORVANE_EVENTS_PATCH_DIR}/juce_Timer.cpp")

set(CORVANE_PATCHED_EVENTS_UNIT "${CORVANE_EVENTS_PATCH_DIR}/juce_events.cpp")
corvane_juce_patch_unit(juce_events "${CORVANE_EVENTS_UNIT}" "${CORVANE_PATCHED_EVENTS_UNIT}"
    RELATIVE_INCLUDES 20
    INCLUDE native/juce_linux_Messaging.cpp "${CORVANE_EVENTS_PATCH_DIR}/juce_linux_Messaging.cpp"
            timers/juce_Timer.cpp "${CORVANE_EVENTS_PATCH_DIR}/juce_Timer.cpp")
unset(source)
unset(content)
