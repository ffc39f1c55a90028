// The extended VST 2.4 interface lives in the same FST header as the basic one.
#pragma once
#include "aeffect.h"
