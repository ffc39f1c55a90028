# JUCE's modules for the programs that are not the plug-in: the content archiver, the image generator and the host
# harness. Each used to compile its own copy of JUCE's module units, the slowest units of the build; they now link one
# static library that compiles them once per build folder.
#
# The library takes its modules' sources from the juce:: module targets, so a module unit replaced by a patched copy
# there (or added here, as the font list is) reaches every program that links it. Its settings are the programs'
# common ones, not the plug-in's: no curl, no web view, no splash screen. Where the host harness links it (builds with
# tests and without sanitizers), it also has the harness's plug-in hosting (VST3, and VST 2.4 through the FST
# forwarding headers), which the archiver and the generator link but never call; elsewhere nothing would call it, so
# it is not compiled. The settings, include folders and definitions travel with the library, so each program's own
# files see JUCE exactly as the library was compiled.
#
# The archiver and the generator are build tools: the library is never instrumented, whatever the build (a sanitized
# build of the host harness compiles its own modules, see tests/host).

if(CORVANE_BUILD_TESTS AND CORVANE_SANITIZE STREQUAL "")
    set(CORVANE_JUCE_TOOLS_HOST ON)
else()
    set(CORVANE_JUCE_TOOLS_HOST OFF)
endif()

# A build that takes its tools from a plain build (CORVANE_GENERATED_FROM) and hosts no plug-in has nothing to link it.
if(CORVANE_GENERATED_FROM STREQUAL "" OR CORVANE_JUCE_TOOLS_HOST)
    add_library(corvane_juce_tools STATIC)
    target_link_libraries(corvane_juce_tools
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags)
    target_compile_definitions(corvane_juce_tools
        PUBLIC
            JUCE_STANDALONE_APPLICATION=1
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0)
    if(CORVANE_JUCE_TOOLS_HOST)
        if(TARGET juce_vst2_sdk)
            target_link_libraries(corvane_juce_tools PRIVATE juce_vst2_sdk)
        endif()
        target_include_directories(corvane_juce_tools PRIVATE "${CORVANE_VST2_SHIM}")
        target_compile_definitions(corvane_juce_tools
            PUBLIC
                JUCE_PLUGINHOST_VST3=1
                JUCE_PLUGINHOST_VST=1
                JUCE_PLUGINHOST_LADSPA=0
                JUCE_PLUGINHOST_LV2=0
                JUCE_MODAL_LOOPS_PERMITTED=1
                JUCE_USE_FLAC=0
                JUCE_USE_OGGVORBIS=0)
        corvane_quiet_fst(corvane_juce_tools)
    endif()
    target_include_directories(corvane_juce_tools INTERFACE $<TARGET_PROPERTY:corvane_juce_tools,INCLUDE_DIRECTORIES>)
    target_compile_definitions(corvane_juce_tools INTERFACE $<TARGET_PROPERTY:corvane_juce_tools,COMPILE_DEFINITIONS>)
endif()

# A target starts with the folder's options, the sanitizers' among them; the build tools drop those.
function(corvane_drop_sanitizers target)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(options ${target} ${property})
        if(options)
            list(FILTER options EXCLUDE REGEX "^-f(no-)?sanitize")
            set_target_properties(${target} PROPERTIES ${property} "${options}")
        endif()
    endforeach()
endfunction()

# The library is dropped from the sanitizers here; the programs drop their own.
if(TARGET corvane_juce_tools)
    corvane_drop_sanitizers(corvane_juce_tools)
endif()
