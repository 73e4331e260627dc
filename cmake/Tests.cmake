# orbisk_add_test(<name> SOURCES <files...> [LIBS <targets...>] [RESOURCE_LOCK <locks...>]
#                 [TIMEOUT <seconds>])
# One executable per test area; it links the shared test main (offscreen
# application object, UTF-8 locale codec) and is registered with ctest.
# A program that takes the lock of the link ports or of the single-instance
# guard runs in network and IPC namespaces of its own (own_namespaces.sh),
# so it never meets the program running on this machine or another test
# run; the lock still orders such programs within one run.
set(ORBISK_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)
set(ORBISK_OWN_NAMESPACES ${CMAKE_SOURCE_DIR}/tests/support/own_namespaces.sh)

# The sanitizer options every test program runs with.
set(ORBISK_SANITIZER_ENVIRONMENT)
if(ORBISK_ASAN)
    # Full stacks, so the suppressions can name the frames a leak comes
    # from; the table of suppressions used is left out of the output (the
    # program tests read their programs' error output). An undefined-behaviour
    # report ends the program, as an address error does; a leak sets the
    # exit status.
    list(APPEND ORBISK_SANITIZER_ENVIRONMENT
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:fast_unwind_on_malloc=0:print_suppressions=0"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endif()
if(ORBISK_TSAN)
    # Memory operations the system's Qt makes through the C library under
    # its own locks are not reported (see cmake/tsan.supp).
    list(APPEND ORBISK_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:ignore_noninstrumented_modules=1")
endif()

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
    if("orbisk_link_ports" IN_LIST T_RESOURCE_LOCK OR "orbisk_instance_guard" IN_LIST T_RESOURCE_LOCK)
        add_test(NAME ${name} COMMAND ${ORBISK_OWN_NAMESPACES} $<TARGET_FILE:${name}> --gtest_color=no)
    else()
        add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;ORBISK_PROGRAM_DIR=${ORBISK_PROGRAM_DIR}"
        ${ORBISK_SANITIZER_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${environment}")
    if(ORBISK_ASAN OR ORBISK_TSAN)
        # A report fails the test even where it leaves the exit status alone
        # (a thread report sets it only at a normal exit).
        set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION
            "ERROR: AddressSanitizer;ERROR: LeakSanitizer;WARNING: ThreadSanitizer;ThreadSanitizer: CHECK failed;runtime error: ")
    endif()
    if(T_RESOURCE_LOCK)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
    endif()
endfunction()

# The namespaces those programs run in: apart from this machine's, loopback up.
add_test(NAME own_namespaces
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/own_namespaces_test.sh ${ORBISK_OWN_NAMESPACES})
set_tests_properties(own_namespaces PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
