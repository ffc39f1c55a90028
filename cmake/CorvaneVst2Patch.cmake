# JUCE 7.0.5's VST 2.4 client is built from a patched copy of juce_VST_Wrapper.cpp, made here at configure time from
# the JUCE modules the build uses (line endings become LF); nothing from JUCE is kept in the repository.
#
# A host's setParameter value goes to the parameter and then, as the host sent it, to the parameter's listeners: a NaN
# leaves our parameter as it was but turns an editor's attached knob into NaN, and a value outside 0..1 shows there
# as one the parameter does not hold. The copy ignores a NaN, brings any other value into 0..1, and tells listeners the
# value the parameter keeps, as the VST3 client's copy does (cmake/CorvaneVst3Patch.cmake; the rule itself is
# source/processor/Host_Input.h).
#
#   corvane_patch_vst2_client(<target>)
#
# Every replacement must find its text exactly once, or configuring fails: the patch can never silently stop applying
# to another JUCE version.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_VST2_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_vst2_patch")
set(CORVANE_VST2_CLIENT_UNIT "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp")

set(source "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST/juce_VST_Wrapper.cpp")
corvane_juce_patch_read(content "${source}")

# The copy lives outside the module, so its relative includes become module paths.
foreach(header juce_CheckSettingMacros juce_IncludeSystemHeaders juce_IncludeModuleHeaders juce_WindowsHooks
        juce_LinuxMessageThread)
    corvane_juce_patch_replace(content "${source}"
        "#include \"../utility/${header}.h\""
        "#include <juce_audio_plugin_client/utility/${header}.h>"
        "its VST 2.4 client still includes ${header}.h by relative path")
endforeach()

corvane_juce_patch_replace(content "${source}" [=[
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
]=] [=[
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
#include "processor/Host_Input.h"
]=] "its VST 2.4 client still includes juce_VSTCommon.h")

corvane_juce_patch_replace(content "${source}" [=[
    void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
    {
        if (param.getValue() == newValue)
            return;

        inParameterChangedCallback = true;
        param.setValueNotifyingHost (newValue);
    }
]=] [=[
    void setValueAndNotifyIfChanged (AudioProcessorParameter& param, float newValue)
    {
        const auto accepted = corvane::acceptedHostValue (newValue);

        if (! accepted || param.getValue() == *accepted)
            return;

        inParameterChangedCallback = true;
        param.setValue (*accepted);
        param.sendValueChangedMessageToListeners (param.getValue());
    }
]=] "its VST 2.4 client still hands a host's parameter values to listeners unchecked")

# A host that removes the plug-in, or quits, with its window open sends effClose without effEditClose. JUCE's
# handleClose then deletes the editor without the host-driven event loop that effEditClose holds: the editor's own
# hold on that loop ends while its window is still being torn down, JUCE's message thread starts again and paints a
# window that is being freed. The copy closes an open editor first, exactly as effEditClose does.
corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleClose (VstOpCodeArguments)
    {
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();
]=] [=[
    pointer_sized_int handleClose (VstOpCodeArguments args)
    {
        // Note: most hosts call this on the UI thread, but wavelab doesn't, so be careful in here.
        stopTimer();

        if (editorComp != nullptr)
            handleCloseEditor (args);
]=] "its VST 2.4 client still closes without closing an open editor the way effEditClose does")

# A host's content scale factor (effVendorSpecific) is taken only within the range real screens use: a huge one
# would size the editor's window, and its backing image, past what X11 and the image's size arithmetic can take.
corvane_juce_patch_replace(content "${source}" [=[
    pointer_sized_int handleSetContentScaleFactor ([[maybe_unused]] float scale, [[maybe_unused]] bool force = false)
    {
]=] [=[
    pointer_sized_int handleSetContentScaleFactor ([[maybe_unused]] float scale, [[maybe_unused]] bool force = false)
    {
        if (! corvane::acceptedHostScale (scale))
            return 0;

]=] "its VST 2.4 client still takes any content scale factor a host sends")

set(CORVANE_VST2_PATCHED_WRAPPER "${CORVANE_VST2_PATCH_DIR}/juce_audio_plugin_client/juce_VST_Wrapper.cpp")
corvane_juce_patch_write("${content}" "${CORVANE_VST2_PATCHED_WRAPPER}")
unset(source)
unset(content)

function(corvane_patch_vst2_client target)
    # The module's unit only includes the wrapper by a relative path, which would find the original.
    set_source_files_properties("${CORVANE_VST2_CLIENT_UNIT}" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${CORVANE_VST2_PATCHED_WRAPPER}")
endfunction()
