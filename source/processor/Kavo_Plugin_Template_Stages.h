// Every stage, meter and delay of the signal chain that Kavo_Plugin_Template owns. The processor's own files and
// the tests that look inside the chain include this; the editor includes only the stage headers it reads (the
// meters).
#pragma once

#include "dsp/Color_Stage.h"
#include "dsp/Comp_Section.h"
#include "dsp/Eq_Bands.h"
#include "dsp/Flavor_Convolution.h"
#include "dsp/Flavor_Filter.h"
#include "dsp/Latency_Delay.h"
#include "dsp/Level_Meter.h"
#include "dsp/Noise_Player.h"
#include "dsp/Output_Dynamics.h"
#include "dsp/Preamp_Stage.h"
#include "dsp/Stereo_Stage.h"
#include "dsp/Switch_Fade.h"
#include "processor/Kavo_Plugin_Template.h"

#include <juce_dsp/juce_dsp.h>
