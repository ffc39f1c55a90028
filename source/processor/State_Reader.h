// Decoding the state blob a host hands back: JUCE's binary XML ("VC2!", a 32-bit little-endian length, UTF-8 XML).
// A project file is outside input, shared between users and machines, so the blob is read by a parser that neither
// recurses on nesting nor expands entities, and the tree is built only when it stays within limits far above what
// the plug-in ever writes. Needs juce_core only; any thread; no state.
#pragma once

#include "shared_constants/Known_Names.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace corvane
{
struct State_Limits
{
    // Our state is a few kilobytes: the root with the browser properties and one element per parameter.
    size_t maxBlobBytes = 1 << 20;
    int maxDepth = 8;
    int maxElements = 2048;
    int maxAttributesPerElement = 64;
    size_t maxAttributeBytes = 16 * 1024;
};

// The XML of a state blob, or null when the blob is not one or breaks a limit: no magic, a length past the blob
// (the bytes present are used, as JUCE's own reader does), malformed XML or UTF-8, a document type (with or without
// entity declarations), more than one root element, or more depth, elements, attributes or attribute bytes than
// allowed. Comments, processing instructions and text are left out of the tree, and so is every attribute and every
// element (with all below it) whose name or tag is not among `names`, though each still counts against the limits:
// JUCE keeps tags and attribute names in its process-wide string pool. A root of another tag gives null.
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, size_t size, const Known_Names& names,
                                               const State_Limits& limits = {});
} // namespace corvane
