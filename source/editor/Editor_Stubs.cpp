#include "editor/Editor_Stubs.h"

#include "panels/KnobMaster.h"

namespace corvane
{
Stub_Main_Content::Stub_Main_Content(Kavo_Plugin_Template& processor)
    : knobMaster(std::make_unique<KnobMaster>(processor))
{
    // The strip takes its own clicks; this layer itself lets them through.
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(*knobMaster);
}

Stub_Main_Content::~Stub_Main_Content() = default;

void Stub_Main_Content::layoutContent()
{
    const auto area = getLocalBounds();
    if (knobMaster->getBounds() == area)
        knobMaster->layoutSections();
    else
        knobMaster->setBounds(area);
}

Section_Panels& Stub_Main_Content::panels()
{
    return *knobMaster;
}
} // namespace corvane
