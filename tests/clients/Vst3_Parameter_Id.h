// How the client tests name a parameter of the VST3 client: by the title its controller lists.
#pragma once

#include "clients/Vst3_Client_Parts.h"

#include <gtest/gtest.h>

namespace corvane_test::vst3
{
// The controller's ID of the parameter called `name`; a failure of the test, and 0, when there is none.
inline Steinberg::Vst::ParamID idOf(Client_Parts& parts, const char* name)
{
    Steinberg::Vst::ParameterInfo info{};
    if (parts.parameterInfo(name, info))
        return info.id;
    ADD_FAILURE() << "no parameter " << name;
    return 0;
}
} // namespace corvane_test::vst3
