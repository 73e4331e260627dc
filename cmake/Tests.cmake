# orbisk_add_test(<name> SOURCES <files...> [LIBS <targets...>] [RESOURCE_LOCK <locks...>]
#                 [TIMEOUT <seconds>])
# One executable per test area; it links the shared test main (offscreen
# application object, UTF-8 locale codec) and is registered with ctest.
set(ORBISK_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)

function(orbisk_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE orbisk_testmain ${T_LIBS})
    set_target_properties(${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${ORBISK_TEST_BIN_DIR}
        BUILD_RPATH "${ORBISK_PROGRAM_DIR}")
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set(environment "QT_QPA_PLATFORM=offscreen;ORBISK_PROGRAM_DIR=${ORBISK_PROGRAM_DIR}")
    if(ORBISK_ASAN)
        # Full stacks, so the suppressions can name the library a leak comes from.
        list(APPEND environment
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:fast_unwind_on_malloc=0")
    endif()
    if(ORBISK_TSAN)
        # Memory operations the system's Qt makes through the C library under
        # its own locks are not reported (see cmake/tsan.supp).
        list(APPEND environment
            "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:ignore_noninstrumented_modules=1")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${environment}")
    if(T_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
endfunction()
