# corvane_add_test_groups(<target> LABELS <labels> SIZE <tests per process> [FILTER <gtest filter>] [ALONE <regex>])
#
# Like gtest_discover_tests in its PRE_TEST mode (the program is listed when ctest starts, again whenever it has been
# rebuilt), but each CTest test runs a group of up to SIZE tests in one process: cmake/corvane_test_groups.py says why
# and how the groups are formed. FILTER narrows the listing as gtest's own --gtest_filter does; the tests of suites whose
# names ALONE finds run one per process.
find_program(CORVANE_TEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(CORVANE_TEST_GROUPS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/corvane_test_groups.py")

function(corvane_add_test_groups target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABELS;SIZE;FILTER;ALONE" "")
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
set(listing [==[${ctest_file}]==])
if(NOT EXISTS \"\${listing}\" OR \"\${program}\" IS_NEWER_THAN \"\${listing}\"
   OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${listing}\"
   OR [==[${CORVANE_TEST_GROUPS_SCRIPT}]==] IS_NEWER_THAN \"\${listing}\")
    execute_process(
        COMMAND [==[${CORVANE_TEST_PYTHON}]==] [==[${CORVANE_TEST_GROUPS_SCRIPT}]==] \"\${program}\" \"\${listing}.new\"
                [==[${arg_SIZE}]==] [==[${arg_LABELS}]==] [==[${arg_FILTER}]==] [==[${arg_ALONE}]==]
        RESULT_VARIABLE status)
    if(status EQUAL 0)
        file(RENAME \"\${listing}.new\" \"\${listing}\")
    else()
        file(REMOVE \"\${listing}\")
        add_test([==[${target}.listing]==] [==[${CORVANE_TEST_PYTHON}]==] -c \"raise SystemExit('${target} could not be listed')\")
        set_tests_properties([==[${target}.listing]==] PROPERTIES LABELS [==[${arg_LABELS}]==])
    endif()
endif()
if(EXISTS \"\${listing}\")
    include(\"\${listing}\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
