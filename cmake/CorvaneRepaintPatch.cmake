# JUCE 7.0.5 puts a Linux window's repaints on screen through one image it keeps between paints, and clears every
# repainted rectangle of it before the window's component paints there, whether or not that component is opaque. An
# opaque component paints every pixel of the rectangles itself, so for it the clear is a second pass over everything
# repainted: with the editor's sections repainted 30 times a second while Condition moves, about a tenth of the
# message thread's time. Every target compiles juce_gui_basics from a copy of its unit made here, at configure time, in
# which the clear is left out for an opaque component (the plug-in wrappers' components and our editor are). Configuring
# fails when the replaced text is not found exactly once (another JUCE version). Nothing from JUCE is kept in the
# repository.

include("${CMAKE_CURRENT_LIST_DIR}/CorvaneJucePatch.cmake")

set(CORVANE_REPAINT_PATCH_DIR "${CMAKE_BINARY_DIR}/juce_repaint_patch")
set(CORVANE_GUI_BASICS_DIR "${JUCE_MODULES_DIR}/juce_gui_basics")

set(source "${CORVANE_GUI_BASICS_DIR}/native/juce_linux_Windowing.cpp")
corvane_juce_patch_read(content "${source}")
corvane_juce_patch_replace(content "${source}" [=[
                if (XWindowSystem::getInstance()->canUseARGBImages())
                    for (auto& i : originalRepaintRegion)
                        image.clear (i - totalArea.getPosition());
]=] [=[
                if (XWindowSystem::getInstance()->canUseARGBImages() && ! peer.getComponent().isOpaque())
                    for (auto& i : originalRepaintRegion)
                        image.clear (i - totalArea.getPosition());
]=] "its repaint manager still clears each repainted rectangle before the component paints it")
corvane_juce_patch_write("${content}" "${CORVANE_REPAINT_PATCH_DIR}/juce_linux_Windowing.cpp")

corvane_juce_patch_unit(juce::juce_gui_basics "${CORVANE_GUI_BASICS_DIR}/juce_gui_basics.cpp"
    "${CORVANE_REPAINT_PATCH_DIR}/juce_gui_basics.cpp"
    RELATIVE_INCLUDES 161
    INCLUDE
        native/juce_linux_Windowing.cpp "${CORVANE_REPAINT_PATCH_DIR}/juce_linux_Windowing.cpp")
