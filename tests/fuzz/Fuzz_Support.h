// What the fuzz targets share: JUCE's message thread set up once per process, and a temporary home of their own.
#pragma once

#include <juce_core/juce_core.h>

class Kavo_Plugin_Template;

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

// One block of a single impulse through `processor`, as a host would send it after a restore: every output sample
// must be finite. Traps otherwise. Audio thread of the target (the calling thread).
void processBlockMustBeFinite(Kavo_Plugin_Template& processor);

// For every state target, after a restore that `accepted` took: what it saves now must be taken by a fresh instance,
// which then holds exactly the same parameter values and the same browser properties. Traps otherwise. Message thread.
void checkStateRoundTrip(Kavo_Plugin_Template& accepted);

// For a target that writes files: everything in the temporary home, at any depth, is `inside` or lies within it, or is
// one of `allowed`, and nothing anywhere is a symbolic link. Traps otherwise.
void checkNothingEscaped(const juce::File& inside, const juce::Array<juce::File>& allowed);
} // namespace corvane::fuzz
