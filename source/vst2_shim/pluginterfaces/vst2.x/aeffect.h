// Forwarding header: the VST 2.4 interface comes from Debian's clean-room FST headers.
//
// JUCE includes this file (and aeffectx.h) from inside `namespace Vst2 { ... }` and expects the names of the
// original interface, which FST provides under FST2VST.
//
// One layout differs: FST declares VstSpeakerArrangement::speakers as a flexible array, while JUCE's wrapper and
// host allocate and copy the arrangement as if it held eight entries. With the flexible array, sizeof() is short by
// eight entries and JUCE writes past its allocation. We therefore rename FST's typedef out of the way and declare the
// arrangement with the fixed eight-entry array; the leading fields are identical, so the binary layout that crosses
// the plug-in boundary is unchanged.
#pragma once

#ifndef CORVANE_VST2_SHIM_INCLUDED
#define CORVANE_VST2_SHIM_INCLUDED

#ifndef FST2VST
#define FST2VST 1
#endif

#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert(sizeof(VstSpeakerArrangement) == sizeof(FstFlexibleSpeakerArrangement) + 8 * sizeof(VstSpeakerProperties),
              "the fixed arrangement must extend FST's header by exactly eight speaker entries");

#endif
