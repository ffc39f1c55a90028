# What each plug-in module shows the dynamic linker: its format's entry points and nothing else. A host that loads
# modules with RTLD_GLOBAL, or two builds of Corvane side by side, would otherwise bind one module's references to
# another's definitions of the same names (the embedded data, template instances), and each would run on the other's
# data.
#
# Two layers: everything we compile is built with hidden visibility, so the compiler already treats our names as
# module-local; and each module is linked with a version script that keeps only the entry points global, which also
# covers what hidden visibility does not reach (template instances of the standard library, which keep the default
# visibility their headers give them, and whatever a linked archive defines).
#
#   corvane_export_only(<target> <symbol>...)
#
# The entry points are those JUCE 7.0.5's clients define on Linux. tests/host checks the built modules against the
# names a host looks up, which it spells out itself.

set(CORVANE_VST3_ENTRY_POINTS GetPluginFactory ModuleEntry ModuleExit)
# JUCE's VST 2.4 client defines main_plugin under the assembler name "main", which older Linux hosts look up.
set(CORVANE_VST2_ENTRY_POINTS VSTPluginMain main)

foreach(target corvane_binary_data corvane_guide_data corvane_guide_archive corvane_images)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
endforeach()

function(corvane_export_only target)
    set(script "${CMAKE_BINARY_DIR}/exports/${target}.map")
    list(JOIN ARGN ";\n        " globals)
    file(CONFIGURE OUTPUT "${script}" CONTENT "{\n    global:\n        ${globals};\n    local:\n        *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
