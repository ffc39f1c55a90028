// The component that implements each of the editor's parts in the plug-in.
#include "browser/BrowserComponent.h"
#include "controls/Meter_Sections.h"
#include "editor/Diagnostic_Overlay.h"
#include "editor/Editor_Parts.h"

namespace corvane
{
// Each field gets a lambda that builds the plug-in's own component for the processor it is handed
// and returns it as the interface the editor knows. Nothing is built until the editor calls the
// field.
Editor_Parts Editor_Parts::standard()
{
    Editor_Parts parts;
    parts.meterMaster = [](Kavo_Plugin_Template& processor) -> std::unique_ptr<Meter_Layer>
    { return std::make_unique<Meter_Master>(processor); };
    parts.meterOver = [](Kavo_Plugin_Template& processor) -> std::unique_ptr<Meter_Layer::Overlay>
    { return std::make_unique<Meter_Over>(processor); };
    parts.browser = [](Kavo_Plugin_Template& processor) -> std::unique_ptr<Main_Content>
    { return std::make_unique<BrowserComponent>(processor); };
    parts.overlay = [](Kavo_Plugin_Template& processor) -> std::unique_ptr<Diagnostic_Overlay>
    { return std::make_unique<Editor_Diagnostic_Overlay>(processor); };
    return parts;
}
} // namespace corvane
