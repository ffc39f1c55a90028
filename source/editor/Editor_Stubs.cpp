#include "editor/Editor_Stubs.h"

namespace corvane
{
Stub_Meter_Layer::Stub_Meter_Layer()
{
    setInterceptsMouseClicks(false, false);
}

Stub_Meter_Overlay::Stub_Meter_Overlay()
{
    setInterceptsMouseClicks(false, false);
}

Stub_Main_Content::Stub_Main_Content()
{
    setInterceptsMouseClicks(false, false);
}
} // namespace corvane
