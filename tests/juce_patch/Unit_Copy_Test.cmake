# Configures the fixture once per case: a good unit must be copied with every include made absolute (the patched one
# pointing at its copy, our headers right after the module's own) and take the unit's place among the target's
# sources; every other case must fail the configure, saying why.
set(good_unit "// a module unit
#include \"juce_fake.h\"
#include \"text/juce_a.cpp\"
#include \"native/juce_patched.cpp\"
#include <cstdio>
#include \"maths/juce_b.cpp\"
")
set(listed "juce_fake.cpp,juce_fake_other.cpp")

function(configure_case name unit_text listed_sources)
    set(dir "${WORK}/${name}")
    file(REMOVE_RECURSE "${dir}")
    # The unit goes by file: a value given on the command line ends at its first line break.
    file(WRITE "${dir}/juce_fake.cpp.in" "${unit_text}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${FIXTURE}" -B "${dir}" "-DCORVANE_CMAKE_DIR=${CORVANE_CMAKE_DIR}"
                "-DUNIT_SOURCE=${dir}/juce_fake.cpp.in" "-DLISTED=${listed_sources}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake breaks a long message into lines.
    string(REGEX REPLACE "[ \t\n]+" " " output "${output}")
    set(result "${result}" PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
    set(dir "${dir}" PARENT_SCOPE)
endfunction()

macro(fail text)
    string(APPEND failures "\n${text}")
endmacro()

# The good unit.
configure_case(good "${good_unit}" "juce_fake.cpp;juce_fake_other.cpp")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the good unit failed to configure:\n${output}")
endif()
file(READ "${dir}/copy/juce_fake.cpp" copy)
set(module_dir "${dir}/modules/juce_fake")
string(FIND "${copy}" "#include \"${module_dir}/juce_fake.h\"\n#include \"/ours/First.h\"\n#include \"/ours/Second.h\"\n"
    at)
if(at EQUAL -1)
    fail("the module's header is not followed by ours:\n${copy}")
endif()
foreach(included "${module_dir}/text/juce_a.cpp" "${dir}/copy/juce_patched.cpp" "${module_dir}/maths/juce_b.cpp")
    string(FIND "${copy}" "#include \"${included}\"" at)
    if(at EQUAL -1)
        fail("does not include ${included}:\n${copy}")
    endif()
endforeach()
string(FIND "${copy}" "native/juce_patched.cpp" at)
if(NOT at EQUAL -1)
    fail("still includes JUCE's file that was patched")
endif()
string(FIND "${copy}" "#include <cstdio>" at)
if(at EQUAL -1)
    fail("a system include was not left alone")
endif()
file(READ "${dir}/sources.txt" sources)
set(expected_sources "${dir}/copy/juce_fake.cpp;/ours/Helper.cpp;${module_dir}/juce_fake_other.cpp")
if(NOT sources STREQUAL expected_sources)
    fail("the copy and our sources do not take the unit's place: ${sources}")
endif()

# Units the rewrite was not written for, and what the failure must say.
string(REPLACE "#include \"maths/juce_b.cpp\"" "#include \"maths/juce_b.cpp\"\n#include \"maths/juce_c.cpp\""
    one_more "${good_unit}")
string(REPLACE "#include \"native/juce_patched.cpp\"\n" "" patched_gone "${good_unit}")
string(REPLACE "#include \"juce_fake.h\"" "#include \"juce_fake_module.h\"" header_renamed "${good_unit}")
string(REPLACE "#include \"maths/juce_b.cpp\"" "#include \"../maths/juce_b.cpp\"\n#include \"maths/juce_c.cpp\""
    parent_relative "${good_unit}")
string(REPLACE "#include \"maths/juce_b.cpp\"" "#include \"Maths/juce_b.cpp\"\n#include \"maths/juce_c.cpp\""
    capital_folder "${good_unit}")
set(cases
    "one_more_include|${one_more}|${listed}|includes 3 files of its module"
    "patched_include_gone|${patched_gone}|${listed}|expected this text exactly once"
    "module_header_renamed|${header_renamed}|${listed}|expected this text exactly once"
    "parent_relative_include|${parent_relative}|${listed}|still includes by relative path: #include \"../maths"
    "capital_folder_include|${capital_folder}|${listed}|still includes by relative path: #include \"Maths"
    "unit_not_listed|${good_unit}|juce_fake_other.cpp|does not compile")
foreach(row IN LISTS cases)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 unit_text)
    list(GET fields 2 listed_sources)
    list(GET fields 3 reason)
    string(REPLACE "," ";" listed_sources "${listed_sources}")
    configure_case(${name} "${unit_text}" "${listed_sources}")
    string(FIND "${output}" "${reason}" at)
    if(result EQUAL 0)
        fail("${name}: the configure succeeded")
    elseif(at EQUAL -1)
        fail("${name}: the failure does not say '${reason}':\n${output}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "unit copy:${failures}")
endif()
