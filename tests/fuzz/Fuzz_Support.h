// What the fuzz targets share: JUCE's message thread set up once per process, and a temporary home of their own.
#pragma once

#include <juce_core/juce_core.h>

namespace corvane::fuzz
{
// Sets up JUCE (the calling thread becomes the message thread) and points HOME at a new temporary folder, so that
// nothing a target writes lands in the user's folders. Idempotent.
void initialise();

// The temporary home made by initialise().
juce::File home();

// Delivers the messages waiting for the message thread (asynchronous updates, timers), as a host's idle loop would, so
// that they neither pile up over millions of inputs nor go unexercised.
void deliverMessages();

// Replaces `file` with the bytes (its folder is made when missing).
void writeBytes(const juce::File& file, const uint8_t* data, size_t size);
} // namespace corvane::fuzz
